#pragma once
// The receiving end of the message channel of the main window ("Vemra
// Dravo"): a thread takes each message, the UI thread runs the handler, and
// the sender gets its answer only after the handler ran (the print path reads
// Message.ini right after its send returns).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "jobrunner/ProgressRecords.h"

namespace platform {
class MessageChannelReceiver;
}

// Sent by a second instance: show the first one normally and raise it.
inline constexpr uint64_t kShowWindowWParam = 100;

class ChannelBridge
{
public:
    using Handler = std::function<int64_t(uint64_t wParam, const std::vector<uint8_t>& data)>;
    // Runs `handler` on the thread of `target` (the main frame). Empty when the
    // channel could not be opened (another live receiver, no private folder).
    static std::unique_ptr<ChannelBridge> Open(wxEvtHandler* target, Handler handler);
    // A job runner's record (dwData kJobInfoCopyData, its final record among
    // them) goes to `jobInfo` on the same thread; other sizes are refused.
    using JobInfoHandler = std::function<void(const JobInfoRecord& record)>;
    static std::unique_ptr<ChannelBridge> Open(wxEvtHandler* target, Handler handler, JobInfoHandler jobInfo);
    ~ChannelBridge();
    ChannelBridge(const ChannelBridge&) = delete;
    ChannelBridge& operator=(const ChannelBridge&) = delete;

private:
    ChannelBridge(std::unique_ptr<platform::MessageChannelReceiver> receiver, wxEvtHandler* target, Handler handler,
                  JobInfoHandler jobInfo);
    void Run();

    std::unique_ptr<platform::MessageChannelReceiver> m_receiver;
    wxEvtHandler* m_target;
    Handler m_handler;
    JobInfoHandler m_jobInfo;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Asks a running first instance to show itself; false when none answered.
bool AskFirstInstanceToShow();
