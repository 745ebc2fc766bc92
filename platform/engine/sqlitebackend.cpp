/*
 * Reads and changes the structure of a SQLite database and runs its transactions. schema()
 * rebuilds a table's description from SQLite's own catalog, and createTable() writes one there;
 * they share the convention that an index is stored under its table's name, a dot and its own
 * name. Failures surface as exceptions from the sql helpers, except where a rollback has to come
 * first and SQLite is called directly.
 */
#include "platform/engine/private/sqlitebackend.h"
#include "platform/engine/error.h"
#include "platform/engine/private/sql.h"

#include <algorithm>

namespace engine {

namespace {

QString columnText(sqlite3_stmt* statement, int column)
{
    // A NULL column yields a null pointer, which becomes a null string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

} // namespace

QStringList SqliteBackend::tableNames() const
{
    const Connection& connection = *m_connection;
    sql::Lock lock(connection);
    // An underscore in LIKE matches any character, so it is escaped; otherwise a table called
    // "sqliteX" would be hidden along with SQLite's internal ones.
    sql::Statement statement(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (sql::step(connection, statement.get()) == SQLITE_ROW)
        names << columnText(statement.get(), 0);
    return names;
}

// A table that does not exist gives no rows and so a schema without fields, not an error. One
// column of unknown type makes the whole call throw.
TableSchema SqliteBackend::schema(const QString& spelledName) const
{
    const Connection& connection = *m_connection;
    TableSchema result;
    result.name = spelledName;
    sql::Lock lock(connection);
    sql::Statement columns(connection, QStringLiteral("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?)"));
    sql::bind(columns.get(), 1, result.name);
    int keyColumns = 0;
    int keyField = -1;
    while (sql::step(connection, columns.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(columns.get(), 3) != 0)
            continue; // generated columns are not ours to write
        Field field;
        field.name = columnText(columns.get(), 0);
        const QString declared = columnText(columns.get(), 1);
        if (!parseSqlType(declared, field.type, field.size)) {
            throw Error(QStringLiteral("Поле \"%1\" таблицы \"%2\" имеет неизвестный тип \"%3\".")
                            .arg(field.name, result.name, declared));
        }
        // pk is the column's place in the primary key, counted from 1, and 0 outside it. keyField
        // is an index into the fields kept, so skipped columns do not shift it. A key of two
        // INTEGER columns counts to 2, and both stay Integer.
        if (sqlite3_column_int(columns.get(), 2) > 0) {
            ++keyColumns;
            keyField = int(result.fields.size());
        }
        result.fields.push_back(field);
    }
    // A single INTEGER primary key is the rowid itself, assigned on insert.
    if (keyColumns == 1 && result.fields[std::size_t(keyField)].type == FieldType::Integer)
        result.fields[std::size_t(keyField)].type = FieldType::AutoInc;

    const QString prefix = result.name + QLatin1Char('.');
    // Origin 'c' means made by CREATE INDEX; the indexes SQLite builds for UNIQUE and PRIMARY KEY
    // constraints are left out.
    sql::Statement indexes(connection, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'c'"));
    sql::bind(indexes.get(), 1, result.name);
    sql::Statement indexColumns(connection, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    while (sql::step(connection, indexes.get()) == SQLITE_ROW) {
        const QString sqlName = columnText(indexes.get(), 0);
        // For table Orders the prefix is "Orders.": "orders.ByDate" is kept as ByDate, while
        // "ByDate" and a bare "Orders." are passed over.
        if (sqlName.size() <= prefix.size() || !sameName(sqlName.left(prefix.size()), prefix))
            continue;
        Index index{sqlName.mid(prefix.size()), {}};
        // One statement serves every index, and SQLite refuses to bind to a statement that has
        // been stepped and not reset.
        sqlite3_reset(indexColumns.get());
        sql::bind(indexColumns.get(), 1, sqlName);
        bool plainColumns = true;
        while (sql::step(connection, indexColumns.get()) == SQLITE_ROW) {
            if (sqlite3_column_type(indexColumns.get(), 0) == SQLITE_NULL)
                plainColumns = false; // an expression index orders by no column of ours
            else
                index.fields << columnText(indexColumns.get(), 0);
        }
        if (plainColumns && !index.fields.isEmpty())
            result.indexes.push_back(index);
    }
    // Gives the indexes a fixed order by name, whatever order SQLite lists them in.
    std::sort(result.indexes.begin(), result.indexes.end(),
              [](const Index& a, const Index& b) { return a.name < b.name; });
    return result;
}

// The table and its indexes appear together or not at all. The SQL is built before the lock is
// taken.
void SqliteBackend::createTable(const TableSchema& schema)
{
    const Connection& connection = *m_connection;
    QStringList columns;
    for (const Field& field : schema.fields)
        columns << sql::quote(field.name) + QLatin1Char(' ') + sqlType(field);
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quote(schema.name), columns.join(QStringLiteral(", ")))};
    for (const Index& index : schema.indexes) {
        QStringList indexFields;
        for (const QString& name : index.fields)
            indexFields << sql::quote(name);
        // Index names are shared by the whole SQLite database, so the table's name in front lets
        // two tables each have an index of the same name.
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(sql::quote(schema.name + QLatin1Char('.') + index.name), sql::quote(schema.name),
                               indexFields.join(QStringLiteral(", ")));
    }

    sql::Lock lock(connection);
    // A savepoint works both inside an open transaction and without one, where BEGIN would fail
    // inside one.
    sql::exec(connection, QStringLiteral("SAVEPOINT create_table"));
    try {
        for (const QString& statement : statements)
            sql::exec(connection, statement);
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE. The result
        // is ignored so that the first error is the one passed on.
        sqlite3_exec(connection.db(), "ROLLBACK TO create_table; RELEASE create_table", nullptr, nullptr, nullptr);
        throw;
    }
    sql::exec(connection, QStringLiteral("RELEASE create_table"));
}

void SqliteBackend::dropTable(const QString& spelledName)
{
    sql::exec(*m_connection, QStringLiteral("DROP TABLE ") + sql::quote(spelledName));
}

// The table and its indexes remain, and an AUTOINCREMENT counter goes on from where it was.
void SqliteBackend::clearTable(const QString& spelledName)
{
    sql::exec(*m_connection, QStringLiteral("DELETE FROM ") + sql::quote(spelledName));
}

void SqliteBackend::begin()
{
    // Takes the write lock now, so a database locked by another user is reported here and not at
    // the first write.
    sql::exec(*m_connection, QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteBackend::beginReading()
{
    sql::exec(*m_connection, QStringLiteral("BEGIN"));
    // The first read takes the shared lock that holds the state still.
    sql::exec(*m_connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void SqliteBackend::commit()
{
    const Connection& connection = *m_connection;
    // Called directly because sql::exec() would throw before the rollback below could run.
    const int rc = sqlite3_exec(connection.db(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A commit that cannot get its lock leaves nothing half-applied and no transaction open.
        sqlite3_exec(connection.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        sql::fail(connection, rc);
    }
}

void SqliteBackend::rollback()
{
    // SQLite ends a transaction by itself after some errors, such as a full disk, and ROLLBACK
    // without one is an error.
    if (!sqlite3_get_autocommit(m_connection->db()))
        sql::exec(*m_connection, QStringLiteral("ROLLBACK"));
}

bool SqliteBackend::inTransaction() const
{
    // Autocommit is off exactly while a transaction is open, including one started by an outermost
    // savepoint.
    return !sqlite3_get_autocommit(m_connection->db());
}

} // namespace engine
