// The job road end to end in process: the main frame with its real convert
// page and task list, the real JobRunner of the build, its books read back
// by the independent reader, its scripts by xmllint and jobscript_dump.py.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <wx/evtloop.h>
#include <wx/uiaction.h>

#include "ChannelBridge.h"
#include "JobLog.h"
#include "MainIni.h"
#include "ResultPanel.h"
#include "TaskDispatcher.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/LoopbackClient.h"

namespace {

using namespace dravo::guitest;
namespace fs = std::filesystem;

// Widens byte by byte, which is right for ASCII text; UTF-8 sequences would not be joined into
// characters.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Ends in a blank so that callers can append the script's path directly.
std::string Python() { return "/usr/bin/python3 "; }
// Keeps a path with blanks one shell argument. A single quote inside the path would end it early,
// so the tests' names have none.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The children of this process (started by any of its threads) whose name
// holds "JobRunner", as pgrep -P counts them, read from /proc without a
// process of its own.
int RunnerChildren()
{
    // A child may end between the listing and the reading; its comm file then gives no line and it
    // is not counted. The kernel cuts these names to 15 characters, which "JobRunner" fits.
    int count = 0;
    for (pid_t child : ChildProcesses(::getpid())) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.find("JobRunner") != std::string::npos)
            ++count;
    }
    return count;
}

