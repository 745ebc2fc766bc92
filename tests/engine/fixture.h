#pragma once

#include "engine/database.h"
#include "engine/error.h"
#include "engine/table.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// Real database files in a temporary folder, and a raw SQLite handle for what the engine
// itself must not be used to check (file contents, other connections, old files).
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

// A raw connection of its own, as another program (or workstation) would hold.
class RawConnection
{
public:
    explicit RawConnection(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    int exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

    // The first column of the first row as text ("<null>" for null, "<none>" without a row).
    QString text(const QString& sql)
    {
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
    sqlite3* m_db = nullptr;
};

// Every row of a table as stored, for "nothing changed" checks: values typed as SQLite holds them.
inline QString tableContents(const QString& file, const QString& table)
{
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
            cells << (type == SQLITE_NULL ? QStringLiteral("NULL")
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
