#pragma once

#include "platform/appfiles/programfolders.h"

#include <QString>

namespace kelmarin {

// The server's data folder (Start.adb, Шаблон.adb, the department files): Data beside the
// executable when it is there and writable (a build folder, a copied folder) or holds Start.adb
// (then served even where it cannot be written), otherwise $XDG_DATA_HOME/Kelmarin/Data, as for
// an installed server.
appfiles::DataFolder serverDataFolder();

// Why the configuration in folder cannot be changed (the folder or Start.adb cannot be written);
// empty when it can. Told on standard error and in the icon's tooltip, and given by every
// refused write.
QString configurationReadOnlyReason(const QString& folder);

// Gives a data folder away from the program what a first start needs: the installed template
// and an empty configuration (no departments, no users), each only when missing, so nothing a
// user made is ever replaced. Throws kelmarin::Error naming what could not be made.
void provideDataFolder(const QString& folder);

} // namespace kelmarin
