/*
 * Ignores SIGXFSZ for the whole process where the platform defines it.
 */
#include "platform/appfiles/filesizelimit.h"

#include <csignal>

namespace appfiles {

void reportFileSizeLimitAsWriteError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace appfiles
