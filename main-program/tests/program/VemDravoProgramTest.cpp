// VemDravo as a user meets it: the real program under a private X server with
// a window manager, driven with xdotool and the channel's wire form.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "dravo_gui/GuiTestSupport.h"
#include "platform/LoopbackClient.h"

namespace {

using namespace dravo::guitest;
using namespace std::chrono_literals;

const std::string kProgram = std::string(DRAVO_BIN_DIR) + "/VemDravo";
const std::string kClient = "/usr/bin/python3 " DRAVO_TEST_DATA "/channel_client.py";

class VemDravoProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XServer::Get(true);
        sandbox = std::make_unique<Sandbox>();
        // A progress port of its own, never the shared default one.
        sandbox->WriteFile(sandbox->RegistryFile(),
                           "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                           "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                               std::to_string(platform::SpareLoopbackPort()) + "\n");
    }
    void TearDown() override
    {
        first.reset();
        sandbox.reset();
    }
    void SetLanguage(const std::string& code)
    {
        sandbox->WriteFile(sandbox->DataFolder() + "Sysdata/SysParam.ini",
                           "[LanguageVersion]\r\nLanguage=" + code + "\r\n");
    }
    // Starts the first instance and waits past its splash for its one window.
    std::string StartFirst()
    {
        first = std::make_unique<ChildProgram>(std::vector<std::string>{kProgram}, sandbox->Environment(),
                                               sandbox->Root() + "/first.log");
        auto windows = WaitForWindows("^Vemra Dravo$", 1, 20s, true);
        EXPECT_EQ(windows.size(), 1u) << sandbox->ReadFile(sandbox->Root() + "/first.log");
        return windows.empty() ? std::string() : windows[0];
    }
    // The application logs of the data folder, as UTF-8.
    std::string AppLog()
    {
        namespace fs = std::filesystem;
        std::string log;
        std::error_code ec;
        if (!fs::exists(sandbox->DataFolder() + "log", ec))
            return log;
        for (const auto& entry : fs::directory_iterator(sandbox->DataFolder() + "log", ec))
            log += RunCommand("iconv -f GBK -t UTF-8 '" + entry.path().string() + "'").output;
        return log;
    }
    std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
    {
        return RunCommand("crudini --get '" + file + "' " + section + " " + key + " 2>/dev/null").output;
    }

    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<ChildProgram> first;
};

