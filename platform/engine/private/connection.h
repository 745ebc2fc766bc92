#pragma once

#include <QString>
#include <atomic>

struct sqlite3;

namespace engine {

// The one open SQLite handle behind every copy of a Database (internal to the engine).
class Connection
{
public:
    Connection(sqlite3* db, QString fileName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return m_db; }
    const QString& fileName() const { return m_fileName; }
    // Opened read-only, for this reason, which every refused write then gives; set before the
    // connection is shared.
    void setReadOnlyReason(QString reason) { m_readOnlyReason = std::move(reason); }
    const QString& readOnlyReason() const { return m_readOnlyReason; }

    void setLockRetries(int count, int intervalMs);
    static void setDefaultLockRetries(int count, int intervalMs);
    // What every new connection starts with, of either kind of database.
    static int defaultLockRetries();
    static int defaultLockIntervalMs();
    int lockRetries() const { return m_retries; }
    int lockIntervalMs() const { return m_intervalMs; }

private:
    static int busyHandler(void* self, int attempt);
    sqlite3* m_db;
    QString m_fileName;
    QString m_readOnlyReason;
    std::atomic<int> m_retries;
    std::atomic<int> m_intervalMs;
};

} // namespace engine
