/*
 * Runs a reader/writer lock through contention, holder and scope cases, checking its counters
 * after each step. In these checks state is the number of shared holders, -1 under an exclusive
 * holder and 0 when free. The ordering tests share one sequence: the main thread takes the lock,
 * starts contenders, waits until the waiting counters show them blocked, then releases and joins.
 * Results cross threads through atomics or a mutex, and the counters are read under the lock's own
 * guard.
 */
#include "base/RWLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits up to five seconds for a condition; the tests never sleep to assert.
bool WaitFor(const std::function<bool()>& cond) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class RWLockTest : public ::testing::Test {
protected:
    void SetUp() override { RWLock_Create(&m_lock); }
    void TearDown() override { RWLock_Destroy(m_lock); }

    struct Counters {
        int32_t waitingReaders, waitingWriters, state;
    };
    // The guard makes the three counters one consistent snapshot. It is a plain std::mutex, so a
    // caller must not already hold it.
    Counters Read() {
        std::lock_guard<std::mutex> guard(m_lock->guard);
        return {m_lock->waitingReaders, m_lock->waitingWriters, m_lock->state};
    }
    // The local holder does not release when it goes out of scope, so each Take needs its own
    // RWLock_Release. A failed ASSERT here leaves only Take, not the calling test.
    void Take(int32_t mode) {
        RWLockHolder holder{m_lock};
        RWLock_Acquire(mode, &holder);
        ASSERT_EQ(holder.lock, m_lock);
    }

    RWLock* m_lock = nullptr;
};

TEST_F(RWLockTest, ReadersShareAndWriterWaitsForAllOfThem) {
    Take(RWLockShared);
    Take(RWLockShared);
    EXPECT_EQ(Read().state, 2);

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        Take(RWLockExclusive);
        writerIn = true;
        RWLock_Release(m_lock);
    });
    // Without this wait both releases could run before the writer is queued, and the checks below
    // would prove nothing about waiting.
    ASSERT_TRUE(WaitFor([&] { return Read().waitingWriters == 1; }));
    // One of two shared holds goes, so state drops from 2 to 1 and the writer must stay blocked
    // until the second release.
    RWLock_Release(m_lock);
    EXPECT_FALSE(writerIn.load());
    EXPECT_EQ(Read().state, 1);
    RWLock_Release(m_lock);
    writer.join();
    EXPECT_TRUE(writerIn.load());
    Counters c = Read();
    EXPECT_EQ(c.state, 0);
    EXPECT_EQ(c.waitingWriters, 0);
}

TEST_F(RWLockTest, WaitingWriterGoesBeforeNewReadersThenReadersEnterTogether) {
    Take(RWLockShared);

    std::mutex orderGuard;
    std::vector<char> order;
    auto log = [&](char who) {
        std::lock_guard<std::mutex> g(orderGuard);
        order.push_back(who);
    };

    std::atomic<int> readersInside{0};
    std::atomic<bool> writerSawReader{false};
    std::thread writer([&] {
        Take(RWLockExclusive);
        log('W');
        // readersInside is never lowered, so a nonzero value means that some reader got in ahead
        // of the writer, even if it has left since.
        writerSawReader = readersInside.load() != 0;
        RWLock_Release(m_lock);
    });
    // The writer has to be queued before the readers start; otherwise they could simply join the
    // shared hold.
    ASSERT_TRUE(WaitFor([&] { return Read().waitingWriters == 1; }));

    std::atomic<bool> bothInside[2] = {false, false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop changes i while the threads run.
        readers.emplace_back([&, i] {
            Take(RWLockShared);
            log('R');
            ++readersInside;
            // Both readers must hold the lock at the same moment.
            bothInside[i] = WaitFor([&] { return readersInside.load() == 2; });
            RWLock_Release(m_lock);
        });
    }
    // The lock is held only in shared mode here, yet both readers queue: the waiting writer keeps
    // them out and state stays 1.
    ASSERT_TRUE(WaitFor([&] { return Read().waitingReaders == 2; }));
    EXPECT_EQ(Read().state, 1);

    RWLock_Release(m_lock);
    writer.join();
    for (auto& t : readers)
        t.join();

    EXPECT_FALSE(writerSawReader.load());
    EXPECT_EQ(order, (std::vector<char>{'W', 'R', 'R'}));
    EXPECT_TRUE(bothInside[0].load());
    EXPECT_TRUE(bothInside[1].load());
    EXPECT_EQ(Read().state, 0);
}

