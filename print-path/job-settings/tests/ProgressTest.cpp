// The print progress message: its target by job id and its payload.
#include <cstring>
#include <thread>

#include "printjob/PrintProgress.h"
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/TempNames.h"
#include "jobrunner/ProgressRecords.h"
#include "platform/MessageChannel.h"

namespace {

// Plays the tray and the main window: a thread waits on a channel and copies what arrives into a
// Received, while the test calls SendPrintProgress on its own thread. Sending waits for the reply,
// so the listener must run beside it. Received has no lock of its own; a test reads it after
// joining the thread.
struct Received {
    bool got = false;
    uint64_t dwData = 0;
    std::vector<uint8_t> data;
};

// Receives at most one message on the channel of that title within the time.
std::thread Listen(platform::MessageChannelReceiver* receiver, Received* out, int timeoutMs, bool answer = true)
{
    // Copies the two pointers, so the receiver and the Received must outlive the thread: each test
    // joins it before they go.
    return std::thread([=] {
        auto message = receiver->Receive(timeoutMs);
        if (!message)
            return;
        out->got = true;
        out->dwData = message->DwData();
        out->data = message->Data();
        // Without this reply the sender gets no answer and reports false.
        if (answer)
            message->Reply(1);
    });
}

std::unique_ptr<platform::MessageChannelReceiver> Open(const char16_t* title)
{
    std::error_code ec;
    auto receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, title, ec);
    EXPECT_TRUE(receiver) << ec.message();
    return receiver;
}

// Gives each test a runtime folder of its own, removed with what the test left in it.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "progress", ec);
        ASSERT_FALSE(m_folder.empty());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_old = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string m_folder, m_old;
};

// The job id is the first four bytes of the payload; memcpy reads them whatever their alignment.
int32_t JobIdOf(const Received& r)
{
    int32_t id = -1;
    std::memcpy(&id, r.data.data(), 4);
    return id;
}

}  // namespace

TEST_F(ProgressTest, ProgressGoesToTheTrayOrTheMainWindowByJobId)
{
    auto tray = Open(printjob::kTrayTitle);
    auto main = Open(printjob::kMainWindowTitle);
    ASSERT_TRUE(tray && main);
    // Both sides of each border: 9999 and 30000 still reach the tray but are recorded as 0, and
    // 20000 is the first id for the main window.
    struct Case {
        int32_t jobId;
        bool toMain;
        int32_t recorded;
    } cases[] = {{19999, false, 19999}, {20000, true, 20000}, {30000, false, 0}, {9999, false, 0}, {10000, false, 10000}};
    for (const Case& c : cases) {
        Received atTray, atMain;
        // The main window's listener waits 300 ms when it should hear nothing, which keeps the
        // tray cases short.
        std::thread t1 = Listen(tray.get(), &atTray, 3000), t2 = Listen(main.get(), &atMain, c.toMain ? 3000 : 300);
        EXPECT_TRUE(printjob::SendPrintProgress(u"Arial -> DejaVu Sans", c.jobId)) << c.jobId;
        t1.join();
        t2.join();
        // The other listener still waits for its time; only one got the record.
        const Received& got = c.toMain ? atMain : atTray;
        EXPECT_TRUE(got.got) << c.jobId;
        EXPECT_FALSE((c.toMain ? atTray : atMain).got) << c.jobId;
        ASSERT_EQ(got.data.size(), 4194u);
        EXPECT_EQ(got.dwData, 0x10001u);
        EXPECT_EQ(JobIdOf(got), c.recorded);
        JobInfoRecord record;
        std::memcpy(&record, got.data.data(), sizeof record);
        EXPECT_EQ(record.Type, 7);
        EXPECT_EQ(std::u16string(record.Message), u"Arial -> DejaVu Sans");
        // The record fills bytes 0 to 2095; the other 2098 of the 4194 must be zero.
        for (size_t k = 2096; k < got.data.size(); ++k)
            ASSERT_EQ(got.data[k], 0) << k;
    }
}

TEST_F(ProgressTest, ProgressWithoutItsReceiverIsDropped)
{
    auto tray = Open(printjob::kTrayTitle);
    Received atTray;
    std::thread t = Listen(tray.get(), &atTray, 300);
    // 25000 belongs to the main window, which is not open here. The open tray must not get the
    // record in its place.
    EXPECT_FALSE(printjob::SendPrintProgress(u"lost", 25000));
    t.join();
    EXPECT_FALSE(atTray.got);
}

TEST_F(ProgressTest, ProgressToAReceiverThatNeverAnswersEnds)
{
    auto tray = Open(printjob::kTrayTitle);
    Received atTray;
    // The listener takes the message but does not reply, so Send has to give up by itself.
    std::thread t = Listen(tray.get(), &atTray, 10000, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(printjob::SendPrintProgress(u"held", 12000));
    t.join();
    EXPECT_TRUE(atTray.got);
    // Leaves room above the 5 second send timeout, yet would catch a sender that waits much
    // longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}
