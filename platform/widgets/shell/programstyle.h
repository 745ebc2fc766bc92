#pragma once

#include "platform/widgets/grid/private/alignedtextcache.h"

#include <QHash>
#include <QProxyStyle>

class QStyleOptionSlider;
class QStyleOptionViewItem;

namespace widgets {

// The look a program keeps all over: hints after the given delay. A scroll bar's groove, which
// the style fills with a gradient pixel by pixel and which does not move with the value, is drawn
// once per size, state and palette and kept; the slider and the buttons are drawn over it anew.
// Scroll bars, plain frames and the frames of tab widgets are drawn clipped to their rectangles,
// which Qt's raster engine strokes many times faster; what they look like does not change. Under
// Fusion the cells and rows of item views that are not selected are filled here as Fusion fills
// them, without its colour work, a plain frame that is an outline of one colour is drawn as four
// lines, and the texts of items (labels, headers' sections, buttons) are laid out once and kept.
class ProgramStyle : public QProxyStyle
{
public:
    explicit ProgramStyle(int hintDelayMs, QStyle* base = nullptr);
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    // Each cell of an alternate row of an item view is filled whole, selected or not, with the
    // palette's colours: a view need not fill beneath the rows whose colours are opaque.
    bool fillsAlternateRows() const { return m_fusionBase; }

    struct OutlineKey
    {
        qint64 palette;
        int group;
        int state;
        int direction;
        bool operator==(const OutlineKey& other) const = default;
    };

private:
    static bool drawsAsIs(const QPainter& painter);
    bool drawOutline(const QStyleOption& option, QPainter* painter, const QWidget* widget) const;
    QRgb outlineColour(const QStyleOption& option, const QWidget* widget) const;
    bool canKeepGroove(const QStyleOptionSlider& bar, const QPainter& painter, const QWidget* widget) const;
    QPixmap groove(const QStyleOptionSlider& bar, qreal devicePixelRatio, const QWidget* widget) const;
    void drawItemPanel(PrimitiveElement element, const QStyleOptionViewItem& item, QPainter* painter,
                       const QWidget* widget) const;

    int m_hintDelayMs;
    bool m_fusionBase; // whose unselected cells and rows, and item texts, are drawn here as it draws them
    mutable AlignedTextCache m_itemTexts;
    mutable QHash<OutlineKey, QRgb> m_outlines; // of plain frames; transparent when not one colour
};

inline size_t qHash(const ProgramStyle::OutlineKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.palette, key.group, key.state, key.direction);
}

} // namespace widgets
