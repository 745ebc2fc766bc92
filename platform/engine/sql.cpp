#include "sql.h"
#include "error.h"

#include <QDate>
#include <QDateTime>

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

static void bindText(sqlite3_stmt* statement, int position, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(statement, position, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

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
    case QMetaType::QDate:
        bindText(statement, position, dateText(value.toDate()));
        return;
    case QMetaType::QDateTime:
        bindText(statement, position, dateTimeText(value.toDateTime()));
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
