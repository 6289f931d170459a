// JobRunner as the main program starts it: a job file in, a QUIR book (or the
// conversion core's failure) out, the progress records on a listener written
// from the protocol, the report window's records, the exit status, and the
// failures of bad input.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "RunnerTestSupport.h"
#include "TemplateOptions.h"
#include "app/ExitStatus.h"
#include "platform/MessageChannel.h"
#include "quircore/QUIRCore.h"

namespace {

// Every field, empty ones too.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Each found separator closes one piece and the search goes on just behind it, so two
    // separators in a row give an empty piece between them and field positions stay fixed.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    // The piece behind the last separator is added even when it is empty, so the result has at
    // least one element: "" gives one empty string, and "a\n" gives "a" and "".
    parts.push_back(text.substr(start));
    return parts;
}

// Writes a result as the runner prints it, in lower-case hexadecimal without leading zeros: 28675
// becomes "0x7003". The cast gives %x the unsigned argument it needs.
std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

// What the conversion core itself answers for a source, asked directly
// through its exports with the options a job without a template gets.
int CoreAnswerFor(const std::string& source, const std::string& target)
{
    // RTLD_NOW resolves the library's symbols during the load, so a core with an unresolved
    // function fails here and gives -1 instead of ending the test program at its first call.
    // RTLD_LOCAL keeps its symbols from being used by libraries loaded later.
    void* core = dlopen((std::string(DRAVO_BIN_DIR) + "/libQUIRCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr)
        return -1;
    auto init = reinterpret_cast<int (*)()>(dlsym(core, "InitQUIRCoreDLL"));
    auto convert = reinterpret_cast<int (*)(ConvertParams*)>(dlsym(core, "ConvertFileToQUIR"));
    auto destroy = reinterpret_cast<int (*)()>(dlsym(core, "DestroyQUIRCoreDLL"));
    // Stays -1 when one of the three exports is missing, the same value as for a library that does
    // not load. Callers that must tell this from a core failure test for -1 first.
    int answer = -1;
    if (init && convert && destroy) {
        // ConvertParams holds bare pointers to the options and to both UTF-16 paths. These three
        // objects therefore live in the same block as the call and must outlast convert().
        auto options = std::make_unique<ConvertOptions>();
        workflow::FillConvertOptions(nullptr, *options);
        const std::u16string source16 = U16(source);
        const std::u16string target16 = U16(target);
        ConvertParams params{};
        params.SourcePath = source16.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = target16.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.Options = options.get();
        // The conversion runs between the core's start and its shutdown, and dlclose comes after
        // both. The three function pointers must not be called once the library is closed.
        init();
        answer = convert(&params);
        destroy();
    }
    dlclose(core);
    return answer;
}

// The report window of the main program (its class) or of a caller (a
// title), answering every message on a thread of its own.
class ReportWindow
{
public:
    // The receiver is opened before the thread starts and before the constructor returns, so a
    // runner started after this object finds the window already there. If opening fails the thread
    // ends at once and Records() stays empty, which a test has to check for.
    ReportWindow(platform::ChannelKind kind, const std::u16string& name)
    {
        std::error_code ec;
        m_receiver = platform::MessageChannelReceiver::Open(kind, name, ec);
        m_thread = std::thread([this] {
            while (!m_stop) {
                if (!m_receiver)
                    return;
                // The wait is bounded so that the loop comes back to m_stop even when no message
                // arrives; otherwise the join in Records() or the destructor could block for good.
                auto message = m_receiver->Receive(100);
                if (!message)
                    continue;
                // The bytes and the number are stored before the reply goes out, so a report that
                // has been answered is already recorded. Both vectors grow together and share
                // their indices.
                m_records.emplace_back(message->Data().begin(), message->Data().end());
                m_dwData.push_back(message->DwData());
                // A sender whose report is not answered is held inside its job, as the skip test
                // below relies on, so each received message gets a reply here.
                message->Reply(1);
            }
        });
    }
    ~ReportWindow()
    {
        // Needed when a test leaves early through an ASSERT and has not called Records():
        // destroying a std::thread that is still joinable ends the whole program. After Records()
        // the thread is no longer joinable and the join is skipped.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Read once the runner has ended.
    std::vector<std::string> Records()
    {
        // The vectors have no lock, so the thread that fills them must be joined before they are
        // read. The flag is looked at between messages, and a call while the runner is still
        // reporting would cut off the later records.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_records;
    }
    // Does not stop the thread itself, so it may be read only after Records() has joined it.
    const std::vector<uint64_t>& DwData() const { return m_dwData; }

private:
    std::unique_ptr<platform::MessageChannelReceiver> m_receiver;
    std::vector<std::string> m_records;
    std::vector<uint64_t> m_dwData;
    // Set by the test's thread and read by the receiving one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Reads a 32-bit little-endian number out of a record, starting from its highest byte: the bytes
// 4A 4E 00 00 give 0x4E4A, which is 20042. The cast to uint8_t keeps a byte above 0x7F from being
// sign-extended over the others. The caller makes sure that four bytes follow the offset.
int32_t IntAt(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

// Fixture of all tests below. The order matters for those that check the socket: StartListener
// first, because it sets the port the runner connects to, then the runner, then ListenerLines,
// which waits for the listener to end.
class RunnerProcess : public IsolatedEnv
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so the tests can count on
        // both programs being there.
        if (!FileExists(Runner()))
            GTEST_SKIP() << "JobRunner is not built (it waits for the conversion core)";
        if (!HaveTool("python3"))
            GTEST_SKIP() << "python3 is not installed";
    }

    static std::string Runner() { return std::string(DRAVO_BIN_DIR) + "/JobRunner"; }

    // The arguments go to the program as a list, with its path in front, so blanks and non-ASCII
    // letters in them need no quoting. The input becomes the runner's standard input, which the
    // key test uses.
    ProcessResult RunRunner(const std::vector<std::string>& args, const std::string& input = {})
    {
        std::vector<std::string> argv{Runner()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, input);
    }

    // Starts the listener and points the port setting at it.
    void StartListener(const std::vector<std::string>& extra = {})
    {
        // Without "--port" among the extra arguments the listener chooses its port itself and
        // makes it known through the "port" file, so tests that run at the same time do not
        // collide.
        std::vector<std::string> argv{"/usr/bin/python3", TestScript("progress_listener.py"), scratch / "port",
                                      scratch / "records", "--timeout", "60"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        listener = std::make_unique<BackgroundProgram>(argv, scratch / "listener.log");
        // The runner must not start before this file is there: until then the port is unknown and
        // the setting does not yet point to this listener. On a timeout the listener's log
        // explains the failure.
        const std::optional<std::string> port = WaitForFile(scratch / "port", 10000);
        ASSERT_TRUE(port) << ReadFile(scratch / "listener.log");
        SetProgressPort(std::stoi(*port));
    }

    // The listener's lines once the runner has closed its connection.
    std::vector<std::string> ListenerLines()
    {
        // Blocks until the listener program ends, so it belongs after the run whose connection it
        // records. The listener's own exit status is checked too, since a broken listener would
        // otherwise look like a silent runner.
        const ProcessResult ended = listener->Wait();
        EXPECT_EQ(ended.status, 0) << ReadFile(scratch / "records") << ReadFile(scratch / "listener.log");
        std::vector<std::string> lines = Split(ReadFile(scratch / "records"), '\n');
        // The file's last newline makes Split return an empty last element. Without it, back() is
        // the final event, such as "eof", and an empty file gives an empty list.
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }

    // A run-form job script converting one source into one target.
    std::string ConvertScript(const std::string& source, const std::string& target, int jobId,
                              const std::string& extra = {})
    {
        // The script has one fixed name in the scratch folder, so a second call replaces the first
        // script. The paths go into the XML unescaped and must not contain & or <. The extra
        // elements are placed after the job number, inside Convert.
        const std::string path = scratch / "job.xml";
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem><ZIDFile Type=\"true\">" + target +
                            "</ZIDFile><PSFile>" + source + "</PSFile></ZIDItem><WorkDir>" + (scratch / "work") +
                            "</WorkDir><JobID>" + std::to_string(jobId) + "</JobID>" + extra + "</Convert>");
        // The work folder lies inside the scratch folder, so a search of the scratch folder also
        // covers temporary folders made there.
        std::filesystem::create_directories(scratch / "work");
        return path;
    }

    // The tests use this file as a sign of success: it has to exist after a converted job and must
    // be absent after a failed, refused or killed one.
    std::string MessageIni() const { return RuntimeFolder() + "/Message.ini"; }

    std::unique_ptr<BackgroundProgram> listener;
    // Child programs inherit this setting for as long as the fixture lives. A leak report from
    // LeakSanitizer would change a child's exit status, which nearly all the tests compare.
    ScopedEnv leaks{"LSAN_OPTIONS", "suppressions=" + TestScript("lsan.supp")};
};

// The parameter is the file extension, which also selects the tool function that makes the source.
class ImageJob : public RunnerProcess, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(ImageJob, ConvertsTheImageOrEndsWithTheCoresAnswer)
{
    const std::string kind = GetParam();
    // The blank and the Chinese letters take the path through the XML, the UTF-16 conversion and
    // the reports, where a wrong encoding would show at once.
    const std::string source = scratch / ("图片 1." + kind);
    (kind == "png" ? MakePng : MakeTiff)(source);
    ASSERT_TRUE(FileExists(source));
    // The core is asked first, with a target of its own, so the runner's target is still absent
    // when its job starts. The answer decides which of the two sets of expectations below applies.
    const int answer = CoreAnswerFor(source, scratch / "probe.quir");
    ASSERT_NE(answer, -1) << "the conversion core cannot be loaded";
    // PNG has to succeed. Without this check a core that refused everything would pass the test
    // through its failure branch.
    if (kind == "png") {
        EXPECT_EQ(answer, 0) << "the image engine converts PNG";
    }

    // The window must be open before the runner starts, or the first reports would find no
    // receiver.
    ReportWindow window(platform::ChannelKind::WindowClass, u"Vemra Dravo");
    StartListener();
    const std::string target = scratch / "书.quir";
    const ProcessResult run = RunRunner({"-j", ConvertScript(source, target, 20042)});
    const std::vector<std::string> lines = ListenerLines();
    const std::vector<std::string> windowRecords = window.Records();

    EXPECT_NE(run.out.find("开始转换，请稍侯...\r\n"), std::string::npos) << run.out;
    // The line end is part of the searched text so that the whole number has to match; otherwise
    // "0x7" would also be found in "0x7002".
    EXPECT_NE(run.out.find("返回值：" + Hex(answer) + "\r\n"), std::string::npos) << run.out;
    // A process exit status carries only eight bits, too few for a result such as 0x7002. The
    // status is therefore compared through the runner's own mapping, and the full result is
    // checked in the output and in the last window record.
    EXPECT_EQ(run.status, jobrunner::ExitStatusFor(answer)) << run.out << run.err;
    if (answer == 0) {
        ASSERT_TRUE(FileExists(target));
        const ProcessResult book = ReadBook(target);
        EXPECT_EQ(book.status, 0) << book.out << book.err;
        EXPECT_NE(book.out.find("MAIN "), std::string::npos) << book.out;
        EXPECT_NE(book.out.find("IMAGE "), std::string::npos) << book.out;
        EXPECT_NE(book.out.find("PAGES 1\n"), std::string::npos) << book.out;
        // The success sign is written for a converted job; the other branch requires its absence.
        EXPECT_TRUE(FileExists(MessageIni()));
    } else {
        // The core does not convert this kind: a failure, never a false success.
        EXPECT_NE(run.status, 0);
        EXPECT_FALSE(FileExists(target));
        EXPECT_FALSE(FileExists(MessageIni()));
    }

    // The socket carries the job's reports in order, the workflow's end last,
    // then the runner closes it; the runner's own final record stays off it.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "eof") << "the runner closes the connection when the job ends";
    std::vector<std::vector<std::string>> infos;
    int estimates = 0, progress = 0;
    // The last line is left out because it is "eof" and not a report. Writing i + 1 < size instead
    // of i < size - 1 avoids an unsigned wrap-around should the list be empty.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '\t');
        // This has to stop the test, since the fields are indexed right after it. An estimate line
        // is counted and needs no further fields, while an info line must have all nine.
        ASSERT_TRUE(!fields.empty() && (fields[0] == "info" || fields[0] == "estimate")) << lines[i];
        EXPECT_EQ(fields[1], "20042") << lines[i];
        if (fields[0] == "estimate") {
            ++estimates;
            continue;
        }
        // Of the nine fields the tests use the job number (1), the value (2), the kind of report
        // (4) and the text (8). Kind 10 is progress, with the page count as its value; 0 ends a
        // successful job and 3 a failed one.
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        EXPECT_NE(fields[4], "11") << "the runner's final record never travels on the socket";
        if (fields[4] == "10") {
            EXPECT_GE(std::stoi(fields[2]), progress) << "progress never goes back";
            progress = std::stoi(fields[2]);
        }
        infos.push_back(fields);
    }
    // At least two, so that front() and back() are different reports, the start and the end.
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos.front()[8], "开始转换：" + source) << "the first report is the workflow's start";
    const std::vector<std::string>& end = infos.back();
    if (answer == 0) {
        EXPECT_GE(estimates, 1) << "the core's progress calls are mirrored";
        // The counter starts at 0 and changes only on a progress report, so this also proves that
        // at least one arrived.
        EXPECT_EQ(progress, 1) << "one page converted";
        EXPECT_EQ(end[4], "0");
        EXPECT_EQ(end[2], "1");
        EXPECT_EQ(end[8], "任务完成，共转换1页");
    } else {
        EXPECT_EQ(end[4], "3");
        EXPECT_EQ(end[8], "任务失败，错误码" + Hex(answer));
    }

    // The report window gets the same reports and, last, the end with the full result.
    ASSERT_FALSE(windowRecords.empty());
    // The estimate lines have no counterpart at the window, and the runner's final record appears
    // only there. Three info lines therefore go with four window records.
    EXPECT_EQ(windowRecords.size(), infos.size() + 1);
    // All records have the same size, whatever the length of their text, which also makes the
    // fixed offsets read below valid.
    for (const std::string& record : windowRecords)
        EXPECT_EQ(record.size(), 2096u);
    for (uint64_t dwData : window.DwData())
        EXPECT_EQ(dwData, 0x20001u);
    const std::string& last = windowRecords.back();
    // The integers at offsets 0, 4 and 12 correspond to the fields 1, 2 and 4 of a socket line:
    // job number, value and kind. In this last record the value is the core's answer itself, not
    // the shortened exit status.
    EXPECT_EQ(IntAt(last, 0), 20042);
    EXPECT_EQ(IntAt(last, 12), 11);
    EXPECT_EQ(IntAt(last, 4), answer);
}

INSTANTIATE_TEST_SUITE_P(PngAndTiff, ImageJob, ::testing::Values("png", "tif"));

// The default port, where the main program listens. Every run on the machine
// shares it, so this test runs only in its own serial CTest entry (which sets
// DRAVO_FIXED_PORT_TESTS) and is skipped when someone else holds the port.
TEST_F(RunnerProcess, DefaultPortCarriesTheReportsOfARealConversion)
{
    if (std::getenv("DRAVO_FIXED_PORT_TESTS") == nullptr)
        GTEST_SKIP() << "runs in the serial CTest entry jobrunner_fixed_port";
    const std::string source = scratch / "p.png";
    MakePng(source);
    // The listener is started by hand because StartListener would also change the port setting.
    // Here the setting stays untouched so that the runner has to use its default.
    listener = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"/usr/bin/python3", TestScript("progress_listener.py"), scratch / "port",
                                 scratch / "records", "--port", "3000", "--timeout", "60"},
        scratch / "listener.log");
    const std::optional<std::string> port = WaitForFile(scratch / "port", 10000);
    ASSERT_TRUE(port) << ReadFile(scratch / "listener.log");
    // The listener writes this word in place of a number when it cannot have the port, so it is
    // tested before the comparison that would fail on it.
    if (*port == "busy")
        GTEST_SKIP() << "port 3000 is in use";
    ASSERT_EQ(*port, "3000");

    const ProcessResult run = RunRunner({"-j", ConvertScript(source, scratch / "out.quir", 20011)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = ListenerLines();
    // The least a successful run leaves is the start, the end and "eof". The end report is thus
    // the last line but one, and the text is the last field of its line.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Split(lines.front(), '\t').back(), "开始转换：" + source);
    EXPECT_EQ(Split(lines[lines.size() - 2], '\t').back(), "任务完成，共转换1页");
    EXPECT_EQ(lines.back(), "eof");
    EXPECT_EQ(ReadBook(scratch / "out.quir").status, 0);
}

TEST_F(RunnerProcess, SampleJobOfTheReadmeMakesABookTheReaderAccepts)
{
    StartListener();
    const std::string folder = scratch / "sample";
    // The script and the runner it starts inherit the port setting made by StartListener, which is
    // how the reports of this run reach the listener.
    const ProcessResult run =
        RunProgram({"/bin/bash", std::string(DRAVO_SOURCE_DIR) + "/scripts/sample-job.sh", DRAVO_BIN_DIR, folder});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The book is at: " + folder + "/sample.quir\n"), std::string::npos) << run.out;
    const ProcessResult book = ReadBook(folder + "/sample.quir");
    EXPECT_EQ(book.status, 0) << book.out << book.err;
    EXPECT_NE(book.out.find("IMAGE 240x160 "), std::string::npos) << book.out;
    EXPECT_NE(book.out.find("PAGES 1\n"), std::string::npos) << book.out;
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Split(lines[lines.size() - 2], '\t').back(), "任务完成，共转换1页");
}

