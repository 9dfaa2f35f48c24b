/*
 * Ignores SIGPIPE for the whole process, so such writes fail with EPIPE.
 */
#include "platform/posix/Signals.h"

#include <csignal>

namespace dv::posix {

void ignoreBrokenPipeSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace dv::posix
