/*
 * Describes the file dialogs for databases and backup archives, and tells whether a typed path
 * fails to name one particular file. Both dialogs are built by one helper, so they differ only in
 * title, filter and suffix.
 */
#include "server/gui/private/archivefiles.h"

#include "server/core/backupname.h"

#include "platform/engine/database.h"
#include "platform/widgets/shell/filedialogservice.h"

using namespace Qt::StringLiterals;
using widgets::FileDialogRequest;

namespace kelmarin::archivefiles {

namespace {

FileDialogRequest request(FileDialogRequest::Kind kind, const QString& folder, const QString& title,
                          const QString& filter, const QString& suffix)
{
    FileDialogRequest r;
    r.kind = kind;
    r.caption = title;
    r.directory = folder;
    r.nameFilters = {filter, u"Any file (*.*)"_s};
    r.defaultSuffix = suffix;
    r.hideReadOnly = true;
    // Saving asks before it replaces a file and refuses read-only ones; opening changes nothing,
    // so it needs neither.
    const bool save = kind == FileDialogRequest::Kind::Save;
    r.confirmOverwrite = save;
    r.pathMustExist = true;
    r.refuseReadOnly = save;
    return r;
}

} // namespace

FileDialogRequest databaseRequest(FileDialogRequest::Kind kind, const QString& folder)
{
    return request(kind, folder, u"Select Accuracer Database File"_s, u"Accuracer database files (*.adb)"_s, u"adb"_s);
}

FileDialogRequest backupRequest(FileDialogRequest::Kind kind, const QString& folder)
{
    return request(kind, folder, u"Select Accuracer Backup File"_s, u"Accuracer backup files (*.abk)"_s, u"abk"_s);
}

// For example, "C:\data\*.abk" is a pattern and "C:\data\a.abk" is not; a path that ends without a
// file name counts as one too.
bool isPattern(const QString& path)
{
    // A URL's "?" starts its parameters.
    if (engine::isServerLocation(path))
        return false;
    return namePart(path).isEmpty() || path.contains(u'*') || path.contains(u'?');
}

} // namespace kelmarin::archivefiles
