/*
 * Tells whether the process at the other end of a local socket runs under this process's real user
 * ID, as reported by the kernel. A failed query counts as another user.
 */
#include "platform/automation/private/peercredentials.h"

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <sys/types.h>
#include <unistd.h>
#endif

namespace automation {

bool peerIsCurrentUser(qintptr socketDescriptor)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == getuid();
#else
    Q_UNUSED(socketDescriptor);
    // No check is made here; on Windows, LocalListener restricts the pipe through
    // UserAccessOption.
    return true;
#endif
}

} // namespace automation
