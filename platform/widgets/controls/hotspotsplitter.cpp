/*
 * A splitter whose handle carries a marked spot in its middle: a click there collapses or restores
 * the first pane, while the rest of the handle drags as usual. The handle decides between click
 * and drag when the button goes down and calls back into the splitter. The splitter works out the
 * pane sizes and remembers the width or height to return to.
 */
#include "platform/widgets/controls/hotspotsplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace widgets {

namespace {

constexpr int hotSpotLength = 48;
constexpr int handleThickness = 8;

class HotSpotHandle : public QSplitterHandle
{
public:
    HotSpotHandle(Qt::Orientation orientation, HotSpotSplitter* parent)
        : QSplitterHandle(orientation, parent), m_splitter(parent)
    {
        setToolTip(u"Свернуть или развернуть панель"_s);
        setAccessibleName(toolTip());
    }

protected:
    // The spot spans the handle's full thickness and is centred along its length: on a handle 400
    // pixels high it starts at 176 and ends after 48. Painting and hit testing both use it, so
    // they agree.
    QRect hotSpot() const
    {
        if (orientation() == Qt::Horizontal)
            return {0, (height() - hotSpotLength) / 2, width(), hotSpotLength};
        return {(width() - hotSpotLength) / 2, 0, hotSpotLength, height()};
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect spot = hotSpot();
        painter.fillRect(spot, palette().mid());
        // An arrow pointing where a click moves the handle.
        const bool collapsed = m_splitter->isFirstCollapsed();
        const QPointF c = QRectF(spot).center();
        // The sign of d turns the arrow. In a horizontal splitter a collapsed pane gives 2.5,
        // which puts the tip right of the centre; an open one gives -2.5 and the tip lies to the
        // left.
        const double d = collapsed ? 2.5 : -2.5;
        QPolygonF arrow = orientation() == Qt::Horizontal
                              ? QPolygonF{{c.x() - d, c.y() - 4}, {c.x() + d, c.y()}, {c.x() - d, c.y() + 4}}
                              : QPolygonF{{c.x() - 4, c.y() - d}, {c.x(), c.y() + d}, {c.x() + 4, c.y() - d}};
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().windowText());
        painter.drawPolygon(arrow);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressedOnSpot = event->button() == Qt::LeftButton && hotSpot().contains(event->position().toPoint());
        // A press on the spot is kept from the base class, so no drag starts. The flag holds back
        // the moves that follow in the same way.
        if (!m_pressedOnSpot)
            QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressedOnSpot)
            QSplitterHandle::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the spot leaves the panes as they are.
        if (m_pressedOnSpot && hotSpot().contains(event->position().toPoint())) {
            m_pressedOnSpot = false;
            m_splitter->toggleFirst();
            update();
            return;
        }
        m_pressedOnSpot = false;
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    HotSpotSplitter* m_splitter;
    bool m_pressedOnSpot = false;
};

} // namespace

HotSpotSplitter::HotSpotSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setOpaqueResize(true);
    setHandleWidth(handleThickness);
    // Collapsing relies on this: for a child that may not collapse, QSplitter raises a requested
    // size of 0 to the child's minimum.
    setChildrenCollapsible(true);
}

QSplitterHandle* HotSpotSplitter::createHandle()
{
    return new HotSpotHandle(orientation(), this);
}

bool HotSpotSplitter::isFirstCollapsed() const
{
    return count() > 1 && sizes().constFirst() == 0;
}

// Moves space between the first two panes and keeps their sum. Sizes of 200 and 600 collapse to 0
// and 800, with 200 remembered, and expand to 200 and 600 again. Asking for the present state
// returns early, so a second collapse cannot overwrite the remembered size with 0.
void HotSpotSplitter::setFirstCollapsed(bool collapsed)
{
    if (count() < 2 || collapsed == isFirstCollapsed())
        return;
    QList<int> lengths = sizes();
    const int total = lengths[0] + lengths[1];
    if (collapsed) {
        m_restoreSize = lengths[0];
        lengths = {0, total};
    } else {
        // With no positive size remembered, for instance when the pane was dragged shut, the first
        // pane gets a quarter: 200 of 800.
        const int first = m_restoreSize > 0 ? m_restoreSize : total / 4;
        lengths = {first, total - first};
    }
    setSizes(lengths);
    // Handle 1 lies between the first two panes; it is repainted because its arrow depends on the
    // collapsed state.
    if (QSplitterHandle* h = handle(1))
        h->update();
}

void HotSpotSplitter::setFirstShare(double share)
{
    if (count() < 2)
        return;
    const QList<int> lengths = sizes();
    int total = lengths[0] + lengths[1];
    // Before the panes have been laid out their sizes can add up to 0. The splitter's own length
    // less one handle then stands in: 808 pixels give 800, and a share of 0.25 makes 200 and 600.
    if (total <= 0)
        total = (orientation() == Qt::Horizontal ? width() : height()) - handleThickness;
    const int first = int(std::lround(total * share));
    setSizes({first, total - first});
}

} // namespace widgets
