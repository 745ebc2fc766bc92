#pragma once

#include "platform/widgets/dialogs/dialogpresets.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// What the eight register pages share (the toolbar) and what differs between them, read from the
// forms the pages are built from.
namespace registers {

// One control of the register toolbar, left to right. Keys: navigator, import, export, editor,
// filter, search, save, cancelAll, undo, selectAll, unselect, deleteSelected, rowHeight, position.
struct ToolbarControl
{
    QString key;
    QString caption;
    QString filteredCaption; // the position label's text while a filter is on; %1 the position
    QString tooltip;
    QString icon;
    int width = 0; // pixels; 0 for the navigator, the spin box and the label
    int minimum = 0, maximum = 0, value = 0; // the spin box
};

struct ToolbarSettings
{
    int height = 29;
    int navigatorButtonSize = 25;
    QStringList navigatorHints; // the six moving buttons, first to last
    std::vector<ToolbarControl> controls;
    const ToolbarControl* control(const QString& key) const; // nullptr when absent
};

// When the grid's multi-row selection is switched back on.
enum class MultiSelectTrigger { MousePress, MouseMove };

struct PageSettings
{
    int page = 0;
    QString table;
    QString layout; // the grid's column layout and options, a file beside the page table
    MultiSelectTrigger multiSelectOn = MultiSelectTrigger::MousePress;
    bool filterClearsMultiSelect = false;
    bool titleClickSorts = true;
    bool reportsRenumberFailure = true;
    QString failedPostMessage; // empty: the error's own text
    QString importSettings;    // "A" or "B": how the import wizard behaves on this page
    bool fitColumnOnDividerDoubleClick = false;
    QStringList hiddenTooltips;       // toolbar keys whose tooltip this page leaves out
    std::map<QString, QString> names; // toolbar key (and "toolbar") -> object name
    widgets::DialogPresets dialogs;   // filter, search and record editor

    QString name(const QString& key) const; // throws gui::Error for a key without a name
};

// Both throw UserError naming the file and what is wrong in it.
ToolbarSettings loadToolbarSettings(const QString& path);
std::vector<PageSettings> loadPageSettings(const QString& path);

} // namespace registers
