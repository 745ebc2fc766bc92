#pragma once

// What the benchmarks' department files share: a new file with every table of a department, and
// rows written into one of its tables in one transaction.
#include "data-model/schema.h"
#include "platform/engine/table.h"

#include <QString>
#include <QVariant>
#include <utility>

namespace bench {

// A department database with every table and no rows.
inline engine::Database createDepartment(const QString& file)
{
    engine::Database database = engine::Database::create(file);
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        database.createTable(schema);
    return database;
}

// One row being made: set(name, value) puts a value in the named column; the rest stay null.
class RowMaker
{
public:
    explicit RowMaker(const engine::Table& table) : m_table(table), m_row(table.schema().fields.size()) {}
    void set(const QString& column, QVariant value)
    {
        m_row[std::size_t(m_table.requireField(column))] = std::move(value);
    }
    engine::Table::Row take() { return std::exchange(m_row, engine::Table::Row(m_table.schema().fields.size())); }

private:
    const engine::Table& m_table;
    engine::Table::Row m_row;
};

// rows rows written into the table, in one transaction; make(i, row) fills row i.
template <typename Make> void writeRows(engine::Database& database, const QString& tableName, int rows, Make&& make)
{
    engine::Table table(database, tableName);
    RowMaker row(table);
    database.transaction([&] {
        for (int i = 0; i < rows; ++i) {
            make(i, row);
            table.insert(row.take());
        }
    });
}

} // namespace bench
