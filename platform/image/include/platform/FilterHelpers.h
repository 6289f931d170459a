#pragma once
// The PNG writer's row filtering: a picture hands its blocks of rows to
// threads an earlier picture started (see KeptThreads.h).
#include "platform/KeptThreads.h"

namespace platform {

// The process's filter helpers, named kFilterThreadName, one fewer than the
// cores it may run on (at least one); they end at its exit.
inline constexpr const char* kFilterThreadName = "PngFilter";
CKeptThreads& FilterHelpers();

}  // namespace platform
