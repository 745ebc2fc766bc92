#pragma once

#include "platform/engine/database.h"
#include "platform/engine/error.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/table.h"

#include "tests/support/testlocation.h"

#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>
#include <sqlite3.h>

// Real databases (files in a temporary folder, or databases on the test server), and a raw
// connection for what the engine itself must not be used to check (stored contents, other
// connections, rows other programs wrote).
namespace fixture {

// A register-like table whose names carry blanks, "№", "-" and "(": quoting must hold.
inline engine::TableSchema sampleSchema(const QString& name = QStringLiteral("Учёт (тест)"))
{
    using engine::FieldType;
    return {name,
            {{QStringLiteral("N"), FieldType::AutoInc, 0},
             {QStringLiteral("НомерПП"), FieldType::Integer, 0},
             {QStringLiteral("Вид-код"), FieldType::SmallInt, 0},
             {QStringLiteral("Имя №1"), FieldType::Char, 10},
             {QStringLiteral("Дата \"изг\""), FieldType::Date, 0},
             {QStringLiteral("Время"), FieldType::DateTime, 0},
             {QStringLiteral("Флаг"), FieldType::Boolean, 0},
             {QStringLiteral("Большое"), FieldType::BigInt, 0}},
            {{QStringLiteral("a"), {QStringLiteral("НомерПП")}},
             {QStringLiteral("b"), {QStringLiteral("Имя №1"), QStringLiteral("НомерПП")}}}};
}

// A raw connection of its own, as another program (or workstation) would hold: SQLite for a
// file, libpq for a database on a server.
class RawConnection
{
public:
    explicit RawConnection(const QString& location) : m_server(engine::isServerLocation(location))
    {
        if (m_server) {
            m_pg = PQconnectdb(location.toUtf8().constData());
            if (PQstatus(m_pg) != CONNECTION_OK)
                qFatal("cannot connect to %s: %s", qPrintable(location), PQerrorMessage(m_pg));
        } else if (sqlite3_open_v2(location.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr) != SQLITE_OK) {
            qFatal("cannot open %s", qPrintable(location));
        }
    }
    ~RawConnection()
    {
        sqlite3_close(m_db);
        PQfinish(m_pg);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // SQLITE_OK (0) when it ran.
    int exec(const QString& sql)
    {
        if (!m_server)
            return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        PGresult* result = PQexec(m_pg, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? SQLITE_OK : SQLITE_ERROR;
    }

    // The first column of the first row as text ("<null>" for null, "<none>" without a row).
    QString text(const QString& sql)
    {
        if (m_server) {
            PGresult* result = PQexec(m_pg, sql.toUtf8().constData());
            QString text = QStringLiteral("<none>");
            if (PQresultStatus(result) != PGRES_TUPLES_OK)
                text = QStringLiteral("<error: %1>").arg(QString::fromUtf8(PQerrorMessage(m_pg)));
            else if (PQntuples(result) > 0)
                text =
                    PQgetisnull(result, 0, 0) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(result, 0, 0));
            PQclear(result);
            return text;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        QString result = QStringLiteral("<none>");
        if (sqlite3_step(statement) == SQLITE_ROW) {
            result = sqlite3_column_type(statement, 0) == SQLITE_NULL
                         ? QStringLiteral("<null>")
                         : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    bool m_server;
    sqlite3* m_db = nullptr;
    PGconn* m_pg = nullptr;
};

// Every row of a table on a server in the form tableContents gives for a file: numbers bare,
// text and dates quoted, booleans 0 and 1, in natural order; the engine's own row column left out.
inline QString serverTableContents(const QString& location, const QString& table)
{
    PGconn* connection = PQconnectdb(location.toUtf8().constData());
    const QString quoted = engine::sql::quote(table);
    PGresult* columns = PQexec(connection, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted).toUtf8().constData());
    const QString rowId =
        PQfnumber(columns, "engine_rowid") >= 0 ? QStringLiteral("engine_rowid") : QStringLiteral("1");
    PQclear(columns);
    PGresult* result =
        PQexec(connection, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(quoted, rowId).toUtf8().constData());
    QStringList rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList cells;
        for (int column = 0; column < PQnfields(result); ++column) {
            if (qstrcmp(PQfname(result, column), "engine_rowid") == 0)
                continue;
            const Oid type = PQftype(result, column);
            const QString text = QString::fromUtf8(PQgetvalue(result, row, column));
            if (PQgetisnull(result, row, column))
                cells << QStringLiteral("NULL");
            else if (type == 16)
                cells << (text == QLatin1String("t") ? QStringLiteral("1") : QStringLiteral("0"));
            else if (type == 20 || type == 21 || type == 23)
                cells << text;
            else
                cells << QLatin1Char('\'') + text + QLatin1Char('\'');
        }
        rows << cells.join(QLatin1Char(','));
    }
    PQclear(result);
    PQfinish(connection);
    return rows.join(QLatin1Char('|'));
}

// Every row of a table as stored, for "nothing changed" checks: values typed as SQLite holds them.
inline QString tableContents(const QString& file, const QString& table)
{
    if (engine::isServerLocation(file))
        return serverTableContents(file, table);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table);
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    QStringList rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const int type = sqlite3_column_type(statement, i);
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            cells << (type == SQLITE_NULL   ? QStringLiteral("NULL")
                      : type == SQLITE_TEXT ? QLatin1Char('\'') + text + QLatin1Char('\'')
                                            : text);
        }
        rows << cells.join(QLatin1Char(','));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows.join(QLatin1Char('|'));
}

} // namespace fixture

// QTest::toString for the typed rows the engine hands out, so failures show the values.
namespace QTest {
inline char* toString(const std::vector<QVariant>& row)
{
    QStringList cells;
    for (const QVariant& cell : row)
        cells << (cell.isValid() ? cell.toString() : QStringLiteral("<null>"));
    return qstrdup(cells.join(QStringLiteral(" | ")).toUtf8().constData());
}
} // namespace QTest
