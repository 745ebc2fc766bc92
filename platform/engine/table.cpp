/*
 * Keeps a table's order and optional range as state and turns both into a Selection for each read
 * or count. Writes bring values into their columns' form before they reach the TableAccess object.
 * Inserts accept short rows and take the range value, while matched updates and removals need
 * every column and go through CheckedRow, which refers to the caller's cells where it can. Each
 * read, count and write first makes sure that the database is open.
 */
#include "platform/engine/table.h"
#include "platform/engine/error.h"
#include "platform/engine/private/backend.h"
#include "platform/engine/values.h"

namespace engine {

namespace {

const Database& openDatabase(const Database& database)
{
    if (!database.isOpen())
        throw Error(QStringLiteral("База данных не открыта."));
    return database;
}

} // namespace

// The initialisers build on one another: the schema is looked up through m_database, and the
// access object is made from m_schema. Members are initialised in declaration order, so these
// three must keep their order in the class.
Table::Table(Database database, const QString& tableName, const QString& indexName)
    : m_database(std::move(database)), m_schema(m_database.schema(tableName)),
      m_access(m_database.backend().table(m_schema))
{
    if (!indexName.isEmpty())
        setIndex(indexName);
}

// Defined here because the header only declares TableAccess, and destroying the unique_ptr needs
// the complete type.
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
    // An empty name drops the index alone; a column order set earlier stays in force.
    if (indexName.isEmpty()) {
        m_index.clear();
        return;
    }
    const Index* index = m_schema.index(indexName);
    if (!index)
        throw Error(QStringLiteral("Индекс \"%1\" таблицы \"%2\" не найден.").arg(indexName, name()));
    // The schema's spelling is stored, not the caller's. An index and a column order exclude each
    // other, so choosing one clears the other.
    m_index = index->name;
    m_orderBy.clear();
}

void Table::setOrderBy(const QString& fieldName)
{
    if (fieldName.isEmpty()) {
        m_orderBy.clear();
        return;
    }
    // requireField() throws before anything is assigned, so an unknown column leaves the previous
    // order untouched.
    m_orderBy = m_schema.fields[std::size_t(requireField(fieldName))].name;
    m_index.clear();
}

void Table::setRange(const QString& fieldName, const QVariant& value)
{
    const int field = requireField(fieldName);
    // Converted before m_rangeField changes: if the value is refused, the old range remains whole
    // instead of pairing a new field with an old value.
    m_rangeValue = coerce(field, value);
    m_rangeField = field;
}

void Table::clearRange()
{
    m_rangeField = -1;
    m_rangeValue.clear();
}

Selection Table::selection() const
{
    Selection selection;
    if (hasRange()) {
        selection.rangeField = m_rangeField;
        selection.rangeValue = m_rangeValue;
    }
    // Order is passed on as column positions. With neither an index nor a column set, orderFields
    // stays empty, which stands for natural order.
    if (const Index* index = m_index.isEmpty() ? nullptr : m_schema.index(m_index)) {
        for (const QString& field : index->fields)
            selection.orderFields.push_back(m_schema.fieldIndex(field));
    } else if (!m_orderBy.isEmpty()) {
        selection.orderFields.push_back(m_schema.fieldIndex(m_orderBy));
    }
    return selection;
}

Reader Table::read() const
{
    openDatabase(m_database);
    return Reader(*this, m_access->read(selection()));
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
    openDatabase(m_database);
    return m_access->count(selection());
}

namespace {

[[noreturn]] void refuseValueCount(const Table& table, std::size_t given)
{
    throw Error(QStringLiteral("Для таблицы \"%1\" передано значений: %2, а полей в ней: %3.")
                    .arg(table.name())
                    .arg(given)
                    .arg(table.schema().fields.size()));
}

// Inserts may leave trailing columns out (null).
Table::Row coerceRow(const Table& table, const Table::Row& values)
{
    const std::size_t count = table.schema().fields.size();
    if (values.size() > count)
        refuseValueCount(table, values.size());
    // Starts with one null per column, so missing trailing values need no extra step: 3 values for
    // 5 columns leave cells 3 and 4 null.
    Table::Row row(count);
    for (std::size_t i = 0; i < values.size(); ++i)
        row[i] = table.coerce(int(i), values[i]);
    return row;
}

// A row in its columns' form for a matched write, which needs every column so that a short row
// cannot silently match or write nulls. Values already in that form, as rows read from a table
// hold them, are referred to, not copied; order maps columns to the given values.
class CheckedRow : public Cells
{
public:
    // The cells may point into values, so that row must outlive this object and stay unchanged
    // meanwhile.
    CheckedRow(const Table& table, const Table::Row& values, const std::vector<int>* order)
    {
        const std::vector<Field>& fields = table.schema().fields;
        const std::size_t count = fields.size();
        // With an order, only the order's length must equal the column count. The row itself may
        // be longer, and a row too short for some position is caught in the loop.
        if (order ? order->size() != count : values.size() != count)
            refuseValueCount(table, values.size());
        m_cells.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // For order {2, 0, 1}, column 0 takes values[2]. A negative position becomes a huge
            // unsigned number and fails the bounds check that follows.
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
    // A copy's cells would still point into the converted values of the object it was copied from.
    CheckedRow(const CheckedRow&) = delete;
    CheckedRow& operator=(const CheckedRow&) = delete;

    std::size_t size() const override { return m_cells.size(); }
    const QVariant& operator[](std::size_t column) const override { return *m_cells[column]; }

private:
    std::vector<const QVariant*> m_cells;
    std::vector<QVariant> m_converted;
};

} // namespace

qint64 Table::insert(Row values)
{
    openDatabase(m_database);
    Row row = coerceRow(*this, values);
    // The range value replaces whatever the caller gave for that field. It was converted in
    // setRange(), so it needs no further check, but the replaced value has already had to pass its
    // own.
    if (hasRange())
        row[std::size_t(m_rangeField)] = m_rangeValue;
    return m_access->insert(row);
}

void Table::insertRows(std::span<Row> rows)
{
    openDatabase(m_database);
    const std::size_t count = m_schema.fields.size();
    for (Row& row : rows) {
        if (row.size() > count)
            refuseValueCount(*this, row.size());
        // Pads a short row with nulls in the caller's own storage. If a later row is refused, the
        // earlier ones stay converted in memory although nothing was written.
        row.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!inColumnForm(m_schema.fields[i], row[i]))
                row[i] = coerce(int(i), row[i]);
        }
        if (hasRange())
            row[std::size_t(m_rangeField)] = m_rangeValue;
    }
    m_access->insertRows(rows);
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
    openDatabase(m_database);
    const CheckedRow old(*this, before, order);
    const CheckedRow fresh(*this, after, order);

    // Only the columns that differ are written; the key is reused so a lookup allocates nothing.
    m_changed.assign(old.size(), '0');
    bool anyChanged = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        // Both sides are in column form by now, so the text "5" and the number 5 in an integer
        // column count as equal. Old {1, A} and new {1, B} give the mask "01".
        if (!(old[i] == fresh[i])) {
            m_changed[i] = '1';
            anyChanged = true;
        }
    }
    // Nothing to write, but the caller still learns whether the row is there as it was.
    if (!anyChanged)
        return m_access->exists(old);
    return m_access->update(old, fresh, m_changed);
}

bool Table::removeMatchingIn(const Row& before, const std::vector<int>* order)
{
    openDatabase(m_database);
    const CheckedRow old(*this, before, order);
    return m_access->remove(old);
}

} // namespace engine