// A result other than 0 means that the job began and failed with that number. A result of 0 means
// that the runner gave up before any job, with exit status 255 and no start message.
struct BadInput
{
    // Becomes the name of the test, so it has to be unique and may hold only letters, digits and
    // underscores.
    const char* label;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    const char* expected;           // in standard output (or error)
    int result;                     // the full result in the timing line, or 0 when no job runs
};

class BadInputs : public RunnerProcess, public ::testing::WithParamInterface<BadInput>
{
};

TEST_P(BadInputs, ClearMessageAndAFailureStatus)
{
    const BadInput& c = GetParam();
    // All input files are made for each case, though a case uses at most some of them. The script
    // written here names gone.png, which is not created, and thereby serves the case of a missing
    // source.
    WriteFile(scratch / "broken.xml", "<Convert><ZIDItem><ZIDFile>");
    WriteFile(scratch / "a.pdf", "%PDF-1.4");
    ConvertScript(scratch / "gone.png", scratch / "out.quir", 20001);
    // Gives the runner a port of this test's own to report to; the lines themselves are not looked
    // at here.
    StartListener();
    std::vector<std::string> args;
    // Taken by value, because the parameter object is constant and the text is changed in place.
    for (std::string arg : c.args) {
        // Each round searches from the beginning again, which ends only because the scratch path
        // itself holds no "@". "@/none.xml" becomes the scratch path followed by "/none.xml".
        for (size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@'))
            arg.replace(at, 1, scratch.path());
        args.push_back(arg);
    }
    const ProcessResult run = RunRunner(args);
    EXPECT_NE(run.status, 0) << run.out;
    // Bad input must lead to an orderly exit. A crash would also count as a failure status, so it
    // is ruled out separately.
    EXPECT_EQ(run.signal, 0);
    // Both streams are joined because a case may be reported on either of them.
    EXPECT_NE((run.out + run.err).find(c.expected), std::string::npos) << run.out << run.err;
    if (c.result != 0) {
        EXPECT_NE(run.out.find("返回值：" + Hex(c.result)), std::string::npos) << run.out;
        EXPECT_EQ(run.status, jobrunner::ExitStatusFor(c.result));
    } else {
        EXPECT_EQ(run.status, 255) << "start-up failed";
        // The start message marks the beginning of a job, so its absence shows that the refusal
        // came before any work.
        EXPECT_EQ(run.out.find("开始转换"), std::string::npos);
    }
    EXPECT_FALSE(FileExists(MessageIni()));
    EXPECT_FALSE(FileExists(scratch / "out.quir"));
}

// The cases with result 0 fail on the arguments or the job file itself. The last two get past that
// point: one names a source that does not exist, the other a PDF made of nothing but its header.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    ::testing::Values(
        BadInput{"MissingJobFile", {"-j", "@/none.xml"}, "工作单文件解析失败：", 0},
        BadInput{"MalformedJobFile", {"-j", "@/broken.xml"}, "工作单文件解析失败：", 0},
        BadInput{"UnknownOption", {"-zz", "1", "-j", "@/job.xml"}, "zz", 0},
        BadInput{"NoJobAtAll", {}, "没有指定原文件信息", 0},
        BadInput{"ConvertOfMissingFile", {"-c", "-i", "@/none.png"}, "找不到指定的转换文件", 0},
        BadInput{"SourceOfTheScriptMissing", {"-j", "@/job.xml"}, "源文件不存在：", 0x7002},
        BadInput{"MergeOfABrokenSource", {"-m", "-il", "@/a.pdf", "-o", "@/out.quir"}, "任务失败，错误码0x4104",
                 0x4104}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RunnerProcess, UnsupportedJobsSayWhyOnTheirReports)
{
    WriteFile(scratch / "a.pdf", "%PDF-1.4");
    const std::string script = ConvertScript(scratch / "a.pdf", scratch / "out.pdf", 20002);
    std::string text = ReadFile(script);
    // Type="true" is eleven characters long and occurs once in the script. Should the script's
    // form change so that it is no longer found, replace throws and the test fails instead of
    // running an unchanged job.
    text.replace(text.find("Type=\"true\""), 11, "Type=\"false\"");
    WriteFile(script, text);
    StartListener();
    const ProcessResult run = RunRunner({"-j", script});
    EXPECT_EQ(run.status, 255);
    const std::vector<std::string> lines = ListenerLines();
    // Exactly the reason, the end and "eof": a refused job sends no start report and no estimates.
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> why = Split(lines[0], '\t');
    ASSERT_EQ(why.size(), 9u) << lines[0];
    EXPECT_EQ(why[4], "3");
    EXPECT_EQ(why[8], "暂不支持非QUIR格式的目标文件");
    const std::vector<std::string> end = Split(lines[1], '\t');
    ASSERT_EQ(end.size(), 9u) << lines[1];
    EXPECT_EQ(end[4], "3");
    // 0x7003 is 7 * 4096 + 3, or 28675. The exit status is 255 here, so the number itself has to
    // be read from the report.
    EXPECT_EQ(end[2], "28675") << "the full result travels in the value";
    EXPECT_EQ(end[8], "任务失败，错误码0x7003");
    EXPECT_EQ(lines[2], "eof");
}

