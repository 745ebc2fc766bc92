/*
 * Needs a QCoreApplication to exist first, since the running program's path helps decide the
 * file's place.
 */
#include "workstation/session/settingsfile.h"

#include "platform/appfiles/programfolders.h"

#include <QCoreApplication>

namespace orvanta::session {

QString settingsFile(const QString& fileName)
{
    return appfiles::settingsFile(fileName, QCoreApplication::applicationFilePath());
}

} // namespace orvanta::session
