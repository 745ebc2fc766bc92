#pragma once

#include <QString>

namespace appfiles {

// Makes folder with every missing parent, each one it makes open to its owner only (0700)
// whatever the umask: the programs' folders hold files another user must not replace. Folders
// already there are left as they are. False when one could not be made.
bool makePrivateFolder(const QString& folder);

} // namespace appfiles
