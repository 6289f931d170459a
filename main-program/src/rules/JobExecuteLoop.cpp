/*
 * Starts waiting jobs one at a time for as long as the number of running processes is below the
 * limit. Run does the work on its own thread, while Stop and RequestBatchStep steer it from
 * others: each sets an atomic flag first and wakes the queue second, so the loop finds the flag
 * set when it wakes.
 */
#include "JobExecuteLoop.h"

CJobExecuteLoop::CJobExecuteLoop(CTaskDispatcher& queue, const IProcessCounts& processes, int processLimit,
                                 HandOver handOver, BatchStep batchStep)
    : m_queue(queue), m_processes(processes), m_limit(processLimit), m_handOver(std::move(handOver)),
      m_batchStep(std::move(batchStep))
{
}

int CJobExecuteLoop::EffectiveProcessLimit(int configured, int processors)
{
    return configured > processors ? processors : configured;
}

bool CJobExecuteLoop::CanStartJob() const
{
    // A limit of 0 or less starts no job at all.
    return m_limit > 0 && m_processes.CountRunningProcesses(0) < m_limit;
}

void CJobExecuteLoop::SetPauses(std::chrono::milliseconds afterHandOver, std::chrono::milliseconds idle)
{
    m_afterHandOver = afterHandOver;
    m_idle = idle;
}

void CJobExecuteLoop::RequestBatchStep()
{
    m_batchRequested.store(true);
    m_queue.Wake();
}

void CJobExecuteLoop::Stop()
{
    m_running.store(false);
    m_queue.Wake();
}

int CJobExecuteLoop::Run()
{
    const auto stopped = [this] { return !m_running.load(); };
    while (m_running.load()) {
        // The flag is cleared before the step runs, so a request made during the step leads to
        // another one.
        if (m_batchRequested.exchange(false) && m_batchStep)
            m_batchStep();
        // The count is read before the queue is looked at. A job added between that look and the
        // wait then shows as a change instead of being slept through.
        const uint64_t seen = m_queue.ChangeCount();
        if (CanStartJob()) {
            if (const int jobId = m_queue.TakeNextJobId()) {
                m_handOver(jobId);
                m_queue.Pause(m_afterHandOver, stopped);
                continue;
            }
        }
        // Nothing may start: sleep until a job is added, a process ends or a
        // batch step is asked for (the idle timeout bounds a missed wake).
        m_queue.WaitForChange(seen, m_idle, [this] { return !m_running.load() || m_batchRequested.load(); });
    }
    return 0;
}
