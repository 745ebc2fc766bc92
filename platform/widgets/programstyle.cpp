#include "widgets/programstyle.h"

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
        item && (element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) && m_fusionBase
        && !(item->state & State_Selected)) {
        drawItemPanel(element, *item, painter, widget);
        return;
    }
    QRect inside;
    if (element == PE_Frame) {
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

// A kept groove is put down as it is: the painter must not scale, turn, fade or blend it otherwise,
// and a scroll bar that fades in and out draws its groove by the animation's state.
bool ProgramStyle::canKeepGroove(const QStyleOptionSlider& bar, const QPainter& painter, const QWidget* widget) const
{
    const QTransform transform = painter.deviceTransform(); // with a redirection to a shared painter
    return !bar.rect.isEmpty() && transform.type() <= QTransform::TxTranslate && transform.dx() == int(transform.dx())
        && transform.dy() == int(transform.dy()) && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && !styleHint(SH_ScrollBar_Transient, &bar, widget);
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
