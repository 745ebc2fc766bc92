/*
 * Lays a content widget beside a narrow grip button and switches the panel between two fixed
 * widths. The click, setOpen() and setContent() all end in updateGrip(), which derives arrow,
 * visibility and width from m_open, so these three cannot disagree.
 */
#include "platform/widgets/controls/sizepanel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace widgets {

namespace {
constexpr int GripWidth = 10;
}

SizePanel::SizePanel(Side side, int openWidth, QWidget* parent)
    : QWidget(parent), m_side(side), m_openWidth(openWidth), m_hotSpot(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_hotSpot->setObjectName(QStringLiteral("hotSpot"));
    m_hotSpot->setAutoRaise(true);
    m_hotSpot->setFixedWidth(GripWidth);
    m_hotSpot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_hotSpot->setToolTip(tr("Показать или скрыть панель"));
    m_hotSpot->setAccessibleName(m_hotSpot->toolTip());
    m_hotSpot->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_hotSpot);
    connect(m_hotSpot, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
    updateGrip();
}

void SizePanel::setContent(QWidget* content)
{
    // The panel owns its content: the former one is destroyed here, and the new one must not be
    // null.
    delete m_content;
    m_content = content;
    content->setParent(this);
    auto* box = static_cast<QHBoxLayout*>(layout());
    // The grip stays on the side facing the work area.
    box->insertWidget(m_side == Side::Left ? 0 : 1, content, 1);
    updateGrip();
}

void SizePanel::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    updateGrip();
}

// Example: asked for 200 with a content needing 230, the panel opens to 240, the grip's 10
// included.
int SizePanel::openWidth() const
{
    // Captions are read whole: a content that needs more room than the width asked gets it.
    return std::max(m_openWidth, GripWidth + (m_content ? m_content->minimumSizeHint().width() : 0));
}

void SizePanel::updateGrip()
{
    // The arrow shows where the grip will move on a click: an open left panel points left, a
    // closed one right, and a right panel the reverse.
    const bool pointsOut = m_open == (m_side == Side::Right);
    m_hotSpot->setArrowType(pointsOut ? Qt::RightArrow : Qt::LeftArrow);
    if (m_content)
        m_content->setVisible(m_open);
    setFixedWidth(m_open ? openWidth() : GripWidth);
}

} // namespace widgets
