#pragma once

#include "connection.h"

#include <QString>
#include <memory>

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

} // namespace engine::backup
