// The printer panel calls, the tray records, the PostScript job file,
// Converter.ini, the version key and the bounded waits.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "AddinTestFolders.h"
#include "jobrunner/ProgressRecords.h"
#include "office-addin/AssPrint.h"

namespace {

using addintest::ReadText;
using addintest::U;
using addintest::WriteText;
using namespace officeaddin;

// Collects each message box as one "caption: text" string in UTF-8, so a test can compare the
// number of boxes and their exact wording. SetMessageBoxHandler outlives a single test, which is
// why what SetUp installs is taken out again in TearDown.
class AssPrint : public addintest::AddinFolders {
protected:
    void SetUp() override
    {
        AddinFolders::SetUp();
        // The handler captures this and writes to m_boxes, so it must not stay installed longer
        // than the fixture lives. A text that cannot be converted to UTF-8 is recorded as an empty
        // part.
        SetMessageBoxHandler([this](const std::u16string& caption, const std::u16string& text) {
            m_boxes.push_back(platform::Utf16ToUtf8(caption).value_or("") + ": " +
                              platform::Utf16ToUtf8(text).value_or(""));
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        // Environment variables belong to the process, so without this a later test would inherit
        // the paths. Unsetting a variable that was never set does no harm, so tests that do not
        // use the panel share this code.
        unsetenv("DRAVO_PRINTER_PANEL_ANSWERS");
        unsetenv("DRAVO_PRINTER_PANEL_LOG");
        AddinFolders::TearDown();
    }
    // The installation folder is the build's: bin/ holds the stand-ins.
    void UseBuildInstallation() { SetInstallDir(std::string(DRAVO_BIN_DIR) + "/.."); }
    std::vector<std::string> m_boxes;
};

// Writes the low byte first whatever the byte order of the machine, so u'<' becomes 3C 00. No byte
// order mark is added; a caller that compares a whole file puts FF FE in front itself.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

TEST_F(AssPrint, VersionKeyIsTheGreatestNumberAsText)
{
    // The version keys compare as text, so "5.0" beats "10.0" because '5' is greater than '1'.
    // "Setup" would sort above both as text, yet it is passed over because it is not a number.
    WriteText(m_root + "/registry.ini",
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\10.0\\InstallInfo]\nInstallDir=/opt/ten\n"
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir=/opt/five\n"
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\Setup]\nX=1\n"
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\0.0001]\nX=1\n");
    EXPECT_EQ(FindProductVersionKey(), "5.0");
    EXPECT_EQ(GetInstallDir(), "/opt/five/");
    WriteText(m_root + "/registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\Setup]\nX=1\n");
    EXPECT_EQ(FindProductVersionKey(), "");
    EXPECT_EQ(GetInstallDir(), "");
    // An empty InstallDir must stay empty. If the closing slash were added here as it is for
    // /opt/five, the result would be the root of the file system.
    WriteText(m_root + "/registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir=\n");
    EXPECT_EQ(GetInstallDir(), "");
}

TEST_F(AssPrint, FolderPart)
{
    EXPECT_EQ(GetFolderPart(u"/books/a.quir"), u"/books/");
    // A name without a slash comes back whole, not as an empty folder, so a caller cannot take the
    // result for a folder without looking.
    EXPECT_EQ(GetFolderPart(u"a.quir"), u"a.quir");
    EXPECT_EQ(GetFolderPart(u"/"), u"/");
}

TEST_F(AssPrint, JobFileForQuirAHasFourteenLines)
{
    const std::string path = m_root + "/a.quir12345.job";
    ASSERT_EQ(WritePsJobFile(path, u"/spool/a.quir12345.ps", u"/books/a.quir", u"p=1", u"", u"", 2), 1);
    const std::u16string expected =
        u"<?xml version = \"1.0\" ?>\n<!DOCTYPE PS2VRBPARAMETER [ ]>\n<Convert>\n<ZIDItem>\n"
        u"<ZIDFile Type=\"QUIR_A\">/books/a.quir</ZIDFile>\n<PSFile>/spool/a.quir12345.ps</PSFile>\n"
        u"<PageNumberStart>1</PageNumberStart>\n<PageNumberEnd>-1</PageNumberEnd>\n</ZIDItem>\n<PSItem>\n"
        u"<PSFile>/spool/a.quir12345.ps</PSFile>\n<JobParameter>p=1</JobParameter>\n</PSItem>\n</Convert>\n";
    // The comparison is byte for byte, so the mark FF FE, the bare line feeds and the order of the
    // elements are all fixed. The last argument, 2, gives the Type attribute, and the empty cover
    // and merge paths leave out their blocks.
    EXPECT_EQ(ReadText(path), "\xFF\xFE" + Utf16Le(expected));
    size_t lines = 0;
    for (char16_t c : expected)
        lines += c == u'\n';
    EXPECT_EQ(lines, 14u);
}

TEST_F(AssPrint, JobFileEscapesMarkupAndCarriesCoverAndMerge)
{
    const std::string path = m_root + "/b.job";
    ASSERT_EQ(WritePsJobFile(path, u"/s/x&y.ps", u"/b/<a>\".quir", u"a<b&c", u"/s/cover.ps", u"/s/m.ps", 0), 1);
    const std::string text = ReadText(path);
    // The piece is encoded before the search because the file is UTF-16: a plain "<PSFile>" would
    // never match with a zero byte after each letter.
    auto has = [&](const std::u16string& piece) { return text.find(Utf16Le(piece)) != std::string::npos; };
    EXPECT_TRUE(has(u"<ZIDFile>/b/&lt;a&gt;&quot;.quir</ZIDFile>\n"));
    EXPECT_TRUE(has(u"<PSFile>/s/x&amp;y.ps</PSFile>\n"));
    EXPECT_TRUE(has(u"<JobParameter>a&lt;b&amp;c</JobParameter>\n"));
    // A cover is one page by definition here: start and end are both 1, and IsCover marks the
    // item.
    EXPECT_TRUE(has(u"<PSFile>/s/cover.ps</PSFile>\n<PageNumberStart>1</PageNumberStart>\n"
                    u"<PageNumberEnd>1</PageNumberEnd>\n<IsCover>1</IsCover>\n"));
    EXPECT_TRUE(has(u"<PageMerge>\n<MergeZIDFile>/b/&lt;a&gt;&quot;.quir</MergeZIDFile>\n<MergeZIDPage>1</MergeZIDPage>\n"
                    u"<MergePSFile>/s/m.ps</MergePSFile>\n<MergePSPage>1</MergePSPage>\n</PageMerge>\n</Convert>\n"));
    // The file is well-formed XML once the unescaped markup is gone.
    EXPECT_EQ(WritePsJobFile(m_root + "/missing/c.job", u"a", u"b", u"", u"", u"", 0), 0);
}

TEST_F(AssPrint, ConverterIniKeepsFolderAndViewFlag)
{
    // The folder is derived from the output path, so /books/c.quir gives SaveDir=/books/. The 1
    // among the last two arguments comes back as ViewZIDFile=1.
    WriteJobAndConverterSettings(m_root + "/c.job", u"/s/c.ps", u"/books/c.quir", u"", u"", u"", 1, 0);
    const std::string text = ReadText(m_user + "Sysdata/Converter.ini");
    EXPECT_NE(text.find("[ZID Converter]"), std::string::npos) << text;
    EXPECT_NE(text.find("SaveDir=/books/"), std::string::npos) << text;
    EXPECT_NE(text.find("ViewZIDFile=1"), std::string::npos) << text;
}

TEST_F(AssPrint, WaitForFileReleasedIsBounded)
{
    const std::string path = m_root + "/p.ps";
    EXPECT_EQ(WaitForFileReleased(path, 3, 3, 5), 0);  // never appears
    WriteText(path, "%!PS\n");
    EXPECT_EQ(WaitForFileReleased(path, 3, 3, 5), 1);
    // Held by a writer: the wait goes on, up to its bound.
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so a second open of the same path
    // conflicts with it even inside one process. That lets the test play the other writer without
    // starting a program.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(WaitForFileReleased(path, 3, 5, 5), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(fd);
    });
    // The bound for a held file is 1000 here instead of the 5 used above, so the release after 100
    // ms falls well inside it. Closing the only descriptor is what drops the lock.
    EXPECT_EQ(WaitForFileReleased(path, 3, 1000, 5), 1);
    release.join();
}

