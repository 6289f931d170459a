// The template manager under Xvfb, opened by a C caller through the exports:
// a rename by F2, typing and Enter; screenshots of both kinds read back for
// their controls and texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DialogGuiSupport.h"

using namespace std::chrono_literals;
using dravo::guitest::Sandbox;

namespace {

// Gives each test its own sandbox with English as the language and two user templates, Mine and My
// Set. Open runs the harness for the tests that send keys; the failed-save test starts a different
// program itself.
class ManagerGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=ENU\n");
        // The trailing slash matters: the tests append file names directly, as in folder +
        // "RENAMED.tplx".
        folder = sandbox.DataFolder() + "ParamTPL/";
        std::string command = "python3 " DRAVO_SOURCE_DIR "/dialogs/tests/core/write_templates.py '" + folder +
                              "' 'mine.tplx=Mine:1' 'set.tpl=My Set:1'";  // the built-ins are the installed ones
        // A fatal failure in SetUp makes gtest skip the test body, so no manager is opened on a
        // folder without its templates.
        ASSERT_EQ(dravo::guitest::RunCommand(command).status, 0);
    }
    // What one harness run leaves behind: closed stays false and the strings stay empty when no
    // window came up.
    struct Run {
        bool closed = false;
        std::string output, screenshot;
    };
    // Starts the harness, waits for the manager titled `title`, screenshots
    // it and sends the key groups.
    Run Open(const std::vector<std::string>& args, const std::string& title, const std::vector<std::string>& keys,
             const std::string& shot)
    {
        dravo::guitest::XServer::Get(true);
        Run run;
        std::vector<std::string> argv = {DRAVOUI_MANAGER_HARNESS, std::string(DRAVO_BIN_DIR) + "/libDravoUI.so"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The name is fixed, unlike the numbered files of RunDialog. That is enough while a test
        // calls Open once; a second call in the same test would share the file.
        std::string outputFile = sandbox.Root() + "/manager-output.txt";
        dravo::guitest::ChildProgram harness(argv, sandbox.Environment(), outputFile);
        auto windows = dravo::guitest::WaitForWindows(title, 1, 30s, true);
        if (windows.size() != 1) {
            ADD_FAILURE() << "no window titled " << title << "; the harness wrote:\n" << sandbox.ReadFile(outputFile);
            return run;
        }
        dravo::guitest::RunCommand("xdotool windowactivate --sync " + windows[0] + " 2>/dev/null");
        std::this_thread::sleep_for(500ms);
        // Taken before the first key, so the picture shows the manager as it opened and not the
        // result of the keys.
        run.screenshot = dravo::guitest::Screenshot(windows[0], shot);
        for (const std::string& group : keys) {
            dravo::guitest::RunCommand("xdotool key --clearmodifiers --delay 120 " + group);
            // Waits after every group, the last one included, so that an editor opened by one
            // group is ready for the text of the next.
            std::this_thread::sleep_for(600ms);
        }
        auto status = harness.Wait(30s);
        run.closed = status.has_value();
        std::istringstream lines(sandbox.ReadFile(outputFile));
        std::string line;
        // There is no break here, so the last line starting with "manager " is the one kept.
        while (std::getline(lines, line))
            if (line.rfind("manager ", 0) == 0)
                run.output = line + "\n";
        // A missing answer, a timeout and a non-zero status all end here. ADD_FAILURE lets the
        // test go on, which is why callers still assert r.closed.
        if (run.output.empty() || !status || *status != 0)
            ADD_FAILURE() << "the harness wrote:\n" << sandbox.ReadFile(outputFile);
        return run;
    }
    Sandbox sandbox;
    std::string folder;
};

}  // namespace

