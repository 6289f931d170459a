#pragma once
// Threads kept for short tasks that come one after another (a book codes a
// few parts a page): a thread whose task is done yields a while for the next
// before it sleeps, and a waiter does the same before it blocks, because
// waking a sleeping thread costs more than a small task takes.
#include <chrono>
#include <functional>
#include <thread>

namespace xmlutf {

// How long a waiting thread yields before it sleeps.
inline constexpr auto kSpinTime = std::chrono::microseconds(200);

// Yields until `ready()` holds or the spin time is over; its last answer.
template <typename Ready>
bool SpinFor(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    if (ready())
      return true;
    if (std::chrono::steady_clock::now() >= until)
      return false;
    std::this_thread::yield();
  }
}

// Runs `task` on a kept thread (one is started when none is idle); false when
// none can be started. The threads end with the process.
bool RunOnParkedThread(std::function<void()> task);

}  // namespace xmlutf
