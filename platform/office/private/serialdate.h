#pragma once

#include "platform/office/private/sheetcell.h"

#include <QStringView>

namespace office {

enum class DateSystem
{
    From1900,
    From1904
};

// A number held in a date format, as the cell it stands for. The 1900 system counts the
// 29th of February 1900 that never was (serial 60): that serial is an error cell, and serials
// below it keep the dates the workbook's program shows for them.
SheetCell dateCell(double serial, DateSystem system);

// Whether a number format shows a date or a time: the built-in formats by number, the
// workbook's own by their codes.
bool isDateFormat(int builtInId);
bool isDateFormatCode(QStringView code);

} // namespace office
