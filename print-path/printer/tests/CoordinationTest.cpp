// The print-state wait under a clock of the test's, the page announcements
// to the job's owner, the job id locks and the stand-in main window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "PrinterTestSupport.h"
#include "jobrunner/ProgressRecords.h"
#include "platform/MessageChannel.h"
#include "printjob/PrintJobSettings.h"
#include "printjob/PrintProgress.h"
#include "settings_env/ProfileFile.h"

namespace printer_test {
namespace {

// Runs the tests in a sandbox with a fake clock. The time-out flag and Message.ini outlive a
// single wait, so SetUp clears both; a leftover end message would finish the next wait at once.
class CoordinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printquir::ClearPrintTimeOut();
        std::remove(U8(printquir::MessageIniPath()).c_str());
    }
    Sandbox m_sandbox;
    FakeClock m_clock;
};

// Runs the wait once for each row, with fake time moving only as the wait sleeps, so limits of
// minutes are tested without real delay. Each row checks the result, the time-out flag and the
// time slept.
TEST_F(CoordinationTest, WaitEndsAsTheMessagesSay)
{
    struct Case {
        const char* name;
        int32_t type;            // written at the start, 0: no Message.ini
        int32_t age;             // seconds since CurrentTime at the start
        int32_t laterType;       // written at laterSecond (0: never)
        int32_t laterSecond;
        int32_t result;
        bool timedOut;
        uint64_t minMs, maxMs;  // the time the wait took
    };
    // The rows pin down the limits: 10 s when nothing is reported, 180 s of silence after a
    // report. In "open job" the report is 200 s old at the start, past the limit, yet the wait
    // runs on until the finish written at 400 s, hence 400000 to 400100 ms.
    const Case cases[] = {
        {"no report", 0, 0, 0, 0, 0, false, 10000, 10300},
        {"finished", 2, 0, 0, 0, 1, false, 100, 100},
        {"stopped", 5, 0, 0, 0, 0, false, 100, 100},
        {"finished later", 6, 0, 2, 30, 1, false, 30000, 30100},
        // State 4 knows no limit: still waiting long after 180 s.
        {"open job", 4, 200, 2, 400, 1, false, 400000, 400100},
        {"silent job", 6, 200, 0, 0, 0, true, 100, 100},
        {"silent after a while", 1, 0, 0, 0, 0, true, 180000, 180300},
        // A CurrentTime ahead of the clock (another boot): no report ever came.
        {"time ahead", 0, -100, 0, 0, 0, false, 100, 100},
    };
    for (const Case& c : cases) {
        printquir::ClearPrintTimeOut();
        std::remove(U8(printquir::MessageIniPath()).c_str());
        // The clock runs on from row to row, so times are measured from here.
        const uint32_t start = m_clock.now;
        // The age alone is enough to write the file: "time ahead" has type 0 but age -100. The
        // unsigned subtraction wraps, which puts CurrentTime 100000 ms after start.
        if (c.type != 0 || c.age != 0)
            WriteMessage(c.type, start - static_cast<uint32_t>(c.age * 1000));
        // Writes the later message when the elapsed time is exactly laterSecond, so the wait's
        // sleeps have to land on that moment: 30000 ms for "finished later".
        m_clock.onSleep = [&](uint32_t now) {
            if (c.laterType != 0 && now - start == static_cast<uint32_t>(c.laterSecond * 1000))
                WriteMessage(c.laterType, now);
        };
        const uint64_t before = m_clock.slept;
        EXPECT_EQ(printquir::WaitForPrintDone(), c.result) << c.name;
        EXPECT_EQ(printquir::PrintTimedOut(), c.timedOut) << c.name;
        const uint64_t took = m_clock.slept - before;
        EXPECT_GE(took, c.minMs) << c.name;
        EXPECT_LE(took, c.maxMs) << c.name;
        // The callback refers to this row's c and start, so it must be gone before the next row.
        m_clock.onSleep = nullptr;
    }
}

// Nothing in the test writes a start time, so a CurrentTime found in the file was put there by the
// wait itself. Only then does the callback report the finish, and the wait ends 200 ms after it
// began.
TEST_F(CoordinationTest, TheWaitStartsTheCountInMessageIni)
{
    m_clock.onSleep = [&](uint32_t) {
        const std::u16string text = GetProfileText(printquir::MessageIniPath(), u"PrintMessage", u"CurrentTime", u"", 32);
        if (!text.empty())
            WriteMessage(2, m_clock.now);
    };
    const uint32_t start = m_clock.now;
    EXPECT_EQ(printquir::WaitForPrintDone(), 1);
    m_clock.onSleep = nullptr;
    EXPECT_EQ(m_clock.now - start, 200u);
}

