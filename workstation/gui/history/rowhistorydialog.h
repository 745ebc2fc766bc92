#pragma once

#include "workstation/gui/history/private/historytree.h"

#include <QDialog>

namespace dataset {
class WorkingCopy;
}
namespace orvanta::session {
class PageStore;
class RowHistory;
} // namespace orvanta::session

namespace orvanta::gui {

// "История изменений" of a page's current row, newest first; "Вернуть значение" puts the
// chosen field's old value back into the row as a pending edit.
class RowHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    // Throws UserError when the history cannot be read (the view right, the database).
    RowHistoryDialog(session::RowHistory& history, HistoryTree::FieldTitle title, QWidget* parent = nullptr);

private:
    void putBack();

    session::RowHistory& m_history;
    HistoryTree* m_tree;
};

// Shows the dialog for the current row, telling the user why where it cannot.
void showRowHistory(const session::PageStore& store, dataset::WorkingCopy& copy, const HistoryTree::FieldTitle& title,
                    QWidget* parent);

} // namespace orvanta::gui
