#include "widgets/programstyle.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionSlider>

namespace widgets {

ProgramStyle::ProgramStyle(int hintDelayMs, QStyle* base) : QProxyStyle(base), m_hintDelayMs(hintDelayMs)
{
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return m_hintDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ProgramStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove)
        || !canKeepGroove(*bar, *painter, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->drawPixmap(bar->rect.topLeft(), groove(*bar, painter->device()->devicePixelRatio(), widget));
    QStyleOptionSlider rest = *bar;
    rest.subControls &= ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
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
    pixmap.fill(Qt::transparent);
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
