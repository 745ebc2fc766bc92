#pragma once

#include "platform/office/private/serialdate.h"
#include "platform/office/private/ziparchive.h"
#include "platform/office/workbook.h"

#include <vector>

namespace office {

// An Office Open XML workbook (.xlsx, .xlsm), read with our own parser: the workbook and its
// relationships (targets relative or absolute), shared and inline strings with their rich text
// runs, the number formats that tell dates from numbers, the cached results of formulas, and
// both date systems. Sheets are read as a stream, row by row.
class XlsxWorkbook : public Workbook
{
public:
    // Throws office::Error when the file is not such a workbook or is damaged.
    explicit XlsxWorkbook(const QString& path);

    QStringList sheetNames() const override;
    int lastRowHint(int sheet) const override;
    void readRows(int sheet, const RowVisitor& visit) const override;

private:
    struct Sheet
    {
        QString name;
        QString part;
    };
    void readWorkbook(const QString& part);
    void readSharedStrings(const QString& part);
    void readStyles(const QString& part);
    // What a cell's t attribute says its value is.
    enum class ValueType
    {
        Number,
        Shared,
        Inline,
        Formula,
        Boolean,
        Error,
        Date
    };
    static ValueType valueType(QStringView t);
    void readCell(class PartReader& reader, SheetRow& row, int& column) const;
    SheetCell valueCell(ValueType type, int style, QStringView value) const;
    const Sheet& sheetAt(int sheet) const;

    QString m_path;
    ZipArchive m_zip;
    std::vector<Sheet> m_sheets;
    std::vector<QString> m_strings;
    std::vector<bool> m_dateStyles; // by cell style (xf) index
    DateSystem m_dates = DateSystem::From1900;
};

} // namespace office