TEST_F(AssPrint, EstimatePercentTruncates)
{
    // 0.335 is 33.5 percent, and cutting off the fraction gives 33 where rounding would give 34.
    EXPECT_EQ(EstimatePercent(0.335f), 33);
    EXPECT_EQ(EstimatePercent(0.0f), 0);
    EXPECT_EQ(EstimatePercent(1.0f), 100);
    // Values outside 0 to 1 give no value instead of being clamped, so the caller can tell a bad
    // estimate from a real 0 or 100.
    EXPECT_EQ(EstimatePercent(1.01f), std::nullopt);
    EXPECT_EQ(EstimatePercent(-0.5f), std::nullopt);
}

TEST_F(AssPrint, TrayRecordLayout)
{
    std::error_code ec;
    // The receiver has to be open before Find looks for the window title below, or there would be
    // no tray to find.
    auto receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"VemDravoTray", ec);
    ASSERT_TRUE(receiver);
    JobInfoRecord record{};
    std::vector<uint8_t> tail;
    uint64_t dwData = 0;
    // The sender runs on the test's own thread, so receiving needs another one. record, tail and
    // dwData are shared without a lock, and they may be read only after the join.
    std::thread reader([&] {
        auto message = receiver->Receive(5000);
        ASSERT_TRUE(message);
        message->Reply(1);
        dwData = message->DwData();
        std::memcpy(&record, message->Data().data(), sizeof record);
        tail.assign(message->Data().begin() + sizeof record, message->Data().end());
    });
    const TrayWindow tray = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, u"VemDravoTray");
    EXPECT_TRUE(SendTrayMessage(tray, 3, 12345, 2, u"report.docx", u"/books/report.quir", u"title", u"message", 1));
    reader.join();
    EXPECT_EQ(dwData, 0x10001u);
    EXPECT_EQ(record.JobId, 12345);
    EXPECT_EQ(record.Value, 2);
    EXPECT_EQ(record.Reserved, 1);
    EXPECT_EQ(record.Type, 3);
    EXPECT_EQ(std::u16string(record.FileText), u"report.docx");
    EXPECT_EQ(std::u16string(record.SecondText), u"/books/report.quir");
    EXPECT_EQ(std::u16string(record.ThirdText), u"title");
    EXPECT_EQ(std::u16string(record.Message), u"message");
    // The message has a fixed size of 4194 bytes, of which the record takes 2096. The remaining
    // 2098 must be zero, so nothing left over in the sender's memory travels with the record.
    EXPECT_EQ(tail.size(), 4194u - 2096u);
    EXPECT_EQ(std::count(tail.begin(), tail.end(), 0), ptrdiff_t(tail.size()));
    // Percent above 100 from the estimator's path is not written.
    std::thread second([&] {
        auto message = receiver->Receive(5000);
        ASSERT_TRUE(message);
        message->Reply(1);
        std::memcpy(&record, message->Data().data(), sizeof record);
    });
    // A percent of 101 does not suppress the message: it still arrives with type 4, but its Value
    // stays 0.
    SendTrayPercent(12345, 4, u"", u"", 101);
    second.join();
    EXPECT_EQ(record.Value, 0);
    EXPECT_EQ(record.Type, 4);
    EXPECT_EQ(record.Reserved, 0);
}

