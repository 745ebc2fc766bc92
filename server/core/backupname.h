#pragma once

#include <QString>
#include <functional>

namespace kelmarin {

// The folder part of a typed name with its separator; empty for a bare name such as "*.adb".
QString folderPart(const QString& path);
// The name without its folder.
QString namePart(const QString& path);

// The backup file proposed for a database: its name with the extension ".abk"; while a file of
// that name exists, "_" and a six-digit counter go before the extension of the name found so
// far, so the suffixes accumulate: base.abk, base_000001.abk, base_000001_000002.abk.
// exists: asked about each candidate (the file system unless a test says otherwise).
QString proposeBackupName(const QString& databaseFile, const std::function<bool(const QString&)>& exists = {});

} // namespace kelmarin
