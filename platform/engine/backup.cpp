/*
 * Packs a database into a block-structured archive and rebuilds, checks or identifies such
 * archives. A backup takes a snapshot, feeds it block by block to an ArchiveWriter on a temporary
 * file and renames that file only when it is complete. A restore decodes into a private file,
 * checks its integrity and only then touches the target, by copying into a live database, by
 * renaming, or by replacing tables on a server. Errors and aborts travel as exceptions, so the
 * order of steps decides what an interrupted run has already changed.
 */
#include "platform/engine/backup.h"
#include "platform/engine/database.h"
#include "platform/engine/private/backupformat.h"
#include "platform/engine/private/databasesnapshot.h"
#include "platform/engine/private/filebeside.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/private/systemerror.h"
#include "platform/engine/private/tablecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <optional>
#include <vector>

namespace engine {

using backup::ArchiveReader;
using backup::ArchiveWriter;
using backup::DatabaseSnapshot;
using backup::SnapshotCopy;

namespace {

// Reports progress by the share of the source done and stops the operation on abort.
class Reporter
{
public:
    Reporter(const BackupProgress& progress, BackupOperation kind, QString abortedText)
        : m_progress(progress), m_kind(kind), m_abortedText(std::move(abortedText))
    {
    }
    // Turns bytes into percent: 102400 of 409600 gives 25. A total of 0 counts as done and gives
    // 100, which avoids dividing by zero. An abort leaves as an exception, so whatever follows the
    // call in the operation does not run. Without a handler there is no abort either.
    void report(qint64 done, qint64 total) const
    {
        if (!m_progress)
            return;
        bool abort = false;
        m_progress(total > 0 ? 100.0 * double(done) / double(total) : 100.0, m_kind, abort);
        if (abort)
            throw BackupAborted(m_abortedText);
    }

private:
    // Held by reference, so the handler must outlive the reporter. The default argument of the
    // public functions does: that temporary lives until the call returns.
    const BackupProgress& m_progress;
    BackupOperation m_kind;
    QString m_abortedText;
};

// Canonical paths resolve links and relative parts, so two spellings of one file match. For a
// missing file the canonical path is empty, and without the exists checks two missing files would
// count as the same.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

void requireFolder(const QFileInfo& file)
{
    if (!file.absoluteDir().exists())
        throw Error(QStringLiteral("Папка \"%1\" не найдена.").arg(QDir::toNativeSeparators(file.absolutePath())));
    if (file.isDir())
        throw Error(QStringLiteral("\"%1\" — это папка, а не файл.").arg(file.filePath()));
}

// The level matters only to a compressing method, so level 0 passes with None but is refused with
// Zlib. The method is checked as a number because an enum value cast from an integer can lie
// outside the named ones.
void checkOptions(const BackupOptions& options)
{
    if (int(options.method) < int(CompressionMethod::None) || int(options.method) > int(CompressionMethod::Lzma))
        throw Error(QStringLiteral("Неизвестный метод сжатия."));
    if (options.method != CompressionMethod::None && (options.level < 1 || options.level > 9))
        throw Error(QStringLiteral("Степень сжатия должна быть от 1 до 9."));
    if (options.blockSize < backup::kMinimumBlockSize || options.blockSize > backup::kMaximumBlockSize)
        throw Error(QStringLiteral("Размер блока должен быть от %1 до %2 байт.")
                        .arg(backup::kMinimumBlockSize)
                        .arg(backup::kMaximumBlockSize));
}

void openArchive(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        throw Error(QStringLiteral("Резервная копия \"%1\" не найдена.").arg(file.fileName()));
    // For something that is not a regular file open is not even tried, so errorString would have
    // nothing to tell; the message then carries its own reason.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Не удаётся прочитать резервную копию \"%1\": %2")
                        .arg(file.fileName(), info.isFile() ? file.errorString() : QStringLiteral("это не файл")));
    }
}

