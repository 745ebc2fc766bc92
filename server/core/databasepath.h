#pragma once

#include <QString>

namespace kelmarin {

// A department's ПутьКБазеДанных as a file to open: a relative path counts from the folder of the
// configuration database (Start.adb), so a copied data folder points at its own files; an
// absolute path, an empty one and a database on a server ("postgresql://...") stay as they are.
QString resolveDatabasePath(const QString& storedPath, const QString& configurationFile);

} // namespace kelmarin
