/*
 * Presents a working copy as the table an export writes, and turns its values into text.
 * WorkingCopySource picks the columns once, in its constructor, and reads cells from the copy on
 * demand, so the copy must outlive it. Cells go out by two routes: value() with cellText() for any
 * type, and utf8(), which makes the common types straight from stored data. Both routes must give
 * the same text for the same cell.
 */
#include "platform/office/exportsource.h"

#include "platform/dataset/workingcopy.h"

#include <QDate>
#include <QLocale>
#include <charconv>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// In characters: a text field of size 2 gets 4 and one of size 200 gets 60. A date takes 10, and a
// date with " HH:mm:ss" takes 19.
int defaultWidth(const dataset::FieldDef& field)
{
    switch (field.type) {
    case engine::FieldType::Char:
        return std::clamp(field.size, 4, 60);
    case engine::FieldType::Date:
        return 10;
    case engine::FieldType::DateTime:
        return 19;
    default:
        return 8;
    }
}

// dd.MM.yyyy into its 10 characters, without QDate::toString(), which parses its format at
// every call.
void putDate(char* text, const QDate& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Fills the digits from the right, padding with zeros: day 7 in two digits writes '7' and then
    // '0' before it.
    const auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, day, 2);
    text[2] = '.';
    put(3, month, 2);
    text[5] = '.';
    put(6, year, 4);
}

QString dateText(const QDate& date)
{
    char text[10];
    putDate(text, date);
    // The length is passed because the buffer has no terminating zero.
    return QString::fromLatin1(text, sizeof text);
}

} // namespace

WorkingCopySource::WorkingCopySource(const dataset::WorkingCopy& copy, const std::map<QString, QString>& titles,
                                     const std::map<QString, int>& widths)
    : m_copy(copy)
{
    const dataset::Fields& fields = copy.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dataset::FieldDef& field = fields[i];
        // Other kinds of field are skipped, so column numbers and field numbers can differ.
        // m_columns and m_fields grow together: m_fields[c] is the copy's field behind export
        // column c.
        if (field.kind != dataset::FieldDef::Kind::Value)
            continue;
        ExportColumn column;
        const auto title = titles.find(field.name);
        column.title = title == titles.end() ? field.name : QString(title->second).replace(u'~', u'\n');
        const auto width = widths.find(field.name);
        column.width = width == widths.end() ? defaultWidth(field) : width->second;
        column.type = field.type;
        m_columns.push_back(column);
        m_fields.push_back(int(i));
    }
}

int WorkingCopySource::rowCount() const
{
    return m_copy.recordCount();
}

QVariant WorkingCopySource::value(int row, int column) const
{
    return m_copy.value(row, m_fields[std::size_t(column)]);
}

QByteArrayView ExportSource::utf8(int row, int column) const
{
    // Kept in a member because the returned view points into it; the next call overwrites it, so
    // two cells cannot be held at once.
    m_text = cellText(value(row, column)).toUtf8();
    return m_text;
}

QByteArrayView WorkingCopySource::utf8(int row, int column) const
{
    // Text is kept as UTF-8 in the copy: written as it is, without a QString between.
    const int field = m_fields[std::size_t(column)];
    const engine::FieldType type = m_columns[std::size_t(column)].type;
    // The stored calls take a stored row, not a shown one, hence the storedRow() translation;
    // value() passes the shown row as it is.
    if (type == engine::FieldType::Char)
        return m_copy.storedUtf8(m_copy.storedRow(row), field);
    // Numbers, dates and logical values made from the stored number into a buffer of the
    // source: no value, no QString and no allocation a cell.
    const std::optional<qint64> number = m_copy.storedNumber(m_copy.storedRow(row), field);
    switch (type) {
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::BigInt:
    case engine::FieldType::AutoInc:
        if (!number)
            return {};
        // The longest qint64 takes 20 characters with its sign, so to_chars() always has room. It
        // writes no terminating zero; the length comes from the returned pointer.
        return QByteArrayView(m_digits, std::to_chars(m_digits, m_digits + sizeof m_digits, *number).ptr - m_digits);
    case engine::FieldType::Date: {
        // Dates are stored as Julian day numbers. A missing number becomes an invalid date and so
        // an empty cell.
        const QDate date = number ? QDate::fromJulianDay(*number) : QDate();
        if (!date.isValid())
            return {};
        putDate(m_digits, date);
        return QByteArrayView(m_digits, 10);
    }
    case engine::FieldType::Boolean:
        if (!number)
            return {};
        return *number != 0 ? QByteArrayView("Да") : QByteArrayView("Нет");
    default:
        // The types left, DateTime among them, take the general route through value() and
        // cellText().
        return ExportSource::utf8(row, column);
    }
}

QString cellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? dateText(value.toDate()) : QString();
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? dateText(moment.date()) + moment.time().toString(u" HH:mm:ss"_s) : QString();
    }
    case QMetaType::Bool:
        return value.toBool() ? u"Да"_s : u"Нет"_s;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Built once, at the first call. Without group separators 1234567.5 is written as
        // "1234567,5".
        static const QLocale russian = [] {
            QLocale locale(QLocale::Russian, QLocale::Russia);
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale;
        }();
        // Fifteen significant digits hide binary rounding: 0.30000000000000004 comes out as "0,3".
        return russian.toString(value.toDouble(), 'g', 15);
    }
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

} // namespace office
