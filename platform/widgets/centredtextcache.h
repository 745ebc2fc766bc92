#pragma once

#include <QCache>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace widgets {

// Draws lines of text centred in a rectangle, to the pixel as QPainter::drawText(rect,
// Qt::AlignCenter, text) draws them, but lays each text out once for its size and keeps the
// lines for the paints after it. Dropped when the font changes and, least recently drawn
// first, beyond the capacity.
class CentredTextCache
{
public:
    explicit CentredTextCache(int capacity = 512);
    ~CentredTextCache();

    // With the painter's pen and font; "\n" breaks lines. A painter laying out right to left
    // draws the text itself.
    void draw(QPainter* painter, const QRect& rect, const QString& text);
    void clear();

    struct Key
    {
        QString text;
        QSize size;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Key& other) const = default;
    };

private:
    struct Laid
    {
        std::unique_ptr<QTextLayout> layout;
        QList<QPointF> origins; // of each line, from the rectangle's top left
        QRectF bounds; // of the lines, from the same point
    };
    Laid* laidOut(const Key& key, const QFont& font, const QPaintDevice* device);

    QCache<Key, Laid> m_texts;
    QFont m_font;
};

size_t qHash(const CentredTextCache::Key& key, size_t seed = 0);

} // namespace widgets
