#pragma once

class QWidget;

namespace widgets {
class DataGrid;
}

namespace orvanta::pagekit {

// "Удалить выделенные записи": asks first, deletes the grid's selected rows from its working copy
// as pending deletions in the order of selection, and tells how many went. No clears the
// selection; with nothing selected it says how to select.
void deleteSelectedRows(QWidget* parent, widgets::DataGrid& grid);

} // namespace orvanta::pagekit
