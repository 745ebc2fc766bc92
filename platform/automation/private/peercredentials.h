#pragma once

#include <QtGlobal>

namespace automation {

// Whether the process at the other end of a connected local socket runs as this process's user.
// Where the system cannot tell (a named pipe on Windows is already restricted by its ACL), true.
bool peerIsCurrentUser(qintptr socketDescriptor);

} // namespace automation