TEST_F(ManagerGui, QuirManagerRenamesByF2TypingAndEnter)
{
    // Each string is one group with a pause behind it: F2 starts the rename, the second group
    // empties the field and types the name, Return accepts it and Escape closes the manager. The
    // keys are lower case, but the name comes back as RENAMED, in the answer and in the file name
    // alike.
    Run r = Open({"quir", "0", "Mine"}, "QUIR templates - Mine",
                 {"F2", "ctrl+a BackSpace r e n a m e d", "Return", "Escape"}, "dravoui-manager-quir-eng");
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "manager 2 1 [RENAMED]\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "RENAMED.tplx"));
    EXPECT_FALSE(std::filesystem::exists(folder + "mine.tplx"));
    // The template classes write GBK: read back through iconv.
    EXPECT_EQ(dravo::guitest::RunCommand("iconv -f GBK -t UTF-8 '" + folder +
                                         "RENAMED.tplx' | crudini --get - GeneralInformation ParameterTemplateName")
                  .output,
              "RENAMED\n");
    // The release rewrote the map: [TPLFileMap] is what the folder gives.
    std::string map = dravo::guitest::RunCommand("python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" +
                                                 folder + "dirtpl.map' gbk | sed -n 's/^TPLFileMap|//p' | sort")
                          .output;
    // The expected map is worked out from the built-in and the user folder by a separate script.
    // Both sides go through sort, so the order of entries in the file does not matter.
    std::string expected =
        dravo::guitest::RunCommand("python3 " DRAVO_SOURCE_DIR "/dialogs/tests/gui/template_map.py '" DRAVO_BIN_DIR
                                   "/ParamTPL' '" + folder + "' | sort")
            .output;
    // Without this check, two commands that both printed nothing would compare as equal below.
    EXPECT_NE(map.find("RENAMED|"), std::string::npos) << map;
    EXPECT_EQ(map, expected);
    // The picture is older than the rename, so the name to look for is still Mine.
    std::string text = dravo::guitest::RecognisedText(r.screenshot);
    for (const char* label : {"New", "Delete", "Save", "Export", "OK", "Cancel", "Mine", "QUIR", "Normal"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

TEST_F(ManagerGui, OlderManagerOpensOnTheCallersTemplate)
{
    // The set-up wrote the template as My Set, while the caller names it MY SET; title and answer
    // carry the caller's spelling. Escape is the only key, and the second number of the answer is
    // 0, where the rename test gets 1.
    Run r = Open({"tpl", "MY SET"}, "Templates - MY SET", {"Escape"}, "dravoui-manager-tpl-eng");
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "manager 2 0 [MY SET]\n");
    std::string text = dravo::guitest::RecognisedText(r.screenshot);
    for (const char* label : {"Standard", "Minimize", "General", "Font", "Advanced", "Export"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

TEST_F(ManagerGui, AFailedSaveAtAPageSwitchKeepsTheTreeOnTheOldTemplate)
{
    // wxUIActionSimulator (in the runner) changes a value of Mine, whose file
    // is then read-only, clicks Other and answers Yes: the save fails and the
    // tree shows Mine again, whose values the pages hold.
    ASSERT_EQ(dravo::guitest::RunCommand("python3 " DRAVO_SOURCE_DIR "/dialogs/tests/core/write_templates.py '" +
                                         folder + "' 'other.tplx=Other:1'")
                  .status,
              0);
    dravo::guitest::XServer::Get(true);
    // Checksums of both files, taken before the runner starts. The same command at the end must
    // print the same text, which shows that neither the failed save nor the switch altered a byte.
    std::string before = dravo::guitest::RunCommand("sha256sum '" + folder + "mine.tplx' '" + folder +
                                                    "other.tplx'").output;
    std::string outputFile = sandbox.Root() + "/runner-output.txt";
    // The runner produces its own clicks and keys, so this test sends none and only waits for the
    // end, with a longer limit than Open has.
    dravo::guitest::ChildProgram runner({DRAVOUI_MANAGER_RUNNER, "Mine", folder + "mine.tplx", "Other"},
                                        sandbox.Environment(), outputFile);
    auto status = runner.Wait(60s);
    ASSERT_TRUE(status.has_value());
    std::string output = sandbox.ReadFile(outputFile);
    EXPECT_EQ(*status, 0) << output;
    // Searched for and not compared as a whole, because the file can hold other lines of the
    // runner around these three.
    EXPECT_NE(output.find("runner selected Mine\n"), std::string::npos) << output;
    EXPECT_NE(output.find("runner title QUIR templates - Mine\n"), std::string::npos) << output;
    EXPECT_NE(output.find("runner result 2 changed 1\n"), std::string::npos) << output;
    EXPECT_EQ(dravo::guitest::RunCommand("sha256sum '" + folder + "mine.tplx' '" + folder + "other.tplx'").output,
              before);
}
