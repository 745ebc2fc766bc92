/*
 * Writes a working copy's pending changes to a journal file and reads such a file back. The file
 * is the magic and a version, then a framed header, then one framed record for each batch written;
 * a frame is a length, a checksum and a payload. JournalFile::write() makes, extends, empties or
 * replaces the file on the caller's thread, while Syncer's thread flushes what create() and
 * append() wrote. The two threads share the descriptor, so waitIdle() comes before closing or
 * truncating it. readJournal() walks the frames, and its readHeader() and readSteps() must mirror
 * headerBytes() and payloadPieces() field by field.
 */
#include "platform/dataset/journalfile.h"

#include "platform/engine/error.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace dataset {

namespace {

constexpr char magic[4] = {'O', 'V', 'J', 'L'};
// readJournal() gives up on a file with another number, so a changed layout under the same number
// would be misread instead of refused.
constexpr quint32 formatVersion = 1;
constexpr qsizetype prefixSize = 8; // a length, then the checksum of what follows

quint32 checksum(const char* data, qsizetype size)
{
    return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(data), std::size_t(size)));
}

// The width of T is the width in the file, so callers name T outright; Cursor::take() must read
// the same type at the same place.
template <typename T> void put(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// Length and checksum before the payload.
QByteArray framed(const QByteArray& payload)
{
    QByteArray out;
    out.reserve(prefixSize + payload.size());
    put<quint32>(out, quint32(payload.size()));
    put<quint32>(out, checksum(payload.constData(), payload.size()));
    out.append(payload);
    return out;
}

QByteArray headerBytes(const JournalHeader& header)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // The pinned version keeps the layout the same whichever Qt 6 release writes or reads it.
    // QDataStream is big-endian by default, unlike the little-endian numbers that put() writes
    // around this payload.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << header.user << header.department << header.copy << header.database << header.databaseIdentity
           << header.commitCounter << quint32(header.fields.size());
    // Only name, type and size are stored; every other member of a field read back keeps its
    // default.
    for (const FieldDef& field : header.fields)
        stream << field.name << qint32(field.type) << qint32(field.size);
    // The size is given because the array has no terminating null.
    QByteArray out(magic, sizeof magic);
    put<quint32>(out, formatVersion);
    out.append(framed(payload));
    return out;
}

