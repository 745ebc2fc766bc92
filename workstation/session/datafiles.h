#pragma once

#include <QString>
#include <QStringList>

namespace orvanta::session {

// The folders a relative data path (help, report templates) is looked up in, in order: the
// current folder, the executable's folder, then the installed data folders (the prefix's
// share/orvanta beside the executable's bin, and orvanta under each XDG data folder).
QStringList dataFolders();

// The absolute path of the first existing file at relativePath under folders (dataFolders()
// unless given); empty when none holds it. Backslashes count as separators, as the stored paths
// were written for Windows. An absolute path is returned as it is when the file exists.
QString locateDataFile(const QString& relativePath, const QStringList& folders = dataFolders());

} // namespace orvanta::session
