#pragma once

#include "workbook.h"

namespace office {

// A legacy binary workbook (.xls, BIFF), read with libfreexl. That library gives the results
// of formulas as empty cells and logical values as 0 and 1 (readingNote() says so).
class XlsWorkbook : public Workbook
{
public:
    explicit XlsWorkbook(const QString& path); // throws office::Error
    ~XlsWorkbook() override;

    QStringList sheetNames() const override;
    int lastRowHint(int sheet) const override;
    void readRows(int sheet, const RowVisitor& visit) const override;
    QString readingNote() const override;

private:
    void select(int sheet) const;
    const void* m_handle = nullptr;
    QString m_path;
    QStringList m_names;
};

} // namespace office
