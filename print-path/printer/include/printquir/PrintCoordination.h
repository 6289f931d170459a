#pragma once
// The protocol around one print of the document printer: the job id the
// caller left in the job settings, the page count announced to the job's
// owner, the wait for the printer side's end of the job (seen in the main
// window's Message.ini), the job ids of 20000-29999 held by a lock file each,
// and the main window's endpoint for prints while no main window listens.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {
class MessageChannelReceiver;
}

namespace printquir {

// The tick count and the pauses of the print-state wait; tests put a clock
// of their own in (SetPrintClock(nullptr) gives the steady clock back).
class PrintClock {
public:
    virtual ~PrintClock() = default;
    // Milliseconds of the monotonic clock, as Message.ini's CurrentTime holds them.
    virtual uint32_t TickMs() = 0;
    virtual void SleepMs(int ms) = 0;
};
void SetPrintClock(PrintClock* clock);
PrintClock& CurrentPrintClock();

// The product temporary folder with a trailing '/' (the private temporary
// folder); empty when there is none.
std::u16string GetDravoTempFolder();
// Message.ini in it.
std::u16string MessageIniPath();

// [PrintConfig] JobID of the user's QUIRPRINTER.ini; 19999 without one.
int32_t ReadPrintJobId();
// One progress record of message type 6 (progress = pageCount when
// positive): to the main window for job ids 20000-29999, to the window
// titled notifyTitle for 30000-39999, else nowhere.
void NotifyPrintJobPages(int32_t pageCount, int32_t jobId, const std::u16string& notifyTitle);
// 1 when the printer side reported the end of the job, 0 when it stopped,
// never reported (about 10 s) or fell silent for 180 s (MessageType other
// than 4: the time-out flag is set then).
int32_t WaitForPrintDone();
// Set by WaitForPrintDone after its 180 s, cleared at the start of each call.
bool PrintTimedOut();
void ClearPrintTimeOut();

// A job id held by this process: a lock file per id in the private
// temporary folder (PrintJobs/<id>.lock), locked while the object lives.
class PrintJobIdHold {
public:
    // The id when no other print holds it.
    static std::optional<PrintJobIdHold> Take(int32_t jobId);
    // An id of 20000-29999 that no running print holds, drawn by one seeded
    // generator; nullopt when none is free.
    static std::optional<PrintJobIdHold> Draw();
    PrintJobIdHold(PrintJobIdHold&& other) noexcept : m_fd(other.m_fd), m_id(other.m_id) { other.m_fd = -1; }
    PrintJobIdHold& operator=(PrintJobIdHold&&) = delete;
    PrintJobIdHold(const PrintJobIdHold&) = delete;
    ~PrintJobIdHold();
    int32_t Id() const { return m_id; }

private:
    PrintJobIdHold(int fd, int32_t id) : m_fd(fd), m_id(id) {}
    int m_fd;
    int32_t m_id;
};

// The main window's endpoint ("Vemra Dravo") held while no main window
// listens: each print progress record that reaches it is written into
// Message.ini ([PrintMessage] CurrentTime, MessageType) as the main window
// does: before the record's sender has its answer, but a page's record
// after it (that record only keeps the print-state wait from timing out, and
// the printer side goes on meanwhile). When a main window runs, Open gives
// null and it keeps that role.
class PrintMessageWindow {
public:
    static std::unique_ptr<PrintMessageWindow> Open();
    ~PrintMessageWindow();
    PrintMessageWindow(const PrintMessageWindow&) = delete;
    PrintMessageWindow& operator=(const PrintMessageWindow&) = delete;

private:
    explicit PrintMessageWindow(std::unique_ptr<platform::MessageChannelReceiver> receiver);
    void Run();
    std::unique_ptr<platform::MessageChannelReceiver> m_receiver;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Records one print message in Message.ini as the main window does.
void RecordPrintMessage(int32_t type, uint32_t tickMs);

}  // namespace printquir
