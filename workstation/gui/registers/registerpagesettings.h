#pragma once

#include "platform/widgets/dialogs/dialogpresets.h"
#include "workstation/gui/pagekit/toolbarsettings.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// What differs between the eight register pages, read from the
// forms the pages are built from.
namespace orvanta::registers {

// When the grid's multi-row selection is switched back on.
enum class MultiSelectTrigger
{
    MousePress,
    MouseMove
};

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

// Throws UserError naming the file and what is wrong in it.
std::vector<PageSettings> loadPageSettings(const QString& path);

} // namespace orvanta::registers
