#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace widgets {

// How a grid looks and which keys it takes beyond what every grid does (see docs/grid.md).
struct GridOptions
{
    bool wordWrap = true;
    bool wholeRowsOnly = false; // a row cut off at the bottom is not drawn
    bool resizableRows = true;
    bool resizableColumns = true;
    bool proportionalColumns = false;  // the columns fill the width in proportion to their widths
    bool proportionalIndicator = true; // and the row indicator grows with them
    bool unlimitedColumnWidth = true;  // off: no column is wider than the cells' area
    bool indicatorRowLines = true;     // lines between the rows' numbers
    bool alternatingRows = true;
    bool navyCurrentRow = false;
    bool cellHints = true;     // the full text of a cell that does not fit, as its tooltip
    bool wrappedHints = false; // that tooltip wraps on words; off: one line
    bool tabBetweenCells = true;
    bool enterMovesToNextCell = false;
    bool confirmCancel = false; // Escape in a row with posted cell changes asks first
    bool operator==(const GridOptions&) const = default;
};

// A column of a drop-down list.
struct LookupColumn
{
    QString field;
    int width = 10;
    QString title;
    bool operator==(const LookupColumn&) const = default;
};

// The editor of a column's cells. Lookup: a drop-down list over a reference table, whose
// `value` column is copied into the cell. Spin: arrows adding or taking `step` from the number
// held as text. Date: typed dd.MM.yyyy or picked from a calendar.
struct CellEditor
{
    enum class Kind
    {
        Default,
        Text,
        Date,
        Spin,
        Lookup
    };
    Kind kind = Kind::Default; // Default: a date editor for date columns, else text
    double step = 0.01;
    QString table;
    std::vector<LookupColumn> columns;
    QString valueField;
    QString searchField;
    std::vector<std::pair<QString, QVariant>> where; // rows offered only when each column equals its value
    QString order;
    int rows = 10;
    bool operator==(const CellEditor&) const = default;
};

// One column of a grid: which field it shows and how its title reads.
// In titles and group titles "~" is a line break.
struct GridColumn
{
    QString field;
    int width = 10; // characters of the grid's font
    QString title;
    QString group; // drawn once over each run of adjacent columns with the same group
    bool readOnly = false;
    bool checkbox = false; // a Boolean field is shown as a check box in any case
    // A check box over a text column: ticked when the cell holds checkedText, and writing
    // checkedText or uncheckedText. Both empty: the cell's value as a Boolean.
    QString checkedText = {};
    QString uncheckedText = {};
    bool masked = false; // every row shows the same mask; the editor starts empty
    CellEditor editor{};
};

// The columns of a grid in display order, as the forms/ folder keeps them in JSON:
//   {"titleLines": 2, "options": {"navyCurrentRow": true},
//    "columns": [{"field": "НомерПП", "width": 4, "title": "№~п.п.", "group": "...",
//                 "checkbox": false, "readOnly": false, "masked": false,
//                 "editor": {"kind": "spin", "step": 0.01}}]}
// "field" is required; "width" defaults to 10, "title" to the field name, the rest to
// empty or false. docs/grid.md describes every key.
struct ColumnLayout
{
    int titleLines = 1;
    GridOptions options;
    std::vector<GridColumn> columns;

    QStringList fieldNames() const;
    int columnOfField(const QString& field) const; // case-insensitive; -1 when absent

    // Both throw widgets::Error with a text naming what is wrong (and the file for load()).
    static ColumnLayout fromJson(const QByteArray& json);
    static ColumnLayout load(const QString& path);
};

// The lines of a title: "Код~подразделения" gives "Код", "подразделения".
QStringList titleLines(const QString& title);

// A run of adjacent columns carrying the same non-empty group title.
struct GroupRun
{
    int first = 0;
    int last = 0;
    QString group;
    bool operator==(const GroupRun&) const = default;
};

std::vector<GroupRun> groupRuns(const std::vector<GridColumn>& columns);

// How the title lines are shared: the group band takes as many lines as its longest group
// title, the columns' own titles under a group the rest; columns without a group use all.
struct TitleBands
{
    int groupLines = 0;
    int titleLines = 1;
};

TitleBands titleBands(const ColumnLayout& layout);

} // namespace widgets