namespace {

// An Unbind job script: one source, then each target with its page range.
std::string UnbindScript(const ScratchFolder& scratch, const std::string& source,
                         const std::vector<std::tuple<std::string, int, int>>& parts, int jobId)
{
    std::string items;
    for (const auto& [target, first, last] : parts) {
        items += "<ZIDFile Type=\"true\">" + target + "</ZIDFile><PageNumberStart>" + std::to_string(first) +
                 "</PageNumberStart><PageNumberEnd>" + std::to_string(last) + "</PageNumberEnd>";
        // The source is added once, when the first part has been written. With parts a and b the
        // order is a, its range, the source, then b and its range. An empty list of parts would
        // give a script without a source.
        if (items.find("<PSFile>") == std::string::npos)
            items += "<PSFile>" + source + "</PSFile>";
    }
    const std::string path = scratch / "unbind.xml";
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Unbind><ZIDItem>" + items + "</ZIDItem><WorkDir>" +
                        (scratch / "work") + "</WorkDir><JobID>" + std::to_string(jobId) + "</JobID></Unbind>");
    std::filesystem::create_directories(scratch / "work");
    return path;
}

// Names of the temporary folders an Unbind job makes, left anywhere under `root`.
int LeftoverUnbindFolders(const std::string& root)
{
    int count = 0;
    std::error_code ec;
    // The error code forms do not throw; a root that is missing or cannot be read ends the loop
    // and leaves the count so far. The folders of a running job may vanish during the walk, so
    // call this after the runner has ended.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind from position 0 tests for a prefix. The hyphen matters: the scripts unbind.xml and
        // merge.xml lie in the same scratch folder and must not be counted.
        if (name.rfind("unbind-", 0) == 0 || name.rfind("merge-", 0) == 0)
            ++count;
    }
    return count;
}

}  // namespace

