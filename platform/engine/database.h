#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace engine {

class Backend;
class Connection;

// Who uses a connection to a file. Shared: copies on several threads at once, serialised by
// SQLite's own mutex. OneThread: one thread at a time for the connection's whole life, which
// spares that mutex on every call (a database on a server ignores it).
enum class Threads
{
    Shared,
    OneThread
};

// A connection to one database, shared (never exclusive). Copies share the connection, which
// may be used from several threads when opened Threads::Shared. A location is an engine file (SQLite underneath) or a
// "postgresql://" URL of a database on a server (libpq; see isServerLocation).
class Database
{
public:
    Database() = default;

    // Opens an existing engine database; throws Error naming the file when it is missing,
    // unreadable or not a database of the engine, or naming the server that cannot be reached.
    static Database open(const QString& location, Threads threads = Threads::Shared);
    // Creates a new, empty database file (refuses an existing file). On a server, opens an
    // existing database that holds no tables (creating databases needs rights a department
    // should not have).
    static Database create(const QString& location, Threads threads = Threads::Shared);
    // Opens an existing engine file read-only, as where its folder cannot be written: it is
    // read as usual and every write is refused with reason. Throws Error as open does.
    static Database openReadOnly(const QString& fileName, const QString& reason, Threads threads = Threads::Shared);
    // The reason writes are refused, for one opened read-only; empty otherwise.
    QString readOnlyReason() const;
    // One that could not be opened: every use fails with why opening failed, not with a bare
    // "not open", so those who share it (a server's clients) learn the reason too.
    static Database unopened(const QString& reason);

    bool isOpen() const { return m_backend != nullptr; }
    void close()
    {
        m_backend.reset();
        m_unopenedReason.clear();
    }
    QString fileName() const; // the location it was opened by

    // Lock retries: a locked file is retried this many times, this far apart, then reported.
    void setLockRetries(int count, int intervalMs);
    // What every connection opened from now on starts with (10 times, 500 ms apart).
    static void setDefaultLockRetries(int count, int intervalMs);

    QStringList tableNames() const;
    bool hasTable(const QString& name) const;
    // The table's layout as the file holds it (its own spelling of names); throws when absent.
    TableSchema schema(const QString& tableName) const;
    void createTable(const TableSchema& schema);
    void dropTable(const QString& name);

    // Runs fn inside one write transaction: committed when fn returns, rolled back when it throws.
    template <typename Fn> void transaction(Fn&& fn);
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Copies this database, every table with its structure and contents, to a new file or
    // into an empty database on a server; the counts of rows are checked before it is kept.
    void copyTo(const QString& target) const;

    static void copyDatabase(const QString& source, const QString& target);
    // Removes a database file; refuses a file that is not an engine database. On a server,
    // drops the engine's tables in one transaction, refusing a database with other tables.
    static void deleteDatabase(const QString& location);
    static bool databaseExists(const QString& location);
    static bool isEngineDatabase(const QString& location);

    sqlite3* handle() const;                        // the SQLite handle of a file; null on a server
    std::shared_ptr<Connection> connection() const; // the same, for sql:: helpers; null on a server
    Backend& backend() const;

private:
    explicit Database(std::shared_ptr<Backend> backend) : m_backend(std::move(backend)) {}
    static Database openFile(const QString& fileName, const QString& readOnlyReason, Threads threads);
    std::shared_ptr<Backend> m_backend;
    QString m_unopenedReason;
};

// Whether a location names a database on a PostgreSQL server ("postgresql://..." or
// "postgres://...") rather than a file.
bool isServerLocation(const QString& location);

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
