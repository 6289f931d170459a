// Releases begun while a scope is held run on a thread of their own and are
// awaited when the scope ends; without a scope they run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/ReleaseBeside.h"

namespace {

TEST(ReleaseBeside, WithoutAScopeTheReleaseRunsAtOnce)
{
    const auto caller = std::this_thread::get_id();
    std::thread::id ran;
    ReleaseBeside([&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, caller);
}

TEST(ReleaseBeside, AScopeRunsItBesideAndWaitsForItAtItsEnd)
{
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread::id ran;
    {
        CReleaseScope scope;
        ReleaseBeside([&] {
            while (!go.load())
                std::this_thread::yield();
            ran = std::this_thread::get_id();
            done = true;
        });
        // The caller goes on while the release waits.
        EXPECT_FALSE(done.load());
        go = true;
    }
    EXPECT_TRUE(done.load());
    EXPECT_NE(ran, caller);
}

// A second release, or an Await, waits for the first: one may end what the
// other still uses (the PDF kernel's global state).
TEST(ReleaseBeside, ReleasesOfOneScopeRunOneAfterAnother)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> count{0};
    auto release = [&] {
        const int now = ++running;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        ++count;
    };
    {
        CReleaseScope scope;
        ReleaseBeside(release);
        ReleaseBeside(release);
        CReleaseScope::Await();
        EXPECT_EQ(count.load(), 2);
        ReleaseBeside(release);
        {
            // An inner scope's release is awaited at its own end.
            CReleaseScope inner;
            ReleaseBeside(release);
        }
        EXPECT_GE(count.load(), 3);
    }
    EXPECT_EQ(count.load(), 4);
    EXPECT_EQ(most.load(), 1);
}

}  // namespace
