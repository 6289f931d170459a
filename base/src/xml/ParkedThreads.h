#pragma once
// Threads kept for short tasks that come one after another (a book codes a
// few parts a page): a thread whose task is done yields a while for the next
// before it sleeps, and a waiter does the same before it blocks, because
// waking a sleeping thread costs more than a small task takes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/KeptThreads.h"

namespace xmlutf {

using platform::SpinFor;

// Waits until `done()` holds: yields while `ready()` (its lock-free view) does
// not, then sleeps on `changed`, which its setter notifies under `mutex`.
// Returns after taking `mutex` once more, so the setter's step under it is over.
template <typename Ready, typename Done>
void SpinThenWait(Ready ready, std::mutex& mutex, std::condition_variable& changed, Done done) {
  if (!SpinFor(ready)) {
    std::unique_lock lock(mutex);
    changed.wait(lock, done);
  }
  std::lock_guard lock(mutex);
}

// Runs `task` on a kept thread (one is started when none is idle); false when
// none can be started. The threads end with the process.
bool RunOnParkedThread(std::function<void()> task);

}  // namespace xmlutf
