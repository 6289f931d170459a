#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "DialogGuiSupport.h"

using dravo::guitest::Sandbox;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct PageRun {
    bool closed = false;
    int status = -1;
    std::string shown;   // ids of the controls on screen
    std::string answer;  // the "page ..." line
    std::string output;  // everything the runner wrote
    std::string screenshot;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the page runner; with a screenshot name (show mode) it waits for the
// dialog, takes the picture and sends the keys.
PageRun RunPage(const Sandbox& sandbox, const std::vector<std::string>& args, const std::string& shotName = "",
                const std::vector<std::string>& keys = {})
{
    dravo::guitest::XServer::Get(true);
    PageRun result;
    std::vector<std::string> argv = {DRAVOUI_PAGE_RUNNER};
    argv.insert(argv.end(), args.begin(), args.end());
    static int run = 0;
    std::string outputFile = sandbox.Root() + "/page-runner-" + std::to_string(++run) + ".txt";
    dravo::guitest::ChildProgram runner(argv, sandbox.Environment(), outputFile);
    if (!shotName.empty()) {
        auto windows = dravo::guitest::WaitForWindows("^DravoUI page$", 1, 20s, true);
        if (windows.size() != 1) {
            ADD_FAILURE() << "no page window; the runner wrote:\n" << ReadAll(outputFile);
            return result;
        }
        dravo::guitest::RunCommand("xdotool windowactivate --sync " + windows[0] + " 2>/dev/null");
        std::this_thread::sleep_for(400ms);
        result.screenshot = dravo::guitest::Screenshot(windows[0], shotName);
        // A pause between key groups; after the last one the wait for the end is enough.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(300ms);
            dravo::guitest::RunCommand("xdotool key --clearmodifiers --delay 120 " + keys[i]);
        }
    }
    auto status = runner.Wait(30s);
    result.closed = status.has_value();
    result.status = status.value_or(-1);
    result.output = ReadAll(outputFile);
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("shown", 0) == 0)
            result.shown = line + " ";
        else if (line.rfind("page ", 0) == 0)
            result.answer = line;
    }
    EXPECT_TRUE(result.closed) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("XRC"), std::string::npos) << "the toolkit refused a description:\n" << result.output;
    return result;
}

const std::vector<std::string> kQuirPages = {"general", "image", "font", "normal", "advanced"};
const std::vector<std::string> kTplPages = {"general", "image", "font", "advanced"};

class OptionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n");
        // The installation's font-name files (the data folder is the user's here).
        for (const auto& entry : fs::directory_iterator(std::string(DRAVO_BIN_DIR) + "/Sysdata"))
            fs::copy_file(entry.path(), sandbox.DataFolder() + "Sysdata/" + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        Language("ENU");
    }
    void Language(const std::string& value)
    {
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=" + value + "\n");
    }
    std::string Template(const std::string& file) { return sandbox.DataFolder() + "ParamTPL/" + file; }
    void Python(const std::string& args)
    {
        std::string command = "python3 " DRAVO_SOURCE_DIR "/dialogs/tests/gui/page_templates.py " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A built-in template as the user template T.
    void CopyBuiltIn(const std::string& source, const std::string& target)
    {
        Python("copy '" DRAVO_BIN_DIR "/ParamTPL/" + source + "' '" + Template(target) + "' T");
    }
    // The file as the template class writes it (loaded and saved, no page).
    std::string Resaved(const std::string& kind, const std::string& file)
    {
        auto r = RunPage(sandbox, {kind, "-", file, "resave"});
        EXPECT_EQ(r.answer, "page resave 1 1");
        return ReadAll(Template(file));
    }
    // Every page of the kind, filled from the file and saved: the file stays `expected`.
    // What a page is expected to change in a file: (text, replacement) per page.
    using Edits = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;
    void EveryPageKeeps(const std::string& kind, const std::string& file, const std::string& expected,
                        const std::string& what, const Edits& edits = {})
    {
        for (const std::string& page : kind == "quir" ? kQuirPages : kTplPages) {
            std::ofstream(Template(file), std::ios::binary) << expected;
            auto r = RunPage(sandbox, {kind, page, file, "save"});
            EXPECT_EQ(r.answer, "page save 1 1") << what << " " << page;
            std::string wanted = expected;
            if (auto it = edits.find(page); it != edits.end())
                for (const auto& [from, to] : it->second) {
                    std::size_t at = wanted.find(from);
                    ASSERT_NE(at, std::string::npos) << what << " holds no " << from.substr(1);
                    wanted.replace(at, from.size(), to);
                }
            EXPECT_TRUE(ReadAll(Template(file)) == wanted) << what << ": the " << page << " page changed the file";
        }
    }
    // A configparser template of the kind (from a built-in one as the class writes it).
    void Model(const std::string& kind, const std::string& file)
    {
        CopyBuiltIn(kind == "quir" ? "QUIR.tpdx" : "Standard.tpd", file);
        Resaved(kind, file);
        Python("write '" + Template(file) + "' T " + kind + " '" + Template(file) + "'");
    }
    std::string Dump(const std::string& file)
    {
        return dravo::guitest::RunCommand("python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + Template(file) +
                                          "' gbk")
            .output;
    }
    Sandbox sandbox;
};

}  // namespace

