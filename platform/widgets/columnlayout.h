#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace widgets {

// One column of a grid: which field it shows and how its title reads.
// In titles and group titles "~" is a line break.
struct GridColumn
{
    QString field;
    int width = 10; // characters of the grid's font
    QString title;
    QString group;  // drawn once over each run of adjacent columns with the same group
    bool readOnly = false;
    bool checkbox = false; // a Boolean field is shown as a check box in any case
    bool masked = false;   // every row shows the same mask; the editor starts empty
};

// The columns of a grid in display order, as the forms/ folder keeps them in JSON:
//   {"titleLines": 2,
//    "columns": [{"field": "НомерПП", "width": 4, "title": "№~п.п.", "group": "...",
//                 "checkbox": false, "readOnly": false, "masked": false}]}
// "field" is required; "width" defaults to 10, "title" to the field name, the rest to
// empty or false.
struct ColumnLayout
{
    int titleLines = 1;
    std::vector<GridColumn> columns;

    QStringList fieldNames() const;
    int columnOfField(const QString& field) const; // case-insensitive; -1 when absent

    // Both throw engine::Error with a text naming what is wrong (and the file for load()).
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
