#pragma once
// The dispatcher thread's loop: while fewer job processes run than the
// process limit it takes the next waiting job and hands its id to the UI
// thread, then pauses (1000 ms). While nothing may start it sleeps on the
// queue until a job is added or a process ends, so it uses no processor time.
#include <atomic>
#include <chrono>
#include <functional>

#include "TaskDispatcher.h"

class CJobExecuteLoop
{
public:
    // Hands a taken job (by its id) to the UI thread's job start.
    using HandOver = std::function<void(int jobId)>;
    // The batch page's queueing step, run on this thread.
    using BatchStep = std::function<void()>;

    CJobExecuteLoop(CTaskDispatcher& queue, const IProcessCounts& processes, int processLimit, HandOver handOver,
                    BatchStep batchStep = {});

    // The smaller of the configured limit and the processor count; 0 or less stays.
    static int EffectiveProcessLimit(int configured, int processors);
    int ProcessLimit() const { return m_limit; }
    bool CanStartJob() const;

    // The loop; returns 0 once Stop was called.
    int Run();
    void Stop();
    bool Running() const { return m_running.load(); }
    void RequestBatchStep();
    // The pause after a job is handed over and the longest sleep (tests shorten them).
    void SetPauses(std::chrono::milliseconds afterHandOver, std::chrono::milliseconds idle);

private:
    CTaskDispatcher& m_queue;
    const IProcessCounts& m_processes;
    int m_limit;
    HandOver m_handOver;
    BatchStep m_batchStep;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_batchRequested{false};
    std::chrono::milliseconds m_afterHandOver{1000};
    std::chrono::milliseconds m_idle{1000};
};
