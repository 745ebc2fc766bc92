#pragma once

#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QString>

// The file dialogs of the archive dialogs and the checks on the names typed into them.
namespace kelmarin::archivefiles {

// "Select Accuracer Database File", database files or any file, default extension ".adb".
widgets::FileDialogRequest databaseRequest(widgets::FileDialogRequest::Kind kind, const QString& folder = {});
// "Select Accuracer Backup File", backup files or any file, default extension ".abk".
widgets::FileDialogRequest backupRequest(widgets::FileDialogRequest::Kind kind, const QString& folder = {});

// A name no file can carry: empty, or with a wildcard in it (the initial "*.abk").
bool isPattern(const QString& path);

} // namespace kelmarin::archivefiles
