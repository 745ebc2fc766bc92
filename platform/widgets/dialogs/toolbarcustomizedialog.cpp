/*
 * Lets the user show or hide tool bars, and show, hide or reorder the buttons of the selected one
 * and set its text style. Changes go straight to the live tool bars, so closing has nothing left
 * to apply and undoes nothing. Row numbers tie it together: a row of the first list is an index
 * into m_toolbars, a row of the second an index into the selected tool bar's actions(). Selecting
 * a tool bar or moving a button refills the second list. The tool bars are held as plain pointers
 * and must stay alive while the dialog is used.
 */
#include "platform/widgets/dialogs/toolbarcustomizedialog.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace widgets {

namespace {

// Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in a list
// would then click one of them.
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

} // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const QList<QToolBar*>& toolbars, const Texts& texts, QWidget* parent)
    : QDialog(parent), m_toolbars(toolbars), m_toolbarList(new QListWidget(this)), m_buttonList(new QListWidget(this))
{
    setObjectName(QStringLiteral("ToolbarCustomizeDialog"));
    setWindowTitle(texts.title);
    auto* layout = new QVBoxLayout(this);

    m_toolbarList->setObjectName(QStringLiteral("toolbarList"));
    m_toolbarList->setToolTip(texts.toggleHint);
    m_toolbarList->setAccessibleName(texts.toggleHint);
    for (QToolBar* toolbar : toolbars) {
        auto* item = new QListWidgetItem(toolbar->windowTitle(), m_toolbarList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Asks relative to the parent, so a tool bar that is not itself hidden shows as checked
        // even while its window is not on screen.
        item->setCheckState(toolbar->isVisibleTo(toolbar->parentWidget()) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_toolbarList);
    // Connected only after the rows are filled: setting flags and check states emits itemChanged
    // too, and would switch the tool bars while they are being listed.
    connect(m_toolbarList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_toolbars.at(m_toolbarList->row(item))->setVisible(item->checkState() == Qt::Checked);
    });

    auto* buttonsBox = new QGroupBox(texts.buttons, this);
    buttonsBox->setObjectName(QStringLiteral("buttonsBox"));
    auto* buttonsLayout = new QHBoxLayout(buttonsBox);
    m_buttonList->setObjectName(QStringLiteral("buttonList"));
    m_buttonList->setAccessibleName(texts.buttons);
    buttonsLayout->addWidget(m_buttonList, 1);
    auto* side = new QVBoxLayout;
    QPushButton* up = button(texts.up, QStringLiteral("upButton"), buttonsBox);
    QPushButton* down = button(texts.down, QStringLiteral("downButton"), buttonsBox);
    side->addWidget(up);
    side->addWidget(down);
    m_noText = new QRadioButton(texts.noText, buttonsBox);
    m_textBelow = new QRadioButton(texts.textBelow, buttonsBox);
    m_textRight = new QRadioButton(texts.textRight, buttonsBox);
    m_noText->setObjectName(QStringLiteral("noText"));
    m_textBelow->setObjectName(QStringLiteral("textBelow"));
    m_textRight->setObjectName(QStringLiteral("textRight"));
    side->addSpacing(8);
    side->addWidget(m_noText);
    side->addWidget(m_textBelow);
    side->addWidget(m_textRight);
    side->addStretch(1);
    buttonsLayout->addLayout(side);
    layout->addWidget(buttonsBox);
    connect(up, &QPushButton::clicked, this, [this] { moveButton(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveButton(1); });
    // Uses clicked, not toggled: showButtonsOf() sets these buttons from code, which emits toggled
    // but not clicked, so displaying a style does not write one back.
    connect(m_noText, &QRadioButton::clicked, this, [this] { setTextStyle(Qt::ToolButtonIconOnly); });
    connect(m_textBelow, &QRadioButton::clicked, this, [this] { setTextStyle(Qt::ToolButtonTextUnderIcon); });
    connect(m_textRight, &QRadioButton::clicked, this, [this] { setTextStyle(Qt::ToolButtonTextBesideIcon); });
    // Visibility belongs to the QAction, so an action that also sits in a menu appears or
    // disappears there as well.
    connect(m_buttonList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (QToolBar* toolbar = currentToolbar())
            toolbar->actions().at(m_buttonList->row(item))->setVisible(item->checkState() == Qt::Checked);
    });

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    QPushButton* close = button(texts.close, QStringLiteral("closeButton"), this);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Connected before the first row is selected below, since that selection is what first fills
    // the button list.
    connect(m_toolbarList, &QListWidget::currentRowChanged, this, [this] { showButtonsOf(currentToolbar()); });
    if (!toolbars.isEmpty())
        m_toolbarList->setCurrentRow(0);
}

// Null when no row is selected, as with an empty list of tool bars; callers have to check.
QToolBar* ToolbarCustomizeDialog::currentToolbar() const
{
    const int row = m_toolbarList->currentRow();
    return row >= 0 && row < m_toolbars.size() ? m_toolbars.at(row) : nullptr;
}

void ToolbarCustomizeDialog::showButtonsOf(QToolBar* toolbar)
{
    // Without the block, filling the list would run the itemChanged handler. A new item reads as
    // unchecked until its state is set, so the handler would hide actions that are merely being
    // listed.
    const QSignalBlocker blocker(m_buttonList);
    m_buttonList->clear();
    if (!toolbar)
        return;
    // Separators get a row as well; leaving them out would shift the rows against the action
    // indices used by the handler and moveButton().
    for (QAction* action : toolbar->actions()) {
        auto* item = new QListWidgetItem(action->isSeparator() ? QStringLiteral("—") : action->text(), m_buttonList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    const Qt::ToolButtonStyle style = toolbar->toolButtonStyle();
    m_noText->setChecked(style == Qt::ToolButtonIconOnly);
    m_textBelow->setChecked(style == Qt::ToolButtonTextUnderIcon);
    m_textRight->setChecked(style == Qt::ToolButtonTextBesideIcon);
}

// Moves the selected button by delta places, -1 for up and 1 for down. A move past either end is
// ignored.
void ToolbarCustomizeDialog::moveButton(int delta)
{
    QToolBar* toolbar = currentToolbar();
    const int row = m_buttonList->currentRow();
    if (!toolbar || row < 0)
        return;
    QList<QAction*> actions = toolbar->actions();
    const int target = row + delta;
    if (target < 0 || target >= actions.size())
        return;
    QAction* moved = actions.at(row);
    toolbar->removeAction(moved);
    // insertAction puts it before the action now at the target place, or at the end.
    actions.removeAt(row);
    // Example with A, B, C: moving A down gives target 1, the remaining list is B, C, and A goes
    // before C, giving B, A, C. Moving B down gives target 2, equal to the remaining size, so B is
    // appended.
    toolbar->insertAction(target < actions.size() ? actions.at(target) : nullptr, moved);
    showButtonsOf(toolbar);
    // Refilling the list dropped the selection; restoring it on the moved button lets repeated
    // clicks carry the same button further.
    m_buttonList->setCurrentRow(target);
}

void ToolbarCustomizeDialog::setTextStyle(Qt::ToolButtonStyle style)
{
    if (QToolBar* toolbar = currentToolbar())
        toolbar->setToolButtonStyle(style);
}

} // namespace widgets
