#pragma once

#include <QString>

namespace session {

// The ini file keeping the main window's placement: beside the program, named after it with
// ".ini", while that place is writable; otherwise under the user's configuration folder, as for
// an installed program.
QString placementFile(const QString& executablePath);

} // namespace session
