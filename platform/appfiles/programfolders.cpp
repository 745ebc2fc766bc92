/*
 * Chooses the folders for packaged data, settings and working data from the executable's location,
 * the write permissions found there and the XDG locations. The install mark rules out the
 * executable's folder for settings only; dataFolder does not consult it. Of the three public
 * functions, settingsFile alone creates folders.
 */
#include "platform/appfiles/programfolders.h"
#include "platform/appfiles/privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace appfiles {

namespace {

const QString Package = QStringLiteral(PROGRAM_PACKAGE);

QString executableFolder(const QString& executablePath)
{
    return QFileInfo(executablePath).absolutePath();
}

// Joined as text, so the folder need not exist: /usr/bin with ../share/orvanta becomes
// /usr/share/orvanta.
QString prefixDataFolder(const QString& binFolder)
{
    return QDir::cleanPath(binFolder + u'/' + QStringLiteral(PROGRAM_DATA_FROM_BIN));
}

// Installed beside its package's data (the install leaves its mark there; a folder alone might
// be a test's): the prefix's bin is no place for a user's files, also where root may write.
bool installed(const QString& binFolder)
{
    return QFileInfo(prefixDataFolder(binFolder) + u'/' + QStringLiteral(PROGRAM_INSTALL_MARK)).isFile();
}

} // namespace

QStringList installedDataFolders()
{
    QStringList folders;
    const QString bin = QCoreApplication::applicationDirPath();
    // The path is empty until a QCoreApplication exists; the XDG folders alone are listed then.
    if (!bin.isEmpty())
        folders << prefixDataFolder(bin);
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(base + u'/' + Package);
    // With a /usr prefix the same folder also arrives through XDG; the first occurrence is kept,
    // so the prefix stays ahead.
    folders.removeDuplicates();
    return folders;
}

QString settingsFile(const QString& fileName, const QString& executablePath)
{
    const QString folder = executableFolder(executablePath);
    const QFileInfo beside(QDir(folder).filePath(fileName));
    // An existing file is judged by its own permissions, so a read-only one sends settings to the
    // user's folder even when the directory is writable.
    const bool writable = beside.exists() ? beside.isWritable() : QFileInfo(folder).isWritable();
    const QString chosen = writable && !installed(folder)
                               ? beside.absoluteFilePath()
                               : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                     .filePath(Package + u'/' + fileName);
    makePrivateFolder(QFileInfo(chosen).absolutePath());
    return chosen;
}

DataFolder dataFolder(const QString& application, const QString& folderName, const QString& ownFile,
                      const QString& executablePath)
{
    const QFileInfo beside(QDir(executableFolder(executablePath)).filePath(folderName));
    // A read-only folder without ownFile is passed over.
    if (beside.isDir() && (beside.isWritable() || QFileInfo::exists(beside.filePath() + u'/' + ownFile)))
        return {beside.absoluteFilePath(), true};
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Filed under application, not under Package as the settings are.
    return {QDir::cleanPath(home + u'/' + application + u'/' + folderName), false};
}

} // namespace appfiles
