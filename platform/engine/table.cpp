#include "error.h"
#include "sql.h"
#include "table.h"
#include "values.h"

#include <string>
#include <unordered_map>

namespace engine {

// Prepared once per table and kept: edits are applied by the thousand.
struct Table::Statements
{
    sql::Statement insert;
    sql::Statement remove;
    sql::Statement exists;
    std::unordered_map<std::string, sql::Statement> updates; // by the set of changed columns
    std::string changed; // the key of the update at hand, '1' for each changed column
};

namespace {

const Connection& connectionOf(const Database& database)
{
    if (!database.isOpen())
        throw Error(QStringLiteral("База данных не открыта."));
    return *database.connection();
}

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

} // namespace

Table::Table(Database database, const QString& tableName, const QString& indexName)
    : m_database(std::move(database)), m_schema(m_database.schema(tableName)), m_statements(std::make_unique<Statements>())
{
    if (!indexName.isEmpty())
        setIndex(indexName);
}

Table::~Table() = default;

int Table::requireField(const QString& fieldName) const
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        throw Error(QStringLiteral("Поле \"%1\" не найдено в таблице \"%2\".").arg(fieldName, name()));
    return field;
}

void Table::setIndex(const QString& indexName)
{
    if (indexName.isEmpty()) {
        m_index.clear();
        return;
    }
    const Index* index = m_schema.index(indexName);
    if (!index)
        throw Error(QStringLiteral("Индекс \"%1\" таблицы \"%2\" не найден.").arg(indexName, name()));
    m_index = index->name;
    m_orderBy.clear();
}

void Table::setOrderBy(const QString& fieldName)
{
    if (fieldName.isEmpty()) {
        m_orderBy.clear();
        return;
    }
    m_orderBy = m_schema.fields[std::size_t(requireField(fieldName))].name;
    m_index.clear();
}

void Table::setRange(const QString& fieldName, const QVariant& value)
{
    const int field = requireField(fieldName);
    m_rangeValue = coerce(field, value);
    m_rangeField = field;
}

void Table::clearRange()
{
    m_rangeField = -1;
    m_rangeValue.clear();
}

static QString rangeCondition(const Field& field, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("%1 IS NULL").arg(sql::quote(field.name));
    // Values that differ only in trailing blanks lie between the value and the value followed by
    // "!", the first character above the blank: that bound lets an index find the range.
    if (field.type == FieldType::Char)
        return QStringLiteral("(%1 >= ?1 AND %1 < (?1 || '!') AND rtrim(%1) = ?1)").arg(sql::quote(field.name));
    return QStringLiteral("%1 = ?1").arg(sql::quote(field.name));
}

