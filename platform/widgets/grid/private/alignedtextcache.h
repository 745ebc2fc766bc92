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

// Draws lines of text aligned in a rectangle, to the pixel as QPainter::drawText(rect, flags,
// text) draws them, but lays each text out once for its size, alignment and font and keeps the
// lines for the paints after it; least recently drawn first beyond the capacity. Flags other than
// an alignment that matter for the text, and texts laid out right to left, are left to the
// painter.
class AlignedTextCache
{
public:
    explicit AlignedTextCache(int capacity = 512);
    ~AlignedTextCache();

    // With the painter's pen and font; "\n" breaks lines.
    void draw(QPainter* painter, const QRect& rect, int flags, const QString& text);

    struct Key
    {
        QString text;
        QSize size;
        int flags = 0;
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        bool operator==(const Key& other) const = default;
    };

private:
    struct Laid
    {
        std::unique_ptr<QTextLayout> layout;
        QList<QPointF> origins; // of each line, from the rectangle's top left
        QRectF bounds;          // of the lines, from the same point
    };
    Laid* laidOut(const Key& key, const QPaintDevice* device);

    QCache<Key, Laid> m_texts;
};

size_t qHash(const AlignedTextCache::Key& key, size_t seed = 0);

} // namespace widgets
