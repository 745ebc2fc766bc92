#pragma once

#include <QString>
#include <QStringList>

// Where the programs find the files installed with them and keep their user's files. A program
// run from its build folder or a copied folder keeps everything beside its executable while that
// folder is writable; an installed one uses the folders the desktop keeps them in (XDG).
namespace appfiles {

// The package's read-only data, in order: its data folder under the prefix, seen from the
// executable's folder (../share/orvanta from bin), then the package's folder under each XDG data
// folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
QStringList installedDataFolders();

// The settings file named fileName: beside the executable while that file (or, before it exists,
// the folder) is writable and the program is not an installed one (the install's mark in its
// prefix's data folder), else in the package's folder under $XDG_CONFIG_HOME. fileName may name a
// subfolder ("import/UCHET.json"); the file's folder is created.
QString settingsFile(const QString& fileName, const QString& executablePath);

struct DataFolder
{
    QString path;
    bool besideProgram; // the executable's own folder: used as it is, nothing is made there
};

// The folder a program keeps its working data in: folderName beside the executable when that
// folder exists and is writable, or holds ownFile (its data stays the data served, read-only if
// it must be: a disk remounted read-only after an error must not swap in another folder's), else
// $XDG_DATA_HOME/application/folderName (not created here).
DataFolder dataFolder(const QString& application, const QString& folderName, const QString& ownFile,
                      const QString& executablePath);

} // namespace appfiles
