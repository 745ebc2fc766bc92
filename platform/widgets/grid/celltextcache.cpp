#include "platform/widgets/grid/private/celltextcache.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace widgets {

namespace {

// Lines one under another, each as wide as the room. Given a height, it stops at the last line
// after which another of the same height would not fit, and tells which line that was when the
// text goes on (else -1).
void layOutLines(QTextLayout& layout, int width, int maxHeight = -1, int* lastVisible = nullptr)
{
    if (lastVisible)
        *lastVisible = -1;
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (maxHeight > 0 && lastVisible && height + line.height() > maxHeight) {
            const QTextLine next = layout.createLine();
            *lastVisible = next.isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

uint optionBits(const QStyleOptionViewItem& option)
{
    const bool wrap = option.features & QStyleOptionViewItem::WrapText;
    return uint(option.displayAlignment.toInt()) | uint(wrap) << 16 | uint(option.direction) << 17 |
           uint(option.textElideMode) << 20;
}

} // namespace

size_t qHash(const CellTextCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.options);
}

CellTextCache::CellTextCache(int capacity) : m_layouts(capacity) {}

CellTextCache::~CellTextCache() = default;

void CellTextCache::clear()
{
    m_layouts.clear();
}

void CellTextCache::draw(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget)
{
    if (option.text.isEmpty())
        return;
    if (option.font != m_font) {
        m_layouts.clear();
        m_font = option.font;
    }
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    const Laid* laid = laidOut({option.text, room.size(), optionBits(option)}, option);
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPointF origin = room.topLeft() + laid->origin;
    // Glyphs that stay a pixel inside the cell need no clip, which costs a painter's state.
    const bool clip = !QRectF(option.rect).contains(laid->bounds.translated(origin).adjusted(-1, -1, 1, 1));
    const QPen pen = painter->pen();
    if (clip) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
    }
    painter->setPen(option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                      : QPalette::Text));
    for (const QGlyphRun& run : laid->runs)
        painter->drawGlyphRun(origin, run);
    if (clip)
        painter->restore();
    else
        painter->setPen(pen);
}

// What the style does: the text is laid out in the room; lines above it (a centred text taller
// than the cell) are skipped, a line too wide is elided, and the last line shown ends in "…" when
// less than half of the next one would fit. The lines shown are then laid out anew, as drawn.
CellTextCache::Laid* CellTextCache::laidOut(const Key& key, const QStyleOptionViewItem& option)
{
    if (Laid* kept = m_layouts.object(key))
        return kept;
    QTextOption textOption;
    textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                            : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    const QRect room(QPoint(0, 0), key.size);

    auto layout = std::make_unique<QTextLayout>(key.text, option.font);
    layout->setTextOption(textOption);
    int lastVisible = -1;
    layOutLines(*layout, room.width(), option.displayAlignment.testFlag(Qt::AlignVCenter) ? room.height() : -1,
                &lastVisible);
    const QRect laidRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                               layout->boundingRect().size().toSize(), room);
    QPointF origin(room.x(), laidRect.top());
    const QFontMetrics metrics(option.font);
    QString shown;
    qreal height = 0;
    const int lineCount = layout->lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = layout->lineAt(i);
        height += line.height();
        if (height + laidRect.top() <= room.top()) {
            origin.ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > room.width();
        bool endsEarly = lastVisible == i;
        if (!tooWide && i + 1 < lineCount) {
            // The style counts the half line in whole pixels.
            const int withHalfNext = int(height + layout->lineAt(i + 1).height() / 2);
            if (withHalfNext + laidRect.top() > room.height() + room.top())
                endsEarly = true;
        }
        QString text = key.text.mid(line.textStart(), line.textLength());
        if (tooWide || endsEarly) {
            if (endsEarly) {
                if (text.endsWith(QChar::LineSeparator))
                    text.chop(1);
                text += QChar(0x2026);
            }
            shown += metrics.elidedText(text, option.textElideMode, room.width());
            if (i < lineCount - 1 && !shown.endsWith(QChar::LineSeparator))
                shown += QChar::LineSeparator;
        } else {
            shown += text;
        }
        if (height + laidRect.top() >= room.bottom() || lastVisible == i)
            break;
    }
    // A text shown whole is drawn from the layout just made.
    if (shown != key.text || lastVisible >= 0) {
        layout = std::make_unique<QTextLayout>(shown, option.font);
        layout->setTextOption(textOption);
        layOutLines(*layout, room.width());
    }
    auto* laid = new Laid{layout->glyphRuns(), origin, {}};
    for (const QGlyphRun& run : laid->runs)
        laid->bounds |= run.boundingRect();
    m_layouts.insert(key, laid);
    return laid;
}

} // namespace widgets
