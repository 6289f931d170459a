#pragma once
// Work that only frees what a conversion no longer needs (a source
// document's parsed objects) runs beside the rest of the conversion: while
// a CReleaseScope is held on the calling thread, ReleaseBeside runs it on a
// thread of its own, and the scope waits for it when it ends. Without a
// scope, or without a thread, it runs at once.
#include <functional>
#include <thread>

class CReleaseScope
{
public:
    CReleaseScope();
    // Waits for the release begun in the scope.
    ~CReleaseScope();
    CReleaseScope(const CReleaseScope&) = delete;
    CReleaseScope& operator=(const CReleaseScope&) = delete;

    // Waits for the releases begun in this thread's scopes, if any.
    static void Await();

private:
    friend void ReleaseBeside(std::function<void()> release);

    CReleaseScope* m_outer;
    std::thread m_release;
};

void ReleaseBeside(std::function<void()> release);