// Reads errno, so it must run before any other call that could overwrite it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write() may take only part of the bytes: of 100 it may accept 60, and the next turn offers the
// 40 from offset 60. A signal only repeats the call, while a result of 0 counts as failure, so the
// loop cannot spin.
bool writeAll(int descriptor, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Hands over a record's payload piece by piece, the rows' bytes where they are.
template <typename Piece> void payloadPieces(const std::vector<JournalStep>& steps, Piece&& piece)
{
    // One scratch buffer serves all the small fields, so a piece is valid only during the call
    // that receives it.
    QByteArray fields;
    const auto sized = [&](const QByteArray& bytes) {
        fields.resize(0);
        put<quint32>(fields, quint32(bytes.size()));
        piece(fields);
        piece(bytes);
    };
    put<quint32>(fields, quint32(steps.size()));
    piece(fields);
    for (const JournalStep& step : steps) {
        // Bit 1 marks row as new, 2 says before is present, 4 marks before as new: an insert ahead
        // of a new row, with row left at its default, gives 2 + 4 = 6. Without the 2, readSteps()
        // ignores the id written for before.
        const quint8 flags =
            quint8((step.row.isNew ? 1 : 0) | (step.before ? 2 : 0) | (step.before && step.before->isNew ? 4 : 0));
        fields.resize(0);
        put<quint8>(fields, quint8(step.kind));
        put<quint8>(fields, flags);
        put<qint64>(fields, step.row.id);
        put<qint64>(fields, step.before ? step.before->id : 0);
        put<quint32>(fields, quint32(step.rows.size()));
        piece(fields);
        for (const QByteArray& row : step.rows)
            sized(row);
        sized(step.seen);
        sized(step.beforeSeen);
    }
}

// Writes through a small buffer of its own, so that a record of thousands of rows is never
// copied whole; false once a write failed.
class ChunkWriter
{
public:
    // buffer: kept by the caller from one record to the next, to spare an allocation a record.
    ChunkWriter(int descriptor, QByteArray& buffer) : m_descriptor(descriptor), m_buffer(buffer)
    {
        // resize(0) keeps the allocated memory, which is what lets one record's buffer serve the
        // next.
        m_buffer.resize(0);
        m_buffer.reserve(chunk);
    }

    void add(QByteArrayView bytes)
    {
        // The buffer goes out before a piece that would overfill it, which also keeps the order
        // when a large piece is written directly. With 60000 bytes held, a piece of 10000 would
        // pass 65536, so the 60000 are written first.
        if (m_buffer.size() + bytes.size() > chunk)
            flush();
        if (bytes.size() >= chunk)
            m_ok = m_ok && writeAll(m_descriptor, bytes);
        else
            m_buffer.append(bytes);
    }

    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    static constexpr qsizetype chunk = 64 * 1024;

    void flush()
    {
        // After a failure m_ok stops all further writing, so errno still tells of the first failed
        // write when the caller asks for the reason.
        m_ok = m_ok && writeAll(m_descriptor, m_buffer);
        m_buffer.resize(0);
    }

    int m_descriptor;
    QByteArray& m_buffer;
    bool m_ok = true;
};

// The header when given, then the steps as one framed record.
bool writeRecord(int descriptor, QByteArray& buffer, const QByteArray& header, const std::vector<JournalStep>& steps)
{
    // The prefix stands before the payload, so a first pass over the pieces counts and checksums
    // them and a second writes them. Both passes must yield the same bytes, or the reader will
    // reject the record.
    quint32 size = 0;
    uLong sum = crc32_z(0, nullptr, 0);
    payloadPieces(steps, [&](QByteArrayView piece) {
        size += quint32(piece.size());
        if (!piece.isEmpty()) // zlib takes no bytes as asking for its initial value
            sum = crc32_z(sum, reinterpret_cast<const Bytef*>(piece.data()), std::size_t(piece.size()));
    });
    QByteArray prefix = header;
    put<quint32>(prefix, size);
    put<quint32>(prefix, quint32(sum));
    ChunkWriter writer(descriptor, buffer);
    writer.add(prefix);
    payloadPieces(steps, [&](QByteArrayView piece) { writer.add(piece); });
    return writer.finish();
}

// Reads what a payload holds; false at the first thing out of place.
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T> bool take(T& value)
    {
        // m_at never passes the end, so the difference is at least 0. A value that does not fit is
        // left untouched.
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return false;
        // Copied rather than cast, as a number may start at any offset in the payload.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        value = qFromLittleEndian(value);
        m_at += sizeof value;
        return true;
    }

    bool takeBytes(QByteArray& out)
    {
        quint32 size = 0;
        if (!take(size) || m_bytes.size() - m_at < qsizetype(size))
            return false;
        // A deep copy, so the steps outlive the file's bytes they were read from.
        out = m_bytes.sliced(m_at, size).toByteArray();
        m_at += size;
        return true;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool readSteps(QByteArrayView payload, std::vector<JournalStep>& steps)
{
    Cursor cursor(payload);
    quint32 count = 0;
    if (!cursor.take(count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        JournalStep step;
        quint8 kind = 0, flags = 0;
        qint64 before = 0;
        quint32 rows = 0;
        // Each row takes at least the four bytes of its length, so a row count above the payload's
        // size is impossible; refusing it here keeps a bad count from causing a huge allocation in
        // the resize below.
        if (!cursor.take(kind) || !cursor.take(flags) || !cursor.take(step.row.id) || !cursor.take(before) ||
            !cursor.take(rows) || kind > quint8(JournalStep::Kind::Undo) || rows > quint32(payload.size()))
            return false;
        step.kind = JournalStep::Kind(kind);
        step.row.isNew = flags & 1;
        if (flags & 2)
            step.before = RowRef{before, bool(flags & 4)};
        step.rows.resize(rows);
        for (QByteArray& row : step.rows) {
            if (!cursor.takeBytes(row))
                return false;
        }
        if (!cursor.takeBytes(step.seen) || !cursor.takeBytes(step.beforeSeen))
            return false;
        // Steps read before a later one fails stay in the vector, so the caller must heed the
        // result.
        steps.push_back(std::move(step));
    }
    return cursor.atEnd();
}

bool readHeader(QByteArrayView payload, JournalHeader& header)
{
    const QByteArray bytes = payload.toByteArray();
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    stream >> header.user >> header.department >> header.copy >> header.database >> header.databaseIdentity >>
        header.commitCounter >> count;
    // Bounds the loop below: each field takes more than one byte, so a larger count cannot be
    // genuine.
    if (stream.status() != QDataStream::Ok || count > quint32(bytes.size()))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        FieldDef field;
        qint32 type = 0, size = 0;
        stream >> field.name >> type >> size;
        field.type = engine::FieldType(type);
        field.size = size;
        header.fields.push_back(std::move(field));
    }
    // Reads past the end only set the status, so one check after the loop covers all the fields;
    // bytes left over are refused as well.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

// A rename or a removal lasts a power cut once the folder itself is synced.
bool syncFolder(const QString& path)
{
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace

// Inserting three rows and editing one gives 4, and an undo then leaves 3. The depth is checked at
// each undo, so a later insert cannot make up for an undo that found nothing.
int pendingSteps(const std::vector<JournalStep>& steps)
{
    int depth = 0;
    for (const JournalStep& step : steps) {
        if (step.kind == JournalStep::Kind::Undo) {
            if (--depth < 0)
                return -1;
        } else {
            depth += step.kind == JournalStep::Kind::Insert ? int(step.rows.size()) : 1;
        }
    }
    return depth;
}

// Flushes a descriptor to the disk whenever asked, one flush covering every write before it.
class JournalFile::Syncer
{
public:
    // path: the file, whose folder is synced too after a file was made.
    explicit Syncer(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}

    ~Syncer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Requests arriving during a flush merge into one more flush. made is kept until the thread
    // takes it up, so an append right after create() does not lose the folder's sync.
    void request(int descriptor, bool made = false)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_descriptor = descriptor;
            m_requested = true;
            m_made = m_made || made;
        }
        m_changed.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock lock(m_mutex);
        // The thread swaps m_requested for m_busy under one lock, so there is no moment between
        // them when it wrongly looks idle.
        m_changed.wait(lock, [this] { return !m_requested && !m_busy; });
    }

    // Hands a failure over once, on the caller's thread, so the failed callback is not run from
    // the flushing thread.
    QString takeFailure()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_failure, {});
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_requested || m_stop; });
            // The request is looked at before the stop, so a flush asked for just before
            // destruction is still done.
            if (!m_requested)
                return;
            m_requested = false;
            m_busy = true;
            const int descriptor = m_descriptor;
            const bool made = std::exchange(m_made, false);
            // Unlocked during the flush so that request() does not wait for the disk.
            lock.unlock();
            const bool synced = ::fdatasync(descriptor) == 0 && (!made || syncFolder(m_path));
            const QString reason = synced ? QString() : systemReason();
            lock.lock();
            m_busy = false;
            if (!synced)
                m_failure = reason;
            m_changed.notify_all();
        }
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_descriptor = -1;
    bool m_requested = false;
    bool m_made = false;
    bool m_busy = false;
    bool m_stop = false;
    QString m_failure;
    // Declared last because members are initialised in this order: run() starts at once and uses
    // all the others.
    std::thread m_thread;
};

