/*
 * Draws job ids from one atomic counter.
 */
#include "JobIds.h"

int JobIdCounter::Next()
{
    int current = m_value.load();
    for (;;) {
        int next = current >= kLastJobId || current < kFirstJobId - 1 ? kFirstJobId : current + 1;
        // A failed exchange reloads current, so the next round computes a fresh id.
        if (m_value.compare_exchange_weak(current, next))
            return next;
    }
}
