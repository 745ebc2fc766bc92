#include "centredtextcache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace widgets {

size_t qHash(const CentredTextCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), int(key.direction));
}

CentredTextCache::CentredTextCache(int capacity) : m_texts(capacity) {}

CentredTextCache::~CentredTextCache() = default;

void CentredTextCache::clear()
{
    m_texts.clear();
}

void CentredTextCache::draw(QPainter* painter, const QRect& rect, const QString& text)
{
    if (painter->layoutDirection() == Qt::RightToLeft) {
        painter->drawText(rect, Qt::AlignCenter, text);
        return;
    }
    if (text.isEmpty() || painter->pen().style() == Qt::NoPen)
        return;
    if (painter->font() != m_font) {
        m_texts.clear();
        m_font = painter->font();
    }
    const Laid* laid = laidOut({text, rect.size(), painter->layoutDirection()}, painter->font(), painter->device());
    // The painter clips to the rectangle only when the lines overflow it.
    const bool clip = !QRectF(QPointF(0, 0), QSizeF(rect.size())).contains(laid->bounds);
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    // Each line drawn from its own origin, as the painter draws it: the glyphs land on the same
    // fractions of a pixel.
    for (int i = 0; i < laid->layout->lineCount(); ++i)
        laid->layout->lineAt(i).draw(painter, QPointF(rect.x() + laid->origins[i].x(), rect.y() + laid->origins[i].y()));
    if (clip)
        painter->restore();
}

// What the painter does with a text it centres: lines one under another on whole pixels, a line
// below the rectangle's bottom not laid out, the block centred on its height and each line on
// its own advance.
CentredTextCache::Laid* CentredTextCache::laidOut(const Key& key, const QFont& font, const QPaintDevice* device)
{
    if (Laid* kept = m_texts.object(key))
        return kept;
    QString text = key.text;
    for (QChar& ch : text) {
        if (ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
        else if (ch == QLatin1Char('\n'))
            ch = QChar::LineSeparator;
    }
    auto* laid = new Laid{std::make_unique<QTextLayout>(text, font, device), {}, {}};
    QTextLayout& layout = *laid->layout;
    QTextOption option = layout.textOption();
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(key.direction);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font, device).leading();
    const qreal roomHeight = key.size.height();
    const qreal roomWidth = key.size.width();
    qreal height = -leading;
    qreal width = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(0x01000000);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (height >= roomHeight)
            break;
    }
    layout.endLayout();
    const qreal top = (roomHeight - height) / 2;
    laid->bounds = QRectF((roomWidth - width) / 2, top, width, height);
    for (int i = 0; i < layout.lineCount(); ++i)
        laid->origins.append(QPointF((roomWidth - layout.lineAt(i).horizontalAdvance()) / 2, top));
    m_texts.insert(key, laid);
    return laid;
}

} // namespace widgets
