#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace orvanta::gui {

// The strip across the top of a page with the button "Справка" at its right end, opening the
// workstation's help at the page's topic. The button is named buttonName.
QWidget* helpStrip(int topic, const QString& buttonName, QWidget* parent);

} // namespace orvanta::gui
