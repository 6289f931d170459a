/*
 * Carries messages from a channel thread to the UI thread and the answers back. Run takes one
 * message, posts its handler to the target window with CallAfter and waits on a future until the
 * handler has run, so messages are handled strictly one after another. AskFirstInstanceToShow is
 * the sending side, meant for a second instance.
 */
#include "ChannelBridge.h"

#include <cstring>
#include <future>

#include "WindowMessages.h"
#include "platform/MessageChannel.h"

std::unique_ptr<ChannelBridge> ChannelBridge::Open(wxEvtHandler* target, Handler handler)
{
    return Open(target, std::move(handler), nullptr);
}

std::unique_ptr<ChannelBridge> ChannelBridge::Open(wxEvtHandler* target, Handler handler, JobInfoHandler jobInfo)
{
    std::error_code ec;
    auto receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, kMainWindowTitle, ec);
    if (!receiver)
        return nullptr;
    return std::unique_ptr<ChannelBridge>(
        new ChannelBridge(std::move(receiver), target, std::move(handler), std::move(jobInfo)));
}

ChannelBridge::ChannelBridge(std::unique_ptr<platform::MessageChannelReceiver> receiver, wxEvtHandler* target,
                             Handler handler, JobInfoHandler jobInfo)
    : m_receiver(std::move(receiver)), m_target(target), m_handler(std::move(handler)), m_jobInfo(std::move(jobInfo))
{
    m_thread = std::thread([this] { Run(); });
}

ChannelBridge::~ChannelBridge()
{
    // The flag must be set before the join, because Run leaves its loops only when it sees it. The
    // receiver is destroyed after the join, so Run never uses a dead one.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ChannelBridge::Run()
{
    while (!m_stop) {
        std::unique_ptr<platform::ReceivedMessage> message = m_receiver->Receive(100);
        if (!message)
            continue;
        // The promise is shared because the queued call may outlive this loop pass: when the
        // bridge stops early, the lambda still has a valid promise to fulfil.
        auto done = std::make_shared<std::promise<int64_t>>();
        std::future<int64_t> answer = done->get_future();
        uint64_t wParam = message->WParam();
        auto data = std::make_shared<std::vector<uint8_t>>(message->Data());
        if (message->DwData() == kJobInfoCopyData) {
            if (!m_jobInfo || data->size() != sizeof(JobInfoRecord)) {
                message->Reply(0);
                continue;
            }
            JobInfoRecord record;
            std::memcpy(&record, data->data(), sizeof record);
            // The lambda gets its own copy of the handler, so a call still queued after the bridge
            // is gone does not reach into it.
            JobInfoHandler jobInfo = m_jobInfo;
            m_target->CallAfter([jobInfo, record, done] {
                jobInfo(record);
                done->set_value(0);
            });
        } else {
            Handler handler = m_handler;
            m_target->CallAfter([handler, wParam, data, done] { done->set_value(handler(wParam, *data)); });
        }
        // The UI thread may be closing the window and waiting for this thread:
        // the wait gives up when asked to stop.
        while (!m_stop && answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        }
        // After a stop the answer may be missing, and get() would then block the join in the
        // destructor.
        if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            message->Reply(answer.get());
    }
}

bool AskFirstInstanceToShow()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto target = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, kMainWindowTitle);
        if (target && target->Send(kShowWindowWParam, 0, nullptr, 0, 800))
            return true;
        // The first instance may be starting: its channel opens before its splash.
        if (attempt < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
