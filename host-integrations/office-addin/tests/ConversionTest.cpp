// ConvertThroughPrinter over the scripted fake hosts, without a print
// server: the result table, the tray's records, the job settings, the
// printer set back and the job files gone.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "AddinHosts.h"
#include "AddinTestFolders.h"
#include "TrayRecorder.h"
#include "office-addin/Connect.h"
#include "printjob/PrintJobSettings.h"

namespace {

using addintest::FakeApplication;
using addintest::ReadText;
using addintest::TestSite;
using addintest::TrayRecorder;
using addintest::WriteText;
using officeaddin::CConnect;
namespace pa = platform::automation;

// Builds the script for the fake Word: two paragraphs, one of them a heading, on two pages. The
// failures argument is pasted in as raw JSON, so it must be a complete array; the default makes no
// call fail.
std::string WordModel(const std::string& failures = "[]")
{
    return R"({"word": {"name": "report.docx", "path": "/home/user/docs", "activePrinter": "Office Printer",
               "paragraphs": [{"text": "Heading", "level": 1, "page": 1}, {"text": "Body", "page": 2}]},
               "failures": )" + failures + "}";
}

// Gives each test a private installation, scripted panel answers and a fake host, then lets it
// read back what a conversion left behind. The settings and job files live in the print job
// folder, and the host's calls are kept in m_host.
class Conversion : public addintest::AddinFolders {
protected:
    void SetUp() override
    {
        AddinFolders::SetUp();
        // An installation whose tray ends at once (the test's recorder is the
        // tray; a real one started late would outlive the test) and whose
        // printer panel is the stand-in.
        const std::string bin = m_root + "/install/bin/";
        std::filesystem::create_directories(bin);
        WriteText(bin + "dravo-tray", "#!/bin/sh\nexit 0\n");
        // A freshly written file is not executable, and the tray is started as a program, so it
        // needs this permission.
        std::filesystem::permissions(bin + "dravo-tray", std::filesystem::perms::owner_all);
        std::filesystem::create_symlink(std::string(DRAVO_BIN_DIR) + "/libPrinterPanel.so", bin + "libPrinterPanel.so");
        SetInstallDir(m_root + "/install");
        // The titles and messages expected from the tray and the boxes are the English ones, so
        // the language has to be set before any add-in connects.
        WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=ENU\n");
        m_answers = m_root + "/answers.ini";
        setenv("DRAVO_PRINTER_PANEL_ANSWERS", m_answers.c_str(), 1);
        setenv("DRAVO_PRINTER_PANEL_LOG", (m_root + "/panel.log").c_str(), 1);
        Answer(1);
    }
    void TearDown() override
    {
        unsetenv("DRAVO_PRINTER_PANEL_ANSWERS");
        unsetenv("DRAVO_PRINTER_PANEL_LOG");
        AddinFolders::TearDown();
    }
    // 1 accepts the panel and 0 cancels it. The output path lies in an out folder that is not
    // created here; a test that wants a file there makes the folder itself.
    void Answer(int result)
    {
        WriteText(m_answers, "[PrinterPanel]\nResult=" + std::to_string(result) + "\nOutputPath=" + m_root +
                                 "/out/report.quir\nViewFlag=1\nSubsetType=0\n");
    }
    // The returned object is the one handed to the add-in, so a test can look at its active
    // printer after the conversion. Keeping the host in m_host makes its call log available as
    // well.
    pa::DispatchLite Connect(CConnect& addin, const std::string& model, const char16_t* progId)
    {
        pa::DispatchLite app = FakeApplication(model, progId, &m_host);
        EXPECT_EQ(addin.OnConnection(app, 0, &m_site, nullptr), 0);
        return app;
    }
    std::string Settings()
    {
        std::error_code ec;
        std::string text = ReadText(printjob::PrintJobSettingsPath(ec)), lines;
        // Carriage returns are dropped so that expected texts can be written with plain line
        // feeds.
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }
    // The job folder holds nothing but the settings file and the lock.
    std::vector<std::string> JobFiles()
    {
        std::error_code ec;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(printjob::PrintJobFolder(ec))) {
            const std::string name = entry.path().filename().string();
            // These two files outlast a job. Any other name in the folder is a leftover, which is
            // what the tests look for.
            if (name != "QUIRPRINTER.ini" && name != "print.lock")
                files.push_back(name);
        }
        return files;
    }
    std::string m_answers;
    TestSite m_site;
    std::shared_ptr<pa::CFakeHost> m_host;
};

