#include "platform/widgets/shell/programstyle.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionViewItem>
#include <QThread>

namespace widgets {

namespace {

// Qt's raster engine strokes an unclipped painter's long lines a pixel at a time, handing each
// batch of pixels to its thread pool; under a clip rectangle it draws them at once. The elements
// clipped so stay inside their rectangle.
class ClippedTo
{
public:
    ClippedTo(QPainter& painter, const QRect& rect) : m_painter(painter)
    {
        m_painter.save();
        m_painter.setClipRect(rect, Qt::IntersectClip);
    }
    ~ClippedTo() { m_painter.restore(); }
    ClippedTo(const ClippedTo&) = delete;
    ClippedTo& operator=(const ClippedTo&) = delete;

private:
    QPainter& m_painter;
};

} // namespace

ProgramStyle::ProgramStyle(int hintDelayMs, QStyle* base)
    : QProxyStyle(base), m_hintDelayMs(hintDelayMs),
      m_fusionBase(baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
{
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return m_hintDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        item && (element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) && m_fusionBase &&
        !(item->state & State_Selected)) {
        drawItemPanel(element, *item, painter, widget);
        return;
    }
    QRect inside;
    if (element == PE_Frame) {
        if (drawOutline(*option, painter, widget))
            return;
        inside = option->rect;
    } else if (const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
               frame && element == PE_FrameTabWidget) {
        inside = frame->rect | frame->tabBarRect | frame->selectedTabRect; // joined to the selected tab
    }
    if (inside.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const ClippedTo clipped(*painter, inside);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ProgramStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const ClippedTo clipped(*painter, bar->rect);
    if (!(bar->subControls & SC_ScrollBarGroove) || !canKeepGroove(*bar, *painter, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->drawPixmap(bar->rect.topLeft(), groove(*bar, painter->device()->devicePixelRatio(), widget));
    QStyleOptionSlider rest = *bar;
    rest.subControls &= ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

// As Fusion draws an item's text: in the role's colour at the pen's width, whether enabled or not.
// The style is shared by every thread that paints; the kept layouts are the interface thread's.
void ProgramStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                const QString& text, QPalette::ColorRole textRole) const
{
    if (!m_fusionBase || QThread::currentThread() != thread()) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    if (text.isEmpty())
        return;
    const QPen saved = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), saved.widthF()));
    m_itemTexts.draw(painter, rect, flags, text);
    painter->setPen(saved);
}

// As Fusion fills a cell or a row of an item view that is not selected: the row's alternate
// colour, or the cell's own background. Fusion works out its frame colours for every element it
// draws, twice a cell of a grid, before it comes to these.
void ProgramStyle::drawItemPanel(PrimitiveElement element, const QStyleOptionViewItem& item, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_PanelItemViewRow) {
        if (!(item.features & QStyleOptionViewItem::Alternate))
            return;
        QPalette::ColorGroup group =
            (widget ? widget->isEnabled() : bool(item.state & State_Enabled)) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(item.state & State_Active))
            group = QPalette::Inactive;
        painter->fillRect(item.rect, item.palette.brush(group, QPalette::AlternateBase));
        return;
    }
    if (item.backgroundBrush.style() != Qt::NoBrush) {
        const QPointF origin = painter->brushOrigin();
        painter->setBrushOrigin(item.rect.topLeft());
        painter->fillRect(item.rect, item.backgroundBrush);
        painter->setBrushOrigin(origin);
    }
}

// What is kept or found on a small image is put down as it is: the painter must not scale, turn,
// fade or blend it otherwise.
bool ProgramStyle::drawsAsIs(const QPainter& painter)
{
    const QTransform transform = painter.deviceTransform(); // with a redirection to a shared painter
    return transform.type() <= QTransform::TxTranslate && transform.dx() == int(transform.dx()) &&
           transform.dy() == int(transform.dy()) && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// A scroll bar that fades in and out draws its groove by the animation's state.
bool ProgramStyle::canKeepGroove(const QStyleOptionSlider& bar, const QPainter& painter, const QWidget* widget) const
{
    return !bar.rect.isEmpty() && drawsAsIs(painter) && !styleHint(SH_ScrollBar_Transient, &bar, widget);
}

// Fusion strokes a plain frame's outline with a pen as wide as a pixel, which costs as much as
// filling the whole frame. Drawn first on a small image, an outline of one opaque colour is
// known for the palette and state, and drawn as four lines of that colour.
bool ProgramStyle::drawOutline(const QStyleOption& option, QPainter* painter, const QWidget* widget) const
{
    if (!m_fusionBase || option.rect.width() < 3 || option.rect.height() < 3 || !drawsAsIs(*painter) ||
        painter->device()->devicePixelRatio() != 1.0 || QThread::currentThread() != thread())
        return false;
    const OutlineKey key{option.palette.cacheKey(), int(option.palette.currentColorGroup()), int(option.state),
                         int(option.direction)};
    auto found = m_outlines.constFind(key);
    if (found == m_outlines.cend()) {
        if (m_outlines.size() >= 64) // palettes made anew for each paint
            m_outlines.clear();
        found = m_outlines.insert(key, outlineColour(option, widget));
    }
    const QRgb colour = *found;
    if (qAlpha(colour) != 255)
        return false;
    const QRect& r = option.rect;
    for (const QRect& line :
         {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
          QRect(r.left(), r.top() + 1, 1, r.height() - 2), QRect(r.right(), r.top() + 1, 1, r.height() - 2)})
        painter->fillRect(line, QColor::fromRgb(colour));
    return true;
}

// The frame's colour when the style draws it as an opaque outline a pixel wide with nothing
// inside it; else none (transparent).
QRgb ProgramStyle::outlineColour(const QStyleOption& option, const QWidget* widget) const
{
    constexpr int side = 6;
    QImage probe(side, side, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QStyleOption small = option;
        small.rect = QRect(0, 0, side, side);
        QPainter painter(&probe);
        QProxyStyle::drawPrimitive(PE_Frame, &small, &painter, widget);
    }
    const QRgb colour = probe.pixel(0, 0);
    if (qAlpha(colour) != 255)
        return 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            if (probe.pixel(x, y) != (edge ? colour : 0u))
                return 0;
        }
    }
    return colour;
}

QPixmap ProgramStyle::groove(const QStyleOptionSlider& bar, qreal devicePixelRatio, const QWidget* widget) const
{
    // Everything the groove is drawn from: its size and direction, the state and the colours.
    const QString key = QStringLiteral("widgets-groove-%1-%2x%3-%4-%5-%6-%7-%8")
                            .arg(int(bar.orientation))
                            .arg(bar.rect.width())
                            .arg(bar.rect.height())
                            .arg(devicePixelRatio)
                            .arg(bar.palette.cacheKey())
                            .arg(int(bar.palette.currentColorGroup()))
                            .arg(int(bar.state))
                            .arg(int(bar.direction));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap((QSizeF(bar.rect.size()) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Opaque, it is copied as it is; the groove's fill covers it all.
    pixmap.fill(Qt::white);
    QStyleOptionSlider groove = bar;
    groove.rect.moveTo(0, 0);
    groove.subControls = SC_ScrollBarGroove;
    {
        QPainter painter(&pixmap);
        QProxyStyle::drawComplexControl(CC_ScrollBar, &groove, &painter, widget);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace widgets