// Opens nothing; the file is made by the first write that has steps to store.
JournalFile::JournalFile(QString path, std::function<JournalHeader()> header,
                         std::function<void(const QString&)> failed)
    : m_path(std::move(path)), m_header(std::move(header)), m_failed(std::move(failed)),
      m_syncer(std::make_unique<Syncer>(m_path))
{
}

// The file itself stays on the disk with whatever it holds.
JournalFile::~JournalFile()
{
    closeFile();
}

void JournalFile::waitDurable()
{
    m_syncer->waitIdle();
    tellSyncFailure();
}

void JournalFile::tellSyncFailure()
{
    const QString reason = m_syncer->takeFailure();
    if (!reason.isEmpty())
        tell(u"не записан на диск", reason);
}

void JournalFile::write(const JournalBatch& batch)
{
    // A flush fails after the write() that asked for it has returned, so its failure is told here
    // at the next one, or in waitDurable().
    tellSyncFailure();
    if (batch.restart && batch.steps.empty())
        clear();
    else if (batch.restart)
        replace(batch.steps);
    else if (m_descriptor < 0)
        create(batch.steps);
    else
        append(batch.steps);
}

void JournalFile::tell(QStringView deed, const QString& reason)
{
    m_failed(u"Журнал несохранённых изменений «%1» %2: %3"_s.arg(m_path, deed, reason));
}

void JournalFile::fail(const QString& reason)
{
    // A record half written would hide every later one: the file begins anew at the next write.
    closeFile();
    tell(u"не записан", reason);
}

void JournalFile::clear()
{
    if (m_descriptor < 0) {
        remove();
        return;
    }
    // Emptied, not removed, so that the next change makes no file; synced at once, as a save
    // that comes back after a power cut would be restored twice.
    m_syncer->waitIdle();
    // The descriptor was opened with O_APPEND, so the next write lands at the new end, offset 0;
    // without it the old offset would leave a gap of zeros at the start.
    if (::ftruncate(m_descriptor, 0) != 0 || ::fdatasync(m_descriptor) != 0) {
        fail(systemReason());
        return;
    }
    m_nextHeader = headerBytes(m_header()); // made now, as the file stands after the save
}

