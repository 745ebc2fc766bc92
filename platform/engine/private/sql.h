#pragma once

#include "platform/engine/database.h"
#include "platform/engine/private/connection.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

// SQL building blocks shared by the engine's sources (internal).
namespace engine::sql {

// The one place identifiers are quoted: "name" with embedded quotes doubled.
QString quote(const QString& identifier);

// Throws the engine Error for a failed SQLite call: a locked file, a file that is not a
// database, or the SQLite message, each naming the file.
[[noreturn]] void fail(const Connection& connection, int rc, const QString& doing = {});
QString lockedMessage(const QString& fileName);
QString notDatabaseMessage(const QString& fileName);

// Opens a connection to the file with the flags (serialized unless one thread owns it, extended
// result codes on); throws Error naming the file when SQLite cannot. The library's process-wide
// settings are made before the first.
std::shared_ptr<Connection> openConnection(const QString& fileName, int flags, Threads threads);

// A prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    Statement() = default;
    Statement(const Connection& connection, const QString& sql, bool persistent = false);
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    sqlite3_stmt* release()
    {
        sqlite3_stmt* s = m_stmt;
        m_stmt = nullptr;
        return s;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Binds a value as the engine stores it: integers, 0/1, UTF-8 text, ISO date text, null.
void bind(sqlite3_stmt* statement, int position, const QVariant& value);

// Binds the values of row writes as bind() does, text without SQLite's copy of it: the bytes
// stay here until clear(), so a statement bound through it is bound again in full before it
// is stepped after a clear().
class RowBinding
{
public:
    void clear(); // drops the text of the previous row
    void add(sqlite3_stmt* statement, int position, const QVariant& value);
    // As add(), for a value that may be the very one bound at earlier (text shared with it, as
    // the columns rows of one write have in common): its bytes are then made once.
    void add(sqlite3_stmt* statement, int position, const QVariant& value, int earlier, const QVariant& earlierValue);
    void finish(); // binds the text queued by add()

private:
    struct Pending
    {
        sqlite3_stmt* statement;
        int position;
        std::size_t offset;
        std::size_t size;
    };
    std::string m_text;
    std::vector<Pending> m_pending;
};

// Runs a statement to completion; returns the last step's result code (SQLITE_ROW or SQLITE_DONE).
int step(const Connection& connection, sqlite3_stmt* statement);

// Runs one or more statements without values.
void exec(const Connection& connection, const QString& sql);

QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& dateTime);

} // namespace engine::sql

namespace engine::sql {

// Holds the connection's own mutex so that a sequence of calls (bind, step, changes, error
// message) is not interleaved with another thread's use of the shared connection. A connection
// one thread owns has no mutex, and the lock is then nothing.
class Lock
{
public:
    explicit Lock(const Connection& connection) : m_mutex(sqlite3_db_mutex(connection.db()))
    {
        sqlite3_mutex_enter(m_mutex);
    }
    ~Lock() { sqlite3_mutex_leave(m_mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

} // namespace engine::sql
