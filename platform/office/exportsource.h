#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <QVariant>
#include <map>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace office {

// A column as an export writes it: its title (lines separated by "\n"), its width in
// characters and the kind of its values.
struct ExportColumn
{
    QString title;
    int width = 10;
    engine::FieldType type = engine::FieldType::Char;
};

// The table an export writes, row by row.
class ExportSource
{
public:
    virtual ~ExportSource() = default;
    virtual const std::vector<ExportColumn>& columns() const = 0;
    virtual int rowCount() const = 0;
    // null, qlonglong, bool, QString, QDate or QDateTime
    virtual QVariant value(int row, int column) const = 0;
    // The cell as the text formats write it (cellText()), in UTF-8; valid until the next call.
    virtual QByteArrayView utf8(int row, int column) const;

private:
    mutable QByteArray m_text;
};

// The rows of a working copy as they are shown (its order, its filter, its pending changes),
// with its columns in its own order. A column takes its title from titles ("~" starts a new
// line) and otherwise its name; its width from widths, otherwise from its declared size.
class WorkingCopySource : public ExportSource
{
public:
    WorkingCopySource(const dataset::WorkingCopy& copy, const std::map<QString, QString>& titles,
                      const std::map<QString, int>& widths = {});
    const std::vector<ExportColumn>& columns() const override { return m_columns; }
    int rowCount() const override;
    QVariant value(int row, int column) const override;
    QByteArrayView utf8(int row, int column) const override; // text as stored, numbers and dates made in place

private:
    const dataset::WorkingCopy& m_copy;
    std::vector<ExportColumn> m_columns;
    std::vector<int> m_fields;
    mutable char m_digits[24]; // a number or a date of the last call
};

// A value as the text formats write it: dates as 31.12.2024, logical values as Да and Нет,
// numbers with the Russian decimal comma.
QString cellText(const QVariant& value);

} // namespace office