void JournalFile::create(const std::vector<JournalStep>& steps)
{
    // Made in place and synced as records are: a power cut before that leaves at most a header
    // cut short, which holds nothing.
    const int descriptor =
        ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
    // The mode given to open() counts only for a file it makes; fchmod() narrows one that was
    // already there. O_TRUNC has by then dropped that file's contents.
    if (descriptor < 0 || ::fchmod(descriptor, 0600) != 0 ||
        !writeRecord(descriptor, m_buffer, headerBytes(m_header()), steps)) {
        // Taken before close(), which may set errno itself.
        const QString reason = systemReason();
        if (descriptor >= 0)
            ::close(descriptor);
        tell(u"не записан", reason);
        return;
    }
    m_descriptor = descriptor;
    m_syncer->request(descriptor, true);
}

void JournalFile::replace(const std::vector<JournalStep>& steps)
{
    closeFile();
    // The new file takes the old one's place whole, or not at all.
    const QByteArray name = QFile::encodeName(m_path + u".new"_s);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
    // The order matters: the data is synced before the rename, so that the name cannot come to
    // stand for a file not yet on the disk, and the folder after it, so that the rename lasts. The
    // chain stops at the first failure, leaving its errno.
    const bool written = descriptor >= 0 && ::fchmod(descriptor, 0600) == 0 &&
                         writeRecord(descriptor, m_buffer, headerBytes(m_header()), steps) &&
                         ::fdatasync(descriptor) == 0 &&
                         ::rename(name.constData(), QFile::encodeName(m_path).constData()) == 0 && syncFolder(m_path);
    if (!written) {
        const QString reason = systemReason();
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(name.constData());
        tell(u"не записан", reason);
        return;
    }
    // The descriptor follows the file through the rename, so later records are appended to it. No
    // flush is requested, as everything was synced above.
    m_descriptor = descriptor;
}

void JournalFile::remove()
{
    const bool removed = ::unlink(QFile::encodeName(m_path).constData()) == 0;
    // A file that was not there counts as removed; after a real removal the folder's sync must
    // succeed too.
    if (removed ? !syncFolder(m_path) : errno != ENOENT)
        tell(u"не удалён", systemReason());
}

void JournalFile::append(const std::vector<JournalStep>& steps)
{
    if (!writeRecord(m_descriptor, m_buffer, m_nextHeader, steps)) {
        fail(systemReason());
        return;
    }
    m_nextHeader.clear();
    // Asked for only once the whole record is written, so the flush covers it.
    m_syncer->request(m_descriptor);
}

void JournalFile::closeFile()
{
    // Closing during a flush would pull the descriptor from under the other thread, which might
    // then sync another file given the same number.
    m_syncer->waitIdle();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

JournalContents readJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw engine::Error(u"Журнал «%1» не прочитан: %2"_s.arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    JournalContents contents;
    // What a power cut leaves of a file just made.
    contents.state = bytes.isEmpty() ? JournalContents::State::Cut : JournalContents::State::Damaged;
    const qsizetype start = sizeof magic + 4;
    // sliced() needs a position within the view, hence the limit for a file shorter than the
    // magic.
    Cursor version(QByteArrayView(bytes).sliced(std::min<qsizetype>(sizeof magic, bytes.size())));
    quint32 found = 0;
    if (!bytes.startsWith(QByteArrayView(magic, sizeof magic)) || !version.take(found) || found != formatVersion)
        return contents;

    // Each frame: its length, its checksum, the payload.
    qsizetype at = start;
    bool first = true;
    while (at < bytes.size()) {
        const qsizetype left = bytes.size() - at;
        quint32 size = 0, sum = 0;
        Cursor prefix(QByteArrayView(bytes).sliced(at));
        const bool whole = prefix.take(size) && prefix.take(sum) && left - prefixSize >= qsizetype(size);
        // With a frame at 108 holding 50 bytes, a file of 166 ends exactly with it, so a wrong
        // checksum there is a cut record. In a file of 150 only 34 payload bytes remain, so the
        // frame is not whole.
        const bool last = !whole || at + prefixSize + qsizetype(size) == bytes.size();
        if (!whole || checksum(bytes.constData() + at + prefixSize, size) != sum) {
            // Only the last frame is cut, by a crash as it was written: a short header holds
            // nothing; a whole one must be right.
            contents.state = !whole || (last && !first) ? JournalContents::State::Cut : JournalContents::State::Damaged;
            return contents;
        }
        const QByteArrayView payload(bytes.constData() + at + prefixSize, size);
        // A payload with the right checksum that still does not parse returns with the state set
        // at the start, Damaged.
        if (first ? !readHeader(payload, contents.header) : !readSteps(payload, contents.steps))
            return contents;
        first = false;
        at += prefixSize + size;
    }
    // A header with no records after it is Whole, with no steps.
    contents.state = first ? JournalContents::State::Damaged : JournalContents::State::Whole;
    return contents;
}

} // namespace dataset
