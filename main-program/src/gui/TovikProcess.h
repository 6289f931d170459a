#pragma once
// The toolkit's handle of one running job runner. Its end goes to the main
// frame; once the frame has let go of it (the frame closes while the runner
// still runs), the toolkit deletes it when the runner ends.
#include <memory>

#include <wx/process.h>

class CTovikMainFrame;

class CTovikProcess : public wxProcess
{
public:
    explicit CTovikProcess(CTovikMainFrame* frame);
    ~CTovikProcess() override;
    // exitCode: the status 0..255, or minus the signal that ended it.
    void OnTerminate(int pid, int exitCode) override;
    // The process list's handle: deletes an ended process after the current
    // event; hands a running one to the toolkit.
    static std::shared_ptr<void> MakeHandle(CTovikProcess* process);

private:
    CTovikMainFrame* m_frame;
    bool m_ended = false;
};
