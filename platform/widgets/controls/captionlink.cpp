/*
 * Makes a label behave as a link by tracking hover and press itself. Everything visible goes
 * through light(), which derives the text colour and the underline from the two stored colours and
 * the lit flag. The mouse and keyboard handlers end in the same clicked() signal.
 */
#include "platform/widgets/controls/captionlink.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace widgets {

CaptionLink::CaptionLink(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable from the keyboard too: Tab to it, Space or Enter opens it.
    setFocusPolicy(Qt::StrongFocus);
    light(false);
}

void CaptionLink::setColor(const QColor& color)
{
    m_color = color;
    // Passing the current flag repaints with the new colour without changing the hover state.
    light(m_lit);
}

void CaptionLink::setHoverColor(const QColor& color)
{
    m_hover = color;
    light(m_lit);
}

// Rewrites the label's own palette and font, so a colour set there from outside lasts only until
// the next call.
void CaptionLink::light(bool on)
{
    m_lit = on;
    QPalette p = palette();
    // The disabled group keeps the style's grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::WindowText, on ? m_hover : m_color);
    setPalette(p);
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void CaptionLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    light(true);
}

void CaptionLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    light(false);
    m_pressed = false;
}

void CaptionLink::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CaptionLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button both pressed and released inside the label; dragging off
    // before the release cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Emitted last, when the press flag is already cleared and the event accepted.
    if (click)
        emit clicked();
}

void CaptionLink::keyPressEvent(QKeyEvent* event)
{
    // Return is the main key, Enter the one on the numeric pad.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace widgets
