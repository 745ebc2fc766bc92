/*
 * Implements the Backend interface over one shared SQLite Connection: the location, the lock
 * retries and the raw handle are passed straight through to it, so a change made here shows to
 * everyone holding that connection.
 */
#pragma once

#include "platform/engine/private/backend.h"
#include "platform/engine/private/connection.h"

#include <memory>

// Database files of the engine: SQLite underneath (internal).
namespace engine {

class SqliteBackend : public Backend
{
public:
    explicit SqliteBackend(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

    QString location() const override { return m_connection->fileName(); }
    QStringList tableNames() const override;
    TableSchema schema(const QString& spelledName) const override;
    void createTable(const TableSchema& schema) override;
    void dropTable(const QString& spelledName) override;
    void clearTable(const QString& spelledName) override;
    std::unique_ptr<TableAccess> table(const TableSchema& schema) const override;
    void begin() override;
    void beginReading() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void setLockRetries(int count, int intervalMs) override { m_connection->setLockRetries(count, intervalMs); }
    // Overrides the base's nullptr, so a non-null handle tells a caller that SQLite is underneath.
    sqlite3* sqliteHandle() const override { return m_connection->db(); }

    // Returned by reference: copy the pointer to keep the connection beyond this backend's life.
    const std::shared_ptr<Connection>& connection() const { return m_connection; }

private:
    std::shared_ptr<Connection> m_connection;
};

} // namespace engine
