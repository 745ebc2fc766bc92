#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace orvanta::pagekit {

// One control of a page's toolbar, left to right. Keys: navigator, rowHeight and position are
// the navigator, the row height box and the position label; any other key is a button.
struct ToolbarControl
{
    QString key;
    QString caption;
    QString filteredCaption; // the position label's text while a filter is on; %1 the position
    QString tooltip;
    QString icon;
    int width = 0;                           // pixels; 0 for the navigator, the spin box and the label
    int minimum = 0, maximum = 0, value = 0; // the spin box
};

// A toolbar's table, as its form gives it.
struct ToolbarSettings
{
    int height = 29;
    int navigatorButtonSize = 25;
    QStringList navigatorHints; // the navigator's buttons, first to last
    std::vector<ToolbarControl> controls;
    const ToolbarControl* control(const QString& key) const; // nullptr when absent
};

// Throws UserError naming the file and what is wrong in it.
ToolbarSettings loadToolbarSettings(const QString& path);

} // namespace orvanta::pagekit
