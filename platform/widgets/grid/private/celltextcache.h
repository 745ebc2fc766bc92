#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;
class QStyleOptionViewItem;
class QTextLayout;
class QWidget;

namespace widgets {

// Draws an item view cell's text as the widget style draws it: laid out in the cell less the
// style's text margins, wrapped on words when the option asks, a line too wide elided, and the
// last visible line of a text that goes on below ending in "…". The style lays a cell's text out
// five times for every paint; here it is laid out once and kept, by text, cell size, alignment,
// wrapping and direction, for the paints after it. Kept layouts are dropped when the font changes
// and, least recently drawn first, beyond the capacity.
class CellTextCache
{
public:
    explicit CellTextCache(int capacity = 2048);
    ~CellTextCache();

    // option.text in option.rect, in the colour the style gives it, clipped to the cell.
    void draw(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget);
    void clear();
    int size() const { return int(m_layouts.size()); }

    struct Key
    {
        QString text;
        QSize size;       // of the text's room: the cell less its margins
        uint options = 0; // alignment, wrapping, direction and elide mode
        bool operator==(const Key& other) const = default;
    };

private:
    struct Laid
    {
        QList<QGlyphRun> runs;
        QPointF origin; // where the layout is drawn, from the text room's top left
        QRectF bounds;  // of the glyphs, from the same point as the runs
    };
    Laid* laidOut(const Key& key, const QStyleOptionViewItem& option);

    QCache<Key, Laid> m_layouts;
    QFont m_font;
};

size_t qHash(const CellTextCache::Key& key, size_t seed = 0);

} // namespace widgets
