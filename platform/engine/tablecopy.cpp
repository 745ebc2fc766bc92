/*
 * Copies tables from one database to another, either by creating them all or by making the
 * target's engine tables match the source. Both ways hold a read snapshot on the source for the
 * whole run, so layouts, rows and counts describe one state. All changes to the target happen
 * inside one transaction, and a count mismatch throws from within it.
 */
#include "platform/engine/private/tablecopy.h"
#include "platform/engine/error.h"
#include "platform/engine/private/backend.h"
#include "platform/engine/table.h"

namespace engine {

namespace {

// Holds the source still: one committed state for every table read.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Backend& backend) : m_backend(backend) { m_backend.beginReading(); }
    // Nothing is written under the snapshot, so the rollback merely ends the reading, also when an
    // exception unwinds the copy.
    ~ReadSnapshot() { m_backend.rollback(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Backend& m_backend;
};

bool sameLayout(const TableSchema& a, const TableSchema& b)
{
    const auto sameField = [](const Field& x, const Field& y) {
        return x.name == y.name && x.type == y.type && x.size == y.size;
    };
    const auto sameIndex = [](const Index& x, const Index& y) { return x.name == y.name && x.fields == y.fields; };
    // Fields and indexes must agree in order as well as content, and lists of different length are
    // unequal. Names compare case-sensitively here, so a difference in case alone makes the table
    // be rebuilt.
    return std::equal(a.fields.begin(), a.fields.end(), b.fields.begin(), b.fields.end(), sameField) &&
           std::equal(a.indexes.begin(), a.indexes.end(), b.indexes.begin(), b.indexes.end(), sameIndex);
}

// A table of another program in the same database on a server is not ours to drop.
bool isEngineTable(const Database& database, const QString& name)
{
    // The schema lookup serves as the test: an Error means the table cannot be described as one of
    // the engine's. Other exceptions pass through.
    try {
        database.schema(name);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Every row of one table of source into the same table of target, then both counted.
void copyRows(const Database& source, const Database& target, const QString& name)
{
    const Table from(source, name);
    Table to(target, name);
    qint64 copied = 0;
    Reader reader = from.read();
    const int count = reader.fieldCount();
    Table::Row row(static_cast<std::size_t>(count));
    while (reader.next()) {
        for (int i = 0; i < count; ++i)
            row[std::size_t(i)] = reader.value(i);
        // insert() takes its row by value, so the same buffer can be refilled for the next record.
        to.insert(row);
        ++copied;
    }
    const qint64 held = from.recordCount();
    const qint64 written = to.recordCount();
    // Rows read, rows the source counts and rows the target holds must all agree. Rows already in
    // the target would show up too: 100 copied onto 2 gives 102 and throws.
    if (copied != held || written != held) {
        throw Error(QStringLiteral("Копия таблицы \"%1\" не совпадает с исходной: записей %2, скопировано %3.")
                        .arg(name)
                        .arg(held)
                        .arg(written));
    }
}

} // namespace

void copyTables(const Database& source, const Database& target)
{
    // Declared outside the transaction, so it is released only after the transaction has ended.
    const ReadSnapshot still(source.backend());
    Database writer = target;
    writer.transaction([&] {
        for (const QString& name : source.tableNames()) {
            writer.createTable(source.schema(name));
            copyRows(source, writer, name);
        }
    });
}

void replaceTables(const Database& source, const Database& target)
{
    const ReadSnapshot still(source.backend());
    Database writer = target;
    const QStringList names = source.tableNames();
    writer.transaction([&] {
        for (const QString& name : writer.tableNames()) {
            if (!names.contains(name) && isEngineTable(writer, name))
                writer.dropTable(name);
        }
        for (const QString& name : names) {
            const TableSchema layout = source.schema(name);
            // A table of the same layout is only emptied; any other is dropped and created anew
            // from the source's schema.
            if (writer.hasTable(name) && sameLayout(writer.schema(name), layout)) {
                writer.backend().clearTable(writer.schema(name).name);
            } else {
                if (writer.hasTable(name))
                    writer.dropTable(name);
                writer.createTable(layout);
            }
            copyRows(source, writer, name);
        }
    });
}

} // namespace engine
