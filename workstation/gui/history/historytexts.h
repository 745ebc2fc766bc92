#pragma once

#include <QString>
#include <vector>

namespace orvanta::gui {

// The texts of the history command and its windows, as forms/workstation/history/windows.json
// gives them.
struct HistoryTexts
{
    struct Column
    {
        QString title;
        int width = 0; // characters, in an export
    };

    QString command; // the command on the pages, in menus and on buttons
    QString rowTitle;
    QString departmentTitle;
    // The titles of an entry's line: time, user, machine, table, row key, action.
    QString time, user, machine, table, key, action;
    QString fieldLine;      // %1 the field's title, %2 the old value, %3 the new
    QString renumberedLine; // %1 the field's title, %2 the count of rows
    QString noValue;
    QString restore, putBack, exportCaption;
    QString every; // a filter's choice of all
    QString tableFilter, userFilter, fromFilter, toFilter, fieldFilter, textFilter;
    QString exportDialogCaption, exportFileName, exportSheetName;
    std::vector<Column> exportColumns; // a line for each changed field
};

// Read once; throws engine::Error naming what the form lacks.
const HistoryTexts& historyTexts();
HistoryTexts historyTextsFromJson(const QByteArray& json);

} // namespace orvanta::gui
