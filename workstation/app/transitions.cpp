/*
 * Renders single frames of the picture replacing the background, each computed from the percentage
 * alone with nothing kept between calls. Most styles are a MaskShape, which paints the revealed
 * area in white, wrapped by masked() into a FrameDrawer that cuts the picture to that area;
 * slides, zooms and the fade draw the frame directly. buildStyles() lists them once, styles()
 * keeps the list, and the public functions address it by numbers starting at 1. Both images are
 * drawn unscaled from the top left corner, so callers should pass them in the same size.
 */
#include "workstation/app/transitions.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::app {

namespace {

// Paints, in white on a transparent mask, the area that shows the picture at progress p (0..1).
using MaskShape = std::function<void(QPainter&, QSize, double)>;
// Draws a whole frame at progress p (0..1).
using FrameDrawer = std::function<void(QPainter&, const QImage& background, const QImage& picture, double)>;

// One entry of the style list. Its number is its position plus one and is not stored.
struct Style
{
    QString name;
    FrameDrawer draw;
};

// Rounds to the nearest pixel, so p = 0 gives exactly 0 and p = 1 the full length, with no strip
// left over at the end. A width of 419 at 0.1 gives 41.9, so 42.
int part(double length, double p)
{
    return int(std::lround(length * p));
}

// Wipes: the picture enters from an edge or a corner.
MaskShape wipe(int dx, int dy)
{
    return [dx, dy](QPainter& painter, QSize size, double p) {
        // A zero direction keeps that side at full length, so only the other one grows. A negative
        // direction pins the area to the right or bottom edge: dx = -1 on 419 pixels at 10% gives
        // w = 42 and x = 377.
        const int w = dx == 0 ? size.width() : part(size.width(), p);
        const int h = dy == 0 ? size.height() : part(size.height(), p);
        const int x = dx < 0 ? size.width() - w : 0;
        const int y = dy < 0 ? size.height() - h : 0;
        painter.fillRect(x, y, w, h, Qt::white);
    };
}

// Splits: from the middle outwards (out) or from the edges inwards, across, down or both.
MaskShape split(bool horizontal, bool vertical, bool out)
{
    return [=](QPainter& painter, QSize size, double p) {
        const int w = horizontal ? part(size.width(), p) : size.width();
        const int h = vertical ? part(size.height(), p) : size.height();
        if (out) {
            painter.fillRect((size.width() - w) / 2, (size.height() - h) / 2, w, h, Qt::white);
            return;
        }
        // The inward form starts from a full mask and cuts a shrinking centred hole. On 419 pixels
        // at 10% the hole is 377 wide from x = 21, leaving 21 pixels shown on either side. A
        // direction that is not split keeps a hole of full length, so strips appear only at the
        // two edges that move.
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        const int holeW = horizontal ? size.width() - w : size.width();
        const int holeH = vertical ? size.height() - h : size.height();
        painter.fillRect((size.width() - holeW) / 2, (size.height() - holeH) / 2, holeW, holeH, Qt::transparent);
    };
}

// Blinds: slats that open together.
MaskShape blinds(bool horizontalSlats, int slats)
{
    return [=](QPainter& painter, QSize size, double p) {
        const int length = horizontalSlats ? size.height() : size.width();
        for (int i = 0; i < slats; ++i) {
            // Multiplying before dividing makes each slat end exactly where the next begins,
            // spreading the remainder instead of leaving a gap at the far edge. With 260 pixels
            // and 32 slats, most are 8 high and some 9: the eighth runs from 56 to 65.
            const int begin = length * i / slats;
            const int end = length * (i + 1) / slats;
            const int open = part(end - begin, p);
            if (horizontalSlats)
                painter.fillRect(0, begin, size.width(), open, Qt::white);
            else
                painter.fillRect(begin, 0, open, size.height(), Qt::white);
        }
    };
}

enum class BlockOrder
{
    Rows,
    Columns,
    Random,
    Diagonal,
    Spiral
};

// Returns the grid cells covering size in the order they are to appear. The seed matters to Random
// only. The same arguments give the same order, which blocks() relies on from frame to frame.
std::vector<QRect> orderedBlocks(QSize size, int cell, BlockOrder order, quint32 seed)
{
    // Rounded up so that a partial cell covers the remainder: 419 by 260 with cells of 40 gives 11
    // columns and 7 rows. Cells that overhang the right or bottom edge are clipped when painted.
    const int columns = (size.width() + cell - 1) / cell;
    const int rows = (size.height() + cell - 1) / cell;
    std::vector<QPoint> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.emplace_back(c, r);
    switch (order) {
    case BlockOrder::Rows:
        break;
    case BlockOrder::Columns:
        // Cells start out row by row, and the stable sort keeps that order among equals, so each
        // column fills from top to bottom.
        std::stable_sort(cells.begin(), cells.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        break;
    case BlockOrder::Random: {
        QRandomGenerator random(seed);
        // A Fisher-Yates shuffle: bounded(i) yields 0 to i - 1, so a cell may also stay in its
        // place.
        for (std::size_t i = cells.size(); i > 1; --i)
            std::swap(cells[i - 1], cells[random.bounded(quint32(i))]);
        break;
    }
    case BlockOrder::Diagonal:
        std::stable_sort(cells.begin(), cells.end(), [](QPoint a, QPoint b) { return a.x() + a.y() < b.x() + b.y(); });
        break;
    case BlockOrder::Spiral: {
        // Outer ring first, inwards.
        auto ring = [columns, rows](QPoint c) {
            // The distance to the nearest edge of the grid, 0 for the outermost ring. Within one
            // ring the stable sort leaves cells in row order, so a ring fills from its top row
            // down and not by going round.
            return std::min({c.x(), c.y(), columns - 1 - c.x(), rows - 1 - c.y()});
        };
        std::stable_sort(cells.begin(), cells.end(), [&ring](QPoint a, QPoint b) { return ring(a) < ring(b); });
        break;
    }
    }
    std::vector<QRect> blocks;
    blocks.reserve(cells.size());
    for (QPoint c : cells)
        blocks.emplace_back(c.x() * cell, c.y() * cell, cell, cell);
    return blocks;
}

MaskShape blocks(int cell, BlockOrder order, quint32 seed)
{
    return [=](QPainter& painter, QSize size, double p) {
        // Worked out anew for each frame. Because the order repeats, a later frame shows a longer
        // prefix of the same list, and cells already revealed stay revealed. A fresh seed per
        // frame would make them flicker.
        const std::vector<QRect> all = orderedBlocks(size, cell, order, seed);
        // With 77 cells, half way is 38.5, which rounds to 39; at p = 1 the count equals the
        // list's size and never passes it.
        const auto shown = std::size_t(std::lround(double(all.size()) * p));
        for (std::size_t i = 0; i < shown; ++i)
            painter.fillRect(all[i], Qt::white);
    };
}

// Irises: a circle growing from a point (the centre or a corner), or closing onto the centre.
MaskShape iris(QPointF anchor, bool closing)
{
    return [=](QPainter& painter, QSize size, double p) {
        const QPointF centre(anchor.x() * size.width(), anchor.y() * size.height());
        double reach = 0; // the farthest corner from the centre
        for (const QPointF corner :
             {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()), QPointF(size.width(), size.height())})
            reach = std::max(reach, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
        // One pixel of margin, so that rounding at the circle's edge cannot leave a corner
        // uncovered in the last frame, or already showing in the first one of a closing iris.
        reach += 1;
        if (!closing) {
            const double r = reach * p;
            painter.drawEllipse(centre, r, r);
            return;
        }
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        // Clear erases whatever the shape covers, whatever the brush colour. The mode can be left
        // set, since masked() gives the shape a painter used for this one mask.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        const double r = reach * (1 - p);
        painter.drawEllipse(centre, r, r);
    };
}

MaskShape diamond(bool closing)
{
    return [=](QPainter& painter, QSize size, double p) {
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        // A diamond of radius r holds the points whose horizontal and vertical distances from the
        // centre add up to at most r. A corner lies at half the width plus half the height, so 419
        // by 260 needs 339.5, plus a pixel of margin.
        const double reach = (size.width() + size.height()) / 2.0 + 1;
        auto shape = [&c](double r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.lineTo(c.x() + r, c.y());
            path.lineTo(c.x(), c.y() + r);
            path.lineTo(c.x() - r, c.y());
            path.closeSubpath();
            return path;
        };
        if (!closing) {
            painter.drawPath(shape(reach * p));
            return;
        }
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawPath(shape(reach * (1 - p)));
    };
}

// Clocks: a hand sweeping round the centre from a start angle, either way round.
MaskShape clock(double startDegrees, bool clockwise)
{
    return [=](QPainter& painter, QSize size, double p) {
        // Three times the picture's size and centred on it, so the arc itself stays outside the
        // picture and only the straight hands are seen.
        const QRectF around(QPointF(-size.width(), -size.height()), QSizeF(size.width() * 3.0, size.height() * 3.0));
        QPainterPath path;
        path.moveTo(around.center());
        // Qt measures angles from three o'clock and counts them anticlockwise, hence the negative
        // sweep for clockwise. From 90 degrees, clockwise at p = 0.25, the hand goes from twelve
        // to three o'clock and opens the top right quarter.
        path.arcTo(around, startDegrees, (clockwise ? -360.0 : 360.0) * p);
        path.closeSubpath();
        // The finished frame is filled directly instead of relying on a sector whose two straight
        // edges have come together.
        if (p >= 1)
            painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        else
            painter.drawPath(path);
    };
}

// Interlaced stripes: alternate stripes come in from opposite sides.
MaskShape interlaced(bool horizontalStripes, int stripe)
{
    return [=](QPainter& painter, QSize size, double p) {
        const int across = horizontalStripes ? size.width() : size.height();
        const int along = horizontalStripes ? size.height() : size.width();
        const int reach = part(across, p);
        for (int i = 0, at = 0; at < along; ++i, at += stripe) {
            // Even stripes grow from the left or top, odd ones from the opposite edge: with 419
            // across at 10%, they cover 0 to 41 and 377 to 418.
            const int start = i % 2 == 0 ? 0 : across - reach;
            if (horizontalStripes)
                painter.fillRect(start, at, reach, stripe, Qt::white);
            else
                painter.fillRect(at, start, stripe, reach, Qt::white);
        }
    };
}

// Random bars across or down the picture.
MaskShape randomBars(bool horizontalBars, quint32 seed)
{
    return [=](QPainter& painter, QSize size, double p) {
        const int count = horizontalBars ? size.height() : size.width();
        std::vector<int> order(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            order[std::size_t(i)] = i;
        // Seeded alike for each frame, so the lines already shown stay and new ones join them. At
        // 10% of 260 rows, the first 26 entries of the shuffled order are painted.
        QRandomGenerator random(seed);
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[random.bounded(quint32(i))]);
        const auto shown = std::size_t(std::lround(double(count) * p));
        for (std::size_t i = 0; i < shown; ++i) {
            if (horizontalBars)
                painter.fillRect(0, order[i], size.width(), 1, Qt::white);
            else
                painter.fillRect(order[i], 0, 1, size.height(), Qt::white);
        }
    };
}

// A corner rectangle growing to the opposite corner.
MaskShape corner(bool right, bool bottom)
{
    return [=](QPainter& painter, QSize size, double p) {
        const int w = part(size.width(), p);
        const int h = part(size.height(), p);
        painter.fillRect(right ? size.width() - w : 0, bottom ? size.height() - h : 0, w, h, Qt::white);
    };
}

// Turns a mask shape into a frame drawer. The shape is taken by value and kept in the closure, so
// the same one can serve both a plain and a soft style.
FrameDrawer masked(MaskShape shape, bool soft)
{
    return
        [shape = std::move(shape), soft](QPainter& painter, const QImage& background, const QImage& picture, double p) {
            QImage mask(picture.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the mask is read as a source; the
                // layer's painter is closed for the same reason.
                QPainter maskPainter(&mask);
                maskPainter.setPen(Qt::NoPen);
                maskPainter.setBrush(Qt::white);
                shape(maskPainter, picture.size(), p);
            }
            // The picture needs an alpha channel here: DestinationIn keeps its pixels where the
            // mask is opaque and makes the rest transparent, so the background drawn beneath shows
            // through.
            QImage layer = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter layerPainter(&layer);
                layerPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                layerPainter.drawImage(0, 0, mask);
            }
            painter.drawImage(0, 0, background);
            // Soft styles let the picture fade in as its area grows.
            painter.setOpacity(soft ? 0.25 + 0.75 * p : 1.0);
            // A soft style is drawn at opacity 0.625 half way and reaches 1 only at p = 1, so its
            // last frame matches the plain style's.
            painter.drawImage(0, 0, layer);
            painter.setOpacity(1.0);
        };
}

// The picture slides in from a direction over the background.
FrameDrawer slide(int dx, int dy, bool push)
{
    return [=](QPainter& painter, const QImage& background, const QImage& picture, double p) {
        const int w = picture.width(), h = picture.height();
        // The distance still to go, against the direction of travel. With dx = 1 and a width of
        // 419, the picture starts at x = -419 and ends at 0, while a pushed background, always one
        // width ahead, goes from 0 to 419.
        const QPoint offset(-dx * part(w, 1 - p), -dy * part(h, 1 - p));
        if (push) {
            // The background leaves on the other side as the picture comes in.
            painter.drawImage(offset + QPoint(dx * w, dy * h), background);
        } else {
            painter.drawImage(0, 0, background);
        }
        painter.drawImage(offset, picture);
    };
}

// The picture grows from a point (the centre or a corner) to its full size.
FrameDrawer zoom(QPointF anchor)
{
    return [=](QPainter& painter, const QImage& background, const QImage& picture, double p) {
        painter.drawImage(0, 0, background);
        const int w = part(picture.width(), p), h = part(picture.height(), p);
        if (w == 0 || h == 0)
            return;
        // Shares out the free space by the anchor: 0 holds the left or top edge, 1 the right or
        // bottom, 0.5 the middle. At half size, 419 by 260 becomes 210 by 130, placed at 105, 65.
        const QPoint at(int(std::lround((picture.width() - w) * anchor.x())),
                        int(std::lround((picture.height() - h) * anchor.y())));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(at, QSize(w, h)), picture);
    };
}

