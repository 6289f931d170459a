// The batch page in the real program, driven with xdotool: its screenshots in
// both languages, and the questions about unfinished jobs at close and at the
// next start, answered with keys; the files are read with crudini and xmllint.
#include <gtest/gtest.h>

#include <filesystem>

#include "dravo_gui/GuiTestSupport.h"

namespace {

using namespace dravo::guitest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kBatchProgram = std::string(DRAVO_BIN_DIR) + "/VemDravo";

// Gives each test a sandbox of its own and drives the program from outside, through window ids
// held as text. Settings comes before Start, so that the program finds its files when it comes up.
class BatchProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XServer::Get(true);
        sandbox = std::make_unique<Sandbox>();
        // The port lies in 42000..45999, for example 42345 for process 12345. Test processes whose
        // ids differ by less than 4000 therefore get different ports.
        const uint16_t port = static_cast<uint16_t>(42000 + ::getpid() % 4000);
        sandbox->WriteFile(sandbox->RegistryFile(),
                           "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                           "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                               std::to_string(port) + "\n");
    }
    void TearDown() override
    {
        // The program goes first, because it was started with the sandbox's files and environment.
        program.reset();
        sandbox.reset();
    }
    void Settings(const std::string& language)
    {
        // ProcessLimit=0 keeps queued jobs waiting. No runner touches the placeholder picture, and
        // the close has an unfinished job to ask about.
        sandbox->WriteFile(sandbox->DataFolder() + "Sysdata/SysParam.ini",
                           "[LanguageVersion]\r\nLanguage=" + language +
                               "\r\n[ConvertPrcoessInfo]\r\nProcessLimit=0\r\n");
        // The type keys are numbered from 11, so a count of 1 covers ConvertFile11 alone.
        sandbox->WriteFile(sandbox->DataFolder() + "Sysdata/BatchConvert.ini",
                           "[HomeQUIRConvertFileType]\r\nConvertFileCount=1\r\nConvertFile11=*.png\r\n");
    }
    // The count is 1 for the frame alone and 2 when a question is expected beside it.
    std::vector<std::string> Start(std::size_t windows)
    {
        program = std::make_unique<ChildProgram>(std::vector<std::string>{kBatchProgram}, sandbox->Environment(),
                                                 sandbox->Root() + "/program.log");
        auto found = WaitForWindows("^Vemra Dravo$", windows, 20s);
        // An ASSERT cannot be used in a function that returns a value, so callers check the size
        // again before they index the list.
        EXPECT_EQ(found.size(), windows) << sandbox->ReadFile(sandbox->Root() + "/program.log");
        std::this_thread::sleep_for(500ms);
        return found;
    }
    void Click(const std::string& window, int x, int y)
    {
        RunCommand("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1");
        std::this_thread::sleep_for(400ms);
    }
    std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
    {
        // Error output is dropped, so a missing file or key reads as an empty text. The newline is
        // cut to let callers compare with a bare "1".
        std::string out = RunCommand("crudini --get '" + file + "' " + section + " " + key + " 2>/dev/null").output;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // The key makes the window manager ask the program to close, which lets it put its question
    // first; xdotool's windowclose would destroy the window outright. The key goes to the active
    // window, hence the activation before it.
    void CloseByWindowManager(const std::string& window)
    {
        RunCommand("xdotool windowactivate --sync " + window + " 2>/dev/null");
        RunCommand("xdotool key --clearmodifiers alt+F4");
    }
    // The one of the windows titled "Vemra Dravo" that is not the frame.
    std::string QuestionBesides(const std::string& frame)
    {
        for (const auto& window : WaitForWindows("^Vemra Dravo$", 2, 10s))
            if (window != frame)
                return window;
        return {};
    }
    // The keys are separated by blanks and reach the shell unquoted, so "Tab Return" becomes two
    // key strokes, 150 ms apart.
    void Answer(const std::string& dialog, const std::string& keys)
    {
        RunCommand("xdotool windowactivate --sync " + dialog + " 2>/dev/null");
        std::this_thread::sleep_for(300ms);
        RunCommand("xdotool key --clearmodifiers --delay 150 " + keys);
        std::this_thread::sleep_for(500ms);
    }

    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<ChildProgram> program;
};

