#include "platform/appfiles/privatefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace appfiles {

bool makePrivateFolder(const QString& folder)
{
    constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QStringList missing;
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(path);
         path = QFileInfo(path).path())
        missing.prepend(path);
    for (const QString& path : std::as_const(missing)) {
        // Made at most 0700, then set to exactly that: a umask of its own may take more away.
        if (!QDir().mkdir(path, OwnerOnly) && !QFileInfo(path).isDir())
            return false;
        if (!QFile::setPermissions(path, OwnerOnly))
            return false;
    }
    return QFileInfo(folder).isDir();
}

} // namespace appfiles
