#pragma once

#include <QImage>
#include <QString>

namespace orvanta::app {

// The splash picture's transition styles: numbered from 1, built from a few families (wipes,
// splits, blinds, blocks, irises, clocks, dissolves, slides, pushes, zooms, fades), each hard
// edged or fading in.
int transitionStyleCount();
// A style drawn uniformly from 1 to transitionStyleCount().
int randomTransitionStyle();
// A short name of the style, for tests and logs.
QString transitionStyleName(int style);

// One frame of a style: background at 0 percent, picture at 100, the style's way between them
// in between. Both images have the same size; style outside the range draws as a fade.
QImage renderTransition(const QImage& background, const QImage& picture, int style, int percent);

} // namespace orvanta::app