// Each test calls Open() itself, since the port and the settings have to be on disk before the
// frame is made. Convert texts then go in through HandleChannelMessage(), and the outcome is read
// from the rows and log of the result page and from the files beside the sources.
class JobRoad : public ::testing::Test
{
protected:
    // The frame on a spare progress port (or the one given), with the
    // application log in the sandbox's data folder.
    void Open(uint16_t port = 0, const std::string& sysParam = "")
    {
        // A spare port keeps tests that run side by side from receiving each other's reports.
        if (port == 0)
            port = platform::SpareLoopbackPort();
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                              std::to_string(port) + "\n");
        // The installed templates, in the per-user data folder the registry names.
        for (const auto& entry : fs::directory_iterator(std::string(DRAVO_BIN_DIR) + "/ParamTPL"))
            fs::copy_file(entry.path(), sandbox.DataFolder() + "ParamTPL/" + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        // `sysParam` follows the language section directly, so it has to begin with a section
        // header of its own.
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          "[LanguageVersion]\r\nLanguage=ENU\r\n" + sysParam);
        // The language is cached, so it is reloaded after the file is written and before the frame
        // builds its texts.
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
        log.OpenAppLog(U(sandbox.DataFolder()));
        const std::string core = std::string(DRAVO_BIN_DIR) + "/libQUIRCore.so";
        // Loaded once for the process and kept by RTLD_NODELETE, so the function pointer given to
        // the log stays valid in later tests. If the library or the function is not found, no page
        // counter is set.
        static void* quirCore = ::dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (quirCore != nullptr) {
            if (auto count = reinterpret_cast<int (*)(const char16_t*)>(::dlsym(quirCore, "GetPageCount")))
                log.SetPageCounter(count);
        }
        frame = new CTovikMainFrame(MakePlaceholderPageFactory());
        frame->SetId(kIdMainFrame);
        frame->SetJobLog(&log);
        frame->Show();
        // The test has no running main loop, so an event loop is made and activated by hand for
        // the events pumped later.
        loop = std::make_unique<wxGUIEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
        // Both callbacks reach the frame through `this`, so the bridge must be closed before the
        // frame is destroyed; TearDown() keeps that order.
        bridge = ChannelBridge::Open(
            frame, [this](uint64_t w, const std::vector<uint8_t>& d) { return frame->HandleChannelMessage(w, d); },
            [this](const JobInfoRecord& r) { frame->OnJobRecord(r); });
        ASSERT_NE(bridge, nullptr);
        PumpEvents(50);
        // The cast gives null if the factory made another kind of page; the assertion stops the
        // test before the pointer is used.
        tasks = dynamic_cast<CResultPanel*>(frame->Page(PageIndex::Result));
        ASSERT_NE(tasks, nullptr);
    }
    // The bridge goes first, as its callbacks use the frame. The frame's queued deletion is then
    // pumped while the loop is still active. The activator is released before the loop, because it
    // refers to it. The null check serves a test that skipped before Open().
    void TearDown() override
    {
        bridge.reset();
        if (frame != nullptr)
            frame->Destroy();
        PumpEvents(100);
        active.reset();
        loop.reset();
        SetControlMessageHandler(nullptr);
    }
    // UTF-16 with the low byte first and a two-byte zero at the end: "C" becomes 43 00, and the
    // text closes with 00 00.
    std::vector<uint8_t> CommandBytes(const std::u16string& text)
    {
        std::vector<uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(c & 0xFF);
            bytes.push_back(c >> 8);
        }
        bytes.insert(bytes.end(), {0, 0});
        return bytes;
    }
    // Each path is preceded by its length, so blanks inside it do not split it: "/a b.txt" gives
    // "Convert 8 /a b.txt". The length counts bytes, which equals the UTF-16 units for ASCII
    // paths. The trailing blank is optional, and the tests send both forms.
    static std::u16string ConvertText(const std::vector<std::string>& paths, bool trailingBlank)
    {
        std::u16string text = u"Convert";
        for (const std::string& p : paths)
            text += u" " + U(std::to_string(p.size())) + u" " + U(p);
        return trailingBlank ? text + u" " : text;
    }
    // Waits until every row has ended (succeeded, failed or skipped).
    bool WaitForRows(size_t rows, int seconds)
    {
        return WaitUntil(
            [&] {
                PumpEvents(20);
                const auto& all = tasks->Tasks().Rows();
                // The size is compared first because all_of is true for an empty list, which would
                // end the wait before a row exists.
                return all.size() >= rows && std::all_of(all.begin(), all.end(), [](const TaskRow& r) {
                           return r.State == kRowSucceeded || r.State == kRowFailed || r.State == kRowSkipped;
                       });
            },
            std::chrono::seconds(seconds));
    }
    // The pointer leads into the list's own rows, so it is to be used while no row is added or
    // removed; the tests ask once the jobs have ended.
    const TaskRow* RowOfTarget(const std::string& target)
    {
        for (const TaskRow& row : tasks->Tasks().Rows())
            if (row.Target == U(target))
                return &row;
        return nullptr;
    }
    int BookPages(const std::string& book)
    {
        // A failed reader and an output without a "PAGES" line both give -1, which matches no
        // expected page count.
        const CommandResult read =
            RunCommand(Python() + DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py " DRAVO_SOURCE_DIR
                       "/builder-kernel/package/tests/xda_reader.py " DRAVO_BIN_DIR "/qob_sxc_decode " +
                       Quote(book));
        std::smatch m;
        static const std::regex pages("PAGES ([0-9]+)");
        return read.status == 0 && std::regex_search(read.output, m, pages) ? std::stoi(m[1]) : -1;
    }
    std::string AppLog()
    {
        // The log is written in GBK; it is turned into UTF-8 so the tests can search it with their
        // own strings.
        return RunCommand("iconv -f GBK -t UTF-8 " + Quote(log.AppLogPath())).output;
    }
    // The sources of the five kinds, in a folder with a blank in its name.
    std::vector<std::string> MakeSources()
    {
        const std::string in = sandbox.Root() + "/in files";
        fs::create_directories(in);
        const std::string make = Python() + DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py ";
        std::vector<std::string> cmds = {
            make + "png " + Quote(in + "/a picture.png") + " 8 6",
            make + "tiff " + Quote(in + "/p1.tif") + " 8 6",
            make + "tiff " + Quote(in + "/p2.tif") + " 6 8",
            "tiffcp " + Quote(in + "/p1.tif") + " " + Quote(in + "/p2.tif") + " " + Quote(in + "/two pages.tif"),
            make + "png " + Quote(in + "/z1.png") + " 8 6",
            make + "png " + Quote(in + "/z2.png") + " 6 8",
            "cd " + Quote(in) + " && zip -q -j 'images.zip' z1.png z2.png",
            "img2pdf -o " + Quote(in + "/one page.pdf") + " " + Quote(in + "/z1.png"),
            "printf 'A line of text.\\nAnother line.\\n' > " + Quote(in + "/notes.txt"),
        };
        // The echoed exit code is the sole output expected, so "0\n" means success. A failure
        // names its command and the remaining ones still run.
        for (const std::string& c : cmds)
            EXPECT_EQ(RunCommand(c + " >/dev/null 2>&1; echo $?").output, "0\n") << c;
        // The order matters: the first test matches these five by index with its list of page
        // counts, and treats index 4, the text file, apart.
        return {in + "/a picture.png", in + "/two pages.tif", in + "/images.zip", in + "/one page.pdf",
                in + "/notes.txt"};
    }

    Sandbox sandbox;
    JobLog log;
    CTovikMainFrame* frame = nullptr;
    CResultPanel* tasks = nullptr;
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    std::unique_ptr<ChannelBridge> bridge;
    std::vector<wxString> messages;
};