// The same wait with real time and a second thread as the printer side: type 6 after 50 ms, the
// end message 250 ms later. Both ends, finished and stopped, must be seen without a time-out.
TEST_F(CoordinationTest, WithTheSteadyClockTheWaitFollowsMessageIniAsItIsWritten)
{
    // nullptr puts the built-in clock in use. The fake one is set again at the end of the test.
    printquir::SetPrintClock(nullptr);
    struct Case {
        const char* name;
        int32_t last;  // written after the announcement
        int32_t result;
    };
    for (const Case& c : {Case{"finished", 2, 1}, Case{"stopped", 5, 0}}) {
        // The first round leaves its end message in the file, which would end the second wait
        // before its printer side has written.
        std::remove(U8(printquir::MessageIniPath()).c_str());
        std::thread printerSide([&] {
            printquir::PrintClock& steady = printquir::CurrentPrintClock();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            WriteMessage(6, steady.TickMs());
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            WriteMessage(c.last, steady.TickMs());
        });
        EXPECT_EQ(printquir::WaitForPrintDone(), c.result) << c.name;
        EXPECT_FALSE(printquir::PrintTimedOut()) << c.name;
        // Joined before the next round removes the file, so a late write can't land in that round.
        printerSide.join();
    }
    printquir::SetPrintClock(&m_clock);
}

// The inotify descriptors this process holds.
int InotifyDescriptors()
{
    int count = 0;
    std::error_code ec;
    // Linux lists a process's descriptors as links in /proc/self/fd, and those of inotify lead to
    // a fixed name. A link that can't be read gives an empty path and isn't counted.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Each wait's watch is closed after it (beside the caller's next steps, so
// the last one may still be open): waits in turn hold no more than one.
TEST_F(CoordinationTest, TheWaitsWatchesAreClosedAfterThem)
{
    printquir::SetPrintClock(nullptr);
    // Counted before the first wait, so descriptors opened elsewhere in the process don't disturb
    // the comparison.
    const int before = InotifyDescriptors();
    // Four rounds make a leak visible: one watch left open per wait would stand at before + 4 in
    // the end, while before + 1 is the limit.
    for (int round = 0; round < 4; ++round) {
        std::remove(U8(printquir::MessageIniPath()).c_str());
        std::thread printerSide([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WriteMessage(2, printquir::CurrentPrintClock().TickMs());
        });
        EXPECT_EQ(printquir::WaitForPrintDone(), 1) << round;
        printerSide.join();
        EXPECT_LE(InotifyDescriptors(), before + 1) << round;
    }
    printquir::SetPrintClock(&m_clock);
}

// 19999 is the answer both without a settings file and with one whose config was given no job id.
// Once 23456 is written, that is what comes back.
TEST_F(CoordinationTest, JobIdComesFromTheSettings)
{
    EXPECT_EQ(printquir::ReadPrintJobId(), 19999);
    std::error_code ec;
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    printjob::PrintConfig config;
    config.destFile = u"/tmp/x.quir";
    ASSERT_EQ(printjob::WritePrintConfig(settings, config), 0);
    EXPECT_EQ(printquir::ReadPrintJobId(), 19999);
    config.jobId = 23456;
    ASSERT_EQ(printjob::WritePrintConfig(settings, config), 0);
    EXPECT_EQ(printquir::ReadPrintJobId(), 23456);
}

// A window of the test that collects the records sent to it.
struct Listener {
    // The constructor can't report a failure itself; receiver stays null, and the test asserts on
    // it before use.
    explicit Listener(const std::u16string& title)
    {
        std::error_code ec;
        receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, title, ec);
    }
    // Runs send on a second thread while this one receives and answers. It tries three times, with
    // 3 s for the first record to arrive and 300 ms for the others. Two records therefore end with
    // one empty try, which also shows that no third one came.
    std::vector<JobInfoRecord> Collect(const std::function<void()>& send)
    {
        std::vector<JobInfoRecord> records;
        std::thread sender(send);
        for (int k = 0; k < 3; ++k) {
            std::unique_ptr<platform::ReceivedMessage> message = receiver->Receive(k == 0 ? 3000 : 300);
            if (!message)
                continue;
            EXPECT_EQ(message->DwData(), printjob::kPrintProgressData);
            EXPECT_EQ(message->Data().size(), printjob::kPrintProgressBytes);
            JobInfoRecord record{};
            // Copied into a real record rather than read in place, as the received bytes needn't
            // be aligned for it.
            std::memcpy(&record, message->Data().data(), sizeof record);
            records.push_back(record);
            // Answers the sender, so that its next announcement can follow.
            message->Reply(0);
        }
        sender.join();
        return records;
    }
    std::unique_ptr<platform::MessageChannelReceiver> receiver;
};