FrameDrawer fade()
{
    return [](QPainter& painter, const QImage& background, const QImage& picture, double p) {
        painter.drawImage(0, 0, background);
        painter.setOpacity(p);
        painter.drawImage(0, 0, picture);
        painter.setOpacity(1.0);
    };
}

// The order of the entries defines the style numbers, so an insertion anywhere but at the end
// renumbers what follows, and the last entry doubles as the fallback of renderTransition().
std::vector<Style> buildStyles()
{
    std::vector<std::pair<QString, MaskShape>> shapes;
    const struct
    {
        const char16_t* name;
        int dx, dy;
    } directions[] = {
        {u"вправо", 1, 0},      {u"влево", -1, 0},      {u"вниз", 0, 1},          {u"вверх", 0, -1},
        {u"вправо вниз", 1, 1}, {u"влево вниз", -1, 1}, {u"вправо вверх", 1, -1}, {u"влево вверх", -1, -1},
    };
    for (const auto& d : directions)
        shapes.emplace_back(u"шторка "_s + QString::fromUtf16(d.name), wipe(d.dx, d.dy));
    for (bool out : {true, false}) {
        shapes.emplace_back(out ? u"раскрытие по горизонтали"_s : u"сближение по горизонтали"_s,
                            split(true, false, out));
        shapes.emplace_back(out ? u"раскрытие по вертикали"_s : u"сближение по вертикали"_s, split(false, true, out));
        shapes.emplace_back(out ? u"прямоугольник из центра"_s : u"прямоугольник к центру"_s, split(true, true, out));
    }
    for (bool horizontal : {true, false})
        for (int slats : {4, 8, 16, 32})
            shapes.emplace_back(u"жалюзи %1 %2"_s.arg(horizontal ? u"горизонтальные"_s : u"вертикальные"_s).arg(slats),
                                blinds(horizontal, slats));
    const struct
    {
        const char16_t* name;
        BlockOrder order;
    } orders[] = {
        {u"по строкам", BlockOrder::Rows},   {u"по столбцам", BlockOrder::Columns},
        {u"вразброс", BlockOrder::Random},   {u"по диагонали", BlockOrder::Diagonal},
        {u"по спирали", BlockOrder::Spiral},
    };
    for (int cell : {10, 20, 40})
        for (const auto& o : orders)
            shapes.emplace_back(u"клетки %1 %2"_s.arg(cell).arg(QString::fromUtf16(o.name)),
                                blocks(cell, o.order, quint32(cell * 31 + int(o.order))));
    shapes.emplace_back(u"круг из центра"_s, iris({0.5, 0.5}, false));
    shapes.emplace_back(u"круг к центру"_s, iris({0.5, 0.5}, true));
    for (const QPointF anchor : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)})
        shapes.emplace_back(u"круг из угла %1,%2"_s.arg(anchor.x()).arg(anchor.y()), iris(anchor, false));
    shapes.emplace_back(u"ромб из центра"_s, diamond(false));
    shapes.emplace_back(u"ромб к центру"_s, diamond(true));
    for (double start : {90.0, 0.0, 270.0, 180.0})
        for (bool clockwise : {true, false})
            shapes.emplace_back(u"часы от %1 %2"_s.arg(start).arg(clockwise ? u"по часовой"_s : u"против часовой"_s),
                                clock(start, clockwise));
    for (bool horizontal : {true, false})
        for (int stripe : {2, 6})
            shapes.emplace_back(
                u"полосы встречные %1 %2"_s.arg(horizontal ? u"горизонтальные"_s : u"вертикальные"_s).arg(stripe),
                interlaced(horizontal, stripe));
    for (int cell : {2, 4, 8})
        shapes.emplace_back(u"растворение %1"_s.arg(cell), blocks(cell, BlockOrder::Random, quint32(7000 + cell)));
    for (bool right : {false, true})
        for (bool bottom : {false, true})
            shapes.emplace_back(
                u"из угла %1 %2"_s.arg(right ? u"правого"_s : u"левого"_s).arg(bottom ? u"нижнего"_s : u"верхнего"_s),
                corner(right, bottom));
    shapes.emplace_back(u"случайные полосы горизонтальные"_s, randomBars(true, 4242));
    shapes.emplace_back(u"случайные полосы вертикальные"_s, randomBars(false, 2424));

    // The 66 shapes come first plain, as styles 1 to 66, then soft, as 67 to 132. Slides follow to
    // 140, pushes to 144, zooms to 149, and the fade is 150.
    std::vector<Style> styles;
    for (bool soft : {false, true})
        for (const auto& [name, shape] : shapes)
            styles.push_back({soft ? name + u" с проявлением"_s : name, masked(shape, soft)});
    for (const auto& d : directions)
        styles.push_back({u"наезд "_s + QString::fromUtf16(d.name), slide(d.dx, d.dy, false)});
    // Only the first four directions, the straight ones, are used for pushing. Reordering that
    // table would change which these are.
    for (std::size_t i = 0; i < 4; ++i)
        styles.push_back(
            {u"сдвиг "_s + QString::fromUtf16(directions[i].name), slide(directions[i].dx, directions[i].dy, true)});
    for (const QPointF anchor : {QPointF(0.5, 0.5), QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)})
        styles.push_back({u"увеличение от %1,%2"_s.arg(anchor.x()).arg(anchor.y()), zoom(anchor)});
    styles.push_back({u"наплыв"_s, fade()});
    return styles;
}

