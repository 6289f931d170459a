// PrintQUIR's result codes, the choice of a filter, the estimator's steps
// per filter and the host's active printer, over hosts scripted in C++.
#include <gtest/gtest.h>

#include <fstream>

#include "FileFilter.h"
#include "JobSettingsLibrary.h"
#include "PrinterTestSupport.h"
#include "printquir/PrintQUIR.h"

namespace printer_test {
namespace {

using platform::automation::kDispException;

// What the scripted office does when asked to print.
enum class Printed { Book, Empty, Nothing };

// Describes one scripted installation. A test changes just the fields its case is about, and
// MakeOffice copies the rest into the handler with their defaults.
struct Office {
    int32_t pages = 3;
    int32_t slides = 12;
    // One entry per sheet, true for a visible one. The host counts sheets from 1, so entry 0 is
    // "sheet1".
    std::vector<bool> sheets{true};
    std::string excelVersion = "16.0";
    std::u16string activePrinter = u"Other Printer";
    Printed printed = Printed::Book;
    // A member that raises an automation error: object and dispatch id.
    std::string failObject;
    int32_t failDispId = -1;
};

// A host with Word, the WPS writer, PowerPoint, the WPS presentation
// program, Excel and the WPS spreadsheet, printing into `output`.
std::shared_ptr<ScriptedHost> MakeOffice(const Office& office, const std::string& output)
{
    auto host = std::make_shared<ScriptedHost>();
    // The handler's captures are read-only copies. Holding the name through a shared pointer lets
    // a Put change it, so that a later Get returns the new printer.
    auto activePrinter = std::make_shared<std::u16string>(office.activePrinter);
    // Answers each automation call by object name and dispatch id. Objects are plain names, so
    // h.Obj("doc") is enough to route the next call to the "doc" branch. Members without an answer
    // of their own get an empty variant, which counts as success.
    host->handler = [office, output, activePrinter](ScriptedHost& h, const ScriptedHost::Call& call,
                                                    std::vector<AutoArg>& args) -> AutoVariant {
        // Tested before all other branches, so any member can be made to fail. Object and id must
        // both match, since the same id can occur on several objects.
        if (call.object == office.failObject && call.dispId == office.failDispId)
            throw AutomationError(kDispException, call.member, "refused");
        // Stands for the printer side. Opening the stream creates the file even for an empty book,
        // while Nothing leaves the disk untouched. The call reports success in all three cases, so
        // the filter must look at the file itself.
        auto print = [&] {
            if (office.printed != Printed::Nothing)
                std::ofstream(output) << (office.printed == Printed::Book ? "book" : "");
            return AutoVariant();
        };
        const std::string& o = call.object;
        const int32_t d = call.dispId;
        if (o == "app") {
            if (d == 6)
                return h.Obj("documents");
            // Get and Put share the id 66, so the kind has to be tested here before the plain
            // comparison below answers with the name.
            if (d == 66 && call.kind == InvokeKind::Put) {
                *activePrinter = args.back().value.AsString("ActivePrinter");
                return {};
            }
            if (d == 66)
                return AutoVariant(*activePrinter);
            if (d == 2001)
                return h.Obj("presentations");
            if (d == 392)
                return AutoVariant(U16(office.excelVersion));
            // Two ids lead to the same object, because this one host plays both spreadsheet
            // programs. The workbook, sheets and sheet branches pair their ids in the same way.
            if (d == 572 || d == 0x111000)
                return h.Obj("workbooks");
            return {};
        }
        if (o == "documents")
            return d == 12 || d == 18 ? h.Obj("doc") : AutoVariant(int32_t(0));
        if (o == "doc") {
            if (d == 16)
                return h.Obj("paragraphs");
            if (d == 109 || d == 446)
                return print();
            return {};
        }
        // The paragraph count and the range both answer with office.pages, so either way of asking
        // gives the same number.
        if (o == "paragraphs")
            return d == 2 ? AutoVariant(office.pages) : h.Obj("paragraph");
        if (o == "paragraph")
            return h.Obj("range");
        if (o == "range")
            return AutoVariant(office.pages);
        if (o == "presentations")
            return d == 11 ? AutoVariant(int32_t(0)) : h.Obj("presentation");
        if (o == "presentation") {
            if (d == 2033)
                return h.Obj("printOptions");
            if (d == 2011)
                return h.Obj("slides");
            if (d == 2012)
                return h.Obj("slideSetup");
            if (d == 2034)
                return print();
            return {};
        }
        if (o == "slides")
            return AutoVariant(office.slides);
        // In points: 720 by 540 is 10 by 7.5 inches, or 254 by 190.5 mm.
        if (o == "slideSetup")
            return AutoVariant(d == 2005 ? 720.0f : 540.0f);
        if (o == "workbooks")
            return d == 682 || d == 0x222002 ? h.Obj("workbook") : AutoVariant(int32_t(0));
        if (o == "workbook")
            return d == 485 || d == 0x311003 ? h.Obj("sheets") : AutoVariant();
        if (o == "sheets") {
            if (d == 118 || d == 0x421001)
                return AutoVariant(int32_t(office.sheets.size()));
            // The index becomes part of the object's name, so Item(2) gives "sheet2" and the
            // branch below can read the number back.
            return h.Obj("sheet" + std::to_string(args[0].value.AsInt32("Item")));
        }
        // A prefix test that must stay after the "sheets" branch: "sheets" would match too, and
        // std::stoi would throw on the "s" that follows the prefix. For "sheet2" the number 2
        // selects entry 1, and at() throws for a sheet that does not exist.
        if (o.rfind("sheet", 0) == 0) {
            const bool visible = office.sheets.at(size_t(std::stoi(o.substr(5)) - 1));
            // Visibility is a number under one id, -1 for visible and 0 for hidden, and a plain
            // boolean under the other.
            if (d == 558)
                return AutoVariant(int32_t(visible ? -1 : 0));
            if (d == 0x51100F)
                return AutoVariant(visible);
            if (d == 0x511005)
                return h.Obj("used");
            if (d == 1772 || d == 0x512002)
                return print();
            return {};
        }
        if (o == "used")
            return d == 0xC11024 ? h.Obj("cell") : AutoVariant(int32_t(4));
        return {};
    };
    return host;
}

// Fixture for whole runs of PrintQUIR over a scripted host. The host writes the book to m_output,
// the same path Print hands to PrintQUIR, so a test can compare the result code with what is on
// disk.
class PrintQuirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings outlive a test, and some tests change them, so each test starts by setting
        // them again.
        SetPrinterName(u"Korrind QUIR Converter");
        SetPrintInBackGround(0);
        m_output = m_sandbox.Path("out.quir");
        // Has no extension, since Print appends the one that selects the filter.
        m_source = m_sandbox.Path("source");
    }
    void TearDown() override { printquir::SetJobSettingsLibraryPath(""); }
    // Keeps the host installed until PrintQUIR has returned. The source holds a dummy word, as the
    // scripted host never reads it. A last page of -1 means up to the end.
    int32_t Print(const std::string& extension, const std::shared_ptr<ScriptedHost>& host,
                  CZulEstimateEngine* estimator = nullptr, int32_t first = 1, int32_t last = -1)
    {
        HostScope scope(host);
        const std::string source = m_source + extension;
        std::ofstream(source) << "document";
        return PrintQUIR(U16(source).c_str(), U16(m_output).c_str(), first, last, estimator);
    }
    Sandbox m_sandbox;
    // Waits between attempts are added up in slept instead of being spent.
    FakeClock m_clock;
    std::string m_output;
    std::string m_source;
};

