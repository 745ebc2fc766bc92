/*
 * Walks the rows a Cursor selects and turns their stored cells into Qt values. A caller alternates
 * next() with the accessors, which read the row the cursor stands on, so they need a next() that
 * returned true. Table supplies the filter and the field types and is held by address, so it must
 * stay in place while the reader is used.
 */
#include "platform/engine/private/backend.h"
#include "platform/engine/table.h"

#include <QDate>
#include <QDateTime>

namespace engine {

namespace {

// Builds the number digit by digit, "2024" going 2, 20, 202, 2024; -1 marks a non-digit, which no
// real result can equal.
int digits(const char* text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD" as the engine stores dates; an invalid QDate for anything else.
QDate parseDate(QByteArrayView text)
{
    // The length is tested first because the indexing after it relies on ten bytes; later bytes
    // are ignored, so parseDateTime can pass its whole text.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return {};
    const char* d = text.data();
    const int year = digits(d, 4), month = digits(d + 5, 2), day = digits(d + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // QDate judges the calendar: "2024-02-30" passes the digit checks but comes out invalid.
    return QDate(year, month, day);
}

// "YYYY-MM-DD HH:MM:SS" (also with "T"); a date alone is midnight.
QDateTime parseDateTime(QByteArrayView text)
{
    const QDate date = parseDate(text);
    if (!date.isValid())
        return {};
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0));
    // Lengths 11 to 18 are refused here, before the separators are indexed; anything after byte 19
    // is ignored.
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':')
        return {};
    const char* t = text.data() + 11;
    const int hour = digits(t, 2), minute = digits(t + 3, 2), second = digits(t + 6, 2);
    const QTime time(hour, minute, second);
    if (hour < 0 || minute < 0 || second < 0 || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

Reader::Reader(const Table& table, std::unique_ptr<Cursor> cursor) : m_table(&table), m_cursor(std::move(cursor)) {}

Reader::Reader(Reader&& other) noexcept = default;
Reader& Reader::operator=(Reader&& other) noexcept = default;
Reader::~Reader() = default;

bool Reader::next()
{
    if (!m_cursor)
        return false;
    while (m_cursor->step()) {
        // The filter gets this reader itself, already on the candidate row, and judges it through
        // the same accessors callers use.
        if (m_table->m_filtered && m_table->m_filter && !m_table->m_filter(*this))
            continue;
        return true;
    }
    // Dropping the cursor at the end makes further calls return false without stepping again.
    m_cursor.reset();
    return false;
}

qint64 Reader::rowId() const
{
    return m_cursor->rowId();
}

int Reader::fieldCount() const
{
    return int(m_table->m_schema.fields.size());
}

bool Reader::isNull(int field) const
{
    if (m_cursor->isNull(field))
        return true;
    // Blank text counts as null, in line with value(): a Char cell of three spaces trims to
    // nothing.
    return m_table->m_schema.fields[std::size_t(field)].type == FieldType::Char && utf8(field).isEmpty();
}

qint64 Reader::integer(int field) const
{
    return m_cursor->integer(field);
}

QByteArrayView Reader::utf8(int field) const
{
    // Trims by shortening the view, without a copy: "ab  " gives 2 bytes.
    const QByteArrayView text = m_cursor->text(field);
    qsizetype size = text.size();
    while (size > 0 && text[size - 1] == ' ')
        --size;
    return text.first(size);
}

QVariant Reader::value(int field) const
{
    if (m_cursor->isNull(field))
        return {};
    switch (m_table->m_schema.fields[std::size_t(field)].type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
        return QVariant(qlonglong(m_cursor->integer(field)));
    case FieldType::Boolean:
        return QVariant(m_cursor->integer(field) != 0);
    case FieldType::Char: {
        const QByteArrayView text = utf8(field);
        if (text.isEmpty())
            return {};
        return QVariant(QString::fromUtf8(text));
    }
    case FieldType::Date: {
        const QDate date = parseDate(utf8(field));
        // Stored text that does not parse reads as null rather than as an invalid date.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime dateTime = parseDateTime(utf8(field));
        return dateTime.isValid() ? QVariant(dateTime) : QVariant();
    }
    }
    return {};
}

} // namespace engine
