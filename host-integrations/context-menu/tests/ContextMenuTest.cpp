// The conversion request byte by byte, its reader next to the main
// program's, the context menu's rules over a scripted shell, and
// dravo-request against a stand-in main window and a stub main program.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "WindowMessages.h"
#include "context-menu/ContextMenuExt.h"
#include "context-menu/ConversionRequest.h"

namespace {

using namespace std::string_literals;
using ctxmenu::CZulContextMenuExt;
using ctxmenu::RequestVerb;

// Checks the request format, the menu rules and the dravo-request program, from pure functions up
// to real processes. The format tests compare literal bytes and run each text through two separate
// readers. The menu tests drive CZulContextMenuExt through a Shell, whose flags decide which
// carrier works and whose vectors record what was sent. The DravoRequest tests build a private
// folder tree, run the real program with its environment pointed there, and poll for files written
// by the processes it reaches.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// A missing file reads as an empty string, which lets the polling loop below wait for content with
// one test.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces existing content. The folder must already exist, since the stream does not create it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A temporary folder tied to a scope: created with a unique name and removed with all its content,
// so tests do not see each other's files.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // modifiable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ctxmenu-XXXXXX";
        m_path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Folder()
    {
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A second encoder kept apart from RequestPayload, so the expected bytes do not come from the code
// under test. It adds no terminator.
std::vector<uint8_t> Utf16Le(std::u16string_view text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// The sizes follow from the format: 8 units for "Convert ", 14 for the first entry and 11 for the
// second make 33, and with the terminator (33 + 1) * 2 = 68 bytes.
TEST(ConversionRequest, TheExampleByteByByte)
{
    std::u16string entries = ctxmenu::RequestEntry(u"C:\\a b.pdf") + ctxmenu::RequestEntry(u"D:\\x.doc");
    std::u16string text = ctxmenu::MakeConversionRequest(RequestVerb::Convert, entries);
    EXPECT_EQ(text, u"Convert 10 C:\\a b.pdf 8 D:\\x.doc ");
    EXPECT_EQ(text.size(), 33u);
    std::vector<uint8_t> payload = ctxmenu::RequestPayload(text);
    ASSERT_EQ(payload.size(), 68u);
    std::vector<uint8_t> expected = Utf16Le(u"Convert 10 C:\\a b.pdf 8 D:\\x.doc ");
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(ctxmenu::MakeConversionRequest(RequestVerb::Meld, u""), u"Meld ");
}

// Guards the agreement between the writer, this library's reader and the main program's reader; a
// change of format in one of them shows up here.
TEST(ConversionRequest, ReadBackByBothReaders)
{
    // Covers blanks inside and at the ends of a path, units beyond ASCII, a path of 259 units, and
    // no paths at all, which still makes a valid request.
    const std::vector<std::vector<std::u16string>> selections = {
        {u"/home/u/a b.pdf", u"/x.doc"},
        {u"/" + std::u16string(258, u'p')},
        {u"  leading and trailing  ", u"文档 一.pdf", u"x"},
        {},
    };
    for (RequestVerb verb : {RequestVerb::Convert, RequestVerb::Meld}) {
        for (const auto& paths : selections) {
            std::u16string entries;
            for (const auto& p : paths)
                entries += ctxmenu::RequestEntry(p);
            std::u16string text = ctxmenu::MakeConversionRequest(verb, entries);
            ctxmenu::ReadRequest read = ctxmenu::ReadConversionRequest(text);
            EXPECT_TRUE(read.valid);
            EXPECT_EQ(read.verb, verb);
            EXPECT_EQ(read.paths, paths);
            // The main program's own reader of the window message.
            std::vector<uint8_t> payload = ctxmenu::RequestPayload(text);
            // The payload goes through the same decoding as a received window message, so the byte
            // order and the terminator are checked too, not just the text.
            ChannelMessage message = DecodeChannelMessage(kCommandTextWParam, payload.data(), payload.size());
            ASSERT_EQ(message.kind, ChannelMessage::Kind::CommandText);
            std::u16string_view rest;
            EXPECT_EQ(ClassifyCommand(message.text, &rest),
                      verb == RequestVerb::Convert ? CommandKind::Convert : CommandKind::Meld);
            EXPECT_EQ(ParseCommandPairs(rest), paths);
        }
    }
    std::u16string one = ctxmenu::MakeConversionRequest(RequestVerb::Convert,
                                                       ctxmenu::RequestEntry(u"/" + std::u16string(258, u'p')));
    EXPECT_EQ(one.substr(0, 12), u"Convert 259 ");
    // The verb with its blank, three digits, a blank, the path of 259 units and the closing blank:
    // 272 units.
    EXPECT_EQ(one.size(), 8u + 3 + 1 + 259 + 1);
}

// Each text breaks one rule of the format. Besides the refusal, the test fixes that paths read
// before the fault are kept.
TEST(ConversionRequest, MalformedTextsStopTheReader)
{
    struct Case {
        std::u16string text;
        // The number of whole entries ahead of the fault: in "Convert 1 a x " the entry for "a" is
        // read before "x" fails as a length.
        size_t pathsBefore;
    };
    const Case cases[] = {
        {u"Convert 5 abc ", 0},             // length beyond the text
        {u"Convert 3 abc", 0},              // no blank after the path
        {u"Convert 3 abcd", 0},             // a unit where the blank belongs
        {u"Convert 1 a 999999999 b ", 1},   // a length beyond any text
        {u"Convert 1 a x ", 1},             // no digits
        {u"Convert 01 a ", 0},              // a leading zero
        {u"Convert 0  ", 0},                // an empty path
        {u"Open 1 a ", 0},                  // unknown verb
        {u"Convert", 0},                    // no blank after the verb
        {u"Meld 1 a 1", 1},                 // a length at the very end
    };
    for (const Case& c : cases) {
        ctxmenu::ReadRequest read = ctxmenu::ReadConversionRequest(c.text);
        EXPECT_FALSE(read.valid) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(read.paths.size(), c.pathsBefore) << std::string(c.text.begin(), c.text.end());
    }
}

// A scripted shell around the extension: the installation folder, the
// interface language and the carriers.
struct Shell {
    Folder install;
    bool english = true;
    // These two flags choose the path through Run: the window, the program when the window is off,
    // or the message when both are off.
    bool windowRuns = true;
    bool programStarts = true;
    // Holds raw payload bytes, while started holds text, because the two carriers receive the
    // request in different forms.
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<std::string, std::u16string>> started;
    std::vector<std::u16string> messages;
    // An empty optional plays a registry without the value.
    std::optional<std::string> installDir;

    Shell() { installDir = install.Path(); }

    // The callbacks hold a pointer to this Shell, so it must outlive the extension and stay in
    // place. They read the fields when called, so a test may change a flag after the extension is
    // built.
    ctxmenu::ContextMenuEnvironment Environment()
    {
        ctxmenu::ContextMenuEnvironment env;
        env.readInstallDir = [this] { return installDir; };
        env.englishInterface = [this] { return english; };
        env.delivery.sendToWindow = [this](const std::vector<uint8_t>& payload) {
            if (!windowRuns)
                return false;
            sent.push_back(payload);
            return true;
        };
        env.delivery.startProgram = [this](const std::string& program, const std::u16string& text) {
            if (!programStarts)
                return false;
            started.emplace_back(program, text);
            return true;
        };
        env.showMessage = [this](const std::u16string& text, const std::u16string& caption) {
            EXPECT_EQ(caption, u"Vemra Dravo");
            messages.push_back(text);
        };
        return env;
    }
    // An empty file is enough, since the extension looks at plug-in names and not at their
    // content.
    void InstallPlugIn(const std::string& name)
    {
        std::filesystem::create_directories(install / "Plugins");
        WriteFile(install / ("Plugins/" + name), "");
    }
};

// Shows a separator as "-", so that a whole menu can be compared as one list of texts.
std::vector<std::u16string> MenuTexts(const ctxmenu::MenuModel& menu)
{
    std::vector<std::u16string> out;
    for (const auto& e : menu.entries)
        out.push_back(e.separator ? u"-" : e.text);
    return out;
}

// Runs each selection through Initialize and QueryContextMenu, with a fresh Shell so that plug-ins
// from one case do not reach the next.
TEST(ContextMenu, MenusBySelection)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool english;
        const char* plugIn;
        std::vector<std::u16string> menu;  // empty: no menu
    };
    const std::u16string convert = u"Convert to QUIR";
    const std::u16string merge = u"Merge in Vemra Dravo...";
    // The cases pair up around one difference each: the same ".eps" file with the language, the
    // plug-in or its name changed. "epsinput.IPN" also shows that plug-in names match without
    // regard to case.
    const std::vector<Case> cases = {
        {"one pdf", {"/d/a.pdf"}, true, nullptr, {u"-", convert, u"-"}},
        {"two quir", {"/d/a.quir", "/d/b.QUIR"}, true, nullptr, {u"-", merge, u"-"}},
        {"pdf and quir", {"/d/a.pdf", "/d/b.quir"}, true, nullptr, {u"-", convert, merge, u"-"}},
        {"two pdf", {"/d/a.pdf", "/d/b.PDF"}, true, nullptr, {u"-", convert, merge, u"-"}},
        {"one quir", {"/d/a.quir"}, true, nullptr, {}},
        {"other kinds", {"/d/a.exe", "/d/b", "/d.x/c"}, true, nullptr, {}},
        {"eps, English", {"/d/a.eps"}, true, "EpsInput.ipn", {}},
        {"eps, Chinese", {"/d/a.eps"}, false, "epsinput.IPN", {u"-", u"转换为 QUIR 文件", u"-"}},
        {"eps, Chinese, no plug-in", {"/d/a.eps"}, false, nullptr, {}},
        {"eps, Chinese, another plug-in", {"/d/a.eps"}, false, "SgmInput.ipn", {}},
        {"ps, English", {"/d/a.ps"}, true, nullptr, {}},
        {"ps, Chinese", {"/d/a.ps", "/d/b.docx"}, false, nullptr,
         {u"-", u"转换为 QUIR 文件", u"在 Vemra Dravo 中合并...", u"-"}},
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.english = c.english;
        if (c.plugIn)
            shell.InstallPlugIn(c.plugIn);
        CZulContextMenuExt ext(shell.Environment());
        ctxmenu::HResult result = ext.Initialize(c.files);
        // A selection that deserves no menu must already be refused by Initialize, so no menu is
        // queried for it.
        if (c.menu.empty()) {
            EXPECT_EQ(result, ctxmenu::kInvalidArg) << c.name;
            continue;
        }
        ASSERT_EQ(result, ctxmenu::kOk) << c.name;
        ctxmenu::MenuModel menu;
        // An entry that is already there shows that the new ones go in at the index, ahead of it,
        // and leave it intact.
        menu.entries = {ctxmenu::MenuEntry{false, u"Open", 1, false}};
        unsigned inserted = 0;
        EXPECT_EQ(ext.QueryContextMenu(menu, 0, 100, 200, 0, &inserted), ctxmenu::kOk);
        std::vector<std::u16string> expected = c.menu;
        expected.push_back(u"Open");
        EXPECT_EQ(MenuTexts(menu), expected) << c.name;
        EXPECT_EQ(inserted, c.menu.size()) << c.name;
        // Convert must be 100 and merge 101, even in the case of two ".quir" files, where merge is
        // the sole command.
        for (const auto& e : menu.entries)
            if (!e.separator && e.text != u"Open") {
                EXPECT_EQ(e.commandId, e.text == convert || e.text == u"转换为 QUIR 文件" ? 100u : 101u) << c.name;
            }
        // With the default-only flag the menu stays empty, and inserted, still holding the earlier
        // count, must be set back to 0.
        ctxmenu::MenuModel defaultOnly;
        EXPECT_EQ(ext.QueryContextMenu(defaultOnly, 0, 100, 200, ctxmenu::kCmfDefaultOnly, &inserted), ctxmenu::kOk);
        EXPECT_EQ(inserted, 0u);
        EXPECT_TRUE(defaultOnly.entries.empty());
    }
}

// Follows a chosen command through each outcome: taken by the window, taken by a started program,
// or taken by neither.
TEST(ContextMenu, CommandsSendTheRequest)
{
    Shell shell;
    CZulContextMenuExt ext(shell.Environment());
    ASSERT_EQ(ext.Initialize({"/d/a b.pdf", "/d/b.quir", "/d/c.exe"}), ctxmenu::kOk);
    // Both refused calls come before the real one, which shows that they send nothing: sent holds
    // exactly one payload afterwards.
    EXPECT_EQ(ext.InvokeCommand(0, "open"), ctxmenu::kInvalidArg);
    EXPECT_EQ(ext.InvokeCommand(2), ctxmenu::kInvalidArg);
    EXPECT_EQ(ext.InvokeCommand(0), ctxmenu::kOk);
    ASSERT_EQ(shell.sent.size(), 1u);
    // "/d/c.exe" is left out, while "/d/b.quir" is sent even with Convert, because the list holds
    // all mergeable files. The lengths are 10 and 9 units.
    EXPECT_EQ(shell.sent[0], ctxmenu::RequestPayload(u"Convert 10 /d/a b.pdf 9 /d/b.quir "));

    // No window: the main program starts with the request.
    Shell second;
    second.windowRuns = false;
    CZulContextMenuExt meld(second.Environment());
    ASSERT_EQ(meld.Initialize({"/d/a.quir", "/d/b.quir"}), ctxmenu::kOk);
    EXPECT_EQ(meld.InvokeCommand(1), ctxmenu::kOk);
    ASSERT_EQ(second.started.size(), 1u);
    // The scripted folder has no slash at its end, so the single slash before "bin" is the one
    // added by ReadInstallDir.
    EXPECT_EQ(second.started[0].first, second.install.Path() + "/bin/VemDravo");
    EXPECT_EQ(second.started[0].second, u"Meld 9 /d/a.quir 9 /d/b.quir ");

    // Neither: the message box, and a failure.
    for (bool english : {true, false}) {
        Shell third;
        third.english = english;
        third.windowRuns = false;
        third.programStarts = false;
        CZulContextMenuExt none(third.Environment());
        ASSERT_EQ(none.Initialize({"/d/a.pdf"}), ctxmenu::kOk);
        // A command that reached neither carrier reports the same code as a refused one; the
        // message is what tells the user.
        EXPECT_EQ(none.InvokeCommand(0), ctxmenu::kInvalidArg);
        ASSERT_EQ(third.messages.size(), 1u);
        EXPECT_EQ(third.messages[0], english ? u"Failed start Dravo!" : u"启动Dravo失败！");
    }
}

TEST(ContextMenu, CommandStrings)
{
    Shell shell;
    CZulContextMenuExt ext(shell.Environment());
    std::u16string wide;
    std::string narrow;
    EXPECT_EQ(ext.GetCommandString(0, ctxmenu::kGcsUnicode, &wide, &narrow, 100), ctxmenu::kOk);
    EXPECT_EQ(wide, u"使用Vemra Dravo转换");
    // With both flags set the wide text is the one filled. Size 4 leaves room for three units and
    // the terminator.
    EXPECT_EQ(ext.GetCommandString(1, ctxmenu::kGcsUnicode | ctxmenu::kGcsHelpText, &wide, &narrow, 4), ctxmenu::kOk);
    EXPECT_EQ(wide, u"使用V");
    EXPECT_EQ(ext.GetCommandString(1, ctxmenu::kGcsHelpText, &wide, &narrow, 100), ctxmenu::kOk);
    EXPECT_EQ(narrow, "\xCA\xB9\xD3\xC3Vemra Dravo\xBA\xCF\xB2\xA2");  // GBK
    EXPECT_EQ(ext.GetCommandString(2, ctxmenu::kGcsUnicode, &wide, &narrow, 100), ctxmenu::kInvalidArg);
    // 0x2 contains neither of the two accepted flags, so even a known command is refused.
    EXPECT_EQ(ext.GetCommandString(0, 0x2, &wide, &narrow, 100), ctxmenu::kInvalidArg);
}

// Tests the limit of 259 units from both sides, then a missing value.
TEST(ContextMenu, InstallationFolderOfAnyLengthUpToTheLimit)
{
    Shell shell;
    shell.installDir = "/" + std::string(200, 'i');
    CZulContextMenuExt ext(shell.Environment());
    EXPECT_TRUE(ext.ReadInstallDir());
    // The stored folder has gained the closing slash.
    EXPECT_EQ(ext.InstallFolder(), "/" + std::string(200, 'i') + "/");
    // With its leading slash this is 260 units, one more than is accepted.
    shell.installDir = "/" + std::string(259, 'i');
    EXPECT_FALSE(ext.ReadInstallDir());
    shell.installDir = std::nullopt;
    EXPECT_FALSE(ext.ReadInstallDir());
    // Without an installation folder even a ".pdf" is refused, since Initialize reads the folder
    // before it looks at the files.
    EXPECT_EQ(ext.Initialize({"/d/a.pdf"}), ctxmenu::kInvalidArg);
}

// dravo-request as the desktop entry runs it.
class DravoRequest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root / "runtime");
        // The XDG base directory rules ask for a runtime folder that only its owner can use.
        chmod((m_root / "runtime").c_str(), 0700);
        std::filesystem::create_directories(m_root / "config/Korrind/Vemra Dravo/5.0/Sysdata");
        // Sets the interface language explicitly, so the run does not depend on the settings of
        // the account that runs the tests.
        WriteFile(m_root / "config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini",
                  "[LanguageVersion]\r\nLanguage=ENU\r\n");
        std::filesystem::create_directories(m_root / "install/bin");
        // A stub main program that records its argument vector.
        WriteFile(m_root / "install/bin/VemDravo",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args.tmp\"\n"
                  "mv \"$0.args.tmp\" \"$0.args\"\n");
        // The stub is a script and needs the execute bit to be started as a program.
        chmod((m_root / "install/bin/VemDravo").c_str(), 0755);
        // The folder is entered under both keys, because InstallInfoKey picks one by the machine
        // type and the test should pass on either.
        std::string dir = m_root / "install";
        WriteFile(m_root / "registry.ini",
                  "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"" + dir + "\"\n"
                  "[HKLM\\SOFTWARE\\Wow6432Node\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"" + dir +
                      "\"\n");
    }
    // Returns the program's exit status, or -1 when the shell did not exit normally. The arguments
    // pass through a shell, so callers must quote paths with blanks themselves.
    int Run(const std::string& arguments)
    {
        std::string command = "env XDG_RUNTIME_DIR='" + (m_root / "runtime") + "' XDG_CONFIG_HOME='" +
                              (m_root / "config") + "' DRAVO_REGISTRY='" + (m_root / "registry.ini") + "' '" +
                              DRAVO_BIN_DIR + "/dravo-request' " + arguments + " 2>/dev/null";
        int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    Folder m_root;
};

