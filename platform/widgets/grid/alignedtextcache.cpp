#include "platform/widgets/grid/private/alignedtextcache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace widgets {

namespace {

constexpr int kAlignments =
    Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;

// The cache lays out left to right: as the painter does when it is told to, or when the text
// itself reads so.
bool readsLeftToRight(const QPainter& painter, int flags, const QString& text)
{
    return painter.layoutDirection() == Qt::LeftToRight && !(flags & Qt::TextForceRightToLeft) &&
           ((flags & Qt::TextForceLeftToRight) || !text.isRightToLeft());
}

// Flags the painter honours that change nothing for the text: tabs expanded in a text without
// them, mnemonics without an ampersand, a single line of one line.
int withoutInertFlags(int flags, const QString& text)
{
    flags &= ~(Qt::TextForceLeftToRight | Qt::TextForceRightToLeft);
    if (!text.contains(QLatin1Char('\t')))
        flags &= ~Qt::TextExpandTabs;
    if (!text.contains(QLatin1Char('&')))
        flags &= ~(Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    if (!text.contains(QLatin1Char('\n')))
        flags &= ~Qt::TextSingleLine;
    return flags;
}

// The painter's own way with a text that breaks into lengths to choose from.
bool hasLengthVariants(const QString& text)
{
    return text.contains(QChar(0x9c));
}

} // namespace

size_t qHash(const AlignedTextCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.flags, key.font, key.dpiX, key.dpiY);
}

AlignedTextCache::AlignedTextCache(int capacity) : m_texts(capacity) {}

AlignedTextCache::~AlignedTextCache() = default;

void AlignedTextCache::draw(QPainter* painter, const QRect& rect, int flags, const QString& text)
{
    if (!readsLeftToRight(*painter, flags, text) || (withoutInertFlags(flags, text) & ~kAlignments) ||
        hasLengthVariants(text)) {
        painter->drawText(rect, flags, text);
        return;
    }
    if (text.isEmpty() || painter->pen().style() == Qt::NoPen)
        return;
    const QPaintDevice* device = painter->device();
    const Laid* laid =
        laidOut({text, rect.size(), flags & kAlignments, painter->font(), device->logicalDpiX(), device->logicalDpiY()},
                device);
    // The painter clips to the rectangle only when the lines overflow it.
    const bool clip = !QRectF(QPointF(0, 0), QSizeF(rect.size())).contains(laid->bounds);
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    // Each line drawn from its own origin, as the painter draws it: the glyphs land on the same
    // fractions of a pixel.
    for (int i = 0; i < laid->layout->lineCount(); ++i)
        laid->layout->lineAt(i).draw(painter,
                                     QPointF(rect.x() + laid->origins[i].x(), rect.y() + laid->origins[i].y()));
    if (clip)
        painter->restore();
}

// What the painter does with a text it aligns: lines one under another on whole pixels, a line
// below the rectangle's bottom not laid out, the block placed on its height and width, and each
// line on its own advance.
AlignedTextCache::Laid* AlignedTextCache::laidOut(const Key& key, const QPaintDevice* device)
{
    if (Laid* kept = m_texts.object(key))
        return kept;
    QString text = key.text;
    for (QChar& ch : text) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\t'))
            ch = QLatin1Char(' ');
        else if (ch == QLatin1Char('\n'))
            ch = QChar::LineSeparator;
    }
    auto* laid = new Laid{std::make_unique<QTextLayout>(text, key.font, device), {}, {}};
    QTextLayout& layout = *laid->layout;
    QTextOption option = layout.textOption();
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(key.font, device).leading();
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
    const auto placed = [&key](qreal room, qreal size, int farEdge, int centre) {
        if (key.flags & farEdge)
            return room - size;
        return key.flags & centre ? (room - size) / 2 : 0.0;
    };
    const qreal top = placed(roomHeight, height, Qt::AlignBottom, Qt::AlignVCenter);
    laid->bounds = QRectF(placed(roomWidth, width, Qt::AlignRight, Qt::AlignHCenter), top, width, height);
    for (int i = 0; i < layout.lineCount(); ++i)
        laid->origins.append(
            QPointF(placed(roomWidth, layout.lineAt(i).horizontalAdvance(), Qt::AlignRight, Qt::AlignHCenter), top));
    m_texts.insert(key, laid);
    return laid;
}

} // namespace widgets
