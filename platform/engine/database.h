#pragma once

#include "schema.h"

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace engine {

class Connection;

// A connection to one database file, shared (never exclusive). Copies share the connection.
// A connection may be used from several threads: SQLite serialises the calls.
class Database
{
public:
    Database() = default;

    // Opens an existing engine database; throws Error naming the file when it is missing,
    // unreadable or not a database of the engine.
    static Database open(const QString& fileName);
    // Creates a new, empty database file (refuses an existing file).
    static Database create(const QString& fileName);

    bool isOpen() const { return m_connection != nullptr; }
    void close() { m_connection.reset(); }
    QString fileName() const;

    // Lock retries: a locked file is retried this many times, this far apart, then reported.
    void setLockRetries(int count, int intervalMs);
    // What every connection opened from now on starts with (10 times, 500 ms apart).
    static void setDefaultLockRetries(int count, int intervalMs);

    QStringList tableNames() const;
    bool hasTable(const QString& name) const;
    // The table's layout as the file holds it (its own spelling of names); throws when absent.
    TableSchema schema(const QString& tableName) const;
    void createTable(const TableSchema& schema);

    // Runs fn inside one write transaction: committed when fn returns, rolled back when it throws.
    template <typename Fn> void transaction(Fn&& fn);
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Copies this database, every table with its structure and contents, to a new file.
    void copyTo(const QString& targetFile) const;

    static void copyDatabase(const QString& sourceFile, const QString& targetFile);
    // Removes a database file; refuses a file that is not an engine database.
    static void deleteDatabase(const QString& fileName);
    static bool databaseExists(const QString& fileName);
    static bool isEngineDatabase(const QString& fileName);
    // The file's own count of committed transactions, whichever connection made them; read
    // without a lock, so callers can tell cheaply that nothing changed. -1 when unreadable.
    static qint64 commitCounter(const QString& fileName);

    sqlite3* handle() const;
    std::shared_ptr<Connection> connection() const { return m_connection; }

private:
    explicit Database(std::shared_ptr<Connection> c) : m_connection(std::move(c)) {}
    std::shared_ptr<Connection> m_connection;
};

template <typename Fn> void Database::transaction(Fn&& fn)
{
    begin();
    try {
        fn();
    } catch (...) {
        rollback();
        throw;
    }
    commit();
}

} // namespace engine
