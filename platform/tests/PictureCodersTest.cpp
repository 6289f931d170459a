// The picture coders' pool: jobs run once each, waits return in order, one
// thread runs everything on the caller, and a pool destroyed early drops
// the jobs nobody started and leaves no thread running.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dravo_test/ThreadCount.h"
#include "platform/PictureCoders.h"

using platform::CPictureCoders;

TEST(PictureCoders, EveryJobRunsOnceAndIsWaitedForInOrder)
{
    for (size_t threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<int> results(200, 0);
        std::vector<std::thread::id> ranOn(200);
        {
            CPictureCoders coders(threads);
            EXPECT_EQ(coders.Threads(), threads);
            for (size_t i = 0; i < results.size(); ++i)
                EXPECT_EQ(coders.Submit([&, i] {
                    results[i] += static_cast<int>(i);
                    ranOn[i] = std::this_thread::get_id();
                }),
                          i);
            for (size_t i = 0; i < results.size(); ++i) {
                coders.Wait(i);
                EXPECT_EQ(results[i], static_cast<int>(i));
            }
        }
        if (threads == 1) {
            for (const std::thread::id& id : ranOn)
                EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

TEST(PictureCoders, ADestroyedPoolDropsTheJobsNobodyStarted)
{
    std::atomic<int> ran{0};
    {
        CPictureCoders coders(3);
        for (int i = 0; i < 50; ++i)
            coders.Submit([&ran] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++ran;
            });
        coders.Wait(0);
    }
    const int settled = ran.load();
    EXPECT_GE(settled, 1);
    EXPECT_LT(settled, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), settled);  // nothing runs after the destructor
}

namespace {

// The threads of this process.
size_t ThreadsNow()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace

// Threads start while jobs wait for them: jobs each waited for before the
// next keep one thread; jobs that pile up start every thread of the pool;
// none is left once the pool is gone.
TEST(PictureCoders, ThreadsStartWhileJobsWaitForThem)
{
    const size_t before = ThreadsNow();
    {
        CPictureCoders coders(8);
        coders.Submit([] {});
        coders.Submit([] {});
        coders.Wait(1);
        for (int i = 0; i < 100; ++i)
            coders.Wait(coders.Submit([] {}));
        EXPECT_LE(ThreadsNow(), before + 1);
    }
    EXPECT_EQ(ThreadsNow(), before);
    {
        CPictureCoders coders(4);
        std::atomic<bool> go{false};
        std::atomic<int> ran{0};
        for (int i = 0; i < 20; ++i)
            coders.Submit([&go, &ran] {
                while (!go.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
            });
        EXPECT_EQ(ThreadsNow(), before + 3);  // the caller is the fourth
        go = true;
        for (size_t i = 0; i < 20; ++i)
            coders.Wait(i);
        EXPECT_EQ(ran.load(), 20);
    }
    EXPECT_EQ(ThreadsNow(), before);
}

// A pool told to run fewer threads starts none past the new count, keeps
// those it started, runs every job, and is never raised by a larger count.
TEST(PictureCoders, ALimitStopsNewThreadsAndKeepsThoseStarted)
{
    const auto poolThreads = [] { return dravo_test::SettledThreadsNamed(CPictureCoders::kThreadName); };
    const size_t before = poolThreads();
    std::atomic<bool> go{false};
    std::atomic<int> ran{0};
    const auto blocked = [&go, &ran] {
        while (!go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
    };
    {
        // Three threads beside the caller, then a limit of two.
        CPictureCoders coders(8);
        for (int i = 0; i < 4; ++i)
            coders.Submit(blocked);
        EXPECT_EQ(poolThreads(), before + 3);
        coders.LimitThreads(2);
        EXPECT_EQ(coders.Threads(), 2u);
        for (int i = 0; i < 10; ++i)
            coders.Submit(blocked);
        EXPECT_EQ(poolThreads(), before + 3);
        go = true;
        for (size_t i = 0; i < 14; ++i)
            coders.Wait(i);
        EXPECT_EQ(ran.load(), 14);
    }
    EXPECT_EQ(poolThreads(), before);
    go = false;
    ran = 0;
    {
        // Limited before its first job: one thread beside the caller.
        CPictureCoders coders(8);
        coders.LimitThreads(2);
        coders.LimitThreads(16);
        EXPECT_EQ(coders.Threads(), 2u);
        for (int i = 0; i < 10; ++i)
            coders.Submit(blocked);
        EXPECT_EQ(poolThreads(), before + 1);
        go = true;
        for (size_t i = 0; i < 10; ++i)
            coders.Wait(i);
        EXPECT_EQ(ran.load(), 10);
        // None beside the caller: the caller runs what comes.
        coders.LimitThreads(0);
        EXPECT_EQ(coders.Threads(), 1u);
        bool later = false;
        coders.Wait(coders.Submit([&later] { later = true; }));
        EXPECT_TRUE(later);
    }
    EXPECT_EQ(poolThreads(), before);
}

// Told to end its idle threads, the pool still runs every job queued, and
// its threads then end on their own, before the pool goes (so that its
// destruction joins no sleeping thread); a job queued afterwards runs on the
// caller's wait.
TEST(PictureCoders, IdleThreadsEndOnTheirOwnOnceToldTo)
{
    // The pool's threads by their name (a sanitizer's own threads come and go).
    const auto poolThreads = [] { return dravo_test::SettledThreadsNamed(CPictureCoders::kThreadName); };
    const size_t before = poolThreads();
    CPictureCoders coders(4);
    std::atomic<bool> go{false};
    std::atomic<int> ran{0};
    for (int i = 0; i < 12; ++i)
        coders.Submit([&go, &ran] {
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ran;
        });
    EXPECT_EQ(poolThreads(), before + 3);
    coders.EndIdleThreads();
    go = true;
    for (size_t i = 0; i < 12; ++i)
        coders.Wait(i);
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(poolThreads(), before);
    bool later = false;
    coders.Wait(coders.Submit([&later] { later = true; }));
    EXPECT_TRUE(later);
}

// The pool follows DRAVO_THREADS, else the cores the process may use
// (one core under taskset, for instance), never more than the machine has.
TEST(PictureCoders, TheThreadCountFollowsDravoThreads)
{
    const char* saved = std::getenv("DRAVO_THREADS");
    const std::string before = saved ? saved : "";
    const struct {
        const char* value;
        size_t threads;  // 0: the machine's cores
    } cases[] = {{"1", 1}, {"6", 6}, {"256", 256}, {"0", 0}, {"-3", 0}, {"257", 0}, {"4x", 0}, {"", 0}};
    ::unsetenv("DRAVO_THREADS");
    const size_t cores = CPictureCoders::DefaultThreads();
    EXPECT_GE(cores, 1u);
    EXPECT_LE(cores, std::max(1u, std::thread::hardware_concurrency()));
    for (const auto& c : cases) {
        ::setenv("DRAVO_THREADS", c.value, 1);
        EXPECT_EQ(CPictureCoders::DefaultThreads(), c.threads ? c.threads : cores) << c.value;
    }
    // A thread bound to one core sees one.
    size_t bound = 0;
    std::thread([&bound] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (::sched_setaffinity(0, sizeof one, &one) == 0)
            bound = CPictureCoders::DefaultThreads();
        else
            bound = 1;
    }).join();
    EXPECT_EQ(bound, 1u);
    if (saved)
        ::setenv("DRAVO_THREADS", before.c_str(), 1);
    else
        ::unsetenv("DRAVO_THREADS");
    EXPECT_GE(CPictureCoders::DefaultThreads(), 1u);
}

// Jobs that name their memory run at once only while the named bytes stay
// within the budget; one larger than the whole budget still runs, alone;
// jobs naming nothing are not held back.
TEST(PictureCoders, TheRunningJobsStayWithinTheMemoryBudget)
{
    struct Case {
        std::vector<size_t> bytes;
        size_t budget;
        size_t mostAtOnce;  // the most bytes that may run together
    };
    const Case cases[] = {
        {std::vector<size_t>(40, 30), 100, 90},
        {{10, 200, 10, 10, 200, 10, 10, 10}, 100, 200},  // 200 runs alone
        {std::vector<size_t>(40, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        std::mutex lock;
        size_t running = 0, most = 0, alongside200 = 0;
        int concurrent = 0, mostConcurrent = 0;
        {
            CPictureCoders coders(6, c.budget);
            for (size_t bytes : c.bytes)
                coders.Submit(
                    [&, bytes] {
                        {
                            std::lock_guard<std::mutex> hold(lock);
                            running += bytes;
                            most = std::max(most, running);
                            if (running > bytes && (bytes == 200 || running >= 200))
                                ++alongside200;
                            mostConcurrent = std::max(mostConcurrent, ++concurrent);
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(3));
                        std::lock_guard<std::mutex> hold(lock);
                        running -= bytes;
                        --concurrent;
                    },
                    bytes);
            for (size_t i = 0; i < c.bytes.size(); ++i)
                coders.Wait(i);
        }
        EXPECT_LE(most, c.mostAtOnce);
        EXPECT_EQ(alongside200, 0u);
        if (c.mostAtOnce == 0) {
            EXPECT_GT(mostConcurrent, 1);  // unnamed jobs share the threads
        }
    }
}

// A first job naming kEarlyStartBytes starts a thread at once and runs
// while the caller goes on; a small first job waits for the caller's turn
// (on a thread of its own only once a second job comes).
TEST(PictureCoders, ALargeFirstJobRunsBesideTheCallerAtOnce)
{
    const size_t before = ThreadsNow();
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        std::atomic<bool> ran{false};
        {
            CPictureCoders coders(4);
            coders.Submit([&ran] { ran = true; }, large ? CPictureCoders::kEarlyStartBytes : 1000);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (large && !ran.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!large)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(ran.load(), large);
            EXPECT_EQ(ThreadsNow(), before + (large ? 1 : 0));
            coders.Wait(0);
            EXPECT_TRUE(ran.load());
        }
        EXPECT_EQ(ThreadsNow(), before);
    }
}

// Waiting for the first of jobs it will wait for next, the caller runs the
// later ones nobody took while the first runs elsewhere; a plain wait
// leaves them to the pool's threads.
TEST(PictureCoders, AWaitForSeveralJobsRunsTheLaterOnesItself)
{
    for (const bool help : {false, true}) {
        SCOPED_TRACE(help);
        CPictureCoders coders(2);  // the caller and one thread
        std::atomic<bool> started{false}, release{false};
        std::atomic<int> later{0};
        std::thread::id laterOn;
        coders.Submit([&] {
            started = true;
            // Held until the later jobs ran, or past any reasonable wait.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (!release.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        coders.Submit([&] {
            laterOn = std::this_thread::get_id();
            if (++later == 2)
                release = true;
        });
        coders.Submit([&] {
            if (++later == 2)
                release = true;
        });
        while (!started.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        if (help)
            coders.Wait(0, 2);
        else
            coders.Wait(0);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (help) {
            EXPECT_EQ(later.load(), 2);
            EXPECT_EQ(laterOn, std::this_thread::get_id());
            EXPECT_LT(waited, std::chrono::milliseconds(300));
        } else {
            EXPECT_GE(waited, std::chrono::milliseconds(300));  // the first job held its time out
        }
        coders.Wait(1, 2);
        coders.Wait(2);
        EXPECT_EQ(later.load(), 2);
    }
}

namespace {

// The pool's threads of this process (by their name; threads just joined
// may stay listed for a moment, the pool's are joined by its destructor).
size_t PoolThreadsNow()
{
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == CPictureCoders::kThreadName)
            ++count;
    }
    return count;
}

}  // namespace

// Jobs handed in from several threads at once (a page reader's and the page
// loop's) each run once, never on more threads than the pool's count, and
// every hand-in's waits return; no thread is left once the pool is gone.
TEST(PictureCoders, JobsHandedInFromSeveralThreadsEachRunOnce)
{
    for (size_t threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        constexpr size_t kHanders = 4, kJobs = 150;
        std::vector<std::atomic<int>> runs(kHanders * kJobs);
        std::atomic<size_t> running{0}, most{0};
        {
            CPictureCoders coders(threads);
            std::vector<std::thread> handers;
            for (size_t h = 0; h < kHanders; ++h)
                handers.emplace_back([&, h] {
                    std::vector<size_t> tickets;
                    for (size_t j = 0; j < kJobs; ++j)
                        tickets.push_back(coders.Submit([&, h, j] {
                            const size_t now = ++running;
                            size_t seen = most.load();
                            while (now > seen && !most.compare_exchange_weak(seen, now)) {
                            }
                            ++runs[h * kJobs + j];
                            --running;
                        }));
                    for (size_t ticket : tickets)
                        coders.Wait(ticket);
                });
            for (std::thread& hander : handers)
                hander.join();
            // The handers themselves wait: each may run jobs besides the pool's.
            EXPECT_LE(PoolThreadsNow(), threads - 1);
        }
        for (size_t k = 0; k < runs.size(); ++k)
            EXPECT_EQ(runs[k].load(), 1) << k;
        EXPECT_LE(most.load(), threads - 1 + kHanders);
        EXPECT_EQ(PoolThreadsNow(), 0u);
    }
}
