#pragma once

#include "workstation/gui/history/private/historytree.h"

class QAction;
class QWidget;

namespace session {
class PageStore;
}
namespace widgets {
class DataGrid;
}

namespace gui {

// "История изменений" on a grid over a copy bound to the store: in the grid's context menu and
// on Ctrl+H, it shows the history of the grid's current row.
QAction* addRowHistoryCommand(widgets::DataGrid& grid, const session::PageStore& store, HistoryTree::FieldTitle title);

// A field's title on the reference and instrument pages; the column's name where they give none.
QString listFieldTitle(const QString& table, const QString& field);

} // namespace gui
