#pragma once

#include "platform/engine/error.h"

#include <QDateTime>
#include <QString>
#include <functional>

// Backups of engine databases into the engine's own ".abk" container (see docs/backup.md),
// and restores from them. Every function here may run on any thread: each opens its own
// connections, and the progress handler is called on the thread running the operation.
namespace engine {

// In the order the engine numbers them (0 none ... 3 the strongest).
enum class CompressionMethod
{
    None,
    Zlib,
    Bzip2,
    Lzma
};

enum class BackupOperation
{
    Backup,
    Restore,
    Verify
};

// Called with 0 at the start, after every block with the share of the source done so far and
// 100 at the end; setting abort stops the operation at this report.
using BackupProgress = std::function<void(double percent, BackupOperation kind, bool& abort)>;

inline constexpr int kDefaultBackupBlockSize = 102400;
inline constexpr int kBackupFormatVersion = 1;

struct BackupOptions
{
    CompressionMethod method = CompressionMethod::None;
    // 1 to 9 with a compressing method; ignored (stored as 0) without compression.
    int level = 0;
    int blockSize = kDefaultBackupBlockSize;
};

struct ArchiveHeader
{
    int formatVersion = 0;
    CompressionMethod method = CompressionMethod::None;
    int level = 0;
    int blockSize = 0;
    qint64 sourceSize = 0;
    QDateTime created;  // UTC
    QString sourceName; // the database's file name without its folder
};

// An operation stopped through the progress handler's abort: it left nothing behind (no
// archive, no temporary file, an existing target as it was). Never a success.
class BackupAborted : public Error
{
public:
    using Error::Error;
};

// A database on a server (a "postgresql://" location) goes into the same container: its tables
// are first copied, as one committed state, into a private engine file, which the archive holds;
// a restore onto a server replaces its tables from the archive in one transaction.

// Writes a consistent snapshot of the database into the archive. An existing archive is
// replaced only once the new one is complete; an existing database is never overwritten.
// Throws Error (BackupAborted when stopped).
void backupDatabase(const QString& databaseFile, const QString& archiveFile, const BackupOptions& options,
                    const BackupProgress& progress = {});

// Rebuilds the database from the archive. Everything is decoded and checked in a temporary
// file beside the target first; an existing target then receives the content under the
// engine's locks (connections holding it open see the restored rows), a new one is renamed
// into place. A stopped or failed restore leaves the target exactly as it was.
// Throws Error (BackupAborted when stopped).
void restoreDatabase(const QString& archiveFile, const QString& targetFile, const BackupProgress& progress = {});

// Removes from folder what a backup or restore killed half way left there (NAME.restore-XXXXXX
// and the like), as each backup and restore does in the folder it writes to. A file another
// running one still writes is left alone.
void removeAbandonedFiles(const QString& folder);

// Reads the whole archive and checks every block and the whole; writes nothing.
// Throws Error naming what is damaged (BackupAborted when stopped).
void verifyArchive(const QString& archiveFile, const BackupProgress& progress = {});

// The archive's header; throws Error for a file that is not an archive, damaged or too new.
ArchiveHeader readArchiveHeader(const QString& archiveFile);

// Whether the file exists and starts with a valid archive header ("is a backup file").
// ("Database exists" is Database::databaseExists.)
bool isBackupFile(const QString& fileName);

// The method's name as the command line spells it ("none", "zlib", "bzip2", "lzma").
QString compressionMethodName(CompressionMethod method);

} // namespace engine
