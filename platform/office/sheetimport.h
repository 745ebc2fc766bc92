#pragma once

#include "platform/office/importmapping.h"
#include "platform/office/private/importvalue.h"

#include <QString>
#include <functional>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace office {

class Workbook;

// What an import did.
struct ImportReport
{
    int taken = 0;        // rows inserted
    int rejected = 0;     // rows left out, each in the log
    int cut = 0;          // values cut to their column's width (their rows are taken)
    int empty = 0;        // rows with nothing in the mapped columns, skipped
    bool stopped = false; // cancelled: the rows taken so far were taken back
    QString logPath;
};

// Told the sheet row reached and the last row expected (0 when unknown); returns false to stop.
using ImportProgress = std::function<bool(int row, int lastRow)>;

// One row of the sheet converted for the working copy's columns, with what was wrong.
struct ConvertedRow
{
    std::vector<QVariant> values; // in the order of the copy's fields
    struct Problem
    {
        int column;
        QString field;
        QString value;
        ImportedValue::Status status;
        QString reason;
    };
    std::vector<Problem> problems;
    bool empty = true;
    bool refused() const;
};
// The mapping's columns as (field of the copy, sheet column), fields the copy lacks left out:
// found once, not for every cell.
using ResolvedColumns = std::vector<std::pair<int, int>>;
ResolvedColumns resolveColumns(const ImportMapping& mapping, const dataset::WorkingCopy& copy);
ConvertedRow convertRow(const SheetRow& row, const ResolvedColumns& columns, const dataset::WorkingCopy& copy);

// The sheet's rows from the mapping's first to its last row go into the working copy before its
// current row, in the sheet's order, as pending inserts (undo takes back one row at a time).
// A row with a value its column cannot take is left out and written to the error log with the
// sheet row, column, value and reason; a value cut to fit is logged as cut and its row taken.
// The log (logName in the current folder, else the home folder) is written for every import.
// Throws office::Error when the sheet cannot be read or the log not written; the rows taken
// before a failure are taken back then too, so the copy is as it was.
ImportReport importSheet(const Workbook& workbook, const ImportMapping& mapping, dataset::WorkingCopy& copy,
                         const QString& logName, const QString& source, const ImportProgress& progress = {});

// The sheet the mapping names: by name, else the first.
int sheetIndex(const Workbook& workbook, const ImportMapping& mapping);

} // namespace office