// User and system clock ticks of the dispatcher thread ("JobDispatcher"), -1 when none.
long DispatcherTicks()
{
    // The thread is found by its name, since its id is not known here. "JobDispatcher" has 13
    // characters and so escapes the kernel's cut at 15.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "JobDispatcher")
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name stands in parentheses and could hold blanks, so the split starts after the last
        // ")". The first field read there is number 3 of the line, which is why the count starts
        // at 3; 14 is the user time and 15 the system time.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        return utime + stime;
    }
    return -1;
}

// Swaps what follows the last dot: "/in files/two pages.tif" becomes "/in files/two pages.quir".
// The name must have an extension.
std::string Derived(const std::string& source)
{
    return source.substr(0, source.find_last_of('.')) + ".quir";
}

TEST_F(JobRoad, AConvertTextQueuesOneJobAFileAndEachEndsAsASoundBook)
{
    Open();
    const std::vector<std::string> sources = MakeSources();
    ASSERT_EQ(frame->HandleChannelMessage(99, CommandBytes(ConvertText(sources, true))), 0);
    // The rows are there as soon as the message call returns; no events are pumped in between.
    ASSERT_EQ(tasks->Tasks().Rows().size(), 5u);
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Result);
    ASSERT_TRUE(WaitForRows(5, 240)) << tasks->CountsText();
    // In the order of MakeSources(): the picture, the TIFF joined from two, the archive of two
    // pictures, the PDF of one, and the text.
    const int pages[] = {1, 2, 2, 1, 1};
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string target = Derived(sources[i]);
        const TaskRow* row = RowOfTarget(target);
        ASSERT_NE(row, nullptr) << target;
        EXPECT_EQ(row->State, kRowSucceeded) << target;
        EXPECT_EQ(row->Progress, u"100%") << target;
        const int got = BookPages(target);
        // How many pages a text fills depends on its layout, so at least one is asked for; the
        // other sources have a fixed count.
        if (i == 4)
            EXPECT_GE(got, pages[i]) << target;
        else
            EXPECT_EQ(got, pages[i]) << target;
        // The job's log beside the target is gone with its success.
        for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
            EXPECT_NE(entry.path().extension(), ".log") << entry.path();
    }
    EXPECT_EQ(tasks->CountsText(), "Task list(succeed 5,failed 0,skipped 0,waiting 0)");
    const std::string appLog = AppLog();
    size_t successes = 0;
    // The search goes on one character behind the last hit, as starting at the hit itself would
    // find it again without end.
    for (size_t at = appLog.find(" is successful"); at != std::string::npos; at = appLog.find(" is successful", at + 1))
        ++successes;
    EXPECT_EQ(successes, 5u) << appLog;
    EXPECT_NE(appLog.find(Derived(sources[1])), std::string::npos) << appLog;
    EXPECT_NE(appLog.find("Size: "), std::string::npos) << appLog;
    EXPECT_NE(appLog.find("Page Number: 2"), std::string::npos) << appLog;
    // The last script: well-formed and in the script form.
    const std::string lastJob = sandbox.DataFolder() + "ParamTPL/LastJob.job";
    EXPECT_EQ(RunCommand("xmllint --noout " + Quote(lastJob) + " 2>&1; echo $?").output, "0\n");
    const CommandResult dump =
        RunCommand(Python() + DRAVO_SOURCE_DIR "/job-scripts/tests/jobscript_dump.py " + Quote(lastJob));
    EXPECT_EQ(dump.status, 0);
    // The file holds the script of the job written last, and notes.txt was the last source of the
    // text.
    EXPECT_NE(dump.output.find("notes.txt"), std::string::npos) << dump.output;

    // Every row shows the success icon (the picture's green in the icon column).
    PumpEvents(300);
    const std::vector<std::string> windows = SearchWindows("^Vemra Dravo$");
    ASSERT_FALSE(windows.empty());
    const std::string shot = Screenshot(windows.back(), "vemdravo-task-list-success");
    CTovikListCtrl* list = tasks->List();
    int checked = 0;
    for (long i = 0; i < list->GetItemCount(); ++i) {
        wxRect rect;
        list->GetItemRect(i, rect);
        // Rows above the first visible one or reaching past the lower edge are not in the
        // screenshot, so their pixels would belong to something else.
        if (i < list->GetTopItem() || rect.GetBottom() >= list->GetClientSize().y)
            continue;  // scrolled out of view
        ++checked;
        // The screenshot starts at the frame's corner, so the row's screen position is made
        // relative to the frame.
        const wxPoint at = list->ClientToScreen(rect.GetPosition()) - frame->GetScreenPosition();
        // Counts the clearly green pixels in the first 36 columns of the row: green above 120, red
        // below 90, blue below 110. More than 20 are needed, so a few stray pixels do not pass for
        // an icon.
        const std::string probe = Python() + "-c \"from PIL import Image; im=Image.open('" + shot +
                                  "').convert('RGB'); print(sum(1 for x in range(" + std::to_string(at.x) + "," +
                                  std::to_string(at.x + 36) + ") for y in range(" + std::to_string(at.y) + "," +
                                  std::to_string(at.y + rect.height) +
                                  ") if (lambda p: p[1] > 120 and p[0] < 90 and p[2] < 110)(im.getpixel((x,y)))))\"";
        EXPECT_GT(std::atoi(RunCommand(probe).output.c_str()), 20) << "row " << i;
    }
    // Without this the loop could skip each row as out of view and the test would pass with
    // nothing looked at.
    EXPECT_GE(checked, 2);
}