TEST_F(BatchProgram, TheBatchPageInBothLanguages)
{
    for (const char* language : {"ENU", "CHS"}) {
        Settings(language);
        auto windows = Start(1);
        ASSERT_EQ(windows.size(), 1u);
        // The tabs start at y 84 and are 74 high, so 84 + 74 + 36 = 194 lies in the middle of the
        // second one.
        Click(windows[0], 75, 84 + 74 + 36);  // the Batch tab
        if (std::string(language) == "ENU") {
            // The page lies at (144, 95); its Source button at (488, 3) in it.
            std::string source;
            // The area is the button's place in the page added to the page's own: 144 + 488 = 632
            // and 95 + 3 = 98. The text last read is kept for the failure message.
            ScreenshotOnceDrawn(windows[0], std::string("vemdravo-batch-") + language, [&](const std::string& picture) {
                source = RecognisedTextIn(picture, 632, 98, 103, 27);
                return source.find("Source") != std::string::npos;
            }, 15s);
            EXPECT_NE(source.find("Source"), std::string::npos) << source;
        } else {
            ASSERT_FALSE(Screenshot(windows[0], std::string("vemdravo-batch-") + language).empty());
        }
        // The batch settings dialog from the settings menu (the third item in
        // English, the fourth in Chinese, which lists the font reset too).
        Click(windows[0], 601 + 32, 30 + 13);
        const int items = std::string(language) == "ENU" ? 3 : 4;
        for (int i = 0; i < items; ++i) {
            RunCommand("xdotool key --clearmodifiers Down");
            std::this_thread::sleep_for(200ms);
        }
        RunCommand("xdotool key --clearmodifiers Return");
        // The modal dialog becomes the active window (xdotool's name search
        // does not read the Chinese title).
        std::string dialog;
        // The id must lose its newline before it is compared with the frame's, or the frame itself
        // would pass for the dialog.
        WaitUntil([&] {
            std::string active = RunCommand("xdotool getactivewindow 2>/dev/null").output;
            while (!active.empty() && active.back() == '\n')
                active.pop_back();
            if (active.empty() || active == windows[0])
                return false;
            dialog = active;
            return true;
        }, 10s);
        ASSERT_FALSE(dialog.empty()) << sandbox->ReadFile(sandbox->Root() + "/program.log");
        const std::string title = WindowProperty(dialog, "_NET_WM_NAME");
        EXPECT_NE(title.find(std::string(language) == "ENU" ? "Batch Conversion Settings" : "批量转换设置"),
                  std::string::npos) << title;
        std::vector<std::string> dialogs{dialog};
        std::this_thread::sleep_for(500ms);
        const std::string dialogShot = Screenshot(dialogs[0], std::string("vemdravo-batch-settings-") + language);
        ASSERT_FALSE(dialogShot.empty());
        if (std::string(language) == "ENU") {
            const std::string text = RecognisedText(dialogShot);
            EXPECT_NE(text.find("Do Not Convert"), std::string::npos) << text;
        }
        // The dialog is modal, so it is closed before the frame. No job was queued, so the frame
        // then closes without a question.
        CloseByWindowManager(dialogs[0]);
        std::this_thread::sleep_for(500ms);
        CloseByWindowManager(windows[0]);
        EXPECT_EQ(program->Wait(60s), std::optional<int>(0));
        program.reset();
    }
}

