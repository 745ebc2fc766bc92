#pragma once

#include "platform/widgets/controls/dbnavigator.h"
#include "workstation/gui/pagekit/toolbarsettings.h"

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QSpinBox;
class QWidget;

namespace dataset {
class WorkingCopy;
}
namespace widgets {
class DataGrid;
class RecordLabel;
} // namespace widgets

namespace orvanta::pagekit {

// What a page gives for its toolbar beside the table: the grid and copy the controls act on, the
// commands of its buttons by key, and how this page lays the table out.
struct ToolbarOptions
{
    widgets::DataGrid* grid = nullptr;
    dataset::WorkingCopy* copy = nullptr;
    std::map<QString, std::function<void()>> commands; // a button without one does nothing
    std::vector<widgets::DBNavigator::Button> navigatorButtons = widgets::DBNavigator::movingButtons();
    QStringList hiddenTooltips; // keys whose button shows no tooltip
    QString keyPrefix;          // "model": the controls are kept as "modelFilter", "modelNavigator"
    std::function<QString(const QString& key)> objectName; // of a control, by its kept key
    bool fixedHeight = true;                               // the table's height; a toolbar of two rows takes its own
    bool stretchBeforePosition = true;                     // the position label at the right end
    QString secondRowAfter;                                // a narrow toolbar breaks its row after this key
};

// A toolbar built from its table: every control named for the accessibility tools as its
// caption, tooltip or hint says, the row height box setting the grid's row height.
struct Toolbar
{
    QWidget* bar = nullptr;
    std::map<QString, QWidget*> controls; // by kept key
    widgets::DBNavigator* navigator = nullptr;
    QSpinBox* rowHeight = nullptr;
    widgets::RecordLabel* position = nullptr;
};

Toolbar buildToolbar(const ToolbarSettings& settings, const ToolbarOptions& options, QWidget* parent);

} // namespace orvanta::pagekit