const std::vector<Style>& styles()
{
    // Built on the first call and never changed afterwards, so references into the list stay valid
    // while frames are drawn.
    static const std::vector<Style> all = buildStyles();
    return all;
}

} // namespace

int transitionStyleCount()
{
    return int(styles().size());
}

int randomTransitionStyle()
{
    // The upper bound is exclusive, hence the + 1. The result is never 0, which the splash reads
    // as no style chosen yet.
    return int(QRandomGenerator::global()->bounded(1, transitionStyleCount() + 1));
}

QString transitionStyleName(int style)
{
    // Numbers start at 1, so 0 is refused along with anything past the end, and the caller gets an
    // empty name.
    if (style < 1 || style > transitionStyleCount())
        return {};
    return styles()[std::size_t(style - 1)].name;
}

QImage renderTransition(const QImage& background, const QImage& picture, int style, int percent)
{
    // Out-of-range percentages are held to the ends: -5 draws as 0 and 120 as 100. The shapes
    // count on this, since a larger p would make the block and bar counts run past their lists.
    const double p = std::clamp(percent, 0, 100) / 100.0;
    QImage frame(picture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so anything a drawer leaves untouched comes out black.
    frame.fill(Qt::black);
    QPainter painter(&frame);
    // An unknown number, 0 included, falls back to the last style, the fade, so a frame is still
    // drawn.
    const bool known = style >= 1 && style <= transitionStyleCount();
    const FrameDrawer& draw = known ? styles()[std::size_t(style - 1)].draw : styles().back().draw;
    draw(painter, background, picture, p);
    return frame;
}

} // namespace orvanta::app