TEST_F(OptionPages, BuiltInQuirTemplatesLeaveEveryPageAsTheClassWritesThem)
{
    for (const char* language : {"ENU", "CHS"}) {
        Language(language);
        for (const char* builtIn : {"QUIR.tpdx", "QUIRA.tpdx", "QUIRM.tpdx", "QUIR(OCR).tpdx"}) {
            CopyBuiltIn(builtIn, "T.tplx");
            // The built-in text fonts 宋体 and Calibri are not installed: the
            // advanced page stores its fallback 黑体 (GBK bytes below) for both.
            Edits edits = {{"advanced", {{"\nFONTNAME=\xcb\xce\xcc\xe5\r", "\nFONTNAME=\xba\xda\xcc\xe5\r"},
                                         {"\nENGLISHFONTNAME=Calibri\r", "\nENGLISHFONTNAME=\xba\xda\xcc\xe5\r"}}}};
            // A QUIR_M template keeps the structure of PDF and Word sources on.
            if (std::string(builtIn) == "QUIRM.tpdx")
                for (const char* key : {"PDFPara", "PDFSac", "PDFTypePage", "WORDSac"})
                    edits["normal"].emplace_back(std::string("\n") + key + "=FALSE\r", std::string("\n") + key + "=TRUE\r");
            EveryPageKeeps("quir", "T.tplx", Resaved("quir", "T.tplx"), std::string(builtIn) + " " + language, edits);
        }
    }
}

TEST_F(OptionPages, BuiltInOlderTemplatesLeaveEveryPageAsTheClassWritesThem)
{
    for (const char* builtIn : {"Standard.tpd", "Best.tpd", "Minimize.tpd", "OCR.tpd", "POD.tpd"}) {
        CopyBuiltIn(builtIn, "T.tpl");
        // Minimize's third DjVu parameters (28) are one below what the image
        // page derives from its quality (the second one + 4).
        Edits edits;
        if (std::string(builtIn) == "Minimize.tpd")
            edits["image"] = {{"\nDjVuColorPara2=28\r", "\nDjVuColorPara2=29\r"},
                              {"\nDjVuGrayPara2=28\r", "\nDjVuGrayPara2=29\r"}};
        EveryPageKeeps("tpl", "T.tpl", Resaved("tpl", "T.tpl"), builtIn, edits);
    }
}

TEST_F(OptionPages, ConfigparserTemplatesLeaveEveryPageByteIdentical)
{
    struct Case { const char* kind; const char* model; const char* file; };
    for (Case c : {Case{"quir", "QUIR.tpdx", "T.tplx"}, Case{"tpl", "Standard.tpd", "T.tpl"}}) {
        CopyBuiltIn(c.model, c.file);
        Resaved(c.kind, c.file);
        Python(std::string("write '") + Template(c.file) + "' T " + c.kind + " '" + Template(c.file) + "'");
        std::string written = ReadAll(Template(c.file));
        EXPECT_NE(Dump(c.file).find("SubstituteFontList|Font2|STSong-Light(CID)"), std::string::npos);
        EXPECT_TRUE(Resaved(c.kind, c.file) == written) << c.kind << ": the class rewrote the file";
        EveryPageKeeps(c.kind, c.file, written, std::string("configparser ") + c.kind);
    }
}