TEST_F(Conversion, WithoutTrayTheConversionEndsFirst)
{
    SetInstallDir(m_root + "/nowhere");
    CConnect addin;
    Connect(addin, WordModel(), u"Word.Application");
    // With no tray to be found or started, the conversion gives up with -2.
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -2);
}

TEST_F(Conversion, CancelledPanelLeavesTheActivePrinter)
{
    TrayRecorder tray;
    ASSERT_TRUE(tray.Listening());
    Answer(0);
    CConnect addin;
    pa::DispatchLite app = Connect(addin, WordModel(), u"Word.Application");
    // A cancelled panel, Result=0, ends as -1. This comes before the first tray record, so the
    // recorder must have seen nothing.
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -1);
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
    EXPECT_EQ(tray.Kinds(), "");
    // Converter.ini got the document's folder before the panel opened.
    EXPECT_NE(ReadText(m_user + "Sysdata/Converter.ini").find("SaveDir=/home/user/docs/"), std::string::npos);
}

TEST_F(Conversion, EstimatorLibraryMissingOrIncomplete)
{
    TrayRecorder tray;
    CConnect addin;
    pa::DispatchLite app = Connect(addin, WordModel(), u"Word.Application");
    // The folder is changed after the connection, so the add-in has its language texts already and
    // only the later search for the estimator library fails.
    addin.m_ownFolder = m_root + "/";
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -4);
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
    // A real library under the estimator's name loads but lacks the functions asked for. That
    // takes the conversion one step further, from -4 for a missing library to -5 for an incomplete
    // one.
    std::filesystem::copy_file(std::string(DRAVO_BIN_DIR) + "/libLangEng.so", m_root + "/libZulEstimateTimeAndProgress.so");
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -5);
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
}

TEST_F(Conversion, DirectWordPrintThatFailsWritesSettingsAndCleansUp)
{
    TrayRecorder tray;
    CConnect addin;
    // The scripted failure hits member 109 of the document, the print call. The code is
    // 0x80020009, the usual answer when the called object raises an error of its own.
    pa::DispatchLite app = Connect(
        addin, WordModel(R"([{"object": "doc", "dispid": 109, "op": "call", "nth": 0, "code": -2147352567, "text": "no printer"}])"),
        u"Word.Application");
    // An earlier job's keys do not survive.
    std::error_code ec;
    // The old keys are of kinds a Word job does not write, so they would survive if the new job
    // only overwrote its own. JobID=10001 serves the check further down that the new id differs.
    WriteText(printjob::PrintJobSettingsPath(ec), "[PrintConfig]\nPPT_Width=1\nCoverFile=/c.jpg\nJobID=10001\n[DocInfo]\nTitle=Old\n");
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -3);
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
    // The estimator's progress (kind 4) comes between the add-in's own records.
    std::vector<addintest::TrayRecord> records;
    // Kind 4 is used by both senders, so the title tells them apart: the estimator's records have
    // none, while the add-in's own 33 percent record is titled "Converting".
    for (const auto& record : tray.Records())
        if (record.kind != 4 || !record.title.empty())
            records.push_back(record);
    ASSERT_EQ(records.size(), 3u) << tray.Kinds();
    EXPECT_EQ(records.front().kind, 3);
    EXPECT_EQ(records.front().percent, 2);
    EXPECT_EQ(records.front().first, "report.docx");
    EXPECT_EQ(records.front().second, m_root + "/out/report.quir");
    EXPECT_EQ(records.front().flag, 1);
    // No dirtpl.map: the template is reset and asks for the structure, the Keep options are on.
    EXPECT_EQ(records.front().title, "Converting the Word document with its structure");
    EXPECT_EQ(records.front().message, "Printing the document into the QUIR printer");
    EXPECT_EQ(records[1].kind, 4);
    EXPECT_EQ(records[1].percent, 33);
    EXPECT_EQ(records[1].title, "Converting");
    EXPECT_EQ(records.back().kind, 5);
    EXPECT_EQ(records.back().percent, 100);
    EXPECT_EQ(records.back().title, "The e-book could not be made");
    const int32_t job = records.front().job;
    // Job ids have five digits, from 10000 to 19999. The id goes into the names of the job files,
    // so with id 12345 the structure file is report.quir12345.xml.
    EXPECT_GE(job, 10000);
    EXPECT_LE(job, 19999);
    EXPECT_NE(job, 10001);
    const std::string settings = Settings();
    const std::string folder = printjob::PrintJobFolder(ec);
    const std::string user = m_user;
    // The block is compared as one piece, from the section name to JobID. A key left from the
    // earlier job, such as PPT_Width, would break it up and fail the match.
    const std::string expected = "[PrintConfig]\nSrcFile=report.docx\nDestFile=" + m_root + "/out/report.quir\nTplName=QUIR\n" +
                                 "WatermarkFile=" + user + "ParamTPL/WatermarkConfig.dat\nSecurityFile=" + user +
                                 "ParamTPL/Security.dat\nWordInfoFile=" + folder + "report.quir" + std::to_string(job) +
                                 ".xml\nJobID=" + std::to_string(job) + "\n";
    EXPECT_NE(settings.find(expected), std::string::npos) << settings;
    // The structure extraction rewrote [DocInfo]; the add-in's keys left it alone.
    EXPECT_NE(settings.find("[DocInfo]\nTitle="), std::string::npos) << settings;
    // The structure file is gone by now although WordInfoFile in the settings still names it, so
    // that entry is valid only while the job runs.
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