TEST_F(RunnerProcess, UnbindSavesEachPartAsABookOfItsPages)
{
    const std::string source = scratch / "five.tif";
    // The last argument is the number of pages, five here.
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", source, "6", "4", "5"});
    ASSERT_TRUE(FileExists(source));
    // A last page of -1 means up to the end, so the third part holds pages 4 and 5. The ranges
    // cover the five pages once without a gap, which gives the 2, 1 and 2 pages expected below.
    const std::vector<std::tuple<std::string, int, int>> parts{
        {scratch / "a.quir", 1, 2}, {scratch / "b.quir", 3, 3}, {scratch / "c.quir", 4, -1}};
    StartListener();
    const ProcessResult run = RunRunner({"-j", UnbindScript(scratch, source, parts, 20044)});
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const char* const expected[] = {"PAGES 2\n", "PAGES 1\n", "PAGES 2\n"};
    for (size_t i = 0; i < parts.size(); ++i) {
        const ProcessResult book = ReadBook(std::get<0>(parts[i]));
        EXPECT_EQ(book.status, 0) << std::get<0>(parts[i]) << book.out << book.err;
        EXPECT_NE(book.out.find(expected[i]), std::string::npos) << std::get<0>(parts[i]) << book.out;
    }
    EXPECT_EQ(LeftoverUnbindFolders(scratch.path()), 0) << "the temporary book is removed";

    // Reports as for a convert job: the start, progress that never goes
    // back and ends at the pages written, the end with that count.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "eof");
    std::vector<std::vector<std::string>> infos;
    int progress = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '\t');
        // Estimate lines may stand between the reports and are passed over; only info lines have
        // the nine fields.
        if (fields.empty() || fields[0] != "info")
            continue;
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        EXPECT_EQ(fields[1], "20044") << lines[i];
        if (fields[4] == "10") {
            EXPECT_GE(std::stoi(fields[2]), progress) << "progress never goes back";
            progress = std::stoi(fields[2]);
        }
        infos.push_back(fields);
    }
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos.front()[8], "开始转换：" + source);
    // Progress counts over the whole job and does not restart with each part: 2 + 1 + 2 pages.
    EXPECT_EQ(progress, 5);
    EXPECT_EQ(infos.back()[4], "0");
    EXPECT_EQ(infos.back()[2], "5");
    EXPECT_EQ(infos.back()[8], "任务完成，共转换5页");
}

