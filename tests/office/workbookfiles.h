#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Small workbooks written part by part, to show what real writers produce and what damaged or
// hostile files hold.
using Parts = std::vector<std::pair<QString, QByteArray>>;

// Writes a zip of the parts (stored, not compressed, when asked, so tests can patch bytes).
void writeZip(const QString& path, const Parts& parts, bool stored = false);

struct SheetParts
{
    QByteArray sheetData;                                            // the <row> elements
    QByteArray sharedStrings;                                        // the <si> elements; no part when empty
    QByteArray numFmts;                                              // <numFmt> elements
    QByteArray cellXfs = R"(<xf numFmtId="0"/><xf numFmtId="14"/>)"; // style 1: a date
    bool date1904 = false;
    bool absoluteTargets = false;
    QByteArray beforeSheetData; // e.g. a <dimension>
};

// A workbook with one sheet "Лист1" holding the parts.
Parts workbookParts(const SheetParts& sheet);
