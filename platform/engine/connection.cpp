/*
 * Owns one SQLite handle and decides how long it waits for a locked file. Each connection copies
 * the process-wide defaults when constructed, so changing them later affects only new connections.
 */
#include "platform/engine/private/connection.h"

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace engine {

namespace {
std::atomic<int> defaultRetries{10};
std::atomic<int> defaultIntervalMs{500};
} // namespace

void Connection::setDefaultLockRetries(int count, int intervalMs)
{
    defaultRetries = count < 0 ? 0 : count;
    defaultIntervalMs = intervalMs < 0 ? 0 : intervalMs;
}

int Connection::defaultLockRetries()
{
    return defaultRetries;
}

int Connection::defaultLockIntervalMs()
{
    return defaultIntervalMs;
}

Connection::Connection(sqlite3* db, QString fileName)
    : m_db(db), m_fileName(std::move(fileName)), m_retries(defaultRetries.load()),
      m_intervalMs(defaultIntervalMs.load())
{
    // SQLite keeps this pointer, so the object must stay at its address.
    sqlite3_busy_handler(m_db, &Connection::busyHandler, this);
}

Connection::~Connection()
{
    // close_v2 defers the close until a statement still held elsewhere is finalized.
    sqlite3_close_v2(m_db);
}

void Connection::setLockRetries(int count, int intervalMs)
{
    m_retries = count < 0 ? 0 : count;
    m_intervalMs = intervalMs < 0 ? 0 : intervalMs;
}

int Connection::busyHandler(void* self, int attempt)
{
    const auto* connection = static_cast<const Connection*>(self);
    // attempt counts from 0: with 10 retries of 500 ms it sleeps ten times, about 5 seconds, and
    // then 0 makes SQLite give up on the lock.
    if (attempt >= connection->m_retries)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(connection->m_intervalMs));
    return 1;
}

} // namespace engine
