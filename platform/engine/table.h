#pragma once

#include "platform/engine/database.h"

#include <QByteArrayView>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Cursor;
struct Selection;
class Table;
class TableAccess;

// Forward-only pass over the rows a table currently selects (order, range, record filter).
// Cells are read without conversion; the views stay valid until the next call to next().
class Reader
{
public:
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;
    ~Reader();

    bool next(); // false after the last row
    qint64 rowId() const;
    int fieldCount() const;
    bool isNull(int field) const;
    qint64 integer(int field) const;      // integer, smallint, bigint, boolean, autoinc
    QByteArrayView utf8(int field) const; // text, date and date-time as stored, trailing blanks cut
    QVariant value(int field) const;      // typed: qint64 / QString / QDate / QDateTime / bool

private:
    friend class Table;
    Reader(const Table& table, std::unique_ptr<Cursor> cursor);
    const Table* m_table = nullptr;
    std::unique_ptr<Cursor> m_cursor;
};

// One table of an open database, opened by name with an optional index selecting its order.
// Values passed in and out are in the schema's field order; names match case-insensitively.
class Table
{
public:
    using Row = std::vector<QVariant>;
    using RecordFilter = std::function<bool(const Reader&)>;

    // Throws Error naming the table or index when either does not exist.
    Table(Database database, const QString& tableName, const QString& indexName = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const Database& database() const { return m_database; }
    const TableSchema& schema() const { return m_schema; }
    QString name() const { return m_schema.name; }
    int fieldIndex(const QString& name) const { return m_schema.fieldIndex(name); }
    int requireField(const QString& name) const; // throws Error naming the column

    // Order: an index by name, any column, or natural (rowid) order when both are empty.
    void setIndex(const QString& indexName);
    QString indexName() const { return m_index; }
    void setOrderBy(const QString& fieldName);
    QString orderBy() const { return m_orderBy; }

    // Master-detail range: only rows whose field equals value; inserts fill the field with it.
    void setRange(const QString& fieldName, const QVariant& value);
    void clearRange();
    bool hasRange() const { return m_rangeField >= 0; }

    // Record filter: consulted for every row while filtering is switched on.
    void setRecordFilter(RecordFilter filter) { m_filter = std::move(filter); }
    void setFiltered(bool on) { m_filtered = on; }
    bool isFiltered() const { return m_filtered; }

    Reader read() const;
    std::vector<Row> rows() const; // every selected row, typed
    qint64 recordCount() const;    // rows selected by range (record filter not applied)

    // Writes check every value against its column (type, range, date form) and cut text to
    // its width; a refused value throws Error naming the column and changes nothing.
    // Returns the new row id (the AutoInc value where there is one); columns left out are null.
    qint64 insert(Row values);
    // Appends rows as insert() does, many to a statement: for rows written by the thousand whose
    // ids nobody asks. Each is brought into its columns' form in place; a refused value throws
    // before any of them is written.
    void insertRows(std::span<Row> rows);
    // Finds one row by all of its values before the change (null-safe) and writes after; both
    // rows hold every column. Text compares without trailing blanks, empty text as null.
    // Returns false when no row holds those values (gone or changed by someone else).
    bool updateMatching(const Row& before, const Row& after);
    bool removeMatching(const Row& before);
    // The same with rows in the caller's order: column c's value is row[fieldOfColumn[c]].
    // Spares the copies into column order of rows kept in another order.
    bool updateMatching(const Row& before, const Row& after, const std::vector<int>& fieldOfColumn);
    bool removeMatching(const Row& before, const std::vector<int>& fieldOfColumn);

    // Checks and converts a value for a column as a write would; throws Error naming it.
    QVariant coerce(int field, const QVariant& value) const;

private:
    friend class Reader;
    Selection selection() const;
    bool updateMatchingIn(const Row& before, const Row& after, const std::vector<int>* fieldOfColumn);
    bool removeMatchingIn(const Row& before, const std::vector<int>* fieldOfColumn);
    Database m_database;
    TableSchema m_schema;
    QString m_index;
    QString m_orderBy;
    int m_rangeField = -1;
    QVariant m_rangeValue;
    RecordFilter m_filter;
    bool m_filtered = false;
    std::unique_ptr<TableAccess> m_access;
    std::string m_changed; // the changed columns of the update at hand, '1' for each
};

} // namespace engine