TEST_F(RunnerProcess, UnbindThatFailsLeavesNoPartBehind)
{
    const std::string source = scratch / "three.tif";
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", source, "6", "4", "3"});
    ASSERT_TRUE(FileExists(source));
    // The first range fits the three pages and the second lies beyond them, so the job has a good
    // part to take back when it fails.
    const std::vector<std::tuple<std::string, int, int>> parts{{scratch / "a.quir", 1, 2},
                                                              {scratch / "b.quir", 7, 8}};
    const ProcessResult run = RunRunner({"-j", UnbindScript(scratch, source, parts, 20045)});
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_FALSE(FileExists(scratch / "a.quir")) << "the part made before the failure is removed";
    EXPECT_FALSE(FileExists(scratch / "b.quir"));
    EXPECT_EQ(LeftoverUnbindFolders(scratch.path()), 0);
}

namespace {

// A Merge job script: each source with its page range, then the cover.
std::string MergeScript(const ScratchFolder& scratch, const std::string& target,
                        const std::vector<std::tuple<std::string, int, int>>& sources, const std::string& cover)
{
    // The order carries the meaning here: each range follows the source it belongs to, whereas in
    // an Unbind script it follows a target. The cover is one more source, marked as such and
    // without a range.
    std::string items = "<ZIDFile Type=\"true\">" + target + "</ZIDFile>";
    for (const auto& [source, first, last] : sources)
        items += "<PSFile>" + source + "</PSFile><PageNumberStart>" + std::to_string(first) +
                 "</PageNumberStart><PageNumberEnd>" + std::to_string(last) + "</PageNumberEnd>";
    items += "<PSFile>" + cover + "</PSFile><IsCover>1</IsCover>";
    const std::string path = scratch / "merge.xml";
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Merge><ZIDItem>" + items + "</ZIDItem><WorkDir>" +
                        (scratch / "work") + "</WorkDir><JobID>20046</JobID></Merge>");
    std::filesystem::create_directories(scratch / "work");
    return path;
}

