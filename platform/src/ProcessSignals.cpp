/*
 * Makes a write to a broken pipe fail with EPIPE instead of ending the process.
 */
#include "platform/ProcessSignals.h"

#include <csignal>

namespace platform {

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
