#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace office {

// One cell of a sheet as the workbook holds it: the cached result of a formula, never the formula.
struct SheetCell
{
    enum class Kind : std::uint8_t
    {
        Empty,
        Text,
        Number,
        Boolean,
        Date,         // a number in a date format, without a time of day
        DateTime,     // a number in a date or time format, with a time of day
        Error,        // an error value of the sheet ("#N/A") or a cell the reader could not take
        Uncalculated, // a formula saved without its result
    };
    Kind kind = Kind::Empty;
    QString text;      // Text; for Error what went wrong
    double number = 0; // Number, Boolean (0 or 1)
    // Date (time 00:00), DateTime: the date and time the sheet shows, kept as UTC, which
    // needs no time zone lookups (a sheet has no zone).
    QDateTime moment;

    bool isEmpty() const { return kind == Kind::Empty; }
};

// A row of a sheet: its number as the sheet counts (from 1) and its cells from column A on;
// cells after the last filled one are left out.
struct SheetRow
{
    int number = 0;
    std::vector<SheetCell> cells;
};

// Called for each row that holds anything, in order; returns false to stop reading. The visitor
// may take the row's cells (or swap in others): the reader starts each row anew.
using RowVisitor = std::function<bool(SheetRow& row)>;

// "A", "B", ... "AA" for a column counted from 0; -1 for a name that is not a column's.
QString columnName(int column);
int columnIndex(QStringView name);

} // namespace office
