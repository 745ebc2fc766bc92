#pragma once

#include "platform/office/private/serialdate.h"
#include "platform/office/workbook.h"

#include <vector>

namespace office {

struct BiffDamage;

// A legacy binary workbook (.xls, BIFF8 in a compound file), read with our own parser: shared
// strings across their CONTINUE records, text, numbers (RK and MULRK too), logical values and
// errors, the cached results of formulas, dates by their number formats and both date systems,
// the worksheets in the workbook's order. Gives the same cells as XlsxWorkbook does for the
// same workbook. A workbook saved with a password is refused.
class XlsWorkbook : public Workbook
{
public:
    // Throws office::Error when the file is not such a workbook or is damaged.
    explicit XlsWorkbook(const QString& path);

    QStringList sheetNames() const override;
    int lastRowHint(int sheet) const override;
    void readRows(int sheet, const RowVisitor& visit) const override;

private:
    struct Sheet
    {
        QString name;
        qsizetype offset = 0; // of its BOF record in the stream
    };
    void readGlobals();
    void readSharedStrings(std::vector<QByteArrayView> segments);
    void readSheet(const Sheet& sheet, const RowVisitor& visit) const;
    SheetCell numberCell(double number, quint16 style) const;
    const Sheet& sheetAt(int sheet) const;
    [[noreturn]] void damaged(const BiffDamage& damage) const;

    QString m_path;
    QByteArray m_stream;
    std::vector<Sheet> m_sheets;
    std::vector<QString> m_strings;
    std::vector<bool> m_dateStyles; // by cell style (XF) index
    DateSystem m_dates = DateSystem::From1900;
};

} // namespace office
