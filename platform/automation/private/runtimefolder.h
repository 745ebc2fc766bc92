#pragma once

#include <QString>

namespace automation {

// The folder for this user's endpoints: XDG_RUNTIME_DIR when set, else a folder of the user's
// own in the shared temporary folder, created owner-only when missing. Either must belong to
// this user and be closed to everyone else, or another user could listen there first or leave
// a dead socket behind; throws automation::Error otherwise.
QString userRuntimeFolder();

} // namespace automation
