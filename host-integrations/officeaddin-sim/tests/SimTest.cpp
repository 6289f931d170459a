// The add-ins run by officeaddin-sim through the run's private print server
// (the print_server fixture): the scripted fake hosts first, then the
// LibreOffice host holding a real .docx. Books are read back by the
// package's independent reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "dravo_gui/GuiTestSupport.h"
#include "dravo_test/Shell.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string. The wait for the tray and the checks on
// logs rely on this instead of testing for the file first.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so a
// program started next sees the full text.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Nothing inside the text is escaped, so it must not contain a single quote itself.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Gives each test its own root folder with configuration, registry, a stub opener and panel
// answers, plus a running tray. A test adjusts Language and Answer, calls RunSim, then reads the
// settings file, the logs and the finished book.
class Sim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(platform::PrivatePrintServerSocket().empty()) << "the print_server fixture is not running";
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "sim", ec);
        ASSERT_FALSE(m_root.empty());
        // The part after config must match what the add-in derives from XDG_CONFIG_HOME, which
        // RunSim sets to the config folder under m_root. The trailing slash is needed because
        // names are appended directly.
        m_user = m_root + "/config/Korrind/Vemra Dravo/5.0/";
        fs::create_directories(m_user + "Sysdata");
        fs::create_directories(m_user + "ParamTPL");
        fs::create_directories(m_root + "/stub");
        fs::create_directories(m_root + "/out");
        Write(m_root + "/registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"" +
                                            std::string(DRAVO_BIN_DIR) + "/..\"\nAppDataFolder = User\n");
        Language("ENU");
        // The opener: a stub that records its arguments.
        Write(m_root + "/stub/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                                             Quote(m_root + "/opened.txt") + "\n");
        ::chmod((m_root + "/stub/xdg-open").c_str(), 0755);
        m_book = m_root + "/out/report.quir";
        Answer(m_book);
        m_settings = printjob::PrintJobSettingsPath(ec);
        ASSERT_FALSE(m_settings.empty());
        // The tray, listening before the add-in starts another (which ends).
        platform::ProcessOptions options;
        options.standardOutput = m_root + "/tray.out";
        // The tray is asked for 880 seconds, which is longer than the 700000 ms that RunSim grants
        // one simulator run, so it does not end in the middle of one.
        auto tray = platform::ChildProcess::Start({DRAVO_BIN_DIR "/dravo-tray", "--log", m_root + "/tray.log", "--seconds", "880"},
                                               options, ec);
        ASSERT_TRUE(tray);
        m_tray.emplace(std::move(*tray));
        // Polls up to 100 times with 50 ms between, about 5 seconds in all, and the assertion
        // after it fails if READY never came.
        for (int k = 0; k < 100 && ReadAll(m_root + "/tray.out").find("READY") == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(ReadAll(m_root + "/tray.out").find("READY"), std::string::npos);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the tray may not have been started. The
        // tray is stopped before the folder holding its log is removed.
        if (m_tray)
            m_tray->Stop(2000);
        m_tray.reset();
        std::error_code ec;
        const std::string folder = platform::PrivateTempFolder(ec);
        fs::remove_all(m_root, ec);
        // The print job files lie in the private temporary folder and not under m_root, so they
        // are removed separately to keep them from the next test. The rmdir that follows takes the
        // Channels folder only when it is empty.
        fs::remove_all(folder + "/PRINTERS", ec);
        ::rmdir((folder + "/Channels").c_str());
    }
    // Rewrites the whole file, so an earlier PrintQUIR does not linger. With printQuir empty the
    // key is absent, which selects the direct road.
    void Language(const std::string& language, const std::string& printQuir = "")
    {
        Write(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=" + language + "\n" +
                                                   (printQuir.empty() ? "" : "[Others]\nPrintQUIR=" + printQuir + "\n"));
    }
    // Sets what the panel answers in place of a person. A later call replaces the earlier answer,
    // which lets one test ask for several books.
    void Answer(const std::string& output, int subset = 0)
    {
        Write(m_root + "/answers.ini", "[PrinterPanel]\nResult=1\nOutputPath=" + output + "\nViewFlag=1\nSubsetType=" +
                                           std::to_string(subset) + "\n");
    }
    // The simulator's output; its exit status in *status.
    std::string RunSim(const std::vector<std::string>& args, int* status, bool answers = true)
    {
        std::vector<std::string> argv = {DRAVO_BIN_DIR "/officeaddin-sim"};
        argv.insert(argv.end(), args.begin(), args.end());
        platform::ProcessOptions options;
        options.standardOutput = m_root + "/sim.out";
        options.standardError = m_root + "/sim.err";
        const char* path = std::getenv("PATH");
        // The stub folder comes first in PATH so that xdg-open resolves to the recording script.
        // Without answers the variable is set to an empty string, which leaves the choice to the
        // panel's dialog. HOME points into the root, so files offered in the home folder stay
        // inside the test.
        options.environment = {"XDG_CONFIG_HOME=" + m_root + "/config", "DRAVO_REGISTRY=" + m_root + "/registry.ini",
                               "DRAVO_PRINTER_PANEL_ANSWERS=" + (answers ? m_root + "/answers.ini" : std::string()),
                               "DRAVO_PRINTER_PANEL_LOG=" + m_root + "/panel.log",
                               "PATH=" + m_root + "/stub:" + (path ? path : "/usr/bin:/bin"), "HOME=" + m_root};
        std::error_code ec;
        const auto result = platform::RunProcess(argv, options, 700000, ec);
        *status = result ? *result : -1;
        // Standard error is put after standard output and not mixed in, so checks for several
        // successive output lines still match.
        return ReadAll(m_root + "/sim.out") + ReadAll(m_root + "/sim.err");
    }
    // The settings file as crudini reads it: UTF-8 (DocInfoProbe, when it
    // writes first, makes it UTF-16LE).
    std::string Crudini(const std::string& section, const std::string& key = "")
    {
        int status = 0;
        const std::string copy = m_root + "/settings.utf8.ini";
        // The bytes FF FE at the start mark UTF-16LE. With that mark iconv picks the byte order
        // itself and drops the mark; a file without it is copied as it is.
        const bool utf16 = ReadAll(m_settings).rfind("\xFF\xFE", 0) == 0;
        dravo_test::Shell(utf16 ? "iconv -f UTF-16 -t UTF-8 " + Quote(m_settings) + " > " + Quote(copy)
                                : "cp " + Quote(m_settings) + " " + Quote(copy),
                          &status);
        EXPECT_EQ(status, 0);
        // Without a key crudini lists the section's keys one to a line, so a test can compare both
        // the set and the order of the keys in one string.
        std::string keys = dravo_test::Shell("crudini --get " + Quote(copy) + " " + section + (key.empty() ? "" : " " + key), &status);
        EXPECT_EQ(status, 0) << keys;
        return keys;
    }
    // The listing has a PAGES line with the page count and OUTLINE lines with level and page: the
    // model's level 2 heading on page 2 appears as OUTLINE 2 2.
    std::string BookOutline(const std::string& book)
    {
        int status = 0;
        const std::string listing = dravo_test::Shell(
            "python3 " DRAVO_SOURCE_DIR "/print-path/capture/tests/word_book.py --reader " DRAVO_SOURCE_DIR
            "/builder-kernel/package/tests/xda_reader.py --decoder " DRAVO_BIN_DIR "/qob_sxc_decode " + Quote(book),
            &status);
        EXPECT_EQ(status, 0) << listing;
        return listing;
    }
    // "type/value" of the tray's records, in order.
    std::string TrayKinds()
    {
        // The log names the value first and the result puts the type first: value=33 type=4
        // becomes 4/33. Lines without such a pair are passed over.
        std::string out;
        std::istringstream lines(ReadAll(m_root + "/tray.log"));
        const std::regex record(R"(value=(-?\d+) type=(\d+))");
        std::smatch m;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, m, record))
                out += (out.empty() ? "" : " ") + m[2].str() + "/" + m[1].str();
        return out;
    }
    std::vector<std::string> JobFiles()
    {
        std::vector<std::string> files;
        std::error_code ec;
        // The settings file and the lock are left out because they are expected to stay after a
        // job; what remains in the list is a job's leftovers. The iterator throws if the folder
        // cannot be opened.
        for (const auto& entry : fs::directory_iterator(printjob::PrintJobFolder(ec))) {
            const std::string name = entry.path().filename().string();
            if (name != "QUIRPRINTER.ini" && name != "print.lock")
                files.push_back(name);
        }
        return files;
    }
    std::string m_root, m_user, m_book, m_settings;
    std::optional<platform::ChildProcess> m_tray;
};