// The job id decides who hears of the pages: 20000 to 29999 belong to the main window, whatever
// title is given, and 30000 goes to the window with the title. Both limits of the main range are
// tried, together with ids that reach nobody.
TEST_F(CoordinationTest, PagesAreAnnouncedToTheJobsOwner)
{
    Listener main(printjob::kMainWindowTitle);
    Listener other(u"Batch Window");
    ASSERT_TRUE(main.receiver && other.receiver);
    auto mainRecords = main.Collect([] {
        printquir::NotifyPrintJobPages(7, 29999, u"Batch Window");
        printquir::NotifyPrintJobPages(-3, 20000, u"");
        // Not the main window's: 19999 and 40000 go nowhere, 30000 to the title.
        printquir::NotifyPrintJobPages(5, 19999, u"Batch Window");
        printquir::NotifyPrintJobPages(5, 40000, u"Batch Window");
    });
    // Four calls, two records: those for 19999 and 40000 must not show up here.
    ASSERT_EQ(mainRecords.size(), 2u);
    EXPECT_EQ(mainRecords[0].JobId, 29999);
    EXPECT_EQ(mainRecords[0].Value, 7);
    EXPECT_EQ(mainRecords[0].Type, 6);
    EXPECT_EQ(mainRecords[0].FileText[0], u'\0');
    // The call passed -3, and a negative page count is sent as 0.
    EXPECT_EQ(mainRecords[1].Value, 0);
    auto otherRecords = other.Collect([] { printquir::NotifyPrintJobPages(2, 30000, u"Batch Window"); });
    ASSERT_EQ(otherRecords.size(), 1u);
    EXPECT_EQ(otherRecords[0].JobId, 30000);
    EXPECT_EQ(otherRecords[0].Value, 2);
}

TEST_F(CoordinationTest, StandInMainWindowWritesMessageIni)
{
    std::unique_ptr<printquir::PrintMessageWindow> window = printquir::PrintMessageWindow::Open();
    ASSERT_TRUE(window);
    // Only one main window: a second stand-in (or the main program's) is refused.
    EXPECT_FALSE(printquir::PrintMessageWindow::Open());
    EXPECT_TRUE(printjob::SendPrintProgress(nullptr, 21000, printjob::kPrintMessageDone, 0));
    const std::u16string path = printquir::MessageIniPath();
    EXPECT_EQ(GetProfileText(path, u"PrintMessage", u"MessageType", u"", 32), u"2");
    EXPECT_FALSE(GetProfileText(path, u"PrintMessage", u"CurrentTime", u"", 32).empty());
    // A page's record is answered first and written after: it still comes.
    EXPECT_TRUE(printjob::SendPrintProgress(nullptr, 21000, printjob::kPrintMessagePage, 50));
    // Polls for up to 10 s, since the write follows the answer. The deadline keeps a lost record
    // from hanging the test; the check after the loop then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetProfileText(path, u"PrintMessage", u"MessageType", u"", 32) != u"1" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(GetProfileText(path, u"PrintMessage", u"MessageType", u"", 32), u"1");
    // The end of the job is written before its sender has the answer.
    EXPECT_TRUE(printjob::SendPrintProgress(nullptr, 21000, printjob::kPrintMessageStopped, 0));
    EXPECT_EQ(GetProfileText(path, u"PrintMessage", u"MessageType", u"", 32), u"5");
    // With the window gone there is no receiver, so the send has to report failure.
    window.reset();
    EXPECT_FALSE(printjob::SendPrintProgress(nullptr, 21000, printjob::kPrintMessageDone, 0));
}

// Takes one id by number, then draws 200 more and keeps them. No drawn id may repeat, leave the
// range 20000 to 29999 or equal the one taken first.
TEST_F(CoordinationTest, JobIdsAreHeldOnce)
{
    std::optional<printquir::PrintJobIdHold> first = printquir::PrintJobIdHold::Take(21234);
    ASSERT_TRUE(first);
    EXPECT_FALSE(printquir::PrintJobIdHold::Take(21234));
    std::set<int32_t> drawn;
    // Keeps the holds alive through the loop. If they were dropped, their ids would be free again
    // and a repeat would prove nothing.
    std::vector<printquir::PrintJobIdHold> holds;
    for (int k = 0; k < 200; ++k) {
        std::optional<printquir::PrintJobIdHold> hold = printquir::PrintJobIdHold::Draw();
        ASSERT_TRUE(hold);
        EXPECT_GE(hold->Id(), 20000);
        EXPECT_LE(hold->Id(), 29999);
        EXPECT_NE(hold->Id(), 21234);
        EXPECT_TRUE(drawn.insert(hold->Id()).second) << hold->Id();
        holds.push_back(std::move(*hold));
    }
    // Destroying the hold must free the id, so the same number can be taken again.
    first.reset();
    EXPECT_TRUE(printquir::PrintJobIdHold::Take(21234));
}

}  // namespace
}  // namespace printer_test
