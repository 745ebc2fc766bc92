#include "tests/fuzz/workbookinput.h"

#include "platform/office/error.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

void readWholeWorkbook(const std::uint8_t* data, std::size_t size, const WorkbookOpener& open)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    std::unique_ptr<office::Workbook> workbook;
    try {
        workbook = open(path);
    } catch (const office::Error&) {
        return;
    }
    const QStringList names = workbook->sheetNames();
    if (names.isEmpty())
        std::abort(); // a workbook without sheets is refused on opening
    for (int sheet = 0; sheet < names.size(); ++sheet) {
        try {
            workbook->lastRowHint(sheet);
            int previous = 0;
            workbook->readRows(sheet, [&](const office::SheetRow& row) {
                // Rows come in order, each holding a cell, the last one filled.
                if (row.number <= previous || row.cells.empty() || row.cells.back().isEmpty())
                    std::abort();
                previous = row.number;
                return true;
            });
        } catch (const office::Error&) {
            // a damaged sheet is refused; the others are still read
        }
    }
}
