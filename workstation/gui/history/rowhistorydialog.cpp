/*
 * Runs a modal dialog with the changes of one row and returns a chosen old value to that row.
 * showRowHistory builds the history and then the dialog, which keeps a reference to it, so the
 * history must outlive the dialog. The constructor fills the tree; putBack passes the selected
 * entry and field to the history.
 */
#include "workstation/gui/history/rowhistorydialog.h"

#include "platform/errors/usererror.h"

#include "workstation/gui/history/historytexts.h"
#include "workstation/gui/messages.h"
#include "workstation/session/rowhistory.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

RowHistoryDialog::RowHistoryDialog(session::RowHistory& history, HistoryTree::FieldTitle title, QWidget* parent)
    : QDialog(parent), m_history(history), m_tree(new HistoryTree(std::move(title), false, this))
{
    setObjectName(u"RowHistoryDialog"_s);
    setWindowTitle(historyTexts().rowTitle);
    resize(760, 420);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_tree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* putBack = buttons->addButton(historyTexts().putBack, QDialogButtonBox::ActionRole);
    putBack->setObjectName(u"putBack"_s);
    putBack->setEnabled(m_history.mayPutBack());
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(putBack, &QPushButton::clicked, this, &RowHistoryDialog::putBack);
    m_tree->setEntries(m_history.currentRow());
}

void RowHistoryDialog::putBack()
{
    const session::HistoryEntry* entry = m_tree->currentEntry();
    const session::HistoryField* field = m_tree->currentField();
    // A field implies an entry: currentField gives null when no line is current, so entry needs no
    // check of its own.
    if (!field) {
        messages::reportError(this, u"Выберите поле изменения, значение которого нужно вернуть"_s);
        return;
    }
    try {
        m_history.putBack(*entry, *field);
        // Reached only when putBack did not throw; after a UserError the dialog stays open for
        // another choice.
        accept();
    } catch (const UserError& e) {
        messages::reportError(this, e.message());
    }
}

void showRowHistory(const session::PageStore& store, dataset::WorkingCopy& copy, const HistoryTree::FieldTitle& title,
                    QWidget* parent)
{
    // The try covers the constructors too, where reading the history may fail before a window is
    // seen.
    try {
        session::RowHistory history(store, copy);
        RowHistoryDialog dialog(history, title, parent);
        dialog.exec();
    } catch (const UserError& e) {
        messages::reportError(parent, e.message());
    }
}

} // namespace orvanta::gui
