/*
 * Lets the user pick one row of a working copy from a modal list and shows that row's column value
 * in a read-only box. The button and the opening keys lead to openList, which hands the selected
 * row to choose. That moves the copy's current row, remembers the row number and updates the text.
 * The changed signal is sent by choose and clear when the box's content really changes.
 */
#include "platform/widgets/dialogs/lookupdialogbox.h"

#include "platform/dataset/workingcopy.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

LookupDialogBox::LookupDialogBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setReadOnly(true);
    // The inner edit and the button refuse focus, so the keyboard stays with the box itself and
    // its keyPressEvent sees the opening keys.
    m_edit->setFocusProxy(this);
    m_edit->setFocusPolicy(Qt::NoFocus);
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QToolButton::clicked, this, &LookupDialogBox::openList);
}

void LookupDialogBox::setSource(dataset::WorkingCopy* copy, const QString& column)
{
    // The pointer is kept without ownership, so the copy must stay alive while the box can use it.
    // The tooltip is copied to the button at this moment; one set on the box later does not reach
    // the button until the next call.
    m_copy = copy;
    m_column = column;
    m_button->setToolTip(toolTip());
    m_button->setAccessibleName(toolTip());
}

QString LookupDialogBox::text() const
{
    return m_edit->text();
}

void LookupDialogBox::clear()
{
    // Clearing an already empty box sends no signal. The copy's current row stays where it is.
    const bool hadText = !m_edit->text().isEmpty();
    m_edit->clear();
    m_chosenRow = -1;
    if (hadText)
        emit changed();
}

bool LookupDialogBox::openList()
{
    if (!m_copy || !m_copy->isOpen())
        return false;
    QDialog dialog(this);
    dialog.setObjectName(objectName() + QStringLiteral("List"));
    dialog.setWindowTitle(m_dialog.caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTableWidget(m_copy->recordCount(), 1, &dialog);
    list->setObjectName(QStringLiteral("list"));
    list->setHorizontalHeaderLabels({m_dialog.columnTitle});
    list->setAccessibleName(m_dialog.caption);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setStretchLastSection(true);
    const int field = m_copy->requireField(m_column);
    for (int row = 0; row < m_copy->recordCount(); ++row)
        list->setItem(row, 0, new QTableWidgetItem(m_copy->value(row, field).toString()));
    // The width is counted in digits but limited to 420 pixels: 50 characters at 9 pixels would be
    // 450 and become 420.
    const int width = list->fontMetrics().horizontalAdvance(QLatin1Char('0')) * m_dialog.columnWidthChars;
    list->setMinimumWidth(std::min(width, 420));
    if (m_copy->recordCount() > 0)
        list->selectRow(m_chosenRow >= 0 ? m_chosenRow : std::max(m_copy->currentRow(), 0));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    dialog.setMaximumHeight(m_dialog.maxHeight);
    // With an empty list no row is current, so even OK counts as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return false;
    choose(list->currentRow());
    return true;
}

void LookupDialogBox::choose(int row)
{
    if (!m_copy || row < 0 || row >= m_copy->recordCount())
        return;
    // The old text and row are taken before both are replaced. Choosing row 2 again is silent
    // unless its text has changed since.
    const QString before = m_edit->text();
    const int beforeRow = m_chosenRow;
    m_copy->setCurrentRow(row);
    m_chosenRow = row;
    m_edit->setText(m_copy->value(m_column).toString());
    if (beforeRow != row || before != m_edit->text())
        emit changed();
}

// An opening key is consumed even when openList declines. Down without Alt goes on to the base
// class.
void LookupDialogBox::keyPressEvent(QKeyEvent* event)
{
    const bool opens = event->key() == Qt::Key_F4 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space ||
                       (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (opens) {
        openList();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace widgets
