/*
 * Chooses the folder for this user's connection points and, on Unix, hands it out only after
 * checking that it is a real directory, owned by the current user and closed to everyone else. The
 * path comes from the environment or, failing that, is a per-user name under the temporary folder,
 * created on demand. Other platforms get the temporary folder as it is.
 */
#include "platform/automation/private/runtimefolder.h"

#include "platform/automation/error.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace automation {

#ifdef Q_OS_UNIX

namespace {

// The folder itself, not where a link points: another user's link would lead elsewhere.
void verifyOwnFolder(const QString& folder)
{
    struct stat info
    {
    };
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
        throw Error(QStringLiteral("Папка точек подключения %1 недоступна: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid())
        throw Error(QStringLiteral("Папка точек подключения %1 принадлежит другому пользователю").arg(folder));
    // A single group or other bit is enough to refuse: 0700 passes, 0750 does not.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Error(QStringLiteral("Папка точек подключения %1 открыта другим пользователям").arg(folder));
}

} // namespace

QString userRuntimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("automation-%1").arg(getuid()));
        // A folder left by an earlier run is no failure here; verifyOwnFolder() decides whether it
        // can be used.
        if (mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
            throw Error(QStringLiteral("Не удаётся создать папку точек подключения %1: %2")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    verifyOwnFolder(folder);
    return folder;
}

#else

QString userRuntimeFolder()
{
    return QDir::tempPath();
}

#endif

} // namespace automation