TEST_F(JobRoad, ADamagedTiffAndAnOfficeSourceFailWithTheRunnersFullCode)
{
    Open();
    const std::string in = sandbox.Root() + "/bad";
    fs::create_directories(in);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "II*". The header points to a directory at offset 8, where just two bytes are left.
    std::ofstream(in + "/broken.tif", std::ios::binary) << std::string("II*\0\x08\0\0\0\xff\xff", 10);
    std::ofstream(in + "/letter.doc", std::ios::binary) << std::string(600, '\xd0');
    ASSERT_EQ(frame->HandleChannelMessage(99, CommandBytes(ConvertText({in + "/broken.tif", in + "/letter.doc"},
                                                                        false))),
              0);
    ASSERT_TRUE(WaitForRows(2, 180)) << tasks->CountsText();
    const TaskRow* tiff = RowOfTarget(in + "/broken.quir");
    const TaskRow* doc = RowOfTarget(in + "/letter.quir");
    ASSERT_NE(tiff, nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(tiff->State, kRowFailed);
    EXPECT_EQ(doc->State, kRowFailed);
    EXPECT_EQ(tiff->Progress, u"failed");
    const wxString shown = tasks->LogText();
    // The runner's code has to arrive in full: 16386 does not fit the 8 bits of a process exit
    // status.
    EXPECT_NE(shown.Find("error code: 16386"), wxNOT_FOUND) << shown;
    // The office source goes the print path, and the sandbox has no print server.
    EXPECT_NE(shown.Find(wxString::Format("error code: %d", 0x7008)), wxNOT_FOUND) << shown;
    EXPECT_EQ(tasks->CountsText(), "Task list(succeed 0,failed 2,skipped 0,waiting 0)");
    // No book, and the failed jobs' logs stay beside their targets.
    EXPECT_FALSE(fs::exists(in + "/broken.quir"));
    // One log for each failed job; a successful job's log is removed, as the first test checks.
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(in))
        logs += entry.path().extension() == ".log";
    EXPECT_EQ(logs, 2);
}

