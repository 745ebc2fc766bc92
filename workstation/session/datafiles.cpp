#include "workstation/session/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace session {

QStringList dataFolders()
{
    QStringList folders{QDir::currentPath()};
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (!executableFolder.isEmpty()) {
        folders << executableFolder << QDir::cleanPath(executableFolder + u"/../share/orvanta"_s);
    }
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(base + u"/orvanta"_s);
    folders.removeDuplicates();
    return folders;
}

QString locateDataFile(const QString& relativePath)
{
    const QString path = QDir::fromNativeSeparators(QString(relativePath).replace(u'\\', u'/'));
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path)) {
        const QFileInfo file(path);
        return file.isFile() ? file.absoluteFilePath() : QString();
    }
    for (const QString& folder : dataFolders()) {
        const QFileInfo file(QDir(folder).filePath(path));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace session
