// Print job coordination: job id, page announcements, the print-state wait,
// job id locks and the stand-in for the main window's endpoint.
#include "printquir/PrintCoordination.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "jobrunner/ProgressRecords.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/MessageChannel.h"
#include "printjob/PrintJobSettings.h"
#include "printjob/PrintProgress.h"
#include "settings_env/ProfileFile.h"

namespace printquir {

namespace {

constexpr int32_t kDefaultJobId = 19999;
constexpr int32_t kPagesAnnounced = 6;
constexpr uint32_t kNeverReportedMs = 10000;
constexpr uint32_t kSilentJobMs = 180000;
constexpr int32_t kJobFinished = 2;
constexpr int32_t kJobOpen = 4;
constexpr int32_t kJobStopped = 5;
// Message.ini is read at least ten times a second: the limits count in
// milliseconds whatever the step. With the steady clock the wait also wakes
// as soon as Message.ini is written.
constexpr int kPollMs = 100;

class SteadyPrintClock final : public PrintClock {
public:
    uint32_t TickMs() override
    {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

PrintClock* g_clock = nullptr;
bool g_timedOut = false;

// Closing an inotify descriptor waits for the kernel's grace period (up to
// tens of milliseconds on a busy machine, at random): the print-state wait's
// descriptor is closed on a thread of its own, so that the print's end does
// not wait for it. The thread is joined before the next close and when the
// library ends (before its code goes).
class DescriptorCloser {
public:
    DescriptorCloser() = default;
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    ~DescriptorCloser()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void Close(int fd)
    {
        std::lock_guard<std::mutex> lock(m_guard);
        if (m_thread.joinable())
            m_thread.join();
        try {
            m_thread = std::thread([fd] { ::close(fd); });
        } catch (const std::system_error&) {
            ::close(fd);
        }
    }

private:
    std::mutex m_guard;
    std::thread m_thread;
};

DescriptorCloser& WatchCloser()
{
    static DescriptorCloser closer;
    return closer;
}

// Wakes the print-state wait when Message.ini is written or replaced in its
// folder. Events queue from the start, so a write between two reads is never
// missed.
class MessageIniWatch {
public:
    explicit MessageIniWatch(const std::u16string& path)
    {
        const std::string narrow = platform::Utf16ToUtf8(path).value_or(std::string());
        const size_t slash = narrow.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return;
        m_name = narrow.substr(slash + 1);
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, narrow.substr(0, slash).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~MessageIniWatch()
    {
        if (m_fd >= 0)
            WatchCloser().Close(m_fd);
    }
    MessageIniWatch(const MessageIniWatch&) = delete;
    MessageIniWatch& operator=(const MessageIniWatch&) = delete;

    bool Active() const { return m_fd >= 0; }

    // Up to ms; at once when Message.ini was written since the last call.
    void Wait(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (Written())
                return;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return;
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR)
                return;
        }
    }

private:
    // Reads the queued events; true when one names Message.ini.
    bool Written()
    {
        alignas(inotify_event) char events[4096];
        bool written = false;
        for (;;) {
            const ssize_t got = ::read(m_fd, events, sizeof events);
            if (got <= 0)
                return written;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                inotify_event event{};
                std::memcpy(&event, events + at, sizeof event);
                const char* name = events + at + sizeof event;
                if (event.len > 0 && std::string_view(name, ::strnlen(name, event.len)) == m_name)
                    written = true;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
    }

    int m_fd = -1;
    std::string m_name;
};

int32_t ReadMessageInt(const std::u16string& path, const char16_t* key)
{
    const std::u16string text = GetProfileText(path, u"PrintMessage", key, u"", 32);
    const std::string narrow = platform::Utf16ToUtf8(text).value_or("");
    int32_t value = 0;
    const char* begin = narrow.data();
    while (begin < narrow.data() + narrow.size() && *begin == ' ')
        ++begin;
    if (std::from_chars(begin, narrow.data() + narrow.size(), value).ec != std::errc())
        return 0;
    return value;
}

std::u16string MessageIntText(int32_t value)
{
    return platform::Utf8ToUtf16(std::to_string(value)).value_or(u"0");
}

// Message.ini is a status file of the private temporary folder: replaced
// whole, never flushed to the disk (as the job's own status).
void WriteMessageInt(const std::u16string& path, const char16_t* key, int32_t value)
{
    WriteProfileText(path, u"PrintMessage", key, MessageIntText(value).c_str(), FileDurability::Transient);
}

std::string JobIdLockPath(int32_t jobId)
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    if (folder.empty())
        return {};
    folder += "/PrintJobs";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder + "/" + std::to_string(jobId) + ".lock";
}

}  // namespace

void SetPrintClock(PrintClock* clock)
{
    g_clock = clock;
}

PrintClock& CurrentPrintClock()
{
    static SteadyPrintClock steady;
    return g_clock ? *g_clock : steady;
}

std::u16string GetDravoTempFolder()
{
    std::error_code ec;
    const std::string folder = platform::PrivateTempFolder(ec);
    if (folder.empty())
        return {};
    return platform::Utf8ToUtf16(folder + "/").value_or(u"");
}

std::u16string MessageIniPath()
{
    const std::u16string folder = GetDravoTempFolder();
    return folder.empty() ? std::u16string() : folder + u"Message.ini";
}

int32_t ReadPrintJobId()
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    if (path.empty())
        return kDefaultJobId;
    const std::optional<printjob::PrintConfig> config = printjob::ReadPrintConfig(path);
    return config && config->jobId ? *config->jobId : kDefaultJobId;
}

void NotifyPrintJobPages(int32_t pageCount, int32_t jobId, const std::u16string& notifyTitle)
{
    std::u16string receiver;
    if (jobId >= 20000 && jobId <= 29999)
        receiver = printjob::kMainWindowTitle;
    else if (jobId >= 30000 && jobId <= 39999)
        receiver = notifyTitle;
    if (receiver.empty())
        return;
    const auto target = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, receiver);
    if (!target)
        return;
    std::vector<uint8_t> payload(printjob::kPrintProgressBytes, 0);
    JobInfoRecord record{};
    record.JobId = jobId;
    record.Value = pageCount > 0 ? pageCount : 0;
    record.Type = kPagesAnnounced;
    std::memcpy(payload.data(), &record, sizeof record);
    target->Send(0, printjob::kPrintProgressData, payload.data(), payload.size(), printjob::kPrintProgressTimeoutMs);
}

