#pragma once

#include "platform/engine/private/connection.h"
#include "platform/engine/private/filebeside.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3_file;

// The committed bytes of a database file, held still by a read transaction (internal).
namespace engine::backup {

// Writers of other connections wait (with the engine's lock retries) while the snapshot is held.
// The bytes are read through SQLite's own handle of the file: closing another handle of it
// would drop every lock this process holds on the file, those of other connections included.
class DatabaseSnapshot
{
public:
    // Throws Error for a missing file, a file that is not a database, a locked one.
    explicit DatabaseSnapshot(const QString& fileName);
    ~DatabaseSnapshot();
    DatabaseSnapshot(const DatabaseSnapshot&) = delete;
    DatabaseSnapshot& operator=(const DatabaseSnapshot&) = delete;

    qint64 size() const { return m_size; }
    void read(qint64 offset, char* out, int size) const;
    // Ends the read transaction: writers may go on, the bytes may no longer be read.
    void release();

private:
    std::shared_ptr<Connection> m_connection;
    sqlite3_file* m_file = nullptr;
    qint64 m_size = 0;
};

// Snapshots up to this size are copied into memory (256 MiB unless changed, as tests do).
void setInMemorySnapshotLimit(qint64 bytes);

// The snapshot's bytes copied aside, so that the read transaction can end before slow work
// on them: in memory while they fit comfortably, else in a private file beside target. The
// snapshot is released as soon as the last byte is aside. In memory the bytes are copied on a
// thread of their own while next() hands out those already there: the archive is written
// while the rest is still being copied, and the snapshot is held no longer than before.
class SnapshotCopy
{
public:
    SnapshotCopy(DatabaseSnapshot& snapshot, const QFileInfo& target, const QString& shownName);
    // Stops the copying and waits for it.
    ~SnapshotCopy();
    SnapshotCopy(const SnapshotCopy&) = delete;
    SnapshotCopy& operator=(const SnapshotCopy&) = delete;

    // The next size bytes, valid until the next call; throws the copy's failure.
    const char* next(int size);

private:
    void copyToMemory(DatabaseSnapshot& snapshot);

    struct Free
    {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, Free> m_memory;
    std::vector<char> m_piece;
    std::optional<FileBeside> m_file;
    qint64 m_offset = 0;
    QString m_shownName;

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    qint64 m_copied = 0;          // bytes in memory so far, under m_mutex
    std::exception_ptr m_failure; // why the copying stopped, under m_mutex
    std::atomic<bool> m_stop{false};
    std::thread m_copier; // last: starts when the rest is made
};

} // namespace engine::backup
