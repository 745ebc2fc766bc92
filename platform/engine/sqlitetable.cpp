#include "platform/engine/error.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/private/sqlitebackend.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace engine {

namespace {

// Old files may keep trailing blanks and empty text where we keep null: both are no value.
// The value compared is checked (no trailing blanks, never empty), so a cell holding exactly
// it matches at once and only the other cells pay for trimming.
QString sameValue(const Field& field, const QString& position)
{
    const QString column = sql::quote(field.name);
    if (field.type != FieldType::Char)
        return QStringLiteral("%1 IS ?%2").arg(column, position);
    return QStringLiteral("(%1 IS ?%2 COLLATE BINARY OR nullif(rtrim(%1), '') IS ?%2)").arg(column, position);
}

QString rangeCondition(const Field& field, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("%1 IS NULL").arg(sql::quote(field.name));
    // Values that differ only in trailing blanks lie between the value and the value followed by
    // "!", the first character above the blank: that bound lets an index find the range.
    if (field.type == FieldType::Char)
        return QStringLiteral("(%1 >= ?1 AND %1 < (?1 || '!') AND rtrim(%1) = ?1)").arg(sql::quote(field.name));
    return QStringLiteral("%1 = ?1").arg(sql::quote(field.name));
}

// Finds one row holding every before-value: ?1..?n. With an AutoInc column the key is
// compared exactly and alone picks the row, so SQLite looks it up by its primary key;
// without one, LIMIT 1 picks one of several equal rows.
QString matchOneRow(const TableSchema& schema)
{
    QStringList conditions;
    bool keyed = false;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const Field& field = schema.fields[i];
        const QString position = QString::number(i + 1);
        if (field.type == FieldType::AutoInc) {
            conditions.prepend(QStringLiteral("%1 = ?%2").arg(sql::quote(field.name), position));
            keyed = true;
        } else {
            conditions << sameValue(field, position);
        }
    }
    const QString all = conditions.join(QStringLiteral(" AND "));
    if (keyed)
        return all;
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(sql::quote(schema.name), all);
}

void addCells(sql::RowBinding& binding, sqlite3_stmt* statement, const Cells& row)
{
    for (std::size_t i = 0; i < row.size(); ++i)
        binding.add(statement, 1 + int(i), row[i]);
}

// Every parameter of a write statement is bound on each use, so the previous values need no
// clearing.
sqlite3_stmt* prepared(sql::Statement& slot, const Connection& connection, const auto& makeSql)
{
    if (!slot.get())
        slot = sql::Statement(connection, makeSql(), true);
    sqlite3_reset(slot.get());
    return slot.get();
}

// Runs a write statement and resets it so it holds no lock while it waits in the cache.
void run(const Connection& connection, sqlite3_stmt* statement, const QString& tableName)
{
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        sql::fail(connection, rc, QStringLiteral("запись в таблицу \"%1\"").arg(tableName));
}

// The parameters a statement may have in every SQLite version we meet, and the rows we put
// into one insert at most.
constexpr std::size_t kParameters = 999;
constexpr std::size_t kRowsPerInsert = 64;

// Column 0 of every select is the rowid; field i is column i + 1.
constexpr int kFirstField = 1;

class SqliteCursor : public Cursor
{
public:
    SqliteCursor(std::shared_ptr<Connection> connection, sql::Statement statement, QString tableName)
        : m_connection(std::move(connection)), m_statement(std::move(statement)), m_tableName(std::move(tableName))
    {
    }

    bool step() override
    {
        if (!m_statement.get())
            return false;
        const int rc = sqlite3_step(m_statement.get());
        if (rc == SQLITE_ROW)
            return true;
        // Finalized at the end: stepping a finished statement again would start the pass over.
        m_statement = sql::Statement();
        if (rc != SQLITE_DONE)
            sql::fail(*m_connection, rc, QStringLiteral("чтение таблицы \"%1\"").arg(m_tableName));
        return false;
    }
    qint64 rowId() const override { return sqlite3_column_int64(m_statement.get(), 0); }
    bool isNull(int field) const override
    {
        return sqlite3_column_type(m_statement.get(), field + kFirstField) == SQLITE_NULL;
    }
    qint64 integer(int field) const override { return sqlite3_column_int64(m_statement.get(), field + kFirstField); }
    QByteArrayView text(int field) const override
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), field + kFirstField));
        return QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), field + kFirstField));
    }

private:
    std::shared_ptr<Connection> m_connection;
    sql::Statement m_statement;
    QString m_tableName;
};

class SqliteTable : public TableAccess
{
public:
    SqliteTable(std::shared_ptr<Connection> connection, TableSchema schema)
        : m_connection(std::move(connection)), m_schema(std::move(schema))
    {
    }

    std::unique_ptr<Cursor> read(const Selection& selection) override
    {
        QString text = QStringLiteral("SELECT rowid");
        for (const Field& field : m_schema.fields)
            text += QStringLiteral(", ") + sql::quote(field.name);
        text += QStringLiteral(" FROM ") + sql::quote(m_schema.name) + where(selection);
        QStringList order;
        for (int field : selection.orderFields)
            order << sql::quote(m_schema.fields[std::size_t(field)].name);
        order << QStringLiteral("rowid");
        text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        sql::Statement statement(*m_connection, text);
        bindRange(statement.get(), selection);
        return std::make_unique<SqliteCursor>(m_connection, std::move(statement), m_schema.name);
    }

    qint64 count(const Selection& selection) override
    {
        const Connection& connection = *m_connection;
        sql::Lock lock(connection);
        sql::Statement statement(connection, QStringLiteral("SELECT count(*) FROM ") + sql::quote(m_schema.name) +
                                                 where(selection));
        bindRange(statement.get(), selection);
        sql::step(connection, statement.get());
        return sqlite3_column_int64(statement.get(), 0);
    }