TEST_F(JobRoad, AKilledRunnerFailsWith12288)
{
    Open();
    const std::string in = sandbox.Root() + "/kill";
    fs::create_directories(in);
    // A larger picture than in the other tests keeps the runner busy longer, so there is time to
    // catch it alive.
    ASSERT_EQ(RunCommand(Python() + DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py png " +
                         Quote(in + "/big.png") + " 1200 900; echo $?")
                  .output,
              "0\n");
    ASSERT_EQ(frame->HandleChannelMessage(99, CommandBytes(ConvertText({in + "/big.png"}, false))), 0);
    ASSERT_EQ(tasks->Tasks().Rows().size(), 1u);
    const int32_t jobId = tasks->Tasks().Rows()[0].JobId;
    int pid = 0;
    // Polled every 5 ms because the process may be short-lived. The id is positive once the
    // dispatcher has started a runner for this job.
    ASSERT_TRUE(WaitUntil(
        [&] {
            PumpEvents(5);
            pid = frame->Dispatcher().GetJobProcessId(jobId);
            return pid > 0;
        },
        std::chrono::seconds(30)));
    // SIGKILL cannot be handled, so the runner gets no chance to report; the failure has to be
    // noticed from its end.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(WaitForRows(1, 60));
    EXPECT_EQ(tasks->Tasks().Rows()[0].State, kRowFailed);
    EXPECT_NE(tasks->LogText().Find("error code: 12288"), wxNOT_FOUND) << tasks->LogText();
    // The killed runner must not stay in the count, where it would go on using up a place under
    // the process limit.
    EXPECT_EQ(frame->CountRunningProcesses(0), 0);
}

TEST_F(JobRoad, NoMoreRunnersThanTheProcessLimit)
{
    // The limit goes into the settings file, so it is given to Open(), which writes that file
    // before it makes the frame.
    Open(0, "[ConvertPrcoessInfo]\r\nProcessLimit=2\r\n");
    const std::string in = sandbox.Root() + "/ten";
    fs::create_directories(in);
    std::vector<std::string> sources;
    for (int i = 0; i < 10; ++i) {
        sources.push_back(in + "/n" + std::to_string(i) + ".txt");
        std::ofstream(sources.back()) << "Line " << i << "\n";
    }
    ASSERT_EQ(frame->HandleChannelMessage(99, CommandBytes(ConvertText(sources, true))), 0);
    ASSERT_EQ(tasks->Tasks().Rows().size(), 10u);
    // Taken after the jobs are queued, so the difference at the end covers the waiting and not the
    // start of the frame.
    const long dispatcherBefore = DispatcherTicks();
    ASSERT_GE(dispatcherBefore, 0);
    int most = 0;
    const bool done = WaitUntil(
        [&] {
            PumpEvents(20);
            // Two independent counts, the processes seen by the kernel and the frame's own, and
            // the higher one is kept. They are samples taken about every 20 ms.
            most = std::max(most, RunnerChildren());
            most = std::max(most, frame->CountRunningProcesses(0));
            const auto& rows = tasks->Tasks().Rows();
            // Waits for success alone, so a failed row lets the wait run out and `done` is false.
            return std::all_of(rows.begin(), rows.end(), [](const TaskRow& r) { return r.State == kRowSucceeded; });
        },
        std::chrono::seconds(400));
    EXPECT_TRUE(done) << tasks->CountsText();
    EXPECT_LE(most, 2);
    // Shows that the sampling saw a runner at work; with 0 the upper limit would be met without
    // proving anything.
    EXPECT_GE(most, 1);
    // Waiting while the limit was reached took the dispatcher no CPU time
    // (clock ticks of its thread over the whole run; a spinning loop takes
    // about one a hundredth of a second).
    EXPECT_LE(DispatcherTicks() - dispatcherBefore, 10);
}

