/*
 * Picks the ini path from what can be written at the moment of the call, creating the fallback
 * folder when it is needed.
 */
#include "workstation/session/placementfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace session {

QString placementFile(const QString& executablePath)
{
    const QFileInfo program(executablePath);
    const QString name = program.completeBaseName() + QStringLiteral(".ini");
    const QFileInfo beside(program.dir().filePath(name));
    // An existing file decides by its own permission; otherwise the folder must allow creating
    // one. A read-only ini in a writable folder thus leads to the configuration folder.
    const bool writable = beside.exists() ? beside.isWritable() : QFileInfo(program.absolutePath()).isWritable();
    if (writable)
        return beside.absoluteFilePath();
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    config.mkpath(QStringLiteral("orvanta"));
    return config.filePath(QStringLiteral("orvanta/") + name);
}

} // namespace session
