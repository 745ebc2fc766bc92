/*
 * Paints small pixmaps from three shapes, a drum, a key and an arrow, each scaled to the box it is
 * given. The public functions start from a transparent square, turn on antialiasing and place the
 * shapes by fixed coordinates, later shapes covering earlier ones. Nothing is cached: each call
 * paints anew.
 */
#include "server/gui/private/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace kelmarin::pictures {

namespace {

// A new QPixmap has undefined contents, so without the fill stray pixels would show around the
// shapes.
QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A database drum: the picture every item of the server is built around.
void drawDrum(QPainter& p, const QRectF& box, const QColor& body)
{
    const qreal capHeight = box.height() / 4;
    const QRectF top(box.left(), box.top(), box.width(), capHeight);
    const QRectF bottom(box.left(), box.bottom() - capHeight, box.width(), capHeight);
    QPainterPath side;
    side.moveTo(top.topLeft() + QPointF(0, capHeight / 2));
    side.lineTo(bottom.topLeft() + QPointF(0, capHeight / 2));
    // Qt counts angles counter-clockwise from three o'clock, so 180 plus a sweep of 180 follows
    // the lower half of the ellipse from its left end to its right.
    side.arcTo(bottom, 180, 180);
    side.lineTo(top.topRight() + QPointF(0, capHeight / 2));
    side.closeSubpath();
    p.setPen(QPen(body.darker(170), 1));
    p.setBrush(body);
    p.drawPath(side);
    // The lid goes on last because it hides the straight edge that closeSubpath leaves across the
    // top.
    p.setBrush(body.lighter(140));
    p.drawEllipse(top);
}

void drawKey(QPainter& p, const QRectF& box, const QColor& colour)
{
    // For the 15 x 9 box of the password icon r is 2.25: the ring ends at x = 5.5 and the shaft
    // starts at 5, so the two overlap by half a pixel and show no gap.
    const qreal r = box.height() / 4;
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QPointF(box.left() + r + 0.5, box.center().y()), r, r);
    // Half the shaft's thickness above the centre, which centres the shaft. The tooth starts at
    // the same height but is twice as thick, so it sticks out below.
    const qreal y = box.center().y() - box.height() / 16;
    p.drawRect(QRectF(box.left() + 2 * r, y, box.width() - 2 * r - 0.5, box.height() / 8));
    p.drawRect(QRectF(box.right() - box.width() / 5, y, box.width() / 10, box.height() / 4));
}

// The head fills one half of the box and the shaft the other. In a 6 x 8 box the head is 6 wide
// and 4 high, the shaft 1.5 wide.
void drawArrow(QPainter& p, const QRectF& box, bool down, const QColor& colour)
{
    const qreal cx = box.center().x();
    QPolygonF head;
    if (down) {
        head << QPointF(box.left(), box.center().y()) << QPointF(box.right(), box.center().y())
             << QPointF(cx, box.bottom());
    } else {
        head << QPointF(box.left(), box.center().y()) << QPointF(box.right(), box.center().y())
             << QPointF(cx, box.top());
    }
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawPolygon(head);
    const qreal w = box.width() / 4;
    if (down)
        p.drawRect(QRectF(cx - w / 2, box.top(), w, box.height() / 2));
    else
        p.drawRect(QRectF(cx - w / 2, box.center().y(), w, box.height() / 2));
}

} // namespace

std::vector<QPixmap> trayFrames()
{
    constexpr int frameCount = 7;
    std::vector<QPixmap> frames;
    frames.reserve(frameCount);
    for (int i = 0; i < frameCount; ++i) {
        QPixmap frame = blank(16);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        drawDrum(p, QRectF(2.5, 1.5, 11, 13), QColor(70, 120, 200));
        // A spark circling the drum tells the administrator that the server is alive.
        const qreal angle = 2 * M_PI * i / frameCount;
        // Frame 0 puts the spark at (13.5, 8), and since y grows downwards it then moves
        // clockwise, about 51 degrees a frame. A frame 7 would equal frame 0, so the loop closes
        // without a repeated picture.
        const QPointF spark(8 + 5.5 * qCos(angle), 8 + 5.5 * qSin(angle));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40));
        p.drawEllipse(spark, 2.2, 2.2);
        frames.push_back(frame);
    }
    return frames;
}

QIcon menuPicture(MenuPicture picture)
{
    QPixmap pixmap = blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // There is no default case: a value without its own case yields a fully transparent icon.
    switch (picture) {
    case MenuPicture::Configurator:
        drawDrum(p, QRectF(1.5, 1.5, 9, 11), QColor(70, 120, 200));
        drawKey(p, QRectF(6.5, 9.5, 9, 6), QColor(230, 180, 40));
        break;
    case MenuPicture::Backup:
        drawDrum(p, QRectF(1.5, 4.5, 9, 11), QColor(70, 160, 90));
        drawArrow(p, QRectF(9.5, 0.5, 6, 8), true, QColor(40, 140, 60));
        break;
    case MenuPicture::Restore:
        drawDrum(p, QRectF(1.5, 4.5, 9, 11), QColor(200, 140, 60));
        drawArrow(p, QRectF(9.5, 0.5, 6, 8), false, QColor(190, 110, 30));
        break;
    case MenuPicture::CloseServer:
        p.setPen(QPen(QColor(200, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    // Ended by hand because the painter would otherwise still be active on the pixmap while the
    // icon is built from it.
    p.end();
    return QIcon(pixmap);
}

QIcon passwordDialogIcon()
{
    QPixmap pixmap = blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawKey(p, QRectF(0.5, 3.5, 15, 9), QColor(230, 180, 40));
    p.end();
    return QIcon(pixmap);
}

QPixmap newPasswordDecoration()
{
    QPixmap pixmap = blank(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawKey(p, QRectF(1.5, 6.5, 21, 11), QColor(230, 180, 40));
    p.end();
    return pixmap;
}

} // namespace kelmarin::pictures