// Two pages with one heading each; paragraphs without a level are body text. The tests expect 2
// pages and outline entries at level 1 on page 1 and level 2 on page 2 from it.
constexpr char kWordModel[] = R"({"word": {"name": "report.docx", "path": "/home/user/docs", "activePrinter": "Office Printer",
    "properties": {"Title": "Harbour survey"},
    "paragraphs": [{"text": "Harbour survey", "level": 1, "page": 1, "y": 72},
                   {"text": "The northern quay takes vessels.", "page": 1, "y": 100},
                   {"text": "Tide tables", "level": 2, "page": 2, "y": 72},
                   {"text": "High water comes late.", "page": 2, "y": 100}]}})";

// SetUp writes no PrintQUIR key, so the button takes the direct road. The test then follows the
// job through the settings file, the book's outline, the tray's records and the opener.
TEST_F(Sim, FakeWordDirectRoadMakesTheBook)
{
    Write(m_root + "/word.json", kWordModel);
    int status = 0;
    const std::string out = RunSim({"--host", "word", "--model", m_root + "/word.json", "--printer", "Korrind QUIR Converter"}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("REGISTER 0\nCONNECT 0\nRIBBON "), std::string::npos) << out;
    // The same printer name before and after the press shows that the conversion does not leave
    // the host on another printer.
    EXPECT_NE(out.find("PRINTER Office Printer\nPRESS OnButtonQuiR 0\nPRINTER Office Printer\n"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(m_book)) << out << ReadAll(m_root + "/tray.log");
    // The eleven keys in their order, those without value removed.
    EXPECT_EQ(Crudini("PrintConfig"), "SrcFile\nDestFile\nTplName\nWatermarkFile\nSecurityFile\nWordInfoFile\nJobID\n");
    const std::string xml = Crudini("PrintConfig", "WordInfoFile");
    std::error_code ec;
    // Only the folder, the book's name and a first digit 1 are fixed here; the remaining digits of
    // the file name are left open.
    EXPECT_EQ(xml.rfind(printjob::PrintJobFolder(ec) + "report.quir1", 0), 0u) << xml;
    const std::string outline = BookOutline(m_book);
    EXPECT_NE(outline.find("OUTLINE 1 1 "), std::string::npos) << outline;
    EXPECT_NE(outline.find("Harbour survey"), std::string::npos) << outline;
    EXPECT_NE(outline.find("OUTLINE 2 2 "), std::string::npos) << outline;
    EXPECT_NE(outline.find("Tide tables"), std::string::npos) << outline;
    const std::string kinds = TrayKinds();
    EXPECT_NE(kinds.find("3/2"), std::string::npos) << kinds;
    EXPECT_NE(kinds.find("4/33"), std::string::npos) << kinds;
    // The leading space requires another record before the type 2 one, and keeps the pattern from
    // matching the end of a longer type number.
    EXPECT_NE(kinds.find(" 2/"), std::string::npos) << kinds;
    // Comparing the whole file, not searching in it, proves that the opener ran once and with the
    // book as its single argument.
    EXPECT_EQ(ReadAll(m_root + "/opened.txt"), m_book + "\n");
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

TEST_F(Sim, PostScriptRoadThroughThePanelStandIn)
{
    // UP_TRUE is one of the values that turn direct printing off, so the same button now goes
    // through the PostScript printer.
    Language("ENU", "UP_TRUE");
    // Subset type 2 is what appears as QUIR_A in the job file that the panel logs below.
    Answer(m_book, 2);
    Write(m_root + "/word.json", kWordModel);
    int status = 0;
    const std::string out = RunSim({"--host", "word", "--model", m_root + "/word.json", "--press", "OnButtonQuiR"}, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string panel = ReadAll(m_root + "/panel.log");
    EXPECT_NE(panel.find("JOBFILE lines=14 fifth=<ZIDFile Type=\"QUIR_A\">" + m_book + "</ZIDFile>"), std::string::npos) << panel;
    EXPECT_NE(panel.find("mode=1 pages=2"), std::string::npos) << panel;
    ASSERT_TRUE(fs::exists(m_book)) << out << panel;
    EXPECT_NE(BookOutline(m_book).find("PAGES 2"), std::string::npos);
    EXPECT_EQ(ReadAll(m_root + "/opened.txt"), m_book + "\n");
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

TEST_F(Sim, Word2003MenuAndTheZidRoad)
{
    Language("CHS");
    std::string model = kWordModel;
    // Replacing zero characters inserts the version before the name, so the model reports 11.0 and
    // the add-in offers no ribbon. The searched text must stay in kWordModel as written, since a
    // failed find would make replace throw.
    model.replace(model.find("\"name\": \"report.docx\""), 0, "\"version\": \"11.0\", ");
    Write(m_root + "/word.json", model);
    int status = 0;
    // Before version 12 there is no ribbon: the menu's and the toolbar's buttons.
    const std::string out = RunSim({"--host", "word", "--model", m_root + "/word.json", "--press", "MenuItemPara",
                                    "--press", "ToolBarBtnQUIR"},
                                   &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("RIBBON"), std::string::npos) << out;
    EXPECT_NE(out.find("PRESS MenuItemPara 0\nPRESS ToolBarBtnQUIR 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    button \"输出设置\" tag=\"MenuItemOpt\" tip=\"\" group sinks=1\n"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(m_book)) << out;
    // The ZID road: the panel's stand-in makes no ZID file and says so.
    fs::remove(m_book);
    // The tray's log keeps growing through both runs. Its length at this point lets the checks
    // below look only at the records of the ZID run.
    const size_t before = ReadAll(m_root + "/tray.log").size();
    // The simulator passes names that begin with On to the add-in's callbacks, so this press works
    // although version 11.0 shows no ribbon.
    const std::string zid = RunSim({"--host", "word", "--model", m_root + "/word.json", "--press", "OnButtonZid"}, &status);
    ASSERT_EQ(status, 0) << zid;
    const std::string panel = ReadAll(m_root + "/panel.log");
    EXPECT_NE(panel.find("isQuir=0"), std::string::npos) << panel;
    EXPECT_NE(panel.find("mode=2 pages=2 xml=(null)"), std::string::npos) << panel;
    EXPECT_FALSE(fs::exists(m_book));
    const std::string tray = ReadAll(m_root + "/tray.log").substr(before);
    EXPECT_NE(tray.find("value=100 type=4 tailzero=1 message=转换过程出现错误，结果文件生成失败。错误ID: 2001"), std::string::npos)
        << tray;
    // The job still ends with a type 2 record at 100 after the error message, so a failed
    // conversion is closed in the tray like a finished one.
    EXPECT_NE(tray.find("value=100 type=2 "), std::string::npos) << tray;
    EXPECT_EQ(ReadAll(m_root + "/opened.txt"), m_book + "\n");  // the first, direct conversion's
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

// Without an answer file a person chooses in the panel's dialog: the output
// offered (the home folder, as the document's folder does not exist) is taken.
TEST_F(Sim, PersonChoosesInThePanelDialog)
{
    dravo::guitest::XServer::Get();
    Write(m_root + "/word.json", kWordModel);
    int status = -1;
    std::string out;
    // RunSim blocks until the simulator ends, and the simulator waits for the dialog, so it needs
    // a thread of its own. Both out and status belong to that thread until the join.
    std::thread sim([&] {
        out = RunSim({"--host", "word", "--model", m_root + "/word.json", "--printer", "Korrind QUIR Converter"}, &status,
                     false);
    });
    const std::vector<std::string> windows =
        dravo::guitest::WaitForWindows("^ZID Converter$", 1, std::chrono::milliseconds(120000));
    // A missing window must not end the test here: returning while the thread is still joinable
    // would terminate the whole program. The window count is therefore asserted only after the
    // join.
    if (windows.size() == 1) {
        const std::string shot = dravo::guitest::ScreenshotOnceDrawn(
            windows[0], "printer-panel", [](const std::string&) { return true; }, std::chrono::milliseconds(2000));
        EXPECT_FALSE(shot.empty());
        int keyed = 0;
        // Return accepts the dialog with the output path it offers.
        dravo_test::Shell("xdotool windowfocus --sync " + windows[0] + " key --window " + windows[0] + " Return", &keyed);
        EXPECT_EQ(keyed, 0);
    }
    sim.join();
    ASSERT_EQ(windows.size(), 1u) << out;
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("PRESS OnButtonQuiR 0"), std::string::npos) << out;
    // The model's folder /home/user/docs does not exist, so the home folder is offered, and RunSim
    // has set that to m_root. The name is that of report.docx with the book's extension.
    const std::string book = m_root + "/report.quir";
    ASSERT_TRUE(fs::exists(book)) << out;
    EXPECT_NE(BookOutline(book).find("PAGES 2"), std::string::npos);
    // The direct road opens the book whatever the view flag says.
    EXPECT_EQ(ReadAll(m_root + "/opened.txt"), book + "\n");
}

TEST_F(Sim, WpsWriterButtonPrintsIntoTheQuirQueue)
{
    Language("CHS");
    Write(m_root + "/writer.json", kWordModel);
    // The WPS add-in writes no settings: the job's are the test's.
    printjob::PrintConfig config;
    config.destFile = platform::Utf8ToUtf16(m_book).value_or(u"");
    config.tplName = u"QUIR";
    config.jobId = 12000;
    // The settings must be in place before the simulator runs, because the printer queue takes the
    // output path, template and job number from them.
    ASSERT_EQ(printjob::WritePrintConfig(m_settings, config), 0);
    int status = 0;
    const std::string out = RunSim({"--host", "wps-writer", "--model", m_root + "/writer.json", "--printer", "Korrind QUIR Converter"},
                                   &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("button \"转换为QUIR\""), std::string::npos) << out;
    // For a WPS host the simulator presses an unnamed button, which it looks up by its caption.
    // The empty name is why two spaces stand between PRESS and the result.
    EXPECT_NE(out.find("PRINTER Office Printer\nPRESS  0\nPRINTER Office Printer\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("MESSAGE"), std::string::npos) << out;
    // The button only hands the job to the queue, so the simulator may end before the book exists.
    // The wait is at most 600 times 100 ms, about a minute.
    for (int k = 0; k < 600 && !fs::exists(m_book); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(m_book)) << out;
    EXPECT_NE(BookOutline(m_book).find("PAGES 2"), std::string::npos);
}

}  // namespace

namespace {

// A fixture turned into an office document by the office itself; its path.
std::string Converted(const std::string& root, const std::string& fixture, const std::string& format,
                      const std::string& made)
{
    // Everything is made below the test's root, so TearDown removes it with the rest.
    const std::string folder = root + "/doc";
    fs::create_directories(folder + "/run");
    // The runtime folder is limited to its owner, as the XDG rules demand of XDG_RUNTIME_DIR.
    fs::permissions(folder + "/run", fs::perms::owner_all);
    fs::copy_file(std::string(DRAVO_TEST_DATA "/") + fixture, folder + "/" + fixture, fs::copy_options::overwrite_existing);
    int status = 0;
    // The office's own folders (profile, runtime, cache) lie in the test's.
    const std::string converted = dravo_test::Shell(
        "cd " + Quote(folder) + " && HOME=" + Quote(root) + " XDG_RUNTIME_DIR=" + Quote(folder + "/run") +
            " XDG_CACHE_HOME=" + Quote(folder + "/cache") + " XDG_CONFIG_HOME=" + Quote(folder + "/config") +
            " soffice -env:UserInstallation=file://" + folder + "/profile --headless --convert-to '" + format + "' " +
            Quote(fixture),
        &status);
    EXPECT_EQ(status, 0) << converted;
    // The next conversion under the same root starts with a fresh profile; the sheet and slides
    // test converts twice.
    fs::remove_all(folder + "/profile");
    EXPECT_TRUE(fs::exists(folder + "/" + made)) << converted;
    // The path is returned even when the conversion failed. The failure is recorded by the
    // expectations above, but they do not stop the caller.
    return folder + "/" + made;
}

// The LibreOffice host holding a real .docx that the office made from an
// HTML page with headings: the direct road end to end.
TEST_F(Sim, LibreOfficeWordDirectRoad)
{
    const std::string docx = Converted(m_root, "report.html", "docx:MS Word 2007 XML", "report.docx");
    ASSERT_TRUE(fs::exists(docx));
    int status = 0;
    // With no --model the simulator uses the machine's automation host and opens the document
    // there before it connects the add-in.
    const std::string out = RunSim({"--host", "word", "--doc", docx, "--printer", "Korrind QUIR Converter"},
                                   &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("CONNECT 0\nRIBBON "), std::string::npos) << out;
    EXPECT_EQ(out.find("MESSAGE"), std::string::npos) << out;
    // The host's active printer is set back.
    const std::regex printers(R"(PRINTER ([^\n]*)\nPRESS OnButtonQuiR 0\nPRINTER ([^\n]*)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, printers)) << out;
    // The printer's name depends on the machine, so the two captured names are compared with each
    // other and not with a fixed text.
    EXPECT_EQ(m[1].str(), m[2].str());
    ASSERT_TRUE(fs::exists(m_book)) << out << ReadAll(m_root + "/tray.log");
    EXPECT_EQ(Crudini("PrintConfig"), "SrcFile\nDestFile\nTplName\nWatermarkFile\nSecurityFile\nWordInfoFile\nJobID\n");
    EXPECT_EQ(Crudini("PrintConfig", "SrcFile"), "report.docx\n");
    std::error_code ec;
    EXPECT_EQ(Crudini("PrintConfig", "WordInfoFile").rfind(printjob::PrintJobFolder(ec) + "report.quir1", 0), 0u);
    // The headings are the book's outline, with their pages.
    const std::string outline = BookOutline(m_book);
    EXPECT_NE(outline.find("PAGES 3"), std::string::npos) << outline;
    // The entries are level and page, so OUTLINE 1 3 is a top heading on page 3. Titles are looked
    // for separately, which leaves the pairing of title and page unchecked.
    for (const char* line : {"OUTLINE 1 1 ", "OUTLINE 2 1 ", "OUTLINE 2 2 ", "OUTLINE 1 3 "})
        EXPECT_NE(outline.find(line), std::string::npos) << line << "\n" << outline;
    for (const char* title : {"Harbour report", "Quays and moorings", "Tide tables", "Appendix"})
        EXPECT_NE(outline.find(title), std::string::npos) << title << "\n" << outline;
    const std::string kinds = TrayKinds();
    EXPECT_NE(kinds.find("3/2"), std::string::npos) << kinds;
    EXPECT_NE(kinds.find("4/33"), std::string::npos) << kinds;
    EXPECT_NE(kinds.find(" 2/100"), std::string::npos) << kinds;
    EXPECT_EQ(ReadAll(m_root + "/opened.txt"), m_book + "\n") << ReadAll(m_root + "/tray.log") << out;
    // The job files are gone; the structure library keeps its log of a run
    // it had to repeat (the office's layout answers no structure pass).
    for (const std::string& name : JobFiles())
        EXPECT_EQ(name.size() > 8 ? name.substr(name.size() - 8) : name, ".xml.log") << name;
}

// The same road from a workbook and a presentation: no Word structure, the
// slide size in millimetres for the presentation.
TEST_F(Sim, LibreOfficeSheetAndSlidesDirectRoad)
{
    // The keys are the exact list expected in the settings: neither host has WordInfoFile, and
    // only the presentation adds its width and height.
    struct Case {
        const char* host;
        const char* fixture;
        const char* format;
        const char* made;
        const char* keys;
        int pages;
    } cases[] = {
        {"excel", "depths.csv", "xlsx", "depths.xlsx", "SrcFile\nDestFile\nTplName\nWatermarkFile\nSecurityFile\nJobID\n", 1},
        {"powerpoint", "slides.fodp", "pptx", "slides.pptx",
         "SrcFile\nDestFile\nTplName\nWatermarkFile\nSecurityFile\nJobID\nPPT_Width\nPPT_Height\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string document = Converted(m_root, c.fixture, c.format, c.made);
        // Each host gets a book of its own, so the second pass cannot be satisfied by the file of
        // the first.
        const std::string book = m_root + "/out/" + c.host + ".quir";
        Answer(book);
        // An earlier Word job's structure file does not survive.
        printjob::PrintConfig earlier;
        // This puts a WordInfoFile into the settings first. The exact key list compared below then
        // proves that the new job removed it.
        earlier.wordInfoFile = u"/old/report.quir10000.xml";
        ASSERT_EQ(printjob::WritePrintConfig(m_settings, earlier), 0);
        int status = 0;
        const std::string out = RunSim({"--host", c.host, "--doc", document, "--printer", "Korrind QUIR Converter"}, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("MESSAGE"), std::string::npos) << out;
        ASSERT_TRUE(fs::exists(book)) << out << ReadAll(m_root + "/tray.log");
        EXPECT_EQ(Crudini("PrintConfig"), c.keys);
        EXPECT_EQ(Crudini("PrintConfig", "SrcFile"), std::string(c.made) + "\n");
        if (std::string(c.host) == "powerpoint") {
            // The sizes are millimetres with six decimals: 254 by 190.5 is a slide of 10 by 7.5
            // inches at 25.4 mm to the inch.
            EXPECT_EQ(Crudini("PrintConfig", "PPT_Width"), "254.000000\n");
            EXPECT_EQ(Crudini("PrintConfig", "PPT_Height"), "190.500000\n");
        }
        EXPECT_NE(BookOutline(book).find("PAGES " + std::to_string(c.pages)), std::string::npos);
        // The opener's record grows over both passes, so the book is searched for here instead of
        // comparing the whole file.
        EXPECT_NE(ReadAll(m_root + "/opened.txt").find(book + "\n"), std::string::npos);
        EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    }
}

}  // namespace
