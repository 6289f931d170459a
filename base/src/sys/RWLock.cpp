/*
 * Implements a reader/writer lock from a mutex, a state counter and two semaphores. The state is 0
 * when free, -1 under a writer, and otherwise the number of readers; the mutex guards it and the
 * waiting counts. A thread that cannot enter counts itself as waiting and blocks on its gate, and
 * the releasing thread hands the lock over to it. Queued writers go before readers.
 */
#include "base/RWLock.h"

#include <new>

namespace {

// The out-of-memory exception keeps the text callers have always seen.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

}  // namespace

void RWLock_Create(RWLock** out) {
    RWLock* lock = new (std::nothrow) RWLock;
    if (!lock)
        throw BadAllocation();
    *out = lock;
}

void RWLock_Acquire(int32_t mode, RWLockHolder* holder) {
    if (!holder)
        return;
    RWLock* lock = holder->lock;
    // Clearing the holder makes a later RWLock_ReleaseHeld do nothing, so a lock that was not
    // taken is not released.
    if ((mode != RWLockShared && mode != RWLockExclusive) || !lock) {
        holder->lock = nullptr;
        return;
    }
    bool wait = false;
    {
        std::lock_guard<std::mutex> guard(lock->guard);
        if (mode == RWLockShared) {
            // A queued writer holds back new readers even while others are reading, so steady
            // reading cannot starve it. A thread that already holds the lock shared must therefore
            // not ask for it again.
            if (lock->waitingWriters > 0 || lock->state == -1) {
                ++lock->waitingReaders;
                wait = true;
            } else {
                ++lock->state;
            }
        } else {
            if (lock->state != 0) {
                ++lock->waitingWriters;
                wait = true;
            } else {
                lock->state = -1;
            }
        }
    }
    // The thread that wakes us has already counted us into the state.
    if (wait)
        (mode == RWLockShared ? lock->readerGate : lock->writerGate).acquire();
}

void RWLock_AcquireHeld(int32_t mode, RWLock* lock, RWLockHolder* holder) {
    if (!holder)
        return;
    holder->lock = lock;
    RWLock_Acquire(mode, holder);
}

void RWLock_Release(RWLock* lock) {
    if (!lock)
        return;
    std::counting_semaphore<0x7FFFFFFF>* gate = nullptr;
    std::ptrdiff_t count = 0;
    {
        std::lock_guard<std::mutex> guard(lock->guard);
        if (lock->state > 0)
            --lock->state;
        else if (lock->state == -1)
            lock->state = 0;
        if (lock->state == 0) {
            if (lock->waitingWriters > 0) {
                // The state is set for the woken thread before the mutex is dropped, so no
                // newcomer can slip in ahead of it.
                lock->state = -1;
                --lock->waitingWriters;
                gate = &lock->writerGate;
                count = 1;
            } else if (lock->waitingReaders > 0) {
                // All queued readers enter together: with three waiting, the state becomes 3 and
                // the gate is released three times.
                lock->state = lock->waitingReaders;
                count = lock->waitingReaders;
                lock->waitingReaders = 0;
                gate = &lock->readerGate;
            }
        }
    }
    if (gate)
        gate->release(count);
}

void RWLock_ReleaseHeld(RWLockHolder* holder) {
    if (!holder || !holder->lock)
        return;
    RWLock* lock = holder->lock;
    // Cleared first, so a second call with the same holder has no effect.
    holder->lock = nullptr;
    RWLock_Release(lock);
}

void RWLock_Destroy(RWLock* lock) {
    if (!lock)
        return;
    // Waiting threads are not woken, so nobody may hold or wait for the lock by now.
    lock->waitingReaders = 0;
    lock->waitingWriters = 0;
    lock->state = 0;
    delete lock;
}