TEST_F(VemDravoProgram, OneFixedWindowAfterTheSplashAndASecondStartRestoresIt)
{
    SetLanguage("ENU");
    std::string window = StartFirst();
    ASSERT_FALSE(window.empty());
    // The toolkit sets the fixed size's hints as it shows the window: read
    // once they are there (on a loaded machine, a moment after the map).
    std::string hints;
    WaitUntil([&] {
        hints = WindowProperty(window, "WM_NORMAL_HINTS");
        return hints.find("minimum size: 803 by 531") != std::string::npos;
    }, 10s);
    EXPECT_NE(hints.find("minimum size: 803 by 531"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 803 by 531"), std::string::npos) << hints;
    const char* tabs[] = {"Convert", "Batch", "Merge", "Split", "Tasks"};
    // The first tab's text of the last picture taken: the one that is kept.
    std::string firstTab;
    std::string shot = ScreenshotOnceDrawn(window, "vemdravo-english", [&](const std::string& picture) {
        firstTab = RecognisedTextIn(picture, 24, 84, 102, 72);
        return firstTab.find(tabs[0]) != std::string::npos;
    }, 20s);
    for (int i = 0; i < 5; ++i) {
        std::string text = i == 0 ? firstTab : RecognisedTextIn(shot, 24, 84 + 74 * i, 102, 72);
        EXPECT_NE(text.find(tabs[i]), std::string::npos) << tabs[i] << " in " << text;
    }
    // The help button of the English frame sits at x 686.
    std::string help = RecognisedTextIn(shot, 686, 30, 72, 26);
    EXPECT_NE(help.find("Help"), std::string::npos) << help;

    RunCommand("xdotool windowminimize " + window);
    ASSERT_TRUE(WaitUntil([&] { return WindowProperty(window, "WM_STATE").find("Iconic") != std::string::npos; }, 5s));
    auto started = std::chrono::steady_clock::now();
    ChildProgram second({kProgram}, sandbox->Environment());
    EXPECT_EQ(second.Wait(5s), std::optional<int>(0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_TRUE(WaitUntil([&] { return WindowProperty(window, "WM_STATE").find("Normal") != std::string::npos; }, 5s));
    EXPECT_EQ(SearchWindows("^Vemra Dravo$").size(), 1u);
}

TEST_F(VemDravoProgram, PrintMessagesAndCommandTextsOverTheChannel)
{
    SetLanguage("ENU");
    std::string window = StartFirst();
    ASSERT_FALSE(window.empty());
    std::string messageIni = sandbox->PrivateFolder() + "/Message.ini";
    // The send returns only once Message.ini holds the message.
    CommandResult sent = RunCommand(kClient + " print 10001 6 && crudini --get '" + messageIni +
                                    "' PrintMessage MessageType");
    EXPECT_EQ(sent.output, "0\n6\n");
    EXPECT_FALSE(Crudini(messageIni, "PrintMessage", "CurrentTime").empty());
    EXPECT_EQ(RunCommand(kClient + " print 10001 1").output, "0\n");
    EXPECT_EQ(Crudini(messageIni, "PrintMessage", "MessageType"), "1\n");

    // Refused payloads: too short, empty, an odd size, a text without its words.
    EXPECT_EQ(RunCommand(kClient + " raw 1 0102").output, "0\n");
    EXPECT_EQ(RunCommand(kClient + " raw 99 ''").output, "0\n");
    EXPECT_EQ(RunCommand(kClient + " raw 99 414243").output, "0\n");
    EXPECT_EQ(Crudini(messageIni, "PrintMessage", "MessageType"), "1\n");
    EXPECT_EQ(RunCommand(kClient + " command 'convert 3 abc'").output, "0\n");
    EXPECT_EQ(RunCommand(kClient + " command 'Batch'").output, "0\n");
    // The convert page stays in front: its Add button reads "Add...".
    std::string before;
    ScreenshotOnceDrawn(window, "vemdravo-before-meld", [&](const std::string& picture) {
        before = RecognisedTextIn(picture, 144 + 488, 95 + 3, 103, 27);
        return before.find("Add") != std::string::npos;
    }, 15s);
    EXPECT_NE(before.find("Add"), std::string::npos) << before;
    EXPECT_EQ(RunCommand(kClient + " command 'Meld 14 /tmp/a b/c.pdf'").output, "0\n");
    // The merge page with its source list shows the command's file, once drawn.
    std::string after;
    WaitUntil([&] {
        after = RecognisedText(Screenshot(window, "vemdravo-meld"));
        return after.find("Templates") != std::string::npos && after.find("c.pdf") != std::string::npos;
    }, 15s);
    EXPECT_NE(after.find("Templates"), std::string::npos) << after;
    EXPECT_NE(after.find("c.pdf"), std::string::npos) << after;
    EXPECT_TRUE(first->Running());
}

TEST_F(VemDravoProgram, ClosingLogsClearsThePrivateFolderAndKeepsTheHistory)
{
    SetLanguage("CHS");
    sandbox->WriteFile(sandbox->DataFolder() + "ParamTPL/dirtpl.map", "[FileHistory]\r\nDirectory=/src\r\n");
    std::string window = StartFirst();
    ASSERT_FALSE(window.empty());
    sandbox->WriteFile(sandbox->PrivateFolder() + "/Job1.job", "job");
    sandbox->WriteFile(sandbox->PrivateFolder() + "/JobXML/a.xml", "xml");
    sandbox->WriteFile(sandbox->PrivateFolder() + "/deep/keep/file", "kept");
    RunCommand("xdotool windowclose " + window);
    ASSERT_EQ(first->Wait(60s), std::optional<int>(0)) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(sandbox->PrivateFolder() + "/Job1.job"));
    EXPECT_FALSE(fs::exists(sandbox->PrivateFolder() + "/JobXML"));
    EXPECT_TRUE(fs::exists(sandbox->PrivateFolder() + "/deep/keep/file"));
    std::string map = sandbox->DataFolder() + "ParamTPL/dirtpl.map";
    EXPECT_EQ(Crudini(map, "FileHistory", "Directory"), "/src\n");
    EXPECT_EQ(Crudini(map, "FileHistory", "ResetFontDir"), "C:\\ResetFont\\\n");
    const std::string log = AppLog();
    EXPECT_NE(log.find("启动 Vemra Dravo 5.1"), std::string::npos) << log;
    EXPECT_NE(log.find("关闭 Vemra Dravo 5.1"), std::string::npos) << log;
    EXPECT_NE(log.find("成功转换0个，转换失败0个"), std::string::npos) << log;
}

TEST_F(VemDravoProgram, HostileSettingsFilesNeverStopTheStart)
{
    SetLanguage("ENU");
    std::string big(10 * 1024 * 1024, 'x');
    sandbox->WriteFile(sandbox->DataFolder() + "ParamTPL/dirtpl.map", "[FileHistory]\r\nDirectory=" + big);
    std::string binary;
    for (int i = 0; i < 65536; ++i)
        binary.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
    sandbox->WriteFile(sandbox->DataFolder() + "Sysdata/BatchJob.ini", binary);
    sandbox->WriteFile(sandbox->DataFolder() + "ParamTPL/cut.tplx", "[GeneralInformation]\r\nParameterTemplateNa");
    std::string window = StartFirst();
    ASSERT_FALSE(window.empty());
    RunCommand("xdotool windowclose " + window);
    EXPECT_EQ(first->Wait(60s), std::optional<int>(0));
}

}  // namespace

namespace {

// A fresh start with a Convert command line: the runner is started from the
// program folder with "-j" and the job file as one argument (its folder has a
// blank), and the book comes out sound.
TEST_F(VemDravoProgram, AFreshStartWithAConvertCommandLineRunsTheRunnerByArgumentVector)
{
    namespace fs = std::filesystem;
    SetLanguage("ENU");
    for (const auto& entry : fs::directory_iterator(std::string(DRAVO_BIN_DIR) + "/ParamTPL"))
        fs::copy_file(entry.path(), sandbox->DataFolder() + "ParamTPL/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    const std::string runtime = sandbox->Root() + "/run time";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env;
    for (const std::string& e : sandbox->Environment())
        if (e.rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(e.rfind("XDG_RUNTIME_DIR=", 0) == 0 ? "XDG_RUNTIME_DIR=" + runtime : e);
    // The leak check cannot run under ptrace; the other checks stay.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    const std::string source = sandbox->Root() + "/a picture.png", book = sandbox->Root() + "/a picture.quir";
    ASSERT_EQ(RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py png '" + source +
                         "' 8 6; echo $?")
                  .output,
              "0\n");
    const std::string trace = sandbox->Root() + "/execve.txt";
    ChildProgram traced({"/usr/bin/strace", "-f", "-qq", "-e", "trace=execve", "-s", "512", "-o", trace, kProgram,
                         "Convert", std::to_string(source.size()), source},
                        env, sandbox->Root() + "/first.log");
    auto windows = WaitForWindows("^Vemra Dravo$", 1, 60s);
    ASSERT_EQ(windows.size(), 1u) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    // The job has ended once the program logged its success (the runner may
    // still be on its way out after the book was written) and removed the
    // job's own log, which a successful job does not keep.
    std::string log;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return (log = AppLog()).find(" is successful, spend") != std::string::npos &&
                   !fs::exists(sandbox->Root() + "/a picture.log");
        },
        120s))
        << log;
    EXPECT_TRUE(fs::exists(book));
    RunCommand("xdotool windowclose " + windows[0]);
    // The program ends with the window (strace ends with it, with its status);
    // traced and checked on a loaded two-core machine, it may take a while.
    EXPECT_EQ(traced.Wait(120s), std::optional<int>(0)) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    const std::string calls = sandbox->ReadFile(trace);
    const std::regex started("execve\\(\"" + std::string(DRAVO_BIN_DIR) + "/JobRunner\", \\[\"" +
                             std::string(DRAVO_BIN_DIR) + "/JobRunner\", \"-j\", \"" + runtime +
                             "/Dravo/Job[^\"]*\\.job\"\\]");
    EXPECT_TRUE(std::regex_search(calls, started)) << calls;
    EXPECT_EQ(RunCommand("xmllint --noout '" + sandbox->DataFolder() + "ParamTPL/LastJob.job' 2>&1; echo $?").output,
              "0\n");
    const CommandResult read = RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py "
                                          DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py " DRAVO_BIN_DIR
                                          "/qob_sxc_decode '" + book + "'");
    EXPECT_NE(read.output.find("PAGES 1"), std::string::npos) << read.output;
}

}  // namespace

