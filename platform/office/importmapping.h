#pragma once

#include <QString>
#include <map>

namespace office {

// Which rows of which sheet go into which columns: a mapping template, kept as a small JSON
// file (docs/office.md).
struct ImportMapping
{
    QString sheet;                  // by name; the first sheet when empty or absent from the workbook
    int firstRow = 1;               // as the sheet counts rows, from 1
    int lastRow = 0;                // 0: to the end of the sheet
    std::map<QString, int> columns; // working-copy field -> sheet column, from 0

    // Throws office::Error naming the file.
    void save(const QString& path) const;
    static ImportMapping load(const QString& path);

    bool operator==(const ImportMapping&) const = default;
};

} // namespace office