TEST_F(JobRoad, TheRunnersContextMenuTextArrivesOverTheProgressConnection)
{
    Open();
    const std::string in = sandbox.Root() + "/menu";
    fs::create_directories(in);
    const std::string source = in + "/from the menu.txt";
    std::ofstream(source) << "Sent by the runner.\n";
    // Only the loopback address listens.
    const CommandResult listening = RunCommand("ss -ltnH 'sport = :" + std::to_string(frame->ProgressServerPort()) +
                                               "' | awk '{print $4}'");
    // The whole output is compared, so a second listener on the same port, on another address,
    // would add a line and fail the test.
    EXPECT_EQ(listening.output, "127.0.0.1:" + std::to_string(frame->ProgressServerPort()) + "\n");
    const std::u16string text = ConvertText({source}, true);
    // The runner gets the sandbox's environment, so it finds the same registry file and with it
    // the port this frame listens on.
    ChildProgram runner({std::string(DRAVO_BIN_DIR) + "/JobRunner", "-contextmenu", std::string(text.begin(), text.end())},
                        sandbox.Environment());
    ASSERT_TRUE(WaitUntil(
        [&] {
            PumpEvents(20);
            return !tasks->Tasks().Rows().empty();
        },
        std::chrono::seconds(30)));
    // This runner just delivers the text and ends; its exit code says nothing about the
    // conversion, which WaitForRows() waits for.
    EXPECT_EQ(runner.Wait(std::chrono::seconds(20)), std::optional<int>(0));
    ASSERT_TRUE(WaitForRows(1, 120));
    EXPECT_EQ(tasks->Tasks().Rows()[0].State, kRowSucceeded);
    EXPECT_GE(BookPages(in + "/from the menu.quir"), 1);
}

// While a client trickles a record one byte a second, the window answers:
// a click on a tab switches the page at once.
TEST_F(JobRoad, ATricklingClientNeverHoldsTheWindow)
{
    Open();
    // Sends six bytes, one 0x01 and five zeros, with a pause of a second after each, so the
    // connection stays open for about six seconds with its record unfinished.
    const std::string script = "import socket,time\n"
                               "s=socket.create_connection(('127.0.0.1'," +
                               std::to_string(frame->ProgressServerPort()) +
                               "))\n"
                               "for b in b'\\x01'+bytes(5):\n"
                               "    s.send(bytes([b])); time.sleep(1)\n";
    ChildProgram trickle({"/usr/bin/python3", "-c", script}, sandbox.Environment());
    // The click must fall while the client is sending, so the test waits until the frame counts
    // the connection.
    ASSERT_TRUE(WaitUntil(
        [&] {
            PumpEvents(20);
            return frame->Progress()->Connections() == 1;
        },
        std::chrono::seconds(10)));
    frame->Raise();
    PumpEvents(100);
    // The offset puts the pointer inside the tab button, away from its corner.
    const wxPoint tab = frame->TabButton(PageIndex::Batch)->GetScreenPosition() + wxPoint(50, 36);
    wxUIActionSimulator sim;
    sim.MouseMove(tab);
    PumpEvents(30);
    const auto before = std::chrono::steady_clock::now();
    sim.MouseClick();
    sim.MouseMove(tab + wxPoint(1, 0));  // sends the click's events
    EXPECT_TRUE(WaitUntil(
        [&] {
            PumpEvents(10);
            return frame->CurrentPage() == PageIndex::Batch;
        },
        std::chrono::seconds(3)));
    // The limit is below the one second between two bytes, so a window that waited for even the
    // next byte could miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
    // Exit code 0 shows that the client could send its bytes to the end, without an error from a
    // closed connection.
    EXPECT_EQ(trickle.Wait(std::chrono::seconds(15)), std::optional<int>(0));
}

// The default progress port 3000, shared by every run on the machine: its
// own CTest entry (vemdravo_fixed_port), never beside another.
TEST_F(JobRoad, TheDefaultPortCarriesAJobsReports)
{
    // Skips before Open(), so an ordinary run does not take the shared port.
    if (std::getenv("DRAVO_FIXED_PORT_TESTS") == nullptr)
        GTEST_SKIP() << "runs as vemdravo_fixed_port";
    Open(3000);
    // If another program holds the port, the test stops here at once and does not wait two minutes
    // for a row.
    ASSERT_TRUE(frame->Progress()->IsListening());
    const std::string in = sandbox.Root() + "/fixed";
    fs::create_directories(in);
    ASSERT_EQ(RunCommand(Python() + DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py png " +
                         Quote(in + "/p.png") + " 8 6; echo $?")
                  .output,
              "0\n");
    ASSERT_EQ(frame->HandleChannelMessage(99, CommandBytes(ConvertText({in + "/p.png"}, false))), 0);
    ASSERT_TRUE(WaitForRows(1, 120));
    EXPECT_EQ(tasks->Tasks().Rows()[0].State, kRowSucceeded);
    EXPECT_EQ(BookPages(in + "/p.quir"), 1);
}

}  // namespace