// The existing target, opened before anything is decoded, so that a file that is not a database
// is refused at once. Null for a damaged database, which is replaced by rename instead.
std::shared_ptr<Connection> openExistingTarget(const QString& targetFile)
{
    auto connection = sql::openConnection(targetFile, SQLITE_OPEN_READWRITE, Threads::OneThread);
    // SQLite opens a file lazily and reads it only at the first query, so this harmless one brings
    // out a file that is not a database.
    const int rc = sqlite3_exec(connection->db(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // The low byte is the primary result code; extended codes keep details above it. For example
    // 267, a form of SQLITE_CORRUPT, masks to 11 and is recognised as damage.
    if ((rc & 0xff) == SQLITE_NOTADB)
        throw Error(QStringLiteral("Файл \"%1\" не является базой данных и не будет заменён.").arg(targetFile));
    if ((rc & 0xff) == SQLITE_CORRUPT)
        return nullptr;
    if (rc != SQLITE_OK)
        sql::fail(*connection, rc);
    return connection;
}

// Throws unless the check ran to its end and returned the single row "ok". If it could not run or
// broke off without any row, the text of the SQLite result code stands in for the list of
// problems.
void checkIntegrity(const QString& decodedFile, const QString& archiveFile)
{
    auto connection = sql::openConnection(decodedFile, SQLITE_OPEN_READONLY, Threads::OneThread);
    // The file is private and freshly written: mapping it spares a read call per page.
    sqlite3_exec(connection->db(), "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    // The argument limits the list to 20 problems, which also bounds the length of the error
    // message.
    int rc = sqlite3_prepare_v2(connection->db(), "PRAGMA integrity_check(20)", -1, &statement, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // Done before the throw below, so the statement is freed on either path; after a failed
    // prepare the pointer is null and the call does nothing.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE || problems != QStringList{QStringLiteral("ok")}) {
        if (problems.isEmpty())
            problems << QString::fromUtf8(sqlite3_errstr(rc));
        throw Error(QStringLiteral("База данных из резервной копии \"%1\" не прошла проверку целостности: %2")
                        .arg(archiveFile, problems.join(QStringLiteral("; "))));
    }
}

// Writes the decoded database into the live target as one transaction under its locks.
void copyIntoLiveTarget(const Connection& target, const QString& decodedFile)
{
    auto source = sql::openConnection(decodedFile, SQLITE_OPEN_READONLY, Threads::OneThread);
    sqlite3_backup* copy = sqlite3_backup_init(target.db(), "main", source->db(), "main");
    // SQLite records a failed sqlite3_backup_init on the destination connection, so the error is
    // read from target and not from source.
    if (!copy)
        sql::fail(target, sqlite3_errcode(target.db()), QStringLiteral("восстановление"));
    // With -1 all pages go in one step, so the target is not left between steps with part of the
    // content.
    const int stepped = sqlite3_backup_step(copy, -1);
    // Finish must run even after a failed step, as it frees the copy and rolls back what was not
    // completed. It does not repeat a busy or locked result of the step, so both codes are
    // checked, the step's first.
    const int finished = sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE)
        sql::fail(target, stepped, QStringLiteral("восстановление"));
    if (finished != SQLITE_OK)
        sql::fail(target, finished, QStringLiteral("восстановление"));
}

// Decodes every block, handing each on, and checks the trailer before the last report.
template <typename Sink> void decodeArchive(ArchiveReader& reader, const Reporter& reporter, Sink&& sink)
{
    const qint64 total = reader.header().sourceSize;
    std::vector<char> buffer(std::size_t(reader.header().blockSize) + 1);
    reporter.report(0, total);
    while (const int size = reader.nextBlock(buffer.data())) {
        sink(buffer.data(), size);
        if (reader.decoded() < total)
            reporter.report(reader.decoded(), total);
    }
    reporter.report(total, total);
}

} // namespace

// The archive is decoded and checked in a private file, which then replaces the tables of the
// database on the server in one transaction of it.
static void restoreToServer(const QString& archiveFile, const QString& location, const BackupProgress& progress)
{
    QFile in(archiveFile);
    openArchive(in);
    ArchiveReader reader(in, archiveFile);
    // Opened before decoding, so a server that cannot be reached is reported without first
    // unpacking the archive.
    const Database target = Database::open(location);

    const Reporter reporter(progress, BackupOperation::Restore, QStringLiteral("Восстановление прервано."));
    FileBeside::removeAbandoned(QDir::tempPath());
    // There is no target folder on this machine, so the private file goes into the system's
    // temporary folder.
    FileBeside decoded(QFileInfo(QDir::temp().filePath(QStringLiteral("restore"))), BesidePurpose::Restore);
    decodeArchive(reader, reporter,
                  [&](const char* data, int size) { writeAll(decoded.file(), data, size, decoded.fileName()); });
    decoded.sync(decoded.fileName());
    checkIntegrity(decoded.fileName(), archiveFile);
    // The only step that changes the server; a damaged archive, a failed integrity check or an
    // abort has thrown before it.
    replaceTables(Database::open(decoded.fileName(), Threads::OneThread), target);
}

void removeAbandonedFiles(const QString& folder)
{
    FileBeside::removeAbandoned(folder);
}

// A value outside the enum yields an empty string. The switch has no default label, so compilers
// can warn when a new method is not handled here.
QString compressionMethodName(CompressionMethod method)
{
    switch (method) {
    case CompressionMethod::None:
        return QStringLiteral("none");
    case CompressionMethod::Zlib:
        return QStringLiteral("zlib");
    case CompressionMethod::Bzip2:
        return QStringLiteral("bzip2");
    case CompressionMethod::Lzma:
        return QStringLiteral("lzma");
    }
    return {};
}

namespace {

// Declared ahead because backupDatabase calls it before its definition further down.
void backupFile(const QString& databaseFile, const QString& archiveFile, const BackupOptions& options,
                const BackupProgress& progress, const QString& sourceName);

// A database on a server is first copied, as one committed state, into a private engine file
// beside the archive; the archive then holds that file, as it would for a department file, so
// that it restores into either.
QString exportedCopy(const QString& location, const QFileInfo& archive, std::optional<FileBeside>& file)
{
    file.emplace(archive, BesidePurpose::Export);
    Database::open(location).copyTo(file->fileName());
    return file->fileName();
}

// Takes the last part of the path: "/sales" gives "sales". When that part is empty, the location
// up to its first question mark is used, so that parameters stay out of the archive header.
QString serverDatabaseName(const QString& location)
{
    const QString name = QUrl(location).path().section(QLatin1Char('/'), -1);
    return name.isEmpty() ? location.section(QLatin1Char('?'), 0, 0) : name;
}

} // namespace

void backupDatabase(const QString& databaseFile, const QString& archiveFile, const BackupOptions& options,
                    const BackupProgress& progress)
{
    checkOptions(options);
    if (isServerLocation(databaseFile)) {
        // The export is written beside the archive before backupFile makes its own check, so the
        // folder has to be checked here first.
        requireFolder(QFileInfo(archiveFile));
        std::optional<FileBeside> exported;
        // The name is passed separately because the file being read is now the temporary export,
        // whose own name would mean nothing in the header.
        backupFile(exportedCopy(databaseFile, QFileInfo(archiveFile), exported), archiveFile, options, progress,
                   serverDatabaseName(databaseFile));
        return;
    }
    backupFile(databaseFile, archiveFile, options, progress, QFileInfo(databaseFile).fileName());
}

namespace {

// Does the work for both kinds of source; databaseFile is always a local file here. The refusals
// come first, before a snapshot is taken or a file is created.
void backupFile(const QString& databaseFile, const QString& archiveFile, const BackupOptions& options,
                const BackupProgress& progress, const QString& sourceName)
{
    const QFileInfo archive(archiveFile);
    requireFolder(archive);
    if (sameFile(databaseFile, archiveFile))
        throw Error(QStringLiteral("Резервная копия не может быть записана в файл самой базы данных \"%1\".")
                        .arg(databaseFile));
    // Guards against swapped arguments or a wrongly chosen name: an existing database would
    // otherwise be replaced by the rename at the end.
    if (archive.exists() && Database::isEngineDatabase(archiveFile)) {
        throw Error(
            QStringLiteral("Файл \"%1\" является базой данных и не будет заменён резервной копией.").arg(archiveFile));
    }

    const Reporter reporter(progress, BackupOperation::Backup, QStringLiteral("Резервное копирование прервано."));
    DatabaseSnapshot snapshot(databaseFile);
    ArchiveHeader header;
    header.formatVersion = kBackupFormatVersion;
    header.method = options.method;
    header.level = options.method == CompressionMethod::None ? 0 : options.level;
    header.blockSize = options.blockSize;
    // The size comes from the snapshot and not from the file, so the header, the loop below and
    // the percentages speak of the same state.
    header.sourceSize = snapshot.size();
    header.created = QDateTime::currentDateTimeUtc();
    header.sourceName = sourceName;
    reporter.report(0, header.sourceSize);

    FileBeside::removeAbandoned(archive.absolutePath());
    FileBeside part(archive, BesidePurpose::Part);
    ArchiveWriter writer(part.file(), archiveFile, header);
    // Writers wait only while the bytes are copied aside: compressing, or writing to a slow
    // disk or share, would hold them off for longer than their lock retries last.
    SnapshotCopy copy(snapshot, archive, archiveFile);
    // The last block may be shorter: 250000 bytes with a block size of 102400 give 102400, 102400
    // and 45200. An empty source writes no block. The blocks are taken strictly in order, as next
    // is told only a size and no offset.
    for (qint64 offset = 0; offset < header.sourceSize;) {
        const int size = int(std::min<qint64>(options.blockSize, header.sourceSize - offset));
        writer.writeBlock(copy.next(size), size);
        offset += size;
        reporter.report(offset, header.sourceSize);
    }
    // This order matters: the archive is completed, then synced, and only then given its final
    // name, so an earlier archive stays in place until the new one is whole. An abort at the last
    // report in the loop still comes before all three.
    writer.finish();
    part.sync(archiveFile);
    // The archive carries the database's contents: it is readable by whom the database is.
    part.putInPlace(archive.absoluteFilePath(), QFileInfo(databaseFile).permissions());
}

} // namespace

// Archive and target are both opened before decoding starts, so a wrong file on either side is
// refused early. The target itself is changed only after checkIntegrity has passed.
void restoreDatabase(const QString& archiveFile, const QString& targetFile, const BackupProgress& progress)
{
    if (isServerLocation(targetFile)) {
        restoreToServer(archiveFile, targetFile, progress);
        return;
    }
    const QFileInfo target(targetFile);
    requireFolder(target);
    if (sameFile(archiveFile, targetFile))
        throw Error(QStringLiteral("Резервная копия \"%1\" не может быть восстановлена сама в себя.").arg(archiveFile));
    QFile in(archiveFile);
    openArchive(in);
    ArchiveReader reader(in, archiveFile);
    // Null both for a missing target and for a damaged one; either way the decoded file is later
    // renamed into place.
    const std::shared_ptr<Connection> live = target.exists() ? openExistingTarget(targetFile) : nullptr;

    const Reporter reporter(progress, BackupOperation::Restore, QStringLiteral("Восстановление прервано."));
    FileBeside::removeAbandoned(target.absolutePath());
    FileBeside decoded(target, BesidePurpose::Restore);
    decodeArchive(reader, reporter,
                  [&](const char* data, int size) { writeAll(decoded.file(), data, size, targetFile); });
    decoded.sync(targetFile);
    checkIntegrity(decoded.fileName(), archiveFile);

    // Copying through the open connection keeps the file itself, so other connections to it go on
    // working with the restored content. A rename would leave them on the old file.
    if (live) {
        copyIntoLiveTarget(*live, decoded.fileName());
        return;
    }
    // A journal left beside the name would be played back into the new file.
    QFile::remove(target.absoluteFilePath() + QStringLiteral("-journal"));
    // The counterpart of the backup, which gave the archive the permissions of its database: the
    // restored file takes them back from the archive.
    decoded.putInPlace(target.absoluteFilePath(), QFileInfo(archiveFile).permissions());
}

// Runs the same decoding as a restore with a sink that drops the data. Damage shows as an
// exception from the reader, so returning normally means that every block and the trailer passed.
void verifyArchive(const QString& archiveFile, const BackupProgress& progress)
{
    const Reporter reporter(progress, BackupOperation::Verify, QStringLiteral("Проверка прервана."));
    QFile in(archiveFile);
    openArchive(in);
    ArchiveReader reader(in, archiveFile);
    decodeArchive(reader, reporter, [](const char*, int) {});
}

ArchiveHeader readArchiveHeader(const QString& archiveFile)
{
    QFile in(archiveFile);
    openArchive(in);
    // Constructing the reader reads and checks the header, and no block is decoded. The header is
    // returned by value, so it outlives the temporary reader.
    return ArchiveReader(in, archiveFile).header();
}

// Answers false where openArchive would throw, for a missing, unreadable or non-regular file.
bool isBackupFile(const QString& fileName)
{
    QFile in(fileName);
    if (!QFileInfo(fileName).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    ArchiveHeader header;
    const backup::HeaderStatus status = backup::readHeader(in, header);
    // An archive of a newer format still counts as a backup file, though reading its header
    // through readArchiveHeader throws.
    return status == backup::HeaderStatus::Ok || status == backup::HeaderStatus::Newer;
}

} // namespace engine
