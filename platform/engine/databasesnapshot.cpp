/*
 * Reads a SQLite file's bytes inside one read transaction and hands them on in order as a private
 * copy. DatabaseSnapshot holds the transaction; SnapshotCopy takes the bytes into memory on its
 * own thread, or into a temporary file when they exceed the limit, and ends the transaction once
 * all are copied. The reader calls next for consecutive pieces, in the memory case even while
 * copying goes on, with m_copied and m_failure passed under m_mutex. The snapshot must outlive a
 * copy made in memory.
 */
#include "platform/engine/private/databasesnapshot.h"
#include "platform/engine/error.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/private/systemerror.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/mman.h>

namespace engine::backup {

namespace {

qint64 firstNumber(const Connection& connection, const char* pragma)
{
    sql::Statement statement(connection, QString::fromLatin1(pragma));
    if (sql::step(connection, statement.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(statement.get(), 0);
}

QString firstText(const Connection& connection, const QString& pragma)
{
    sql::Statement statement(connection, pragma);
    if (sql::step(connection, statement.get()) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
}

} // namespace

DatabaseSnapshot::DatabaseSnapshot(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Error(QStringLiteral("Файл базы данных \"%1\" не найден.").arg(fileName));
    if (!info.isFile())
        throw Error(sql::notDatabaseMessage(fileName));

    // Writable although the data is only read: rolling back a hot journal and leaving write-ahead
    // mode both write.
    m_connection = sql::openConnection(fileName, SQLITE_OPEN_READWRITE, Threads::OneThread);
    const Connection& connection = *m_connection;

    // A write-ahead log holds committed pages outside the file; the engine keeps none.
    if (firstText(connection, QStringLiteral("PRAGMA journal_mode"))
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 &&
        firstText(connection, QStringLiteral("PRAGMA journal_mode=DELETE"))
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        throw Error(sql::lockedMessage(fileName));

    // Follows the journal mode check because SQLite does not leave write-ahead mode inside a
    // transaction. BEGIN itself takes no lock yet.
    sql::exec(connection, QStringLiteral("BEGIN"));
    // The first read takes the shared lock, rolls back a hot journal and rejects a non-database.
    firstNumber(connection, "SELECT count(*) FROM sqlite_master");
    // Measured inside the transaction, so it matches the bytes read later: 25600 pages of 4096
    // bytes make 104857600. An empty file has no pages and is refused.
    m_size = firstNumber(connection, "PRAGMA page_count") * firstNumber(connection, "PRAGMA page_size");
    if (m_size <= 0)
        throw Error(sql::notDatabaseMessage(fileName));
    if (sqlite3_file_control(connection.db(), "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
        !m_file->pMethods)
        throw Error(QStringLiteral("Не удаётся прочитать базу данных \"%1\".").arg(fileName));
}

DatabaseSnapshot::~DatabaseSnapshot()
{
    if (m_connection)
        release();
}

void DatabaseSnapshot::read(qint64 offset, char* out, int size) const
{
    // Goes past SQLite's page cache to the file itself. A short read also returns an error code,
    // so out is full whenever this returns normally.
    const int rc = m_file->pMethods->xRead(m_file, out, size, offset);
    if (rc != SQLITE_OK)
        sql::fail(*m_connection, rc, QStringLiteral("чтение"));
}

// May be called again, as the destructor does after a finished copy: with no transaction open,
// autocommit is on and no ROLLBACK is sent.
void DatabaseSnapshot::release()
{
    m_file = nullptr;
    if (!sqlite3_get_autocommit(m_connection->db()))
        sqlite3_exec(m_connection->db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {
// Below this a copy in memory costs less than writing and reading back a file.
std::atomic<qint64> inMemoryLimit{qint64(256) << 20};
constexpr int kPiece = 1 << 20;

// Room for the whole database, neither zeroed nor faulted in page by page: at 4 KiB a page,
// faulting in 100 MiB costs as much as reading it, huge pages make it a few dozen faults.
char* allocateUninitialised(qint64 size)
{
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    // aligned_alloc wants a multiple of the alignment: 5000000 bytes round up to 3 huge pages,
    // 6291456 bytes.
    const std::size_t rounded = (std::size_t(size) + hugePage - 1) / hugePage * hugePage;
    auto* bytes = static_cast<char*>(std::aligned_alloc(hugePage, rounded));
    if (!bytes)
        throw Error(QStringLiteral("Недостаточно памяти для копии базы данных."));
#ifdef MADV_HUGEPAGE
    ::madvise(bytes, rounded, MADV_HUGEPAGE);
#endif
    return bytes;
}

} // namespace

void SnapshotCopy::Free::operator()(char* bytes) const
{
    std::free(bytes);
}

void setInMemorySnapshotLimit(qint64 bytes)
{
    inMemoryLimit = bytes;
}

SnapshotCopy::SnapshotCopy(DatabaseSnapshot& snapshot, const QFileInfo& target, const QString& shownName)
    : m_shownName(shownName)
{
    if (snapshot.size() <= inMemoryLimit) {
        m_memory.reset(allocateUninitialised(snapshot.size()));
        m_copier = std::thread([this, &snapshot] { copyToMemory(snapshot); });
        return;
    }
    m_file.emplace(target, BesidePurpose::Snapshot);
    QFile& out = m_file->file();
    std::vector<char> piece(kPiece);
    for (qint64 offset = 0; offset < snapshot.size(); offset += kPiece) {
        // A database of 2.5 MiB goes in pieces of 1048576, 1048576 and 524288 bytes.
        const int size = int(std::min<qint64>(kPiece, snapshot.size() - offset));
        snapshot.read(offset, piece.data(), size);
        writeAll(out, piece.data(), size, shownName);
    }
    errno = 0;
    // The rewind lets next read from the first byte.
    if (!out.flush() || !out.seek(0)) {
        const int cause = errno;
        throw Error(writeFailure(shownName, failureReason(out, cause)));
    }
    snapshot.release();
}

SnapshotCopy::~SnapshotCopy()
{
    // Ends the loop at its next piece; the join must come before the buffer and mutex the thread
    // uses are destroyed.
    m_stop = true;
    if (m_copier.joinable())
        m_copier.join();
}

// The snapshot's connection is used by this thread alone until the copy ends: the caller
// touches it again only after the thread is joined.
void SnapshotCopy::copyToMemory(DatabaseSnapshot& snapshot)
{
    try {
        for (qint64 offset = 0; offset < snapshot.size() && !m_stop; offset += kPiece) {
            const int size = int(std::min<qint64>(kPiece, snapshot.size() - offset));
            snapshot.read(offset, m_memory.get() + offset, size);
            {
                // Changed under the lock, or a reader between its test and its sleep could miss
                // the notification.
                const std::lock_guard lock(m_mutex);
                m_copied = offset + size;
            }
            m_arrived.notify_one();
        }
        if (!m_stop)
            snapshot.release();
    } catch (...) {
        // An exception leaving the thread function would end the program, so it is kept for next
        // to rethrow.
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    m_arrived.notify_one();
}

const char* SnapshotCopy::next(int size)
{
    if (!m_file) {
        std::unique_lock lock(m_mutex);
        // Bytes already copied are delivered even after a failure: with 3 MiB copied, a request
        // ending at 3 MiB succeeds and the following one throws. Requests must not add up to more
        // than the snapshot's size, since no later piece would end the wait.
        m_arrived.wait(lock, [&] { return m_copied >= m_offset + size || m_failure; });
        if (m_copied < m_offset + size)
            std::rethrow_exception(m_failure);
        // Points into the buffer and stays valid as long as this object; the pointer returned for
        // a file lasts only until the next call.
        const char* bytes = m_memory.get() + m_offset;
        m_offset += size;
        return bytes;
    }
    if (std::size_t(size) > m_piece.size())
        m_piece.resize(std::size_t(size));
    if (m_file->file().read(m_piece.data(), size) != size)
        throw Error(QStringLiteral("Не удаётся прочитать копию базы данных для \"%1\": %2")
                        .arg(m_shownName, m_file->file().errorString()));
    return m_piece.data();
}

} // namespace engine::backup