// One page of a book drawn by the kernel's tool into a PNG; its bytes.
std::string PagePixels(const std::string& book, int page, const std::string& png)
{
    const ProcessResult run = RunProgram({std::string(DRAVO_BIN_DIR) + "/zemtool", "render", book, "--page",
                                          std::to_string(page), "--dpi", "20", "--out", png});
    // A failed rendering gives an empty text. Two failures would compare equal, so a caller has to
    // check for empty before comparing pages. The comparison is of whole PNG files, which works
    // because the same tool writes both with the same settings.
    return run.status == 0 ? ReadFile(png) : std::string();
}

}  // namespace

namespace {

// Counts of red and dark pixels in the upper third of page 1 ("RED n DARK m").
std::pair<long, long> BandPixels(const ScratchFolder& scratch, const std::string& book)
{
    const std::string png = scratch / "page1.png";
    const ProcessResult render = RunProgram({std::string(DRAVO_BIN_DIR) + "/zemtool", "render", book, "--page", "1",
                                             "--dpi", "40", "--out", png});
    // The -1 values mark a failed rendering and cannot be taken for a page without red, which has
    // a count of 0.
    if (render.status != 0)
        return {-1, -1};
    const ProcessResult counted = RunProgram({"/usr/bin/python3", TestScript("red_head.py"), "band", png});
    // Values that sscanf does not fill in stay -1, so unexpected output of the counting script
    // fails the checks as well.
    long red = -1, dark = -1;
    std::sscanf(counted.out.c_str(), "RED %ld DARK %ld", &red, &dark);
    return {red, dark};
}

// The text of page 1 and the page count, as print_book.py reads them.
std::pair<std::string, int> FirstPageText(const std::string& book)
{
    const ProcessResult read = RunProgram({"/usr/bin/python3", std::string(DRAVO_SOURCE_DIR) + "/print-path/capture/tests/print_book.py",
                                           "--reader", std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py",
                                           "--decoder", std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode", book});
    // The text is whatever stands between "PLAIN 1 " (eight characters) and the end of that line,
    // and the count is the number behind "PAGES " (six). "PLAIN 1 Hello" gives "Hello"; a missing
    // entry gives an empty text or -1.
    const size_t pages = read.out.find("PAGES ");
    const size_t plain = read.out.find("PLAIN 1 ");
    const size_t end = plain == std::string::npos ? plain : read.out.find('\n', plain);
    return {plain == std::string::npos ? std::string() : read.out.substr(plain + 8, end - plain - 8),
            pages == std::string::npos ? -1 : std::atoi(read.out.c_str() + pages + 6)};
}

}  // namespace

// A red head: a PDF's red band laid under page 1 of a text book. The band
// shows, the text is drawn over it, and the book keeps its pages; the red
// head's own text is page 1's too, read before the letter's (it lies below).
TEST_F(RunnerProcess, RedHeadLiesUnderTheFirstPage)
{
    std::string text;
    // Long enough to fill more than one page, which is checked below. Only then does an unchanged
    // page count say something about pages after the first.
    for (int line = 1; line <= 120; ++line)
        text += "Line " + std::to_string(line) + " of the letter, written in plain words for the red head.\n";
    WriteFile(scratch / "letter.txt", text);
    const std::string letterhead = "Korrind letterhead, the office of the red head";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", TestScript("red_head.py"), "pdf", scratch / "head.pdf", letterhead}).status,
              0);
    const std::string plain = scratch / "plain.quir";
    const std::string headed = scratch / "headed.quir";
    // The same letter is first converted without the red head. This book is the measure for the
    // page count, the text and the dark pixels of the second one.
    const ProcessResult first = RunRunner({"-c", "-i", scratch / "letter.txt", "-o", plain});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const ProcessResult run = RunRunner({"-c", "-i", scratch / "letter.txt", "-o", headed, "-mgf", scratch / "head.pdf"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto [plainText, plainPages] = FirstPageText(plain);
    const auto [headedText, headedPages] = FirstPageText(headed);
    EXPECT_GT(plainPages, 1);
    EXPECT_EQ(headedPages, plainPages);
    EXPECT_FALSE(plainText.empty());
    // Blanks are removed from both sides, so the letters and their order have to agree but not the
    // spacing, for example at the joint between the letterhead and the letter.
    auto noBlanks = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        return t;
    };
    EXPECT_EQ(noBlanks(headedText), noBlanks(letterhead + plainText));
    const auto [plainRed, plainDark] = BandPixels(scratch, plain);
    const auto [red, dark] = BandPixels(scratch, headed);
    // The letter alone has no red at all, so any red found in the other book comes from the band.
    EXPECT_EQ(plainRed, 0);
    EXPECT_GT(plainDark, 0);
    EXPECT_GT(red, 1000) << "the band";
    // The text over the band is as dark as without it: the band lies below.
    EXPECT_GT(dark, plainDark / 2) << "the text over the band";
}

TEST_F(RunnerProcess, MergeAppendsEveryBooksRangeAndTheConvertedSource)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "imagemagick is not installed";
    const std::string tiff = scratch / "three.tif";
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", tiff, "6", "4", "3"});
    const std::string png = scratch / "one.png";
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "png", png, "5", "7"});
    const std::string jpeg = scratch / "photo.jpg";
    const std::string cover = scratch / "cover.jpg";
    RunProgram({"/usr/bin/convert", "-size", "12x9", "gradient:red-blue", jpeg});
    RunProgram({"/usr/bin/convert", "-size", "8x8", "xc:orange", cover});
    const std::string a = scratch / "a.quir", b = scratch / "b.quir", c = scratch / "c.quir";
    // The source books are made by the runner itself. a and c come from the same TIFF, so their
    // pages are equal and a range taken from the wrong one of them would not show in the pixels,
    // only in the order and count.
    ASSERT_EQ(RunRunner({"-c", "-i", tiff, "-o", a}).status, 0);
    ASSERT_EQ(RunRunner({"-c", "-i", png, "-o", b}).status, 0);
    ASSERT_EQ(RunRunner({"-c", "-i", tiff, "-o", c}).status, 0);
    // Pages: a 1-3, b 1, c 2-3, the photo 1.
    const std::vector<std::tuple<std::string, int, int>> sources{{a, 1, -1}, {b, 1, 1}, {c, 2, 3}, {jpeg, 1, -1}};
    const std::string target = scratch / "merged.quir";
    StartListener();
    const ProcessResult run = RunRunner({"-j", MergeScript(scratch, target, sources, cover)});
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const ProcessResult book = ReadBook(target);
    EXPECT_EQ(book.status, 0) << book.out << book.err;
    EXPECT_NE(book.out.find("PAGES 7\n"), std::string::npos) << book.out;
    // The photo is converted on its own to have a page to compare with, since in the merge job it
    // goes in as a picture and not as a book.
    const std::string photoBook = scratch / "photo.quir";
    ASSERT_EQ(RunRunner({"-c", "-i", jpeg, "-o", photoBook}).status, 0);
    // The order of the merged pages: three from a, one from b, two from c and one photo make the
    // seven pages.
    const std::pair<std::string, int> expected[] = {{a, 1}, {a, 2}, {a, 3}, {b, 1}, {c, 2}, {c, 3}, {photoBook, 1}};
    for (int page = 1; page <= 7; ++page) {
        const auto& [source, number] = expected[page - 1];
        const std::string merged = PagePixels(target, page, scratch / "merged.png");
        // Checked on its own because PagePixels gives an empty text on failure, and two empty
        // texts would pass as equal pages.
        EXPECT_FALSE(merged.empty()) << "page " << page;
        EXPECT_EQ(merged, PagePixels(source, number, scratch / "source.png")) << "page " << page;
    }
    // The cover is the job's cover file, byte for byte.
    const ProcessResult items = RunProgram({"/usr/bin/python3", TestScript("quir_book.py"), "--cover",
                                            std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py",
                                            std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode", target});
    EXPECT_NE(items.out.find("COVER " + std::to_string(ReadFile(cover).size())), std::string::npos) << items.out;
    // Both kinds of temporary folder are counted, those of a merge included.
    EXPECT_EQ(LeftoverUnbindFolders(scratch.path()), 0);

    // Reports as for a convert job: progress never goes back and ends at the
    // book's pages, the end with that count.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "eof");
    int progress = 0;
    std::vector<std::string> last;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '\t');
        if (fields.empty() || fields[0] != "info")
            continue;
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        if (fields[4] == "10") {
            EXPECT_GE(std::stoi(fields[2]), progress) << "progress never goes back";
            progress = std::stoi(fields[2]);
        }
        // Overwritten by each info line, so after the loop it holds the end report. It stays empty
        // if none came, which is why its size is checked before its text is read.
        last = fields;
    }
    EXPECT_EQ(progress, 7);
    ASSERT_EQ(last.size(), 9u);
    EXPECT_EQ(last[8], "任务完成，共转换7页");
}