TEST_F(PrintQuirTest, ResultCodesOfEveryFilter)
{
    struct Case {
        const char* extension;
        const char16_t* failingHost;  // the program id that does not start
        Office office;
        int32_t expected;
    };
    Office tooOld;
    tooOld.excelVersion = "8.0";
    Office refusedOpen;
    // Member 18 is the one the .wps run uses to open its document. The program starts and then
    // refuses, which must give the general failure and not a "not started" code.
    refusedOpen.failObject = "documents";
    refusedOpen.failDispId = 18;
    Office nothing;
    nothing.printed = Printed::Nothing;
    Office empty;
    empty.printed = Printed::Empty;
    const Case cases[] = {
        {".docx", u"Word.Application", {}, kPrintWordNotStarted},
        {".xlsx", u"Excel.Application", {}, kPrintExcelNotStarted},
        {".xls", nullptr, tooOld, kPrintExcelTooOld},
        {".pptx", u"PowerPoint.Application", {}, kPrintPowerPointNotStarted},
        {".wps", u"WPS.Application", {}, kPrintWpsWriterNotStarted},
        {".et", u"ET.Application", {}, kPrintWpsSheetNotStarted},
        {".dps", u"WPP.Application", {}, kPrintWpsShowNotStarted},
        {".wps", nullptr, refusedOpen, kPrintFailed},
        {".zip", nullptr, {}, kPrintNoFilter},
        // The filter reports success, the printer side wrote nothing.
        {".ppt", nullptr, nothing, kPrintFailed},
        {".doc", nullptr, nothing, kPrintFailed},
        // An empty book is no book (Word prints a second time first).
        {".rtf", nullptr, empty, kPrintFailed},
        {".DocX", nullptr, {}, 0},
        {".MHT", nullptr, {}, 0},
        {".pptx", nullptr, {}, 0},
        {".wps", nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        // A new host for each case, so neither its failing programs nor its live objects carry
        // over.
        auto host = MakeOffice(c.office, m_output);
        if (c.failingHost)
            host->failingProgIds.push_back(c.failingHost);
        EXPECT_EQ(Print(c.extension, host), c.expected) << c.extension;
        // The file must exist exactly when the result is 0. For the .rtf case the host did create
        // an empty file, so this also checks that it was deleted.
        EXPECT_EQ(Exists(m_output), c.expected == 0) << c.extension;
        // Every object the filter held was given back.
        EXPECT_EQ(host->live, 0u) << c.extension;
        // Keeps the book of one case from being found by the next.
        std::remove(m_output.c_str());
    }
}

TEST_F(PrintQuirTest, HostsAreTriedFiveTimesOrOnce)
{
    // Word, Excel and PowerPoint get five attempts, the three WPS programs just one.
    const struct {
        const char* extension;
        const char16_t* progId;
        int attempts;
    } cases[] = {{".doc", u"Word.Application", 5},  {".xls", u"Excel.Application", 5},
                 {".ppt", u"PowerPoint.Application", 5}, {".wps", u"WPS.Application", 1},
                 {".et", u"ET.Application", 1},     {".dps", u"WPP.Application", 1}};
    for (const auto& c : cases) {
        auto host = MakeOffice({}, m_output);
        host->failingProgIds.push_back(c.progId);
        // The clock runs on through all cases, so only the difference belongs to this one.
        const uint64_t before = m_clock.slept;
        Print(c.extension, host);
        EXPECT_EQ(host->creations, c.attempts) << c.extension;
        // There is a wait between attempts but none after the last: five attempts sleep 4 * 500 =
        // 2000 ms, a single one sleeps 0.
        EXPECT_EQ(m_clock.slept - before, uint64_t(500 * (c.attempts - 1))) << c.extension;
    }
}

TEST_F(PrintQuirTest, AnEarlierOutputNeverPassesForThisPrint)
{
    // The host below reports success without writing. If this file were still there after the
    // print, it would look like a fresh book.
    std::ofstream(m_output) << "earlier book";
    Office nothing;
    nothing.printed = Printed::Nothing;
    EXPECT_EQ(Print(".pptx", MakeOffice(nothing, m_output)), kPrintFailed);
    EXPECT_FALSE(Exists(m_output));
}

TEST_F(PrintQuirTest, MessageIniIsClearedOnlyWhenAFilterIsMade)
{
    // Creates Message.ini, so that its presence can be followed through both halves of the test.
    WriteMessage(2, 1);
    const std::string messages = U8(printquir::MessageIniPath());
    // No extension: nothing is made and Message.ini stays.
    HostScope scope(MakeOffice({}, m_output));
    EXPECT_EQ(PrintQUIR(U16(m_sandbox.Path("noextension")).c_str(), U16(m_output).c_str(), 1, -1, nullptr),
              kPrintNoFilter);
    EXPECT_TRUE(Exists(messages));
    std::ofstream(m_source + ".doc") << "document";
    // Making the filter is enough to clear the file; nothing is printed here.
    std::unique_ptr<printquir::IFileFilter> filter = printquir::CreateFileFilter(U16(m_source + ".doc"), nullptr);
    ASSERT_TRUE(filter);
    EXPECT_FALSE(Exists(messages));
}

TEST_F(PrintQuirTest, EstimatorStepsPerFilter)
{
    struct Case {
        const char* extension;
        int32_t first, last;
        const char* steps;
    };
    Office office;
    // The hidden second sheet still counts: the .xlsx case below expects three steps and three
    // ends.
    office.sheets = {true, false, true};
    // The steps follow the range after it is cut to the document. The .pptx range 1 to 50 gives 12
    // steps for 12 slides, and .dps from 10 to the end gives 3, for slides 10, 11 and 12. A range
    // that ends before it begins declares no steps but still begins with weight 1.
    const Case cases[] = {
        {".doc", 1, -1, "reset | steps 1,1,1 | begin 1"},
        {".wps", 2, 3, "reset | steps 3,2 | begin 1"},
        {".wps", 3, 2, "begin 1"},
        {".pptx", 1, 4, "reset | steps 3,3,3,3 | begin 1"},
        {".pptx", 1, 50, "reset | steps 3,3,3,3,3,3,3,3,3,3,3,3 | begin 1"},
        {".dps", 10, -1, "reset | steps 3,2,2 | begin 1"},
        {".xlsx", 1, -1, "reset | steps 3,2,2 | begin 1 | end | end | end"},
    };
    for (const Case& c : cases) {
        RecordingEstimator estimator;
        Print(c.extension, MakeOffice(office, m_output), &estimator, c.first, c.last);
        EXPECT_EQ(estimator.Joined(), c.steps) << c.extension << " " << c.first << ".." << c.last;
        std::remove(m_output.c_str());
    }
}

TEST_F(PrintQuirTest, WordKeepsAPrinterItsNameBegins)
{
    struct Case {
        const char16_t* printerName;
        const char16_t* active;
        size_t puts;
    };
    // The active name may carry a port after the printer's name, so a match at its beginning is
    // enough and nothing is set. With another printer active two Puts are expected; their number
    // is checked, not the names they carry.
    const Case cases[] = {
        {u"Korrind QUIR Converter", u"Korrind QUIR Converter on Ne01:", 0},
        {u"Korrind QUIR Converter", u"Other Printer", 2},
        // No printer name: the host's own printer is kept.
        {nullptr, u"Other Printer", 0},
    };
    for (const Case& c : cases) {
        SetPrinterName(c.printerName);
        Office office;
        office.activePrinter = c.active;
        auto host = MakeOffice(office, m_output);
        EXPECT_EQ(Print(".doc", host), 0);
        EXPECT_EQ(host->Count("app", 66, InvokeKind::Put), c.puts);
        std::remove(m_output.c_str());
    }
}

TEST_F(PrintQuirTest, AnEmptyWordBookIsPrintedAgainInTheForeground)
{
    // The first print must run in the background, or the change to the foreground could not be
    // seen.
    SetPrintInBackGround(1);
    Office empty;
    empty.printed = Printed::Empty;
    auto host = MakeOffice(empty, m_output);
    EXPECT_EQ(Print(".doc", host), kPrintFailed);
    // Collects the first argument of each PrintOut in call order, so the comparison checks both
    // the number of prints and their sequence.
    std::vector<bool> backgrounds;
    for (const ScriptedHost::Call& call : host->Calls())
        if (call.object == "doc" && call.dispId == 109)
            backgrounds.push_back(call.args.at(0).AsBool("PrintOut"));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(backgrounds, (std::vector<bool>{true, false}));
    // Word is closed last, even though the job failed.
    EXPECT_EQ(host->Calls().at(host->Calls().size() - 1).member, "Quit");
}

TEST_F(PrintQuirTest, PresentationsGetTheirSlideRange)
{
    struct Case {
        int32_t first, last;
        int32_t from, to;  // 0: no PrintOut
    };
    // With 12 slides, 1 to 50 is cut to 1 to 12, and 3 to -1 becomes 3 to 12. The range 1 to 0 is
    // empty and must not reach PrintOut at all.
    const Case cases[] = {{1, 50, 1, 12}, {3, -1, 3, 12}, {2, 5, 2, 5}, {1, 0, 0, 0}};
    for (const Case& c : cases) {
        auto host = MakeOffice({}, m_output);
        Print(".ppt", host, nullptr, c.first, c.last);
        const ScriptedHost::Call* printOut = nullptr;
        for (const ScriptedHost::Call& call : host->Calls())
            if (call.object == "presentation" && call.dispId == 2034)
                printOut = &call;
        if (c.from == 0) {
            EXPECT_EQ(printOut, nullptr);
        } else {
            // An assertion that ends the test, because the lines below follow the pointer.
            ASSERT_NE(printOut, nullptr);
            EXPECT_EQ(printOut->args.at(0).AsInt32("From"), c.from);
            EXPECT_EQ(printOut->args.at(1).AsInt32("To"), c.to);
        }
        std::remove(m_output.c_str());
    }
}

TEST_F(PrintQuirTest, WpsPresentationsArePrintedFromACopyThatGoes)
{
    auto host = MakeOffice({}, m_output);
    EXPECT_EQ(Print(".dps", host), 0);
    for (const ScriptedHost::Call& call : host->Calls()) {
        if (call.object == "presentations" && call.dispId == 2005) {
            // The program is given the copy beside the output, here out.quir.dps, and not the
            // user's source.
            EXPECT_EQ(U8(call.args.at(0).AsString("Open")), m_output + ".dps");
        }
    }
    EXPECT_FALSE(Exists(m_output + ".dps"));
    Office refused;
    refused.failObject = "presentation";
    // Refuses the print itself, when the copy already exists, so the check below covers the
    // cleanup after an error.
    refused.failDispId = 2034;
    EXPECT_EQ(Print(".dps", MakeOffice(refused, m_output)), kPrintFailed);
    EXPECT_FALSE(Exists(m_output + ".dps"));
}

TEST_F(PrintQuirTest, SpreadsheetsFailWithoutTheJobSettingsLibrary)
{
    // Names a file that the sandbox does not contain, so loading must fail.
    printquir::SetJobSettingsLibraryPath(m_sandbox.Path("libPrintJobIni.so"));
    Office office;
    office.sheets = {true, true};
    auto host = MakeOffice(office, m_output);
    EXPECT_EQ(Print(".xlsx", host), kPrintNoJobSettingsLibrary);
    // No sheet was printed, so the missing library is noticed before the first print and not after
    // it.
    EXPECT_EQ(host->Count("sheet1", 1772), 0u);
    EXPECT_EQ(Print(".et", MakeOffice(office, m_output)), kPrintNoJobSettingsLibrary);
    // A writer document prints without it.
    EXPECT_EQ(Print(".doc", MakeOffice({}, m_output)), 0);
}

}  // namespace
}  // namespace printer_test