QString Table::selectSql() const
{
    QString text = QStringLiteral("SELECT rowid");
    for (const Field& field : m_schema.fields)
        text += QStringLiteral(", ") + sql::quote(field.name);
    text += QStringLiteral(" FROM ") + sql::quote(m_schema.name);
    if (hasRange())
        text += QStringLiteral(" WHERE ") + rangeCondition(m_schema.fields[std::size_t(m_rangeField)], m_rangeValue);
    QStringList order;
    if (const Index* index = m_index.isEmpty() ? nullptr : m_schema.index(m_index)) {
        for (const QString& field : index->fields)
            order << sql::quote(field);
    } else if (!m_orderBy.isEmpty()) {
        order << sql::quote(m_orderBy);
    }
    order << QStringLiteral("rowid");
    return text + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

Reader Table::read() const
{
    const Connection& connection = connectionOf(m_database);
    sql::Statement statement(connection, selectSql());
    if (hasRange() && !m_rangeValue.isNull())
        sql::bind(statement.get(), 1, m_rangeValue);
    return Reader(*this, statement.release());
}

std::vector<Table::Row> Table::rows() const
{
    std::vector<Row> result;
    Reader reader = read();
    const int count = reader.fieldCount();
    while (reader.next()) {
        Row row;
        row.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            row.push_back(reader.value(i));
        result.push_back(std::move(row));
    }
    return result;
}

qint64 Table::recordCount() const
{
    const Connection& connection = connectionOf(m_database);
    QString text = QStringLiteral("SELECT count(*) FROM ") + sql::quote(m_schema.name);
    if (hasRange())
        text += QStringLiteral(" WHERE ") + rangeCondition(m_schema.fields[std::size_t(m_rangeField)], m_rangeValue);
    sql::Lock lock(connection);
    sql::Statement statement(connection, text);
    if (hasRange() && !m_rangeValue.isNull())
        sql::bind(statement.get(), 1, m_rangeValue);
    sql::step(connection, statement.get());
    return sqlite3_column_int64(statement.get(), 0);
}

namespace {

// Inserts may leave trailing columns out (null).
Table::Row coerceRow(const Table& table, const Table::Row& values)
{
    const std::size_t count = table.schema().fields.size();
    if (values.size() > count) {
        throw Error(QStringLiteral("Для таблицы \"%1\" передано значений: %2, а полей в ней: %3.")
                        .arg(table.name()).arg(values.size()).arg(count));
    }
    Table::Row row(count);
    for (std::size_t i = 0; i < values.size(); ++i)
        row[i] = table.coerce(int(i), values[i]);
    return row;
}

// A row in its columns' form for a matched write, which needs every column so that a short row
// cannot silently match or write nulls. Values already in that form, as rows read from a table
// hold them, are referred to, not copied; order maps columns to the given values.
class CheckedRow
{
public:
    CheckedRow(const Table& table, const Table::Row& values, const std::vector<int>* order)
    {
        const std::vector<Field>& fields = table.schema().fields;
        const std::size_t count = fields.size();
        if (order ? order->size() != count : values.size() != count) {
            throw Error(QStringLiteral("Для таблицы \"%1\" передано значений: %2, а полей в ней: %3.")
                            .arg(table.name()).arg(values.size()).arg(count));
        }
        m_cells.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t from = order ? std::size_t((*order)[i]) : i;
            if (from >= values.size()) {
                throw Error(QStringLiteral("Для таблицы \"%1\" не передано значение поля \"%2\".")
                                .arg(table.name(), fields[i].name));
            }
            const QVariant& value = values[from];
            if (inColumnForm(fields[i], value)) {
                m_cells.push_back(&value);
                continue;
            }
            if (m_converted.empty())
                m_converted.reserve(count); // never grows again: the cells point into it
            m_converted.push_back(table.coerce(int(i), value));
            m_cells.push_back(&m_converted.back());
        }
    }
    CheckedRow(const CheckedRow&) = delete;
    CheckedRow& operator=(const CheckedRow&) = delete;

    std::size_t size() const { return m_cells.size(); }
    const QVariant& operator[](std::size_t column) const { return *m_cells[column]; }

private:
    std::vector<const QVariant*> m_cells;
    std::vector<QVariant> m_converted;
};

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

template <typename Values>
void bindRow(sqlite3_stmt* statement, const Values& row, int first = 1)
{
    for (std::size_t i = 0; i < row.size(); ++i)
        sql::bind(statement, first + int(i), row[i]);
}

sqlite3_stmt* prepared(sql::Statement& slot, const Connection& connection, const auto& makeSql)
{
    if (!slot.get())
        slot = sql::Statement(connection, makeSql(), true);
    sqlite3_reset(slot.get());
    sqlite3_clear_bindings(slot.get());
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

} // namespace

qint64 Table::insert(Row values)
{
    const Connection& connection = connectionOf(m_database);
    Row row = coerceRow(*this, values);
    if (hasRange())
        row[std::size_t(m_rangeField)] = m_rangeValue;

    sql::Lock lock(connection);
    sqlite3_stmt* statement = prepared(m_statements->insert, connection, [&] {
        QStringList columns, positions;
        for (const Field& field : m_schema.fields) {
            columns << sql::quote(field.name);
            positions << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(sql::quote(m_schema.name), columns.join(QStringLiteral(", ")), positions.join(QStringLiteral(", ")));
    });
    bindRow(statement, row);
    run(connection, statement, m_schema.name);
    return sqlite3_last_insert_rowid(connection.db());
}

bool Table::updateMatching(const Row& before, const Row& after)
{
    return updateMatchingIn(before, after, nullptr);
}

bool Table::updateMatching(const Row& before, const Row& after, const std::vector<int>& fieldOfColumn)
{
    return updateMatchingIn(before, after, &fieldOfColumn);
}

bool Table::removeMatching(const Row& before)
{
    return removeMatchingIn(before, nullptr);
}

bool Table::removeMatching(const Row& before, const std::vector<int>& fieldOfColumn)
{
    return removeMatchingIn(before, &fieldOfColumn);
}

bool Table::updateMatchingIn(const Row& before, const Row& after, const std::vector<int>* order)
{
    const Connection& connection = connectionOf(m_database);
    const CheckedRow old(*this, before, order);
    const CheckedRow fresh(*this, after, order);

    sql::Lock lock(connection);
    // Only the columns that differ are written; the key is reused so a lookup allocates nothing.
    std::string& changed = m_statements->changed;
    changed.assign(old.size(), '0');
    bool anyChanged = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!(old[i] == fresh[i])) {
            changed[i] = '1';
            anyChanged = true;
        }
    }

    if (!anyChanged) {
        // Nothing to write, but the caller still learns whether the row is there as it was.
        sqlite3_stmt* statement = prepared(m_statements->exists, connection, [&] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(sql::quote(m_schema.name), matchOneRow(m_schema));
        });
        bindRow(statement, old);
        const bool found = sql::step(connection, statement) == SQLITE_ROW;
        sqlite3_reset(statement);
        return found;
    }
    auto slot = m_statements->updates.find(changed);
    if (slot == m_statements->updates.end())
        slot = m_statements->updates.emplace(changed, sql::Statement()).first;
    sqlite3_stmt* statement = prepared(slot->second, connection, [&] {
        QStringList assignments;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (changed[i] == '1') {
                assignments << QStringLiteral("%1 = ?%2").arg(sql::quote(m_schema.fields[i].name))
                                   .arg(old.size() + std::size_t(assignments.size()) + 1);
            }
        }
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(sql::quote(m_schema.name), assignments.join(QStringLiteral(", ")), matchOneRow(m_schema));
    });
    bindRow(statement, old);
    int position = int(old.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (changed[i] == '1')
            sql::bind(statement, ++position, fresh[i]);
    }
    run(connection, statement, m_schema.name);
    return sqlite3_changes(connection.db()) > 0;
}

bool Table::removeMatchingIn(const Row& before, const std::vector<int>* order)
{
    const Connection& connection = connectionOf(m_database);
    const CheckedRow old(*this, before, order);
    sql::Lock lock(connection);
    sqlite3_stmt* statement = prepared(m_statements->remove, connection, [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(sql::quote(m_schema.name), matchOneRow(m_schema));
    });
    bindRow(statement, old);
    run(connection, statement, m_schema.name);
    return sqlite3_changes(connection.db()) > 0;
}

} // namespace engine
