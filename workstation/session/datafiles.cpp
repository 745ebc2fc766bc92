/*
 * Resolves a stored relative path to an existing file by trying an ordered list of folders, where
 * the first one holding the file wins.
 */
#include "workstation/session/datafiles.h"

#include "platform/appfiles/programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

QStringList dataFolders()
{
    QStringList folders{QDir::currentPath()};
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (!executableFolder.isEmpty())
        folders << executableFolder;
    folders << appfiles::installedDataFolders();
    folders.removeDuplicates();
    return folders;
}

QString locateDataFile(const QString& relativePath, const QStringList& folders)
{
    // The explicit replace is needed because fromNativeSeparators() converts backslashes only on
    // Windows: help\main.html becomes help/main.html here as well.
    const QString path = QDir::fromNativeSeparators(QString(relativePath).replace(u'\\', u'/'));
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path)) {
        const QFileInfo file(path);
        return file.isFile() ? file.absoluteFilePath() : QString();
    }
    for (const QString& folder : folders) {
        // isFile() rejects a folder of that name, so the search goes on.
        const QFileInfo file(QDir(folder).filePath(path));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace orvanta::session
