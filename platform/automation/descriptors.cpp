#include "platform/automation/private/descriptors.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace automation::descriptors {

namespace {

#ifdef Q_OS_UNIX
#ifdef Q_OS_LINUX
constexpr const char* OpenDescriptors = "/proc/self/fd";
#else
constexpr const char* OpenDescriptors = "/dev/fd";
#endif

// Descriptors open now with a number below the limit; those above it (left from before it was
// lowered) take no new number. The listing takes a descriptor itself: when none is left, the
// limit is the count; without the listing (no /proc in a container) nothing is known, and the
// connection cap alone holds.
long openBelow(rlim_t limit)
{
    DIR* listing = opendir(OpenDescriptors);
    if (!listing)
        return errno == EMFILE || errno == ENFILE ? long(limit) : 0;
    long open = 0;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        if (rlim_t(std::strtoul(entry->d_name, nullptr, 10)) < limit)
            ++open;
    }
    closedir(listing);
    return open - 1; // the listing's own
}
#endif

} // namespace

void raiseLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

bool haveRoomFor(int count)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;
    return rlim_t(openBelow(limit.rlim_cur)) + rlim_t(qMax(0, count)) <= limit.rlim_cur;
#else
    Q_UNUSED(count);
    return true;
#endif
}

void close(long long descriptor)
{
#ifdef Q_OS_UNIX
    ::close(int(descriptor));
#else
    Q_UNUSED(descriptor);
#endif
}

} // namespace automation::descriptors
