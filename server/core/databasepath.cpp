/*
 * Anchors relative database paths to the configuration file's folder and hands the others back
 * exactly as stored.
 */
#include "server/core/databasepath.h"

#include "platform/engine/database.h"

#include <QDir>
#include <QFileInfo>

namespace kelmarin {

QString resolveDatabasePath(const QString& storedPath, const QString& configurationFile)
{
    const QString path = QDir::fromNativeSeparators(storedPath);
    if (path.isEmpty() || QDir::isAbsolutePath(path) || engine::isServerLocation(storedPath))
        return storedPath;
    // With /srv/data/Start.adb as the configuration, ../base/a.adb becomes /srv/base/a.adb.
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(configurationFile).absoluteDir().filePath(path)));
}

} // namespace kelmarin
