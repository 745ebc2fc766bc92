#include "sql.h"
#include "error.h"

#include <QDate>
#include <QDateTime>

#include <string>

namespace engine::sql {

QString quote(const QString& identifier)
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString lockedMessage(const QString& fileName)
{
    return QStringLiteral("База данных \"%1\" заблокирована другим пользователем. Повторите попытку позже.")
        .arg(fileName);
}

QString notDatabaseMessage(const QString& fileName)
{
    return QStringLiteral("Файл \"%1\" не является базой данных.").arg(fileName);
}

// The reasons a user can act on, in the users' language; SQLite's own text for the rest.
static QString reason(const Connection& connection, int primary)
{
    switch (primary) {
    case SQLITE_CONSTRAINT: return QStringLiteral("запись с таким значением ключа уже есть");
    case SQLITE_READONLY: return QStringLiteral("файл доступен только для чтения");
    case SQLITE_FULL: return QStringLiteral("на диске нет места");
    case SQLITE_IOERR: return QStringLiteral("ошибка чтения или записи файла");
    case SQLITE_CORRUPT: return QStringLiteral("файл повреждён");
    case SQLITE_CANTOPEN: return QStringLiteral("файл не удаётся открыть");
    default: return QString::fromUtf8(sqlite3_errmsg(connection.db()));
    }
}

void fail(const Connection& connection, int rc, const QString& doing)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw Error(lockedMessage(connection.fileName()));
    if (primary == SQLITE_NOTADB)
        throw Error(notDatabaseMessage(connection.fileName()));
    QString text = QStringLiteral("Ошибка базы данных \"%1\"").arg(connection.fileName());
    if (!doing.isEmpty())
        text += QStringLiteral(" (%1)").arg(doing);
    text += QStringLiteral(": %1.").arg(reason(connection, primary));
    throw Error(text);
}

Statement::Statement(const Connection& connection, const QString& sql, bool persistent)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(connection.db(), text.constData(), int(text.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(connection, rc);
    }
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Rows are written by the thousand: text is encoded into one buffer per thread, reused, and
// SQLite copies it, so binding a value allocates nothing of ours.
std::string& textBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

// UTF-8 of well-formed UTF-16; false at a lone surrogate, which QString::toUtf8 replaces.
bool encodeUtf8(QStringView text, std::string& out)
{
    out.resize(std::size_t(text.size()) * 3);
    char* p = out.data();
    const char16_t* u = text.utf16();
    const char16_t* end = u + text.size();
    while (u < end) {
        const char32_t c = *u++;
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xd800 || c > 0xdfff) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else {
            if (c > 0xdbff || u == end || *u < 0xdc00 || *u > 0xdfff)
                return false;
            const char32_t point = 0x10000 + ((c - 0xd800) << 10) + (char32_t(*u++) - 0xdc00);
            *p++ = char(0xf0 | (point >> 18));
            *p++ = char(0x80 | ((point >> 12) & 0x3f));
            *p++ = char(0x80 | ((point >> 6) & 0x3f));
            *p++ = char(0x80 | (point & 0x3f));
        }
    }
    out.resize(std::size_t(p - out.data()));
    return true;
}

void bindUtf8(sqlite3_stmt* statement, int position, const char* data, std::size_t size)
{
    sqlite3_bind_text64(statement, position, data, sqlite3_uint64(size), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void bindText(sqlite3_stmt* statement, int position, QStringView text)
{
    std::string& buffer = textBuffer();
    if (encodeUtf8(text, buffer)) {
        bindUtf8(statement, position, buffer.data(), buffer.size());
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    bindUtf8(statement, position, utf8.constData(), std::size_t(utf8.size()));
}

// Fixed-width digits into p; returns the position after them.
char* digits(char* p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = char('0' + value % 10);
    return p + width;
}

char* dateDigits(char* p, const QDate& date)
{
    p = digits(p, date.year(), 4);
    *p++ = '-';
    p = digits(p, date.month(), 2);
    *p++ = '-';
    return digits(p, date.day(), 2);
}

// The stored forms of dateText and dateTimeText for the years a column holds; others go the
// long way so that their text stays exactly as QDate writes it.
bool fourDigitYear(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

void bindDate(sqlite3_stmt* statement, int position, const QDate& date)
{
    if (!fourDigitYear(date)) {
        bindText(statement, position, dateText(date));
        return;
    }
    char text[10];
    bindUtf8(statement, position, text, std::size_t(dateDigits(text, date) - text));
}

void bindDateTime(sqlite3_stmt* statement, int position, const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    if (!fourDigitYear(date) || !time.isValid()) {
        bindText(statement, position, dateTimeText(moment));
        return;
    }
    char text[19];
    char* p = dateDigits(text, date);
    *p++ = ' ';
    p = digits(p, time.hour(), 2);
    *p++ = ':';
    p = digits(p, time.minute(), 2);
    *p++ = ':';
    p = digits(p, time.second(), 2);
    bindUtf8(statement, position, text, std::size_t(p - text));
}

} // namespace

void bind(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(statement, position, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(statement, position, value.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(statement, position, value.toDouble());
        return;
    case QMetaType::QString:
        bindText(statement, position, *static_cast<const QString*>(value.constData()));
        return;
    case QMetaType::QDate:
        bindDate(statement, position, *static_cast<const QDate*>(value.constData()));
        return;
    case QMetaType::QDateTime:
        bindDateTime(statement, position, *static_cast<const QDateTime*>(value.constData()));
        return;
    default:
        bindText(statement, position, value.toString());
        return;
    }
}

int step(const Connection& connection, sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_reset(statement);
        fail(connection, rc);
    }
    return rc;
}

void exec(const Connection& connection, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(connection.db(), text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(connection, rc);
}

} // namespace engine::sql