TEST_F(Conversion, AnotherJobHoldingThePrintLockKeepsItsSettings)
{
    TrayRecorder tray;
    CConnect addin;
    // The other holder keeps the lock for the whole call, so the wait has to run out. 300 ms keeps
    // the test short.
    addin.printLockWaitMs = 300;
    Connect(addin, WordModel(), u"Word.Application");
    std::error_code ec;
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    // These values stand for a job that is still printing. Writing to the file without the lock
    // would send that job's output to the wrong place.
    WriteText(settings, "[PrintConfig]\nDestFile=/other/job.quir\nJobID=30001\n");
    char before[4096] = {};
    ASSERT_TRUE(::getcwd(before, sizeof before));
    {
        // The document printer's job: from its settings to its output.
        std::optional<printjob::PrintLock> other = printjob::PrintLock::Acquire(1000, ec);
        ASSERT_TRUE(other);
        // other stays alive through this call, so the lock is never free. The conversion then
        // returns 0 and must leave both lines of the other job as they were.
        EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), 0);
        EXPECT_NE(Settings().find("DestFile=/other/job.quir\nJobID=30001\n"), std::string::npos) << Settings();
    }
    char after[4096] = {};
    ASSERT_TRUE(::getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);  // the host's working folder is the user's
    EXPECT_NE(tray.Kinds().find("2/100"), std::string::npos) << tray.Kinds();
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
}

TEST_F(Conversion, AutomationErrorEndsWithZeroAndTheHostsText)
{
    TrayRecorder tray;
    CConnect addin;
    // The failure is placed on a read from the application object, before any printing. The text
    // "no document" belongs to the host and has to travel through to the message box.
    Connect(addin, WordModel(R"([{"object": "app", "dispid": 3, "op": "get", "nth": 0, "code": -2147352567, "text": "no document"}])"),
            u"Word.Application");
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), 0);
    ASSERT_EQ(m_site.boxes.size(), 1u);
    EXPECT_NE(m_site.boxes[0].find("Vemra Dravo 5.0: "), std::string::npos);
    EXPECT_NE(m_site.boxes[0].find("no document"), std::string::npos) << m_site.boxes[0];
    // Kind 2 at 100 is the only record: the error came before the starting record of kind 3 was
    // sent.
    EXPECT_EQ(tray.Kinds(), "2/100");
}