namespace {

// Another client destroys the window while a job waits (no runner may
// start): the program ends at once, asks nothing, and keeps the job for the
// next start.
TEST_F(VemDravoProgram, AWindowDestroyedWithAWaitingJobEndsTheProgramAndKeepsTheJob)
{
    sandbox->WriteFile(sandbox->DataFolder() + "Sysdata/SysParam.ini",
                       "[LanguageVersion]\r\nLanguage=ENU\r\n[ConvertPrcoessInfo]\r\nProcessLimit=0\r\n");
    const std::string source = sandbox->Root() + "/a.txt";
    sandbox->WriteFile(source, "Some text.\n");
    first = std::make_unique<ChildProgram>(
        std::vector<std::string>{kProgram, "Convert", std::to_string(source.size()), source},
        sandbox->Environment(), sandbox->Root() + "/first.log");
    auto windows = WaitForWindows("^Vemra Dravo$", 1, 60s);
    ASSERT_EQ(windows.size(), 1u) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    const std::string history = sandbox->DataFolder() + "Sysdata/BatchJob.ini";
    // The job is queued once the task list shows it; the close follows.
    std::this_thread::sleep_for(2s);
    RunCommand("xdotool windowclose " + windows[0]);
    EXPECT_EQ(first->Wait(60s), std::optional<int>(0)) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    EXPECT_TRUE(SearchWindows("^Vemra Dravo$").empty());
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "1\n");
    EXPECT_FALSE(std::filesystem::exists(sandbox->Root() + "/a.quir"));
}