TEST_F(OptionPages, ClicksReachTheFile)
{
    struct Case { const char* kind; const char* file; };
    for (Case c : {Case{"quir", "T.tplx"}, Case{"tpl", "T.tpl"}}) {
        Model(c.kind, c.file);
        ASSERT_NE(Dump(c.file).find("EmbeddedTTFFontList|EmbeddedAllTruetype|FALSE"), std::string::npos);
        auto r = RunPage(sandbox, {c.kind, "font", c.file, "save", "click=11020"});
        EXPECT_EQ(r.answer, "page save 1 1");
        std::string dump = Dump(c.file);
        EXPECT_NE(dump.find("EmbeddedTTFFontList|EmbeddedAllTruetype|TRUE"), std::string::npos) << c.kind << dump;
        EXPECT_NE(dump.find("GeneralInformation|EmbeddedTTFFontCount|0"), std::string::npos) << c.kind << dump;
    }
    // A check box of the normal page reaches the file too.
    Model("quir", "T.tplx");
    auto r = RunPage(sandbox, {"quir", "normal", "T.tplx", "save", "click=11036"});
    EXPECT_EQ(r.answer, "page save 1 1");
    EXPECT_NE(Dump("T.tplx").find("NormalInformation|PDFSac|TRUE"), std::string::npos) << Dump("T.tplx");
    // The margin spins step the edits by 0.1: "+" of the top margin, "-" of the right one.
    Model("quir", "T.tplx");
    r = RunPage(sandbox, {"quir", "general", "T.tplx", "save", "click=11042@80", "click=11046@20"});
    EXPECT_EQ(r.answer, "page save 1 1");
    std::string dump = Dump("T.tplx");
    EXPECT_NE(dump.find("JobOptionGeneral|PageMarginTop|12.6\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("JobOptionGeneral|PageMarginRight|7.9\n"), std::string::npos) << dump;
}

TEST_F(OptionPages, ScreenshotsOfEveryPageInBothLanguages)
{
    // The controls each page shows and a label that tesseract must read.
    struct Page { const char* kind; const char* page; const char* file; std::vector<int> ids; const char* english;
                  const char* chinese; };
    const std::vector<Page> pages = {
        {"quir", "general", "T.tplx", {11022, 11010, 11009, 11012, 11008, 11027}, "Margins", "页边距"},
        {"quir", "image", "T.tplx", {11120, 11113, 11125, 11131}, "Colour", "彩色图像"},
        {"quir", "font", "T.tplx", {1026, 1027, 1036, 1037, 1038, 11020}, "Substitute", "添加"},
        {"quir", "normal", "T.tplx", {11143, 11036}, "version", "版本"},
        {"quir", "advanced", "T.tplx", {11176, 11039, 11038, 11147}, "font", "字体"},
        {"tpl", "general", "T.tpl", {11022, 11010, 11017, 11018}, "Margins", "页边距"},
        {"tpl", "image", "T.tpl", {1085, 1086, 1549}, "Colour", "彩色图像"},
        {"tpl", "font", "T.tpl", {1026, 1027, 11020}, "Substitute", "添加"},
        {"tpl", "advanced", "T.tpl", {11035, 11037, 11038}, "font", "字体"},
    };
    Model("quir", "T.tplx");
    Model("tpl", "T.tpl");
    for (const char* language : {"ENU", "CHS"}) {
        Language(language);
        bool english = std::string(language) == "ENU";
        for (const Page& p : pages) {
            std::string name = std::string("dravoui-page-") + p.kind + "-" + p.page + "-" + language;
            auto r = RunPage(sandbox, {p.kind, p.page, p.file, "show"}, name, {"Escape"});
            EXPECT_EQ(r.answer, "page show closed") << name;
            for (int id : p.ids)
                EXPECT_NE(r.shown.find(" " + std::to_string(id) + " "), std::string::npos) << name << " control " << id;
            if (r.screenshot.empty())
                continue;
            std::string text = english ? dravo::guitest::RecognisedText(r.screenshot)
                                       : dravoui_gui::RecognisedChinese(r.screenshot);
            ASSERT_FALSE(text.empty()) << "tesseract read nothing in " << name;
            const char* label = english ? p.english : p.chinese;
            EXPECT_NE(text.find(label), std::string::npos) << name << ": " << label << " in " << text;
        }
    }
    // The font page's rows: the embedding marks of the installed fonts.
    Language("ENU");
    auto font = RunPage(sandbox, {"quir", "font", "T.tplx", "show"}, "dravoui-page-quir-font-rows", {"Escape"});
    std::string rows = dravo::guitest::RecognisedText(font.screenshot);
    EXPECT_NE(rows.find("Not embedded"), std::string::npos) << rows;
}

TEST_F(OptionPages, AFontAddedThroughBothDialogsReachesTheFile)
{
    Model("quir", "T.tplx");
    dravo::guitest::XServer::Get(true);
    std::string outputFile = sandbox.Root() + "/page-runner-add.txt";
    dravo::guitest::ChildProgram runner({DRAVOUI_PAGE_RUNNER, "quir", "font", "T.tplx", "save", "click=1038"},
                                        sandbox.Environment(), outputFile);
    auto add = dravo::guitest::WaitForWindows("^Add Font$", 1, 20s, true);
    ASSERT_EQ(add.size(), 1u) << ReadAll(outputFile);
    dravo::guitest::RunCommand("xdotool windowactivate --sync " + add[0] + " 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    // An empty name is refused (the box of string 12, which Return closes) and the dialog stays.
    dravo::guitest::RunCommand("xdotool key --clearmodifiers Return");
    std::this_thread::sleep_for(1000ms);
    dravo::guitest::RunCommand("xdotool key --clearmodifiers Return");
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(dravo::guitest::SearchWindows("^Add Font$").size(), 1u) << ReadAll(outputFile);
    dravo::guitest::RunCommand("xdotool windowactivate --sync " + add[0] + " 2>/dev/null");
    dravo::guitest::RunCommand("xdotool type --delay 40 'DejaVu Serif Bold'");
    dravo::guitest::RunCommand("xdotool key --clearmodifiers Return");
    // The substitute chooser offers the installed faces; OK keeps the default face.
    auto chooser = dravo::guitest::WaitForWindows("^Substitute Fonts$", 1, 20s, true);
    ASSERT_EQ(chooser.size(), 1u) << ReadAll(outputFile);
    dravo::guitest::RunCommand("xdotool windowactivate --sync " + chooser[0] + " 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    dravo::guitest::Screenshot(chooser[0], "dravoui-page-substitute-chooser");
    // On a loaded machine the key can arrive before the dialog has the focus; it
    // is pressed again while the chooser stays on the screen.
    for (int attempt = 0; attempt < 4 && !dravo::guitest::SearchWindows("^Substitute Fonts$", true).empty(); ++attempt) {
        dravo::guitest::RunCommand("xdotool windowactivate --sync " + chooser[0] + " 2>/dev/null");
        dravo::guitest::RunCommand("xdotool key --clearmodifiers Return");
        dravo::guitest::WaitUntil([] { return dravo::guitest::SearchWindows("^Substitute Fonts$", true).empty(); }, 5s);
    }
    // A Return pressed again while the closing chooser was still mapped reaches the
    // window under it once the chooser goes; should it open a second Add Font
    // dialog or chooser, the dialog is cancelled and the chooser keeps its
    // default, while the runner ends.
    std::optional<int> status;
    for (int round = 0; round < 15 && !(status = runner.Wait(2s)); ++round) {
        for (const std::string& window : dravo::guitest::SearchWindows("^Substitute Fonts$", true)) {
            dravo::guitest::RunCommand("xdotool windowactivate --sync " + window + " 2>/dev/null");
            dravo::guitest::RunCommand("xdotool key --clearmodifiers Return");
        }
        for (const std::string& window : dravo::guitest::SearchWindows("^Add Font$", true)) {
            if (window == add[0])
                continue;
            dravo::guitest::RunCommand("xdotool windowactivate --sync " + window + " 2>/dev/null");
            dravo::guitest::RunCommand("xdotool key --clearmodifiers Escape");
        }
    }
    ASSERT_TRUE(status.has_value()) << ReadAll(outputFile) << "windows: "
                                    << dravo::guitest::RunCommand("xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null").output;
    EXPECT_EQ(*status, 0) << ReadAll(outputFile);
    EXPECT_NE(ReadAll(outputFile).find("page save 1 1"), std::string::npos) << ReadAll(outputFile);
    std::string dump = Dump("T.tplx");
    EXPECT_NE(dump.find("|DejaVuSerif-Bold\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("|WenQuanYi Zen Hei\n"), std::string::npos) << "the default face, string 11: " << dump;
    EXPECT_NE(dump.find("GeneralInformation|SubstituteFontCount|3"), std::string::npos) << dump;
}
