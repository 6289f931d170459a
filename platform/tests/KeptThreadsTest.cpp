// Kept threads, sleeping or yielding between tasks: every task handed in
// runs once, a thread whose task is over serves the next instead of a new
// one starting, no more threads start than the pool's most (tasks past them
// wait for a free one), tasks still running at the pool's end finish, and
// its end leaves no thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dravo_test/ThreadCount.h"
#include "platform/KeptThreads.h"

using platform::CKeptThreads;

namespace {

// Busy() once it is 0 (at most 3 s): a thread counts its task over just
// after the task's last step.
size_t SettledBusy(const CKeptThreads& helpers)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (helpers.Busy() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return helpers.Busy();
}

// Both ways of waiting for the next task, each under a name of its own.
class KeptThreads : public ::testing::TestWithParam<bool>
{
protected:
    std::string Name(const char* base) const { return std::string(base) + (GetParam() ? "S" : "W"); }
};

}  // namespace

TEST_P(KeptThreads, TasksOneAfterAnotherShareOneThreadAndTogetherTakeOneEach)
{
    const std::string name = Name("KeptThreadsA");
    {
        CKeptThreads helpers(name, 8, GetParam());
        std::atomic<int> ran{0};
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(helpers.Run([&ran] { ran.fetch_add(1); }));
            ASSERT_EQ(SettledBusy(helpers), 0u) << i;
        }
        EXPECT_EQ(ran.load(), 20);
        EXPECT_EQ(helpers.Started(), 1u);
        EXPECT_EQ(dravo_test::SettledThreadsNamed(name), 1u);

        // Four tasks that wait for each other need four threads: the one
        // kept and three started for them.
        std::mutex mutex;
        std::condition_variable all;
        int arrived = 0;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(helpers.Run([&] {
                std::unique_lock lock(mutex);
                if (++arrived == 4)
                    all.notify_all();
                all.wait(lock, [&] { return arrived == 4; });
            }));
        EXPECT_EQ(SettledBusy(helpers), 0u);
        EXPECT_EQ(arrived, 4);
        EXPECT_EQ(helpers.Started(), 4u);
    }
    EXPECT_EQ(dravo_test::SettledThreadsNamed(name), 0u);
}

TEST_P(KeptThreads, TasksRunningAtTheEndFinishAndTheEndLeavesNoThread)
{
    const std::string name = Name("KeptThreadsB");
    std::atomic<int> ran{0};
    {
        CKeptThreads helpers(name, 8, GetParam());
        std::mutex gate;
        std::unique_lock held(gate);
        // The first task holds its thread until the pool's end begins; the
        // others each take a thread started for them.
        ASSERT_TRUE(helpers.Run([&] {
            std::lock_guard wait(gate);
            ran.fetch_add(1);
        }));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(helpers.Run([&ran] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ran.fetch_add(1);
            }));
        EXPECT_GE(helpers.Busy(), 1u);
        held.unlock();
    }
    EXPECT_EQ(ran.load(), 6);
    EXPECT_EQ(dravo_test::SettledThreadsNamed(name), 0u);
}

TEST_P(KeptThreads, TasksPastTheMostThreadsWaitForTheFirstFree)
{
    const std::string name = Name("KeptThreadsC");
    {
        CKeptThreads helpers(name, 2, GetParam());
        std::mutex gate;
        std::unique_lock held(gate);
        std::atomic<int> heldRan{0}, quickRan{0};
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(helpers.Run([&] {
                std::lock_guard wait(gate);
                heldRan.fetch_add(1);
            }));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(helpers.Run([&quickRan] { quickRan.fetch_add(1); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(helpers.Started(), 2u);
        EXPECT_EQ(quickRan.load(), 0);
        EXPECT_EQ(helpers.Busy(), 5u);
        held.unlock();
        EXPECT_EQ(SettledBusy(helpers), 0u);
        EXPECT_EQ(heldRan.load(), 2);
        EXPECT_EQ(quickRan.load(), 3);
        EXPECT_EQ(helpers.Started(), 2u);
        EXPECT_EQ(dravo_test::SettledThreadsNamed(name), 2u);
    }
    EXPECT_EQ(dravo_test::SettledThreadsNamed(name), 0u);
}

INSTANTIATE_TEST_SUITE_P(SleepingAndYielding, KeptThreads, ::testing::Bool());
