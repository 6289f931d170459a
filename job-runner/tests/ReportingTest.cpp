// The runner's reports: the information record, the estimator mirror, the
// side channels (report window, Message.ini), the port setting, the command
// text of the context menu and the exit status.
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "LoopbackListener.h"
#include "RunnerTestSupport.h"
#include "app/ExitStatus.h"
#include "platform/CodePage.h"
#include "report/ContextMenuCommand.h"
#include "report/JobReporting.h"
#include "report/TrayEstEngine.h"

namespace {

using namespace jobrunner;

// Builds the number from its lowest byte upwards in memory, whatever the byte order of the host:
// 24 4E 00 00 gives 0x4E24, which is 20004. The shift is done unsigned so that negative values do
// not overflow. The caller must make sure that four bytes follow the offset.
int32_t IntAt(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = static_cast<int32_t>((static_cast<uint32_t>(value) << 8) | static_cast<uint8_t>(bytes[offset + i]));
    return value;
}

float FloatAt(const std::string& bytes, size_t offset)
{
    // Copies the bits instead of converting the number: 0x3FC00000 becomes 1.5, not a value above
    // a billion.
    const int32_t bits = IntAt(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads UTF-16 units, low byte first, up to a zero unit or the end of the bytes. An odd byte at
// the end is ignored.
std::u16string TextAt(const std::string& bytes, size_t offset)
{
    std::u16string text;
    for (size_t at = offset; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

std::string Ansi(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text).value_or(std::string());
}

// Checks the record by byte offsets, as a receiver would see it: job id at 0, value at 4, a zero
// at 8, type at 12, an empty text at 16 and the message at 1576.
TEST(JobInfo, ValueAndMessageRules)
{
    struct Case
    {
        const char* label;
        std::string text;
        // Needed because a std::string cannot stand for a null pointer; when set, text is ignored.
        bool nullText;
        int32_t type;
        int32_t value;
        int32_t storedValue;
        std::u16string message;
    };
    // With its closing zero this takes 260 units or 520 bytes, and 1576 + 520 is 2096, the size of
    // the whole record. One more character leaves no room for the zero, and the message is then
    // dropped whole, not cut.
    const std::u16string longest(259, u'字');
    // A negative value is stored as 0 for type 2 (-4 becomes 0) but kept for type 11 (-7 stays
    // -7).
    const Case cases[] = {
        {"message", Ansi(u"开始转换"), false, 0, 5, 5, u"开始转换"},
        {"no text", "", true, 10, 3, 3, u""},
        {"negative value of a message", "x", false, 2, -4, 0, u"x"},
        {"negative result at the end travels", "", false, 11, -7, -7, u""},
        {"end without error", "", false, 11, 0, 0, u""},
        {"259 characters fit", Ansi(longest), false, 3, 0, 0, longest},
        {"260 characters are dropped", Ansi(longest + u"!"), false, 3, 0, 0, u""},
    };
    for (const Case& c : cases) {
        const JobInfoRecord record = BuildJobInfo(c.nullText ? nullptr : c.text.c_str(), c.type, c.value, 20004);
        std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
        EXPECT_EQ(IntAt(bytes, 0), 20004) << c.label;
        EXPECT_EQ(IntAt(bytes, 4), c.storedValue) << c.label;
        EXPECT_EQ(IntAt(bytes, 8), 0) << c.label;
        EXPECT_EQ(IntAt(bytes, 12), c.type) << c.label;
        EXPECT_EQ(TextAt(bytes, 16), u"") << c.label;
        EXPECT_EQ(TextAt(bytes, 1576), c.message) << c.label;
    }
}

class Reports : public IsolatedEnv
{
protected:
    // Reporting() is shared by all tests of the process, and some tests store a pointer to a local
    // connection in it. Resetting it here keeps that pointer from reaching the next test.
    ~Reports() override { Reporting() = RunReporting{}; }
    std::string MessageIni() const { return RuntimeFolder() + "/Message.ini"; }
};

TEST_F(Reports, SuccessfulEndsAreMarkedInMessageIni)
{
    struct Case
    {
        int32_t type;
        int32_t value;
        bool marked;
    };
    // Type 8 is marked whatever its value here, 0 or 3, while type 11 is marked only with 0.
    const Case cases[] = {{8, 0, true}, {8, 3, true}, {11, 0, true}, {11, 5, false},
                          {11, -1, false}, {10, 0, false}, {3, 0, false}};
    for (const Case& c : cases) {
        // A file left by the previous case would make an unmarked case look marked.
        std::remove(MessageIni().c_str());
        ReportJobMessage(nullptr, c.type, c.value);
        EXPECT_EQ(FileExists(MessageIni()), c.marked) << c.type << "/" << c.value;
        if (c.marked) {
            const std::string text = ReadFile(MessageIni());
            EXPECT_NE(text.find("[ConvertMessage]"), std::string::npos) << text;
            EXPECT_NE(text.find("Success=1"), std::string::npos) << text;
        }
    }
}

TEST_F(Reports, EveryReportGoesToTheWindowAndTheConnection)
{
    std::error_code ec;
    auto window = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"报告窗口", ec);
    ASSERT_TRUE(window) << ec.message();
    LoopbackListener listener;
    ProgressConnection connection;
    // The connect can finish before Accept is called, because the system completes it for a
    // listening socket. That is why both can run on one thread.
    ConnectProgressSocket(connection, listener.Port(), 2000);
    const int server = listener.Accept(2000);
    ASSERT_GE(server, 0);
    RunReporting& state = Reporting();
    state.jobId = 20009;
    state.reportWindow = FindReportWindow(u"报告窗口");
    ASSERT_TRUE(state.reportWindow);
    state.connection = &connection;

    // Sent from a second thread so that this one is free to receive the message and reply to it.
    // The future is waited for only after the reply; the other way round, a sender waiting for its
    // answer would hang the test.
    auto sent = std::async(std::launch::async, [] { ReportJobMessage(Ansi(u"第一页").c_str(), 0, 1); });
    auto message = window->Receive(5000);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->DwData(), 0x20001u);
    EXPECT_EQ(message->WParam(), 0u);
    ASSERT_EQ(message->Data().size(), 2096u);
    message->Reply(1);
    sent.get();
    // Closing this end gives ReadToEnd its end of stream; otherwise it would sit out its full
    // timeout.
    connection.socket->Close();
    const std::string stream = LoopbackListener::ReadToEnd(server, 2000);
    close(server);
    // One leading byte, 0x01, and the same 2096 bytes the window received. Offsets into the record
    // are therefore shifted by 1 in the stream.
    ASSERT_EQ(stream.size(), 2097u);
    EXPECT_EQ(static_cast<uint8_t>(stream[0]), 0x01);
    EXPECT_EQ(stream.substr(1), std::string(message->Data().begin(), message->Data().end()));
    EXPECT_EQ(IntAt(stream, 1), 20009);
    EXPECT_EQ(TextAt(stream, 1 + 1576), u"第一页");
}

TEST_F(Reports, WithoutAWindowTitleTheMainWindowsClassIsTheTarget)
{
    EXPECT_FALSE(FindReportWindow(u""));
    std::error_code ec;
    auto main = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowClass, u"Vemra Dravo", ec);
    ASSERT_TRUE(main);
    EXPECT_TRUE(FindReportWindow(u""));
    // A title that matches nothing finds no window, even though the main window is open: the class
    // is tried for an empty title only.
    EXPECT_FALSE(FindReportWindow(u"other window"));
}

TEST_F(Reports, NoListenerMeansNoSocketReportsButNoFailure)
{
    ProgressConnection connection;
    // The probe's port was free a moment ago and is closed again at the end of the block, so
    // connecting to it should be refused.
    uint16_t freePort;
    {
        LoopbackListener probe;
        freePort = probe.Port();
    }
    ConnectProgressSocket(connection, freePort, 2000);
    // The socket object exists even after a failed connect; IsConnected is what tells the two
    // apart.
    ASSERT_TRUE(connection.socket);
    EXPECT_FALSE(connection.socket->IsConnected());
    Reporting().connection = &connection;
    // These three calls have no result to check: the test passes when they return with an
    // unconnected socket and with no connection at all.
    ReportJobMessage("x", 0, 0);
    SendEstimateCall(&connection, EstimateCallRecord{});
    SendEstimateCall(nullptr, EstimateCallRecord{});
}

TEST_F(Reports, ProgressPortIsAMachineSetting)
{
    EXPECT_EQ(ProgressPort(), 3000);
    struct Case
    {
        const char* value;
        uint16_t port;
    };
    // A dword is read as hexadecimal: 1f90 is 8080. Zero, 70000 (above 65535) and plain words fall
    // back to 3000, the same as a missing setting.
    const Case cases[] = {{"4567", 4567}, {"dword:00001f90", 8080}, {"0", 3000}, {"70000", 3000}, {"port", 3000}};
    for (const Case& c : cases) {
        // The file is rewritten for each case, so ProgressPort has to read it anew on every call;
        // a remembered value would fail here.
        WriteFile(scratch / "registry.ini",
                  std::string("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = ") + c.value + "\n");
        EXPECT_EQ(ProgressPort(), c.port) << c.value;
    }
}

TEST_F(Reports, ContextMenuCommandIsAnAnsiTextWithItsZero)
{
    LoopbackListener listener;
    auto received = std::async(std::launch::async, [&] {
        const int fd = listener.Accept(3000);
        std::string bytes = LoopbackListener::ReadToEnd(fd, 3000);
        close(fd);
        return bytes;
    });
    EXPECT_TRUE(SendContextMenuCommand(u"Convert 5 文档.pdf", listener.Port()));
    const std::string bytes = received.get();
    std::string expected(1, '\xBE');
    expected += Ansi(u"Convert 5 文档.pdf");
    // The closing zero is added as a character of its own, so the comparison covers it too.
    expected.push_back('\0');
    EXPECT_EQ(bytes, expected);
    uint16_t freePort;
    {
        LoopbackListener probe;
        freePort = probe.Port();
    }
    EXPECT_FALSE(SendContextMenuCommand(u"Convert", freePort));
}

// Each estimator call becomes one 45-byte message; read back by offsets.
class EstimatorMirror : public ::testing::Test
{
protected:
    EstimatorMirror()
    {
        ConnectProgressSocket(connection, listener.Port(), 2000);
        server = listener.Accept(2000);
        engine.SetConnection(&connection);
        engine.SetJobId(20011);
    }
    ~EstimatorMirror() override
    {
        if (server >= 0)
            close(server);
    }
    // Closes the connection to mark the end of the stream, so call it once, after the last
    // estimator call. The leading 0x02 of each message is cut off, and offsets in the returned
    // 44-byte records count from the byte after it.
    std::vector<std::string> Records()
    {
        connection.socket->Close();
        const std::string stream = LoopbackListener::ReadToEnd(server, 2000);
        std::vector<std::string> records;
        EXPECT_EQ(stream.size() % 45, 0u);
        for (size_t at = 0; at + 45 <= stream.size(); at += 45) {
            EXPECT_EQ(static_cast<uint8_t>(stream[at]), 0x02);
            records.push_back(stream.substr(at + 1, 44));
        }
        return records;
    }

