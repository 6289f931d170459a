#pragma once
// The dispatcher thread: runs the job queue's loop and hands each taken job
// to the main frame as a start-job event (the job id in the event's int). The
// frame stops it and waits for it before the queue goes.
#include <memory>

#include <wx/thread.h>

#include "JobExecuteLoop.h"

class CTovikMainFrame;

class CJobExecuteThread : public wxThread
{
public:
    CJobExecuteThread(CTovikMainFrame* frame, CTaskDispatcher& queue, const IProcessCounts& processes);
    CJobExecuteLoop& Loop() { return m_loop; }
    // Creates and runs the thread; false when it could not (no job ever starts).
    bool Start();
    // Ends the loop and waits for the thread.
    void StopAndWait();

protected:
    ExitCode Entry() override;

private:
    CJobExecuteLoop m_loop;
    bool m_started = false;
};
