/*
 * Tests the built libraries from outside, as a program that loads them would see them. Symbol
 * tables are read with nm, and harness programs load a private copy of the library in a temporary
 * folder and print what they got, which the tests search for. Environment variables point the
 * library at settings in that folder, so the user's own are not used. The last test checks the
 * dialog description files of both languages with command line tools.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs a command and returns its standard output; callers add 2>&1 when they want errors too. The
// status is the exit code, or -1 if the command did not exit normally. When the pipe cannot be
// opened, status is left as it was, which is why callers start it at -1.
std::string RunShell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Relies on nm printing three columns for a defined symbol: address, kind and name. A line with
// fewer would shift the columns of those after it.
std::set<std::string> DefinedDynamicSymbols(const std::string& library)
{
    std::set<std::string> names;
    std::istringstream lines(RunShell("nm -D --defined-only '" + library + "'"));
    std::string address, kind, name;
    while (lines >> address >> kind >> name)
        names.insert(name);
    return names;
}

const std::string kBin = DRAVO_BIN_DIR;

// A folder holding a copy of the library (and, when asked, its language
// libraries), a per-user data folder and an empty machine settings file.
class LoadedCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-load-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        fs::create_directories(root + "/lib");
        fs::create_directories(root + "/work");
        fs::create_directories(root + "/config/Korrind/Vemra Dravo/5.0/Sysdata");
        fs::create_directories(root + "/config/Korrind/Vemra Dravo/5.0/ParamTPL");
        std::ofstream(root + "/registry.ini") << "\n";
        // The library is copied without its language libraries, so a test decides whether they can
        // be found beside it.
        fs::copy_file(kBin + "/libDravoUI.so", root + "/lib/libDravoUI.so");
    }
    void TearDown() override { fs::remove_all(root); }
    void CopyLanguages()
    {
        fs::copy_file(kBin + "/libLangEng.so", root + "/lib/libLangEng.so");
        fs::copy_file(kBin + "/libLangChs.so", root + "/lib/libLangChs.so");
    }
    // Opening the stream truncates the file, so a test may call this repeatedly to switch the
    // setting.
    void Language(const std::string& value)
    {
        std::ofstream(root + "/config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini")
            << "[LanguageVersion]\nLanguage=" << value << "\n";
    }
    // Loads the copied library in a separate process, with no display and with both settings
    // locations redirected to the temporary folder. A crash then shows as a bad status instead of
    // ending the test program.
    std::string Harness(int* status)
    {
        return RunShell("cd '" + root + "/work' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + root +
                       "/config' DRAVO_REGISTRY='" + root + "/registry.ini' " DRAVOUI_HARNESS " '" + root +
                       "/lib/libDravoUI.so' 2>&1",
                   status);
    }
    std::string root;
};

}  // namespace

// The sets are compared whole, so an extra symbol fails the test just as a missing one does. A
// helper that leaks out of the library is caught here.
TEST(Exports, OnlyTheElevenExportsLeaveTheLibrary)
{
    const std::set<std::string> expected = {
        "CreateBatchCvtCfgDLG", "CreateQUIRTemplateManageDLG_EX", "CreateSecurityDlg", "CreateTemplateManageDLG",
        "CreateTemplateManageDLG_EX", "PopOfficeParameterSheet", "PopWordOptionSheet", "ReleaseBatchCvtCfgDLG",
        "ReleaseSecurityDlg", "ReleaseTemplateManageDLG", "SetTPMMessageBoxTitle"};
    EXPECT_EQ(DefinedDynamicSymbols(kBin + "/libDravoUI.so"), expected);
    const std::set<std::string> language = {"DravoLang_String", "DravoLang_Icon", "DravoLang_LoadDialogs"};
    EXPECT_EQ(DefinedDynamicSymbols(kBin + "/libLangEng.so"), language);
    EXPECT_EQ(DefinedDynamicSymbols(kBin + "/libLangChs.so"), language);
}

TEST_F(LoadedCopy, EnglishSettingLoadsLangEngFromTheLibrarysFolder)
{
    CopyLanguages();
    Language("ENU");
    int status = -1;
    std::string out = Harness(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("language: eng"), std::string::npos) << out;
    EXPECT_NE(out.find("security sheet: made"), std::string::npos) << out;
    EXPECT_NE(out.find("batch dialog: made"), std::string::npos) << out;
    // The null release of the template manager rewrote the map.
    EXPECT_TRUE(fs::exists(root + "/config/Korrind/Vemra Dravo/5.0/ParamTPL/dirtpl.map"));
}

TEST_F(LoadedCopy, AnyOtherSettingLoadsLangChs)
{
    CopyLanguages();
    // The lower case "enu" is among the others because the setting is compared with its exact
    // case. An empty value and, further down, a missing file lead to the same language.
    for (const char* value : {"enu", "CHS", ""}) {
        Language(value);
        int status = -1;
        std::string out = Harness(&status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("language: chs"), std::string::npos) << value << ": " << out;
    }
    fs::remove(root + "/config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini");
    EXPECT_NE(Harness(nullptr).find("language: chs"), std::string::npos);
}

// With no texts to show, the library must still load and exit normally: creation returns null and
// even the map of templates is not written.
TEST_F(LoadedCopy, WithoutLanguageLibrariesEveryExportDoesNothing)
{
    Language("ENU");
    int status = -1;
    std::string out = Harness(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("language: none"), std::string::npos) << out;
    EXPECT_NE(out.find("security sheet: null"), std::string::npos) << out;
    EXPECT_NE(out.find("batch dialog: null"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root + "/config/Korrind/Vemra Dravo/5.0/ParamTPL/dirtpl.map"));
}

TEST_F(LoadedCopy, TemplateManagerExportsOpenTheTableTemplate)
{
    // Without a display the manager is made but cannot be shown (DoModal -1);
    // its selected template is the one the exports chose.
    CopyLanguages();
    Language("ENU");
    std::string user = root + "/config/Korrind/Vemra Dravo/5.0/ParamTPL/";
    // The rows below depend on these two files, one of each template kind, so the test stops if
    // they cannot be written.
    ASSERT_EQ(std::system(("python3 " DRAVO_SOURCE_DIR "/dialogs/tests/core/write_templates.py '" + user +
                           "' 'mine.tplx=Mine:1' 'set.tpl=My Set:1'")
                              .c_str()),
              0);
    struct Case {
        std::string args, answer;
    };
    // For the first kind, mode 0 opens the named template, while 1, 2 and 3 choose QUIR, QUIR/A
    // and QUIR/M without a name. Mode 0 without a match and the unknown mode 7 give no manager.
    const Case cases[] = {
        {"quir 0 Mine", "manager -1 0 [Mine]"},
        {"quir 1 none", "manager -1 0 [QUIR]"},
        {"quir 2 none", "manager -1 0 [QUIR/A]"},
        {"quir 3 none", "manager -1 0 [QUIR/M]"},
        {"quir 0 none", "manager none"},
        {"quir 7 none", "manager none"},
        {"tpl 'MY SET'", "manager -1 0 [MY SET]"},
        {"tpl 'My Set'", "manager -1 0 [Standard]"},  // user names are listed in upper case
    };
    for (const Case& c : cases) {
        int status = -1;
        // The arguments are inserted unquoted, so that the quotes inside a row keep a name with a
        // space together as one argument.
        std::string out = RunShell("cd '" + root + "/work' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                       root + "/config' DRAVO_REGISTRY='" + root +
                                       "/registry.ini' " DRAVOUI_MANAGER_HARNESS " '" + root + "/lib/libDravoUI.so' " +
                                       c.args + " 2>&1",
                                   &status);
        EXPECT_EQ(status, 0) << c.args << ": " << out;
        // The added line end stops a longer answer from matching by its beginning.
        EXPECT_NE(out.find(c.answer + "\n"), std::string::npos) << c.args << ": " << out;
    }
    EXPECT_TRUE(fs::exists(user + "dirtpl.map"));  // every release rewrites it
}

TEST(DialogDescriptions, WellFormedWithEveryTemplateAndControl)
{
    std::string files = DRAVOUI_XRC_FILES;
    std::vector<std::string> eng, chs;
    std::size_t start = 0;
    // Splits the list at its colons and sorts the paths by language. The last path has no colon
    // after it, so find gives npos and start is moved to the end to finish the loop.
    while (start < files.size()) {
        std::size_t end = files.find(':', start);
        std::string file = files.substr(start, end == std::string::npos ? std::string::npos : end - start);
        (file.find("/lang-eng/") != std::string::npos ? eng : chs).push_back(file);
        start = end == std::string::npos ? files.size() : end + 1;
    }
    // Guards against an empty list, with which the loop below would pass without checking
    // anything.
    ASSERT_GE(eng.size(), 8u);
    ASSERT_EQ(chs.size(), eng.size());
    for (const auto* set : {&eng, &chs}) {
        std::string list;
        for (const std::string& f : *set) {
            int status = -1;
            std::string out = RunShell("xmllint --noout '" + f + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << f << ": " << out;
            list += " '" + f + "'";
        }
        int status = -1;
        // xmllint takes the files one by one for their form, but this script gets a language's
        // whole set in a single run.
        std::string out = RunShell("python3 " DRAVO_TEST_DATA "/check_xrc.py" + list + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
    }
}
