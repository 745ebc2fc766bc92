#pragma once

#include "platform/engine/schema.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

// What each kind of database behind Database, Table and Reader provides (internal). The
// checks, conversions and the conflict rule live above this seam, once for every kind.
namespace engine {

// The cells of one row in its columns' form and order, every column present.
class Cells
{
public:
    virtual ~Cells() = default;
    virtual std::size_t size() const = 0;
    virtual const QVariant& operator[](std::size_t column) const = 0;
};

// The rows a read selects: an optional range on one column and the columns ordering them
// (the row id always last).
struct Selection
{
    int rangeField = -1;
    QVariant rangeValue;
    std::vector<int> orderFields;
};

// A forward pass over selected rows; cells as stored, read without conversion.
class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual bool step() = 0; // false after the last row; throws Error on failure
    virtual qint64 rowId() const = 0;
    virtual bool isNull(int field) const = 0;
    virtual qint64 integer(int field) const = 0;      // booleans as 0 and 1
    virtual QByteArrayView text(int field) const = 0; // dates as "YYYY-MM-DD[ HH:MM:SS]"
};

// The statements of one table, prepared once and kept: edits are applied by the thousand.
class TableAccess
{
public:
    virtual ~TableAccess() = default;
    virtual std::unique_ptr<Cursor> read(const Selection& selection) = 0;
    virtual qint64 count(const Selection& selection) = 0;
    // row holds every column; a null AutoInc value is assigned. Returns the new row id.
    virtual qint64 insert(const std::vector<QVariant>& row) = 0;
    // Rows as insert() takes them, many to a statement; their ids are not told.
    virtual void insertRows(std::span<const std::vector<QVariant>> rows) = 0;
    // One row holding every old value (null-safe; text without trailing blanks, empty as null).
    virtual bool exists(const Cells& old) = 0;
    // changed holds '1' for each column to write.
    virtual bool update(const Cells& old, const Cells& fresh, const std::string& changed) = 0;
    virtual bool remove(const Cells& old) = 0;
};

// One connection to a database; copies of a Database share it, from any thread.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual QString location() const = 0;
    virtual QStringList tableNames() const = 0;
    // The layout of a table by its own spelling of the name.
    virtual TableSchema schema(const QString& spelledName) const = 0;
    // Creates a checked layout; the table does not exist yet.
    virtual void createTable(const TableSchema& schema) = 0;
    virtual void dropTable(const QString& spelledName) = 0;
    virtual void clearTable(const QString& spelledName) = 0; // every row, in the transaction at hand
    virtual std::unique_ptr<TableAccess> table(const TableSchema& schema) const = 0;
    virtual void begin() = 0;        // a write transaction, waiting for other writers with the lock retries
    virtual void beginReading() = 0; // a read transaction: one committed state, ended by rollback()
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void setLockRetries(int count, int intervalMs) = 0;
    virtual sqlite3* sqliteHandle() const { return nullptr; }
};

} // namespace engine