TEST_F(DravoRequest, SendsToTheRunningWindow)
{
    std::string out = m_root / "message.txt";
    // The closing "&" puts the listener in the background, so system returns at once and its 0
    // does not yet mean that the listener is ready.
    std::string listener = "python3 '" + std::string(DRAVO_TEST_DATA) + "/main_window.py' '" +
                           (m_root / "runtime/Dravo/Channels") + "' '" + out + "' 20 &";
    ASSERT_EQ(std::system(listener.c_str()), 0);
    // Waits up to 200 * 50 ms = 10 seconds for the ready file. Sending before that could miss the
    // window and start the stub program instead.
    for (int k = 0; k < 200 && !std::filesystem::exists(out + ".ready"); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(out + ".ready"));
    EXPECT_EQ(Run("convert '/d/a b.pdf' /d/x.quir"), 0);
    // The program may return before the listener has written its file, so the content is polled
    // for as well.
    for (int k = 0; k < 200 && ReadFile(out).empty(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The text has 8 + 14 + 12 = 34 units, so with the terminator the listener should report 70
    // bytes.
    std::vector<uint8_t> payload = ctxmenu::RequestPayload(u"Convert 10 /d/a b.pdf 9 /d/x.quir ");
    EXPECT_EQ(ReadFile(out), "99 12 " + std::to_string(payload.size()) + " " + Hex(payload) + "\n");
    // The listener ends after its message and removes its socket.
    for (int k = 0; k < 200 && std::filesystem::exists(m_root / "runtime/Dravo/Channels") &&
                    !std::filesystem::is_empty(m_root / "runtime/Dravo/Channels");
         ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// No listener runs here, so the request has to reach the stub through its command line.
TEST_F(DravoRequest, StartsTheMainProgramWithoutAWindow)
{
    EXPECT_EQ(Run("meld /d/a.quir '/d/b c.quir'"), 0);
    std::string args = m_root / "install/bin/VemDravo.args";
    // The stub writes to a temporary name and renames it when done, so once this file exists its
    // content is complete.
    for (int k = 0; k < 200 && !std::filesystem::exists(args); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The stub puts brackets around each argument; a single pair shows that the request arrived as
    // one argument despite its blanks.
    EXPECT_EQ(ReadFile(args), "[Meld 9 /d/a.quir 11 /d/b c.quir ]");
    EXPECT_EQ(Run("meld /d/a.pdf"), 2);   // one file cannot be merged
    // A lone ".quir" can be neither converted nor merged, so it gives the same status as the
    // refused merge above.
    EXPECT_EQ(Run("convert /d/a.quir"), 2);
    // An unknown verb has its own status, apart from the 2 for an unsuitable selection.
    EXPECT_EQ(Run("open /d/a.pdf"), 1);
    // With the stub gone and no window there is no carrier left, which must give status 3.
    std::filesystem::remove(m_root / "install/bin/VemDravo");
    EXPECT_EQ(Run("convert /d/a.pdf"), 3);
}

TEST(DesktopEntry, Validates)
{
    // Error output is joined to the normal output, so that the validator's messages can be
    // searched and shown on failure.
    std::string command = "desktop-file-validate '" + std::string(DRAVO_BIN_DIR) + "/dravo-request.desktop' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    size_t n;
    // Reading to the end before pclose keeps the validator from blocking on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

}  // namespace
