#pragma once

#include "platform/office/private/sheetcell.h"

#include "platform/dataset/field.h"

#include <QVariant>

namespace office {

// A sheet cell converted for a working-copy column: the value the column will hold, or why
// the cell cannot go into it. A text cut to the column's width is taken and marked cut.
struct ImportedValue
{
    enum class Status
    {
        Taken,
        Cut,
        Refused
    };
    Status status = Status::Taken;
    QVariant value;
    QString reason; // Refused: why; Cut: how much was left out
};

// The words "True" and "False" are logical values (in a text column they stay words), "Null"
// is empty; numbers and dates become the column's type, text is cut to its width. The value
// is checked by the same rules the working copy applies, so a taken value is never refused
// when the row is inserted.
ImportedValue importValue(const SheetCell& cell, const dataset::FieldDef& field);

// A cell as the user reads it in the workbook: for the error log and the preview.
QString cellDisplay(const SheetCell& cell);

} // namespace office
