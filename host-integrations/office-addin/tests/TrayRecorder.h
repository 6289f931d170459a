/*
 * Listens on the tray's channel in a background thread and keeps a copy of each progress record,
 * so that a test can check what was sent. The constructor opens the receiver and starts the
 * thread; Run receives, stores under the mutex and then replies. Tests read through Records or
 * Kinds, and should ask Listening first, because a failed open leaves the recorder silent.
 */
#pragma once
// The tray's channel in the test: every progress record the add-in sends.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobrunner/ProgressRecords.h"
#include "platform/CodePage.h"
#include "platform/MessageChannel.h"

namespace addintest {

struct TrayRecord {
    int32_t job, percent, flag, kind;
    std::string first, second, title, message;
};

class TrayRecorder {
public:
    TrayRecorder()
    {
        std::error_code ec;
        m_receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"VemDravoTray", ec);
        if (m_receiver)
            m_thread = std::thread([this] { Run(); });
    }
    ~TrayRecorder()
    {
        // The flag must be set before the join, since Run tests it only between two receives.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Listening() const { return m_receiver != nullptr; }
    std::vector<TrayRecord> Records()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // "kind/percent" of every record, in order.
    std::string Kinds()
    {
        std::string out;
        for (const TrayRecord& r : Records())
            out += (out.empty() ? "" : " ") + std::to_string(r.kind) + "/" + std::to_string(r.percent);
        return out;
    }

private:
    static std::string Text(const char16_t* field)
    {
        return platform::Utf16ToUtf8(std::u16string(field)).value_or("?");
    }
    void Run()
    {
        while (!m_stop) {
            auto message = m_receiver->Receive(50);
            if (!message)
                continue;
            JobInfoRecord record{};
            // A short message leaves the rest of the record zero, and a long one is cut to the
            // record's size.
            std::memcpy(&record, message->Data().data(), std::min(sizeof record, message->Data().size()));
            // The last character of each text is zeroed so that Text finds an end inside the
            // field.
            record.FileText[kJobInfoTextChars - 1] = record.SecondText[kJobInfoTextChars - 1] = 0;
            record.ThirdText[kJobInfoTextChars - 1] = record.Message[kJobInfoTextChars - 1] = 0;
            // The lock lasts through the reply.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back({record.JobId, record.Value, record.Reserved, record.Type, Text(record.FileText),
                                 Text(record.SecondText), Text(record.ThirdText), Text(record.Message)});
            // Answered once kept: the sender goes on only after that.
            message->Reply(1);
        }
    }
    std::unique_ptr<platform::MessageChannelReceiver> m_receiver;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<TrayRecord> m_records;
};

}  // namespace addintest