TEST_F(RunnerProcess, ConvertJobOfSeveralSourcesIntoOneTargetMerges)
{
    const std::string first = scratch / "first.png";
    const std::string second = scratch / "second.tif";
    MakePng(first);
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", second, "6", "4", "2"});
    const std::string target = scratch / "both.quir";
    const std::string script = scratch / "job.xml";
    // Written out here because ConvertScript takes a single source. The root element stays
    // Convert, so the merging has to follow from the number of sources and not from the kind of
    // job.
    WriteFile(script, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem><ZIDFile Type=\"true\">" + target +
                          "</ZIDFile><PSFile>" + first + "</PSFile><PSFile>" + second + "</PSFile></ZIDItem><WorkDir>" +
                          (scratch / "work") + "</WorkDir><JobID>20047</JobID></Convert>");
    std::filesystem::create_directories(scratch / "work");
    const ProcessResult run = RunRunner({"-j", script});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProcessResult book = ReadBook(target);
    EXPECT_EQ(book.status, 0) << book.out << book.err;
    // One page from the PNG and two from the TIFF.
    EXPECT_NE(book.out.find("PAGES 3\n"), std::string::npos) << book.out;
    EXPECT_EQ(LeftoverUnbindFolders(scratch.path()), 0);
}

TEST_F(RunnerProcess, MergeThatFailsLeavesNoTarget)
{
    const std::string tiff = scratch / "three.tif";
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", tiff, "6", "4", "3"});
    const std::string a = scratch / "a.quir";
    // The source book has to exist and be sound, or the failure below could come from this step.
    ASSERT_EQ(RunRunner({"-c", "-i", tiff, "-o", a}).status, 0);
    const std::string target = scratch / "merged.quir";
    // The second range lies beyond the book.
    const ProcessResult run =
        RunRunner({"-j", MergeScript(scratch, target, {{a, 1, -1}, {a, 5, 6}}, scratch / "none.jpg")});
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_FALSE(FileExists(target));
}

