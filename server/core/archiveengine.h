#pragma once

#include "platform/engine/backup.h"

#include <QString>
#include <functional>

namespace kelmarin {

// The engine's operations that the archive dialogs call, held as functions so that a test can
// put a slower or a failing engine in their place. Each may run on a worker thread.
struct ArchiveEngine
{
    std::function<bool(const QString& databaseFile)> databaseExists;
    std::function<bool(const QString& archiveFile)> isBackupFile;
    std::function<void(const QString& databaseFile, const QString& archiveFile, const engine::BackupOptions& options,
                       const engine::BackupProgress& progress)>
        backup;
    std::function<void(const QString& archiveFile, const QString& targetFile, const engine::BackupProgress& progress)>
        restore;

    // The database engine itself.
    static ArchiveEngine engine();
};

} // namespace kelmarin