TEST_F(BatchProgram, UnfinishedJobsAreAskedAboutAtCloseAndAtTheNextStart)
{
    Settings("ENU");
    const std::string in = sandbox->Root() + "/in", out = sandbox->Root() + "/out";
    fs::create_directories(in);
    fs::create_directories(out);
    sandbox->WriteFile(in + "/a.png", "not yet a picture: the job only waits");
    const std::string map = sandbox->DataFolder() + "ParamTPL/dirtpl.map";
    // The folder pair is put in the map before the start, so the page lists it without any use of
    // its folder fields.
    sandbox->WriteFile(map, "[Option]\r\nDirectoryCount=1\r\n[DirTemplate]\r\nDirectory0=" + in +
                                "\r\nDestination0=" + out + "\r\nTemplate0=QUIR\r\n");
    auto windows = Start(1);
    ASSERT_EQ(windows.size(), 1u);
    Click(windows[0], 75, 84 + 74 + 36);
    Click(windows[0], 144 + 400 + 103, 95 + 292 + 30);  // Start
    std::this_thread::sleep_for(1500ms);
    // Closing with a waiting job asks; No keeps it for the next start. The
    // window manager closes the frame as a user does (the question's parent stays).
    CloseByWindowManager(windows[0]);
    const std::string question = QuestionBesides(windows[0]);
    ASSERT_FALSE(question.empty()) << sandbox->ReadFile(sandbox->Root() + "/program.log");
    Answer(question, "Tab Return");  // the check box, then No
    ASSERT_EQ(program->Wait(60s), std::optional<int>(0)) << sandbox->ReadFile(sandbox->Root() + "/program.log");
    program.reset();
    const std::string history = sandbox->DataFolder() + "Sysdata/BatchJob.ini";
    ASSERT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "1");
    const std::string script = Crudini(history, "JobHistory", "JobFile0");
    // rfind with position 0 looks at the beginning only, so a result of 0 means that the script's
    // path starts with the ParamTPL folder.
    EXPECT_EQ(script.rfind(sandbox->DataFolder() + "ParamTPL/", 0), 0u) << script;
    EXPECT_EQ(RunCommand("xmllint --noout '" + script + "'").status, 0);
    EXPECT_NE(RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-scripts/tests/jobscript_dump.py '" + script + "'")
                  .output.find(in + "/a.png"),
              std::string::npos);
    // The No given at close is stored as FALSE, meaning that the waiting jobs are not dropped.
    EXPECT_EQ(Crudini(map, "Option", "IgnoreSkip"), "FALSE");

    // The next start asks about them; Yes runs them again.
    windows = Start(2);
    ASSERT_EQ(windows.size(), 2u);
    std::string ask;
    // Both windows have the same title. Only the frame has the fixed size 803 by 531, so the
    // window without that hint is the question.
    for (const auto& window : windows)
        if (WindowProperty(window, "WM_NORMAL_HINTS").find("minimum size: 803 by 531") == std::string::npos)
            ask = window;
    ASSERT_FALSE(ask.empty());
    Answer(ask, "Tab Tab Return");  // the check box, No, Yes
    // The count returns to 0 once the listed jobs have been queued again; their scripts in
    // ParamTPL are removed as well.
    ASSERT_TRUE(WaitUntil([&] { return Crudini(history, "JobHistory", "JobHistoryCount") == "0"; }, 10s));
    EXPECT_FALSE(fs::exists(script));
    EXPECT_EQ(Crudini(map, "Option", "SkipStartJob"), "FALSE");
    EXPECT_EQ(Crudini(map, "Option", "KeepSkipStartJobOperation"), "FALSE");
    // A kept answer (drop the jobs) closes without asking.
    RunCommand("crudini --set '" + map + "' Option KeepIgnoreSkipOperation TRUE");
    // The first key says that an answer is kept, this one is the answer. Both are written while
    // the program runs, so they take effect only if the close reads the map again.
    RunCommand("crudini --set '" + map + "' Option IgnoreSkip TRUE");
    auto frames = WaitForWindows("^Vemra Dravo$", 1, 5s);
    ASSERT_EQ(frames.size(), 1u);
    CloseByWindowManager(frames[0]);
    EXPECT_EQ(program->Wait(60s), std::optional<int>(0));
    // The resumed job was still waiting under ProcessLimit=0; a count of 0 shows that it was
    // dropped and not saved a second time.
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "0");
}

}  // namespace
