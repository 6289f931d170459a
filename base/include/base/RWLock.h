#pragma once
#include <cstdint>
#include <mutex>
#include <semaphore>

// Reader-writer lock: many readers together or one writer alone. Writers go
// first: once a writer waits, new readers queue behind it, and a lock that
// falls free is handed to one waiting writer before any waiting reader; all
// waiting readers are then admitted at once. Not recursive: a thread that
// holds the lock and acquires it again blocks for ever. Any thread may
// acquire and release. Readers can starve while writers keep arriving.
struct RWLock {
    std::mutex guard;                                   // protects the counters
    std::counting_semaphore<0x7FFFFFFF> readerGate{0};  // readers wait here
    std::counting_semaphore<0x7FFFFFFF> writerGate{0};  // writers wait here
    int32_t waitingReaders = 0;
    int32_t waitingWriters = 0;
    int32_t state = 0;  // 0 free, n > 0 held by n readers, -1 held by a writer
};

// What a guarded call holds: the lock it must release, or null.
struct RWLockHolder {
    RWLock* lock = nullptr;
};

enum : int32_t { RWLockShared = 0, RWLockExclusive = 1 };

// Stores a new lock in *out; throws std::bad_alloc ("bad allocation") when
// memory runs out.
void RWLock_Create(RWLock** out);
// Takes holder->lock in the given mode (0 shared, 1 exclusive), blocking until
// granted. Any other mode clears the holder and takes nothing.
void RWLock_Acquire(int32_t mode, RWLockHolder* holder);
// Takes lock in the given mode and stores it in the holder; the holder gets
// null (and nothing is taken) for a null lock or any other mode.
void RWLock_AcquireHeld(int32_t mode, RWLock* lock, RWLockHolder* holder);
// Gives up one hold, shared or exclusive, and wakes the waiters it hands the
// lock to.
void RWLock_Release(RWLock* lock);
// Releases the held lock and clears the holder; nothing for an empty holder.
void RWLock_ReleaseHeld(RWLockHolder* holder);
// Frees a lock that nobody holds or waits for; null is ignored.
void RWLock_Destroy(RWLock* lock);

// Holds a lock for one scope and releases it on every way out.
class RWLockScope {
public:
    RWLockScope(RWLock* lock, int32_t mode) {
        m_holder.lock = lock;
        RWLock_Acquire(mode, &m_holder);
    }
    ~RWLockScope() { RWLock_ReleaseHeld(&m_holder); }
    RWLockScope(const RWLockScope&) = delete;
    RWLockScope& operator=(const RWLockScope&) = delete;

private:
    RWLockHolder m_holder;
};