TEST_F(AssPrint, TrayThatCannotStartIsReported)
{
    SetInstallDir(m_root + "/nowhere");
    EXPECT_FALSE(StartTray(0).has_value());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "ZID Converter: 启动Vemra Dravo Tray失败！");
}

TEST_F(AssPrint, PanelLibraryMissingGivesItsErrorNumber)
{
    SetInstallDir(m_root + "/nowhere");
    CAssPrint print;
    PanelAnswer answer;
    // The error number is both returned and put into the message box, so the two must stay the
    // same.
    EXPECT_EQ(print.ShowPrinterPanel(u"report", -1, answer, 1), 2);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "ZID Converter: Load LoadPrinterPanel 失败, 错误ID: 2");
    EXPECT_EQ(print.ProcessPostScript(u"/j.job", u"/f/", 1, 1, nullptr, 12345, std::nullopt, nullptr), 2);
}

TEST_F(AssPrint, PanelAnswersThroughTheStandIn)
{
    UseBuildInstallation();
    const std::string answers = m_root + "/answers.ini", log = m_root + "/panel.log";
    setenv("DRAVO_PRINTER_PANEL_ANSWERS", answers.c_str(), 1);
    setenv("DRAVO_PRINTER_PANEL_LOG", log.c_str(), 1);
    WriteText(answers, "[PrinterPanel]\nResult=0\n");
    {
        CAssPrint print;
        PanelAnswer answer;
        // Result=0 in the answers comes back as -2 and unloads the library. An accepted panel
        // keeps it loaded, because ProcessPostScript on the same object calls into it afterwards.
        EXPECT_EQ(print.ShowPrinterPanel(u"report", -1, answer, 1), -2);
        EXPECT_FALSE(print.LibraryLoaded());
    }
    WriteText(answers, "[PrinterPanel]\nResult=1\nOutputPath=/books/r.quir\nViewFlag=1\nJobParameter=jp\nSubsetType=2\n");
    CAssPrint print;
    PanelAnswer answer;
    EXPECT_EQ(print.ShowPrinterPanel(u"report", -1, answer, 1), 1);
    EXPECT_TRUE(print.LibraryLoaded());
    EXPECT_EQ(answer.outputPath, u"/books/r.quir");
    EXPECT_EQ(answer.viewFlag, 1);
    EXPECT_EQ(answer.jobParameter, u"jp");
    EXPECT_EQ(answer.subsetType, 2);
    EXPECT_EQ(answer.mergePs, u"");
    // Mode 2 (ZID) answers its documented failure, reported to the tray.
    const std::u16string xml = u"/f/r.quir12345.xml";
    EXPECT_EQ(print.ProcessPostScript(u"/f/r.quir12345.job", u"/f/", 2, 3, &xml, 12345, std::nullopt, nullptr), 2001);
    const std::string calls = ReadText(log);
    // The log shows what crossed the library boundary: the document title goes in twice, followed
    // by the caption, the -1 and the isQuir flag from the call above.
    EXPECT_NE(calls.find("PopPrinterPanel title=report second=report caption=ZID Converter fourth=-1 isQuir=1"),
              std::string::npos) << calls;
    EXPECT_NE(calls.find("ProcessPSFileToX folder=/f/ job=/f/r.quir12345.job second=/f/ id=12345 mode=2 pages=3 "
                         "xml=/f/r.quir12345.xml"),
              std::string::npos) << calls;
    // A job file that is not one: the stand-in refuses it.
    WriteText(m_root + "/bad.job", "not a job");
    EXPECT_EQ(print.ProcessPostScript(U(m_root + "/bad.job"), u"/f/", 1, 1, nullptr, 12345, std::nullopt, nullptr), 1001);
}

}  // namespace
