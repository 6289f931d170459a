/*
 * Runs the job loop on its own joinable thread and queues each taken job's id as an event for the
 * frame, so the frame handles it outside this thread.
 */
#include "JobExecuteThread.h"

#include <pthread.h>

#include <thread>

#include "MainFolders.h"
#include "ProgramEvents.h"
#include "TovikMainFrame.h"

namespace {

int ProcessorCount()
{
    // The library returns 0 when the count is unknown; 1 is used then.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace

CJobExecuteThread::CJobExecuteThread(CTovikMainFrame* frame, CTaskDispatcher& queue, const IProcessCounts& processes)
    : wxThread(wxTHREAD_JOINABLE),
      m_loop(queue, processes, CJobExecuteLoop::EffectiveProcessLimit(GetConvertProcessLimit(), ProcessorCount()),
             [frame](int jobId) {
                 // wxQueueEvent takes ownership of the event, so nothing deletes it here.
                 auto* event = new wxCommandEvent(DRAVO_EVT_START_JOB, 0);
                 event->SetInt(jobId);
                 wxQueueEvent(frame, event);
             },
             [frame] { frame->RunBatchStep(); })
{
}

wxThread::ExitCode CJobExecuteThread::Entry()
{
    // Named, so that a look at the process's threads finds it.
    ::pthread_setname_np(::pthread_self(), "JobDispatcher");
    return reinterpret_cast<ExitCode>(static_cast<intptr_t>(m_loop.Run()));
}

bool CJobExecuteThread::Start()
{
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR)
        return false;
    m_started = true;
    return true;
}

void CJobExecuteThread::StopAndWait()
{
    // The loop must be told to stop first, or Wait would block on it; m_started keeps a second
    // call from joining again.
    m_loop.Stop();
    if (m_started)
        Wait();
    m_started = false;
}
