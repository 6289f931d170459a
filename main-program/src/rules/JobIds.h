#pragma once
// Job ids of the main program: 20000 to 29999, wrapping back to 20000. The
// pages and the watched-folder thread draw ids at once, so the counter is atomic.
#include <atomic>

inline constexpr int kFirstJobId = 20000;
inline constexpr int kLastJobId = 29999;

class JobIdCounter
{
public:
    // The counter before the first id of a run.
    void Reset(int value = kFirstJobId - 1) { m_value.store(value); }
    // One more than the last id; a result outside 20000..29999 becomes 20000.
    int Next();

private:
    std::atomic<int> m_value{kFirstJobId - 1};
};