// A program folder without JobRunner: the job fails with the reason in the
// application log, and the program goes on.
TEST_F(VemDravoProgram, WithoutAJobRunnerTheJobFailsWithItsReason)
{
    namespace fs = std::filesystem;
    SetLanguage("ENU");
    const std::string alone = sandbox->Root() + "/program";
    fs::create_directories(alone);
    fs::copy_file(kProgram, alone + "/VemDravo");
    // Its libraries beside it, as in an installed program folder (the program
    // finds them through its own folder alone).
    for (const auto& entry : fs::directory_iterator(DRAVO_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
            fs::create_symlink(entry.path(), alone + "/" + name);
    }
    const std::string source = sandbox->Root() + "/a.txt";
    sandbox->WriteFile(source, "Some text.\n");
    first = std::make_unique<ChildProgram>(
        std::vector<std::string>{alone + "/VemDravo", "Convert", std::to_string(source.size()), source},
        sandbox->Environment(), sandbox->Root() + "/first.log");
    auto windows = WaitForWindows("^Vemra Dravo$", 1, 60s);
    ASSERT_EQ(windows.size(), 1u) << sandbox->ReadFile(sandbox->Root() + "/first.log");
    std::string log;
    const bool logged = WaitUntil([&] { return (log = AppLog()).find("failed, spend") != std::string::npos; }, 30s);
    EXPECT_TRUE(logged) << log;
    EXPECT_NE(log.find("JobRunner cannot be started: " + alone + "/JobRunner"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(sandbox->Root() + "/a.quir"));
    EXPECT_TRUE(first->Running());
    RunCommand("xdotool windowclose " + windows[0]);
    EXPECT_EQ(first->Wait(60s), std::optional<int>(0)) << sandbox->ReadFile(sandbox->Root() + "/first.log");
}

}  // namespace
