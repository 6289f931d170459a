#include "ParkedThreads.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/KeptThreads.h"

namespace xmlutf {

bool RunOnParkedThread(std::function<void()> task) {
  // As many as are asked for at once; short tasks close together, so a
  // thread yields a while for the next before it sleeps.
  static platform::CKeptThreads threads(std::string(), SIZE_MAX, true);
  return threads.Run(std::move(task));
}

}  // namespace xmlutf