int32_t WaitForPrintDone()
{
    PrintClock& clock = CurrentPrintClock();
    const std::u16string path = MessageIniPath();
    // A clock of the tests counts its pauses; the steady one wakes on writes.
    MessageIniWatch watch(g_clock == nullptr && !path.empty() ? path : std::u16string());
    const auto pause = [&] {
        if (watch.Active())
            watch.Wait(kPollMs);
        else
            clock.SleepMs(kPollMs);
    };
    if (!watch.Active())
        clock.SleepMs(kPollMs);
    int32_t type = path.empty() ? 0 : ReadMessageInt(path, u"MessageType");
    while (type != kJobFinished && type != kJobStopped) {
        const uint32_t now = clock.TickMs();
        const int32_t last = path.empty() ? 0 : ReadMessageInt(path, u"CurrentTime");
        if (last == 0) {
            if (!path.empty())
                WriteMessageInt(path, u"CurrentTime", static_cast<int32_t>(now));
        } else {
            const uint32_t silent = now - static_cast<uint32_t>(last);
            if (silent > kNeverReportedMs && type == 0)
                return 0;
            if (silent > kSilentJobMs && type != kJobOpen) {
                g_timedOut = true;
                break;
            }
        }
        pause();
        type = path.empty() ? 0 : ReadMessageInt(path, u"MessageType");
    }
    return type == kJobFinished ? 1 : 0;
}

bool PrintTimedOut()
{
    return g_timedOut;
}

void ClearPrintTimeOut()
{
    g_timedOut = false;
}

std::optional<PrintJobIdHold> PrintJobIdHold::Take(int32_t jobId)
{
    const std::string path = JobIdLockPath(jobId);
    if (path.empty())
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return PrintJobIdHold(fd, jobId);
}

std::optional<PrintJobIdHold> PrintJobIdHold::Draw()
{
    static std::mutex guard;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int32_t> ids(20000, 29999);
    int32_t start = 0;
    {
        std::lock_guard<std::mutex> lock(guard);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const int32_t id = ids(generator);
            if (auto hold = Take(id))
                return hold;
        }
        start = ids(generator);
    }
    // Crowded: every id in turn from a drawn start.
    for (int32_t k = 0; k < 10000; ++k)
        if (auto hold = Take(20000 + (start - 20000 + k) % 10000))
            return hold;
    return std::nullopt;
}

PrintJobIdHold::~PrintJobIdHold()
{
    // The file stays: removing it could let two holders lock two files of one name.
    if (m_fd >= 0)
        ::close(m_fd);
}

void RecordPrintMessage(int32_t type, uint32_t tickMs)
{
    const std::u16string path = MessageIniPath();
    if (path.empty())
        return;
    // Both in one rewrite: a reader never sees the time of one record with
    // the type of another.
    const std::u16string time = MessageIntText(static_cast<int32_t>(tickMs));
    const std::u16string kind = MessageIntText(type);
    const ProfileEntry entries[] = {{u"CurrentTime", time.c_str()}, {u"MessageType", kind.c_str()}};
    WriteProfileTexts(path, u"PrintMessage", entries, FileDurability::Transient);
}

std::unique_ptr<PrintMessageWindow> PrintMessageWindow::Open()
{
    std::error_code ec;
    auto receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle,
                                                           printjob::kMainWindowTitle, ec);
    if (!receiver)
        return nullptr;
    return std::unique_ptr<PrintMessageWindow>(new PrintMessageWindow(std::move(receiver)));
}

PrintMessageWindow::PrintMessageWindow(std::unique_ptr<platform::MessageChannelReceiver> receiver)
    : m_receiver(std::move(receiver))
{
    m_thread = std::thread([this] { Run(); });
}

PrintMessageWindow::~PrintMessageWindow()
{
    m_stop = true;
    m_receiver->Interrupt();
    if (m_thread.joinable())
        m_thread.join();
}

void PrintMessageWindow::Run()
{
    while (!m_stop) {
        std::unique_ptr<platform::ReceivedMessage> message = m_receiver->Receive(100);
        if (!message)
            continue;
        if (message->DwData() != printjob::kPrintProgressData || message->Data().size() < sizeof(JobInfoRecord)) {
            message->Reply(0);
            continue;
        }
        JobInfoRecord record{};
        std::memcpy(&record, message->Data().data(), sizeof record);
        // A page's record only keeps the wait from timing out: its sender
        // goes on printing while it is written. Any other record is in
        // Message.ini before its sender has the answer.
        if (record.Type == printjob::kPrintMessagePage) {
            message->Reply(0);
            RecordPrintMessage(record.Type, SteadyPrintClock().TickMs());
            continue;
        }
        RecordPrintMessage(record.Type, SteadyPrintClock().TickMs());
        message->Reply(0);
    }
}

}  // namespace printquir
