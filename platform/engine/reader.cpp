#include "sql.h"
#include "table.h"

#include <QDate>
#include <QDateTime>

namespace engine {

namespace {

// Column 0 of every select is the rowid; field i is column i + 1.
constexpr int kFirstField = 1;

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
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return {};
    const char* d = text.data();
    const int year = digits(d, 4), month = digits(d + 5, 2), day = digits(d + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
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

Reader::Reader(const Table& table, sqlite3_stmt* statement) : m_table(&table), m_statement(statement) {}

Reader::Reader(Reader&& other) noexcept : m_table(other.m_table), m_statement(other.m_statement)
{
    other.m_statement = nullptr;
}

Reader& Reader::operator=(Reader&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_table = other.m_table;
        m_statement = other.m_statement;
        other.m_statement = nullptr;
    }
    return *this;
}

Reader::~Reader()
{
    sqlite3_finalize(m_statement);
}

bool Reader::next()
{
    if (!m_statement)
        return false;
    for (;;) {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            if (m_table->m_filtered && m_table->m_filter && !m_table->m_filter(*this))
                continue;
            return true;
        }
        // Finalized at the end: stepping a finished statement again would start the pass over.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        if (rc != SQLITE_DONE)
            sql::fail(*m_table->database().connection(), rc, QStringLiteral("чтение таблицы \"%1\"").arg(m_table->name()));
        return false;
    }
}

qint64 Reader::rowId() const
{
    return sqlite3_column_int64(m_statement, 0);
}

int Reader::fieldCount() const
{
    return int(m_table->m_schema.fields.size());
}

bool Reader::isNull(int field) const
{
    if (sqlite3_column_type(m_statement, field + kFirstField) == SQLITE_NULL)
        return true;
    return m_table->m_schema.fields[std::size_t(field)].type == FieldType::Char && utf8(field).isEmpty();
}

qint64 Reader::integer(int field) const
{
    return sqlite3_column_int64(m_statement, field + kFirstField);
}

QByteArrayView Reader::utf8(int field) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, field + kFirstField));
    qsizetype size = sqlite3_column_bytes(m_statement, field + kFirstField);
    while (size > 0 && text[size - 1] == ' ')
        --size;
    return QByteArrayView(text, size);
}

QVariant Reader::value(int field) const
{
    const int column = field + kFirstField;
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return {};
    switch (m_table->m_schema.fields[std::size_t(field)].type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case FieldType::Boolean:
        return QVariant(sqlite3_column_int64(m_statement, column) != 0);
    case FieldType::Char: {
        const QByteArrayView text = utf8(field);
        if (text.isEmpty())
            return {};
        return QVariant(QString::fromUtf8(text));
    }
    case FieldType::Date: {
        const QDate date = parseDate(utf8(field));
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