    qint64 insert(const std::vector<QVariant>& row) override
    {
        const Connection& connection = *m_connection;
        sql::Lock lock(connection);
        write(m_insert, std::span(&row, 1));
        return sqlite3_last_insert_rowid(connection.db());
    }

    void insertRows(std::span<const std::vector<QVariant>> rows) override
    {
        sql::Lock lock(*m_connection);
        const std::size_t perStatement = rowsPerInsert();
        while (!rows.empty()) {
            // The rows short of a full statement go one at a time: one more statement is not worth it.
            const std::size_t count = rows.size() >= perStatement ? perStatement : 1;
            write(count == 1 ? m_insert : m_insertMany, rows.first(count));
            rows = rows.subspan(count);
        }
    }

    bool exists(const Cells& old) override
    {
        const Connection& connection = *m_connection;
        sql::Lock lock(connection);
        sqlite3_stmt* statement = prepared(m_exists, connection, [&] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(sql::quote(m_schema.name), matchOneRow(m_schema));
        });
        m_binding.clear();
        addCells(m_binding, statement, old);
        m_binding.finish();
        const bool found = sql::step(connection, statement) == SQLITE_ROW;
        sqlite3_reset(statement);
        return found;
    }

    bool update(const Cells& old, const Cells& fresh, const std::string& changed) override
    {
        const Connection& connection = *m_connection;
        sql::Lock lock(connection);
        auto slot = m_updates.find(changed);
        if (slot == m_updates.end())
            slot = m_updates.emplace(changed, sql::Statement()).first;
        sqlite3_stmt* statement = prepared(slot->second, connection, [&] {
            QStringList assignments;
            for (std::size_t i = 0; i < changed.size(); ++i) {
                if (changed[i] == '1') {
                    assignments << QStringLiteral("%1 = ?%2")
                                       .arg(sql::quote(m_schema.fields[i].name))
                                       .arg(old.size() + std::size_t(assignments.size()) + 1);
                }
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(sql::quote(m_schema.name), assignments.join(QStringLiteral(", ")), matchOneRow(m_schema));
        });
        m_binding.clear();
        addCells(m_binding, statement, old);
        int position = int(old.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            if (changed[i] == '1')
                m_binding.add(statement, ++position, fresh[i]);
        }
        m_binding.finish();
        run(connection, statement, m_schema.name);
        return sqlite3_changes(connection.db()) > 0;
    }

    bool remove(const Cells& old) override
    {
        const Connection& connection = *m_connection;
        sql::Lock lock(connection);
        sqlite3_stmt* statement = prepared(m_remove, connection, [&] {
            return QStringLiteral("DELETE FROM %1 WHERE %2").arg(sql::quote(m_schema.name), matchOneRow(m_schema));
        });
        m_binding.clear();
        addCells(m_binding, statement, old);
        m_binding.finish();
        run(connection, statement, m_schema.name);
        return sqlite3_changes(connection.db()) > 0;
    }

private:
    // As many rows to a statement as its parameters allow, up to a few dozen: the statement's
    // own work (its journal, the counter of the AutoInc column) is then paid once for them all.
    std::size_t rowsPerInsert() const
    {
        return std::clamp<std::size_t>(kParameters / m_schema.fields.size(), 1, kRowsPerInsert);
    }

    // Inserts rows with the statement in slot, prepared for their count.
    void write(sql::Statement& slot, std::span<const std::vector<QVariant>> rows)
    {
        const Connection& connection = *m_connection;
        sqlite3_stmt* statement = prepared(slot, connection, [&] {
            QStringList columns, positions;
            for (const Field& field : m_schema.fields) {
                columns << sql::quote(field.name);
                positions << QStringLiteral("?");
            }
            const QString values = QStringLiteral("(%1)").arg(positions.join(QStringLiteral(", ")));
            return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(sql::quote(m_schema.name), columns.join(QStringLiteral(", ")),
                     QStringList(qsizetype(rows.size()), values).join(QStringLiteral(", ")));
        });
        m_binding.clear();
        const int width = int(m_schema.fields.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int i = 0; i < width; ++i) {
                const int position = int(r) * width + i + 1;
                if (r == 0)
                    m_binding.add(statement, position, rows[r][std::size_t(i)]);
                else
                    m_binding.add(statement, position, rows[r][std::size_t(i)], position - width,
                                  rows[r - 1][std::size_t(i)]);
            }
        }
        m_binding.finish();
        run(connection, statement, m_schema.name);
    }

    QString where(const Selection& selection) const
    {
        if (selection.rangeField < 0)
            return {};
        return QStringLiteral(" WHERE ") +
               rangeCondition(m_schema.fields[std::size_t(selection.rangeField)], selection.rangeValue);
    }
    static void bindRange(sqlite3_stmt* statement, const Selection& selection)
    {
        if (selection.rangeField >= 0 && !selection.rangeValue.isNull())
            sql::bind(statement, 1, selection.rangeValue);
    }

    std::shared_ptr<Connection> m_connection;
    TableSchema m_schema;
    sql::Statement m_insert;
    sql::Statement m_insertMany; // rowsPerInsert() rows
    sql::Statement m_remove;
    sql::Statement m_exists;
    std::unordered_map<std::string, sql::Statement> m_updates; // by the set of changed columns
    sql::RowBinding m_binding; // the text of the last write, which its statement points to
};

} // namespace

std::unique_ptr<TableAccess> SqliteBackend::table(const TableSchema& schema) const
{
    return std::make_unique<SqliteTable>(m_connection, schema);
}

} // namespace engine
