// Backup archives as they might be found damaged on a share: reading the header, verifying
// and restoring either refuse with the engine's error or give a database that opens.
#include "platform/engine/backup.h"
#include "platform/engine/database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("input.abk"));
    const QString target = folder.filePath(QStringLiteral("restored.adb"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        engine::readArchiveHeader(archive);
    } catch (const engine::Error&) {
    }
    try {
        engine::verifyArchive(archive);
    } catch (const engine::Error&) {
        return 0;
    }
    // What verification passed, restore takes in whole.
    QFile::remove(target);
    try {
        engine::restoreDatabase(archive, target);
        engine::Database::open(target).tableNames();
    } catch (const engine::Error&) {
        // a verified archive of a file that is no database is refused, not restored
    }
    return 0;
}
