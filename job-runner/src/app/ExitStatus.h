#pragma once
// The process exit status of a job: 8 bits on Linux, so a result is kept as it
// is only when it fits; every other failure reads as 255, never as 0. The full
// result travels in the job's final report.
#include <cstdint>

namespace jobrunner {

inline constexpr int kFailedExitStatus = 255;

constexpr int ExitStatusFor(int32_t result)
{
    return result >= 0 && result <= 255 ? result : kFailedExitStatus;
}

}  // namespace jobrunner
