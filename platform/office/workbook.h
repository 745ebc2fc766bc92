#pragma once

#include "platform/office/private/sheetcell.h"

#include <QStringList>
#include <memory>

namespace office {

// A spreadsheet workbook opened for reading: its sheets, and the rows of one at a time.
class Workbook
{
public:
    virtual ~Workbook() = default;

    virtual QStringList sheetNames() const = 0;
    // The number of the sheet's last row as the workbook records it, 0 when unknown.
    virtual int lastRowHint(int sheet) const = 0;
    // Every row that holds a cell, in order, until the visitor returns false. Throws
    // office::Error when the sheet cannot be read; rows visited before stay visited.
    virtual void readRows(int sheet, const RowVisitor& visit) const = 0;
    // What the user should know about values of this kind of workbook; empty when nothing.
    virtual QString readingNote() const { return {}; }
};

// Opens .xlsx (and .xlsm) or legacy .xls by what the file holds, not by its name. Throws
// office::Error with a text for the user: not a workbook, damaged, encrypted, without sheets.
std::unique_ptr<Workbook> openWorkbook(const QString& path);

} // namespace office