    // The engine holds a pointer to connection and is declared after it, so it is destroyed first.
    LoopbackListener listener;
    ProgressConnection connection;
    int server = -1;
    CTrayEstEngine engine;
};

TEST_F(EstimatorMirror, EachSlotRecordsItsOpAndFields)
{
    ASSERT_GE(server, 0);
    const float five[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
    const float three[] = {7.0f, 8.0f, 9.0f};
    // The calls go through the base class, so the overrides are tested as its users reach them.
    CZulEstimateEngine& estimator = engine;
    estimator.SetPhases(5, five);
    estimator.SetPhases(0, five);
    estimator.SetPhases(2, nullptr);
    estimator.AddSubPhases(3, three);
    estimator.AddSubPhases(0, three);
    estimator.SetFraction(0.25f);
    estimator.EndStep(9);
    estimator.Start();
    estimator.BeginStep(4);
    estimator.Report(3, 9);
    estimator.Notify(true);
    estimator.Notify(false);
    estimator.Reserved7();
    estimator.Reserved8();
    estimator.Reserved9(1);
    estimator.Reserved10(2);
    estimator.SetDisplayCallback(nullptr);
    estimator.Reserved13();
    estimator.Reserved14(1, 2);
    const std::vector<std::string> records = Records();
    // Calls with a zero count or a null array, the Reserved ones and SetDisplayCallback leave no
    // record, which makes nine. The indexes below depend on this count.
    ASSERT_EQ(records.size(), 9u);
    for (const std::string& record : records)
        EXPECT_EQ(IntAt(record, 0), 20011);

    // In the order of the calls, not of the op numbers: SetPhases gives 2 and EndStep gives 1. The
    // argument 9 of EndStep is not sent, as the zero check on record 3 shows.
    const int32_t ops[] = {2, 4, 7, 1, 3, 5, 6, 8, 8};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(IntAt(records[i], 4), ops[i]) << i;
    // Five weights: the count and the first three values.
    EXPECT_EQ(IntAt(records[0], 20), 5);
    EXPECT_FLOAT_EQ(FloatAt(records[0], 8), 1.5f);
    EXPECT_FLOAT_EQ(FloatAt(records[0], 12), 2.5f);
    EXPECT_FLOAT_EQ(FloatAt(records[0], 16), 3.5f);
    // Sub-phases: the count and only the first value.
    EXPECT_EQ(IntAt(records[1], 28), 3);
    EXPECT_FLOAT_EQ(FloatAt(records[1], 24), 7.0f);
    // The count 5 and the weight 1.5 of the SetPhases call before it must not be carried over.
    EXPECT_EQ(IntAt(records[1], 20), 0);
    EXPECT_FLOAT_EQ(FloatAt(records[1], 8), 0.0f);
    // The fraction stays at offset 40 in every later record.
    EXPECT_FLOAT_EQ(FloatAt(records[0], 40), 0.0f);
    for (size_t i = 2; i < records.size(); ++i)
        EXPECT_FLOAT_EQ(FloatAt(records[i], 40), 0.25f) << i;
    EXPECT_EQ(IntAt(records[6], 32), 3);
    EXPECT_EQ(IntAt(records[6], 36), 9);
    // Notify sends its flag as 1 or 0 at offset 20, where SetPhases puts its count, so the op
    // decides how that field is read.
    EXPECT_EQ(IntAt(records[7], 20), 1);
    EXPECT_EQ(IntAt(records[8], 20), 0);
    // Fields an op does not use are zero.
    for (size_t offset = 8; offset < 40; offset += 4)
        EXPECT_EQ(IntAt(records[3], offset), 0) << offset;
}

TEST_F(EstimatorMirror, NothingIsSentOnceTheConnectionIsWithdrawn)
{
    // Only the engine lets go of the connection. The socket itself stays open, so Records can
    // still close it and find an empty stream.
    engine.SetConnection(nullptr);
    engine.Start();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(engine.LastRecord().Op, kEstimateStart) << "the call is still recorded";
}

TEST(ExitStatus, FailuresNeverReadAsSuccess)
{
    struct Case
    {
        int32_t result;
        int status;
    };
    // A process exit status keeps only the low 8 bits, so 256, -256 and 0x10000 would all turn
    // into 0. Results outside 0 to 255 are reported as 255 instead, and those inside pass
    // unchanged.
    const Case cases[] = {{0, 0},          {1, 1},           {255, 255},     {256, 255},    {0x4002, 255},
                          {0x7003, 255},   {-1, 255},        {-256, 255},    {0x10000, 255}, {INT32_MIN, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(ExitStatusFor(c.result), c.status) << c.result;
}

}  // namespace