TEST_F(Conversion, PowerPointDirectWritesTheSlideSize)
{
    TrayRecorder tray;
    CConnect addin;
    addin.outputWaitMs = 200;
    std::error_code ec;
    // WordInfoFile belongs to a Word job. If it stayed, the slides would be converted with the
    // structure of another document.
    WriteText(printjob::PrintJobSettingsPath(ec), "[PrintConfig]\nWordInfoFile=/old.xml\n");
    pa::DispatchLite app = Connect(
        addin, R"({"presentation": {"width": 720, "height": 540, "name": "slides.pptx", "slides": [{"title": "One"}]},
                  "failures": [{"object": "presentation", "dispid": 2034, "op": "call", "nth": 0, "code": -2147352567, "text": "x"}]})",
        u"PowerPoint.Application");
    EXPECT_EQ(addin.Kind(), officeaddin::kHostPowerPoint);
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), 0);  // the scripted print fails
    const std::string settings = Settings();
    // PowerPoint measures slides in points and the settings use millimetres: 720 / 72 * 25.4 = 254
    // and 540 / 72 * 25.4 = 190.5, written with six decimals.
    EXPECT_NE(settings.find("PPT_Width=254.000000\nPPT_Height=190.500000\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("WordInfoFile"), std::string::npos) << settings;
    EXPECT_NE(settings.find("SrcFile=slides.pptx\n"), std::string::npos) << settings;
    EXPECT_EQ(tray.Kinds(), "3/2 4/33");
    // The print options' printer is set back.
    const pa::DispatchLite options = app.GetObject(2005, "ActivePresentation").GetObject(2033, "PrintOptions");
    EXPECT_EQ(options.Get(2015, "ActivePrinter").AsString("ActivePrinter"), u"");
}

TEST_F(Conversion, EmptyOutputAfterADirectPrintIsNoBook)
{
    TrayRecorder tray;
    CConnect addin;
    // The output never grows in this test, so the conversion waits for the full time; 200 ms keeps
    // that short.
    addin.outputWaitMs = 200;
    // A presentation whose print succeeds and leaves the output empty.
    const std::string model = R"({"progIds": {"PowerPoint.Application": "app"}, "objects": {
        "app": {"0": {"get": {"t": "bstr", "v": "Microsoft PowerPoint"}}, "2014": {"get": {"t": "bstr", "v": "16.0"}},
                "2005": {"get": {"t": "obj", "v": "show"}}},
        "show": {"2033": {"get": {"t": "obj", "v": "options"}}, "2012": {"get": {"t": "obj", "v": "setup"}},
                 "2034": {"call": {"t": "empty"}}, "2025": {"get": {"t": "bstr", "v": "talk"}},
                 "2026": {"get": {"t": "bstr", "v": "/home/user"}}},
        "setup": {"2004": {"get": {"t": "r4", "v": 540}}, "2005": {"get": {"t": "r4", "v": 720}}},
        "options": {"2010": {"put": true}, "2015": {"get": {"t": "bstr", "v": "Office Printer"}, "put": true}}}})";
    pa::DispatchLite app = Connect(addin, model, u"PowerPoint.Application");
    std::filesystem::create_directories(m_root + "/out");
    // The file exists but has no bytes, so a check for its presence alone would report a finished
    // book. The size has to count as well, which gives -3.
    WriteText(m_root + "/out/report.quir", "");
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind QUIR Converter"), -3);
    // The empty file is left in place: the conversion reports the failure but does not delete what
    // it found at the output path.
    EXPECT_EQ(std::filesystem::file_size(m_root + "/out/report.quir"), 0u);
    const pa::DispatchLite options = app.GetObject(2005, "ActivePresentation").GetObject(2033, "PrintOptions");
    // The printer is set back after a print call that succeeded too, not only on the error paths.
    EXPECT_EQ(options.Get(2015, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
    // A presentation without "." in its name gives the panel an empty title.
    EXPECT_NE(ReadText(m_root + "/panel.log").find("PopPrinterPanel title= second= "), std::string::npos)
        << ReadText(m_root + "/panel.log");
}

TEST_F(Conversion, ExcelEmptySheetOnThePostScriptPrinterPrintsNothing)
{
    TrayRecorder tray;
    CConnect addin;
    // The only sheet has an empty first cell, which is how the script describes a sheet without
    // content.
    Connect(addin, R"({"workbook": {"version": "11.0", "sheets": [{"name": "One", "firstCell": ""}]}})", u"Excel.Application");
    EXPECT_EQ(addin.Kind(), officeaddin::kHostExcel);
    // The printer name selects the way of converting: this one goes through a PostScript file and
    // not straight to the QUIR printer. With nothing to print, the result is -3 and a message box.
    EXPECT_EQ(addin.ConvertThroughPrinter(u"Korrind PS-QUIR Converter"), -3);
    ASSERT_EQ(m_site.boxes.size(), 1u);
    EXPECT_EQ(m_site.boxes[0], "Vemra Dravo: The e-book could not be made");
    // No logged call may carry member number 1772, the one this test ties to printing. The spaces
    // around it keep the number from matching inside a longer one.
    for (const std::string& call : m_host->CallLog())
        EXPECT_EQ(call.find(" 1772 "), std::string::npos) << call;
}

TEST_F(Conversion, JobIdsAvoidThoseInUse)
{
    // Takes 9998 of the 10000 possible ids and leaves only 12345 and 15000 free.
    std::set<int32_t> inUse;
    for (int32_t id = 10000; id <= 19999; ++id)
        if (id != 12345 && id != 15000)
            inUse.insert(id);
    for (int k = 0; k < 50; ++k) {
        // 12345 is passed as a further id to avoid, so 15000 is the only answer left. Fifty rounds
        // make sure that the result does not come from one lucky draw.
        const int32_t id = officeaddin::DrawJobId(inUse, 12345);
        EXPECT_EQ(id, 15000);
    }
}

}  // namespace