TEST_F(RunnerProcess, ArgumentsAreUtf8WhateverTheLocale)
{
    // LC_ALL outranks the other locale variables and the runner inherits it. In the C locale, a
    // conversion of the arguments that depended on the locale would spoil the Chinese letters.
    ScopedEnv locale("LC_ALL", "C");
    const std::string source = scratch / "图 片.png";
    MakePng(source);
    const int answer = CoreAnswerFor(source, scratch / "probe.quir");
    StartListener();
    // No target is given, so the runner derives it from the source by changing the extension to
    // .quir. The printed name shows that the letters survived in both directions.
    const ProcessResult run = RunRunner({"-c", "-i", source});
    EXPECT_NE(run.out.find("转换源文件：" + source + "\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("未指定目标文件，默认为：" + (scratch / "图 片.quir")), std::string::npos) << run.out;
    EXPECT_EQ(run.status, jobrunner::ExitStatusFor(answer)) << run.out << run.err;
    // Holds both ways: the book is there exactly when the core's answer was 0.
    EXPECT_EQ(FileExists(scratch / "图 片.quir"), answer == 0);
}

TEST_F(RunnerProcess, UnreachablePortStillRunsTheJobToItsResult)
{
    uint16_t freePort;
    {
        // A port that was just free: nobody listens there.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes bind choose a free one. getsockname
        // then tells which it was, in network byte order, and closing the socket gives it up
        // again.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        freePort = ntohs(address.sin_port);
        close(fd);
    }
    SetProgressPort(freePort);
    const std::string source = scratch / "p.png";
    MakePng(source);
    const int answer = CoreAnswerFor(source, scratch / "probe.quir");
    const ProcessResult run = RunRunner({"-j", ConvertScript(source, scratch / "out.quir", 20003)});
    // The lost connection must not alter the outcome, so the status is the same as with a
    // listener. The failed connection is only mentioned in the output.
    EXPECT_EQ(run.status, jobrunner::ExitStatusFor(answer)) << run.out << run.err;
    EXPECT_NE(run.out.find("返回值：" + Hex(answer)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("无法连接进度端口127.0.0.1:" + std::to_string(freePort)), std::string::npos) << run.out;
    EXPECT_EQ(FileExists(scratch / "out.quir"), answer == 0);
}

TEST_F(RunnerProcess, ListenerThatGoesAwayDoesNotStopTheJob)
{
    const std::string source = scratch / "p.png";
    MakePng(source);
    const int answer = CoreAnswerFor(source, scratch / "probe.quir");
    // The listener hangs up after one report while the job goes on, so the runner writes to a
    // connection whose other end is gone.
    StartListener({"--stop-after", "1"});
    const ProcessResult run = RunRunner({"-j", ConvertScript(source, scratch / "out.quir", 20005)});
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_GE(lines.size(), 2u);
    // The listener notes that it closed the connection itself, in contrast to "eof", which stands
    // for the runner's closing.
    EXPECT_EQ(lines[1], "closed");
    EXPECT_EQ(run.status, jobrunner::ExitStatusFor(answer)) << run.out << run.err;
    EXPECT_EQ(FileExists(scratch / "out.quir"), answer == 0);
}

TEST_F(RunnerProcess, SkipKillsTheRunnerAndLeavesNoSuccessBehind)
{
    // The main program skips a running job by killing its runner. The report
    // window below takes the first report and never answers, which holds the
    // runner inside its job until it is killed.
    std::error_code ec;
    // Opened directly and not through ReportWindow, whose thread would answer the report and let
    // the job go on. The title has to equal the WndName given in the script.
    auto window = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"任务 7", ec);
    ASSERT_TRUE(window) << ec.message();
    const std::string source = scratch / "p.png";
    MakePng(source);
    StartListener();
    const std::string target = scratch / "out.quir";
    // Started in the background because the test has to act while the runner is still held in its
    // job.
    BackgroundProgram runner({Runner(), "-j", ConvertScript(source, target, 20007, "<WndName>任务 7</WndName>")},
                             scratch / "runner.log");
    auto first = window->Receive(30000);
    ASSERT_TRUE(first) << ReadFile(scratch / "runner.log");
    EXPECT_EQ(IntAt(std::string(first->Data().begin(), first->Data().end()), 0), 20007);
    // SIGKILL cannot be caught, so the runner gets no chance to tidy up. What is missing
    // afterwards was therefore not yet written when it was killed.
    ASSERT_EQ(kill(runner.Pid(), SIGKILL), 0);
    const ProcessResult ended = runner.Wait();
    EXPECT_EQ(ended.signal, SIGKILL);
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_FALSE(lines.empty());
    // The window is served before the socket, so a runner held at its first window report has
    // connected but sent nothing. The system closes the connection of the killed process, which
    // the listener sees as its end.
    EXPECT_EQ(lines[0], "eof") << "the held report never reached the socket";
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FileExists(MessageIni()));
    // The completion message must be missing from the output as well, since it would announce a
    // success that did not happen.
    EXPECT_EQ(ReadFile(scratch / "runner.log").find("转换完成"), std::string::npos);
}

TEST_F(RunnerProcess, ContextMenuTextIsForwardedAndNothingRuns)
{
    StartListener();
    // The text is one argument with blanks and a non-ASCII letter and has to arrive unchanged. The
    // job option beside it is ignored: its script is not even created here, yet the status is 0.
    const ProcessResult run = RunRunner({"-contextmenu", "Convert 9 /tmp/文.pdf", "-j", scratch / "job.xml"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = ListenerLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "command\tConvert 9 /tmp/文.pdf");
    EXPECT_EQ(lines[1], "eof");
    EXPECT_EQ(run.out.find("开始转换"), std::string::npos);
    // Nobody listening: the text was not forwarded, a failure.
    SetProgressPort(1);
    EXPECT_EQ(RunRunner({"-contextmenu", "Convert"}).status, 255);
}

TEST_F(RunnerProcess, KeyComesFromStandardInputNotTheCommandLine)
{
    const std::string source = scratch / "p.png";
    MakePng(source);
    StartListener();
    // "-" makes the runner read the key from standard input. The stated length of 6 counts the
    // key's letters without the line end that follows them.
    const ProcessResult run =
        RunRunner({"-c", "-i", source, "-o", scratch / "k.quir", "-k", "-", "-kl", "6", "-kt", "1"}, "secret\n");
    EXPECT_NE(run.out.find("Key的长度：6\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("开始转换"), std::string::npos) << run.out;
    // Only the length may be printed; the key itself must not appear in the output.
    EXPECT_EQ(run.out.find("secret"), std::string::npos);
    // Called for its waiting and its check of the listener's exit status; the lines are not used.
    // The listener is gone when the next run starts.
    ListenerLines();
    // A key given directly as an argument is refused before any job, with the start-up failure
    // status.
    const ProcessResult refused = RunRunner({"-c", "-i", source, "-k", "secret", "-kl", "6", "-kt", "1"});
    EXPECT_EQ(refused.status, 255);
    EXPECT_NE(refused.out.find("无法读取Key：secret"), std::string::npos) << refused.out;
}

}  // namespace
