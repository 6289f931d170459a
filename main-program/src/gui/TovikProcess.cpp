#include "TovikProcess.h"

#include <wx/app.h>

#include "TovikMainFrame.h"

CTovikProcess::CTovikProcess(CTovikMainFrame* frame) : wxProcess(static_cast<wxEvtHandler*>(nullptr), -1), m_frame(frame)
{
}

CTovikProcess::~CTovikProcess() = default;

void CTovikProcess::OnTerminate(int pid, int exitCode)
{
    m_ended = true;
    if (m_frame != nullptr) {
        m_frame->OnJobProcessEnded(pid, exitCode);
        return;  // the frame's process list released this object
    }
    wxProcess::OnTerminate(pid, exitCode);  // detached: deletes this
}

std::shared_ptr<void> CTovikProcess::MakeHandle(CTovikProcess* process)
{
    return std::shared_ptr<void>(process, [](void* p) {
        auto* self = static_cast<CTovikProcess*>(p);
        if (self->m_ended) {
            // Still inside its own OnTerminate: deleted once that returned.
            if (wxTheApp != nullptr)
                wxTheApp->CallAfter([self] { delete self; });
            else
                delete self;
            return;
        }
        self->m_frame = nullptr;
        self->Detach();
    });
}
