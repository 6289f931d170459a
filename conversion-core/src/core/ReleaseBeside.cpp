/*
 * Keeps a per-thread chain of scopes, innermost first, and runs freeing work on a thread held by
 * the innermost one.
 */
#include "core/ReleaseBeside.h"

#include <system_error>
#include <utility>

namespace {

thread_local CReleaseScope* t_releaseScope = nullptr;

}  // namespace

CReleaseScope::CReleaseScope() : m_outer(t_releaseScope)
{
    t_releaseScope = this;
}

CReleaseScope::~CReleaseScope()
{
    // Destroying a joinable std::thread terminates the process, so the join must come first.
    if (m_release.joinable())
        m_release.join();
    t_releaseScope = m_outer;
}

void CReleaseScope::Await()
{
    for (CReleaseScope* scope = t_releaseScope; scope != nullptr; scope = scope->m_outer)
        if (scope->m_release.joinable())
            scope->m_release.join();
}

void ReleaseBeside(std::function<void()> release)
{
    CReleaseScope* scope = t_releaseScope;
    if (scope == nullptr) {
        release();
        return;
    }
    // One release at a time: a later one may free what shares the earlier's state.
    CReleaseScope::Await();
    try {
        // The function is copied, not moved, so the handler can still call it when no thread
        // starts.
        scope->m_release = std::thread(release);
    } catch (const std::system_error&) {
        release();
    }
}
