#pragma once

#include <QString>

namespace orvanta::session {

// The workstation's settings file named fileName (Orvanta.ini keeps the main window's placement):
// beside the program while that place is writable, otherwise, as for an installed program, in
// the user's configuration folder ($XDG_CONFIG_HOME/orvanta). One rule for every such file.
QString settingsFile(const QString& fileName);

} // namespace orvanta::session
