#pragma once

#include "workstation/gui/history/private/historytree.h"

class QAction;
class QToolButton;
class QWidget;

namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {
class PageStore;
}
namespace widgets {
class DataGrid;
}

namespace orvanta::gui {

// "История изменений" on a grid over a copy bound to the store: in the grid's context menu and
// on Ctrl+H, it shows the history of the grid's current row.
QAction* addRowHistoryCommand(widgets::DataGrid& grid, const session::PageStore& store, HistoryTree::FieldTitle title);
// The same in a record editor over copy, for the row it shows.
void addEditorHistoryCommand(QWidget& editor, const session::PageStore& store, dataset::WorkingCopy& copy,
                             HistoryTree::FieldTitle title);
// The command's button on a page's toolbar or strip: caption beside its icon.
QToolButton* historyButton(QWidget* parent);

// A field's title on the reference and instrument pages; the column's name where they give none.
QString listFieldTitle(const QString& table, const QString& field);

} // namespace orvanta::gui