TEST_F(RWLockTest, ReleasingWriterPrefersAnotherWriterOverWaitingReaders) {
    Take(RWLockExclusive);
    std::atomic<bool> readerIn{false}, writerIn{false};
    std::atomic<bool> readerBeforeWriterLeft{false};
    std::thread reader([&] {
        Take(RWLockShared);
        readerIn = true;
        RWLock_Release(m_lock);
    });
    // The reader is queued before the writer even starts, so first come, first served would let
    // the reader in first and fail the test.
    ASSERT_TRUE(WaitFor([&] { return Read().waitingReaders == 1; }));
    std::thread writer([&] {
        Take(RWLockExclusive);
        writerIn = true;
        // Sampled while the writer still holds the lock, so a reader admitted only after the
        // release cannot be seen.
        readerBeforeWriterLeft = readerIn.load();
        RWLock_Release(m_lock);
    });
    ASSERT_TRUE(WaitFor([&] { return Read().waitingWriters == 1; }));
    RWLock_Release(m_lock);
    writer.join();
    reader.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_TRUE(readerIn.load());
    EXPECT_FALSE(readerBeforeWriterLeft.load());
}

TEST_F(RWLockTest, UnknownModeClearsHolderAndReleaseHeldDoesNothing) {
    for (int32_t mode : {2, -1, 100}) {
        RWLockHolder holder{m_lock};
        RWLock_Acquire(mode, &holder);
        EXPECT_EQ(holder.lock, nullptr) << mode;
        RWLock_ReleaseHeld(&holder);
        EXPECT_EQ(Read().state, 0) << mode;
    }
    // A normal exclusive acquire still works afterwards, so the refused modes left no hold behind.
    Take(RWLockExclusive);
    EXPECT_EQ(Read().state, -1);
    RWLock_Release(m_lock);
}

TEST_F(RWLockTest, AcquireHeldStoresTheLockOrNull) {
    RWLockHolder holder;
    RWLock_AcquireHeld(2, m_lock, &holder);
    EXPECT_EQ(holder.lock, nullptr);
    EXPECT_EQ(Read().state, 0);
    RWLock_AcquireHeld(RWLockShared, nullptr, &holder);
    EXPECT_EQ(holder.lock, nullptr);
    RWLock_AcquireHeld(RWLockExclusive, m_lock, &holder);
    EXPECT_EQ(holder.lock, m_lock);
    EXPECT_EQ(Read().state, -1);
    RWLock_ReleaseHeld(&holder);
    EXPECT_EQ(Read().state, 0);
    // With no holder to record the lock in, the lock is not taken either: state stays 0.
    RWLock_AcquireHeld(RWLockShared, m_lock, nullptr);
    EXPECT_EQ(Read().state, 0);
}

TEST_F(RWLockTest, ReleaseHeldClearsHolderSoASecondCallIsHarmless) {
    Take(RWLockShared);
    RWLockHolder holder{m_lock};
    RWLock_Acquire(RWLockShared, &holder);
    EXPECT_EQ(Read().state, 2);
    RWLock_ReleaseHeld(&holder);
    // If the first call had not cleared the holder, this one would drop the hold from Take as well
    // and state would be 0, not 1.
    RWLock_ReleaseHeld(&holder);
    EXPECT_EQ(holder.lock, nullptr);
    EXPECT_EQ(Read().state, 1);
    RWLock_Release(m_lock);
}

TEST_F(RWLockTest, ScopeReleasesOnException) {
    auto guarded = [&] {
        RWLockScope scope(m_lock, RWLockExclusive);
        EXPECT_EQ(Read().state, -1);
        throw std::runtime_error("fail");
    };
    // Unwinding destroys the scope object, which releases the lock before the exception reaches
    // this check.
    EXPECT_THROW(guarded(), std::runtime_error);
    EXPECT_EQ(Read().state, 0);
}

// Writers update two values that readers must always see equal.
TEST_F(RWLockTest, WritersExcludeEveryoneUnderLoad) {
    // Both values are plain integers, so only the lock orders access to them.
    int64_t first = 0, second = 0;
    std::atomic<bool> torn{false};
    std::atomic<int> writersInside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Threads 0, 2 and 4 write; 1, 3 and 5 read.
        bool isWriter = t % 2 == 0;
        threads.emplace_back([&, isWriter] {
            for (int i = 0; i < 2000; ++i) {
                RWLockScope scope(m_lock, isWriter ? RWLockExclusive : RWLockShared);
                if (isWriter) {
                    if (++writersInside != 1)
                        torn = true;
                    ++first;
                    ++second;
                    --writersInside;
                } else if (first != second || writersInside.load() != 0) {
                    torn = true;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    // Three writers add 1 in 2000 rounds each, 6000 in total; a lost update would leave less.
    EXPECT_EQ(first, 3 * 2000);
    Counters c = Read();
    EXPECT_EQ(c.state, 0);
    EXPECT_EQ(c.waitingReaders, 0);
    EXPECT_EQ(c.waitingWriters, 0);
}

}  // namespace
