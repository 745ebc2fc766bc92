/*
 * Wraps a frameless line edit as a cell editor, with optional arrow buttons after it, and finds a
 * place on the screen for its popup. Typing and calls to changeText both end in the edited signal.
 * lineEditOf gives callers the line edit whether the editor is this widget or a bare QLineEdit.
 */
#include "platform/widgets/grid/private/celleditorwidget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

CellEditorWidget::CellEditorWidget(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_edit->setFrame(false);
    m_layout->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    // A view hands the focus only to an editor that says it takes it; the line edit does.
    setFocusPolicy(m_edit->focusPolicy());
    setAutoFillBackground(true);
    // textEdited fires for the user's typing but not for setText, so changeText has to emit edited
    // itself.
    connect(m_edit, &QLineEdit::textEdited, this, &CellEditorWidget::edited);
}

bool CellEditorWidget::takeKey(QKeyEvent*)
{
    return false;
}

QToolButton* CellEditorWidget::makeButton(Qt::ArrowType arrow, const QString& name)
{
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    // A click on the button leaves the focus in the line edit, so editing goes on.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(false);
    return button;
}

QToolButton* CellEditorWidget::addButton(Qt::ArrowType arrow, const QString& name)
{
    QToolButton* button = makeButton(arrow, name);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setFixedWidth(16);
    m_layout->addWidget(button);
    return button;
}

void CellEditorWidget::addButtonColumn(QToolButton* upper, QToolButton* lower)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QToolButton* button : {upper, lower}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(16);
        column->addWidget(button);
    }
    m_layout->addLayout(column);
}

void CellEditorWidget::changeText(const QString& text)
{
    if (text == m_edit->text())
        return;
    m_edit->setText(text);
    // setText resets the modified flag, so it has to be set afterwards.
    m_edit->setModified(true);
    emit edited();
}

// Reads the popup's height and width, so the popup must have its final size before the call. With
// a cell from y 1000 to 1020, a screen bottom of 1079 and a popup 200 high, 1220 is too low and
// the popup goes to 800.
void CellEditorWidget::placePopup(QWidget* popup) const
{
    const QPoint below = mapToGlobal(QPoint(0, height()));
    QPoint at = below;
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        if (below.y() + popup->height() > available.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // The inner max keeps the upper bound from dropping under the lower one when the popup is
        // wider than the screen; std::clamp requires that.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - popup->width())));
    }
    popup->move(at);
}

QLineEdit* lineEditOf(QWidget* editor)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit;
    if (auto* cell = qobject_cast<CellEditorWidget*>(editor))
        return cell->lineEdit();
    return nullptr;
}

} // namespace widgets
