// Workbooks printed sheet by sheet over a scripted host whose "printer side"
// writes a real book to the job settings' DestFile: each sheet its own output
// and job id, the books folded into the destination in sheet order.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "PrinterTestSupport.h"
#include "printjob/PrintJobSettings.h"
#include "printquir/PrintQUIR.h"

namespace printer_test {
namespace {

// Describes one worksheet of the scripted workbook, including the file whose bytes stand for its
// printed result.
struct Sheet {
    bool visible = true;
    bool empty = false;  // the WPS host's used range: one empty cell, no shapes
    std::string book;    // what printing it writes
};

// The job settings as they stood when a sheet was printed; jobId is 0 if the settings held none.
struct Printed {
    std::string destination;
    int32_t jobId = 0;
};

// Builds a host whose objects lead from the application through workbooks and sheets to a single
// sheet's print call. Small decimal ids and large hexadecimal ones are answered side by side, so
// one handler serves both spreadsheet programs. The sheets are copied into the handler, but
// `printed` is a plain pointer and must outlive the host's last call.
std::shared_ptr<ScriptedHost> MakeWorkbook(bool wps, std::vector<Sheet> sheets, std::vector<Printed>* printed)
{
    auto host = std::make_shared<ScriptedHost>();
    host->handler = [wps, sheets, printed](ScriptedHost& h, const ScriptedHost::Call& call,
                                          std::vector<AutoArg>& args) -> AutoVariant {
        const std::string& o = call.object;
        const int32_t d = call.dispId;
        if (o == "app") {
            if (d == 392)
                return AutoVariant(u"16.0");
            return d == 572 || d == 0x111000 ? h.Obj("workbooks") : AutoVariant();
        }
        if (o == "workbooks")
            return d == 682 || d == 0x222002 ? h.Obj("workbook") : AutoVariant(int32_t(0));
        if (o == "workbook")
            return d == 485 || d == 0x311003 ? h.Obj("sheets") : AutoVariant();
        if (o == "sheets") {
            if (d == 118 || d == 0x421001)
                return AutoVariant(int32_t(sheets.size()));
            // The sheet number travels in the object's name: item 2 becomes "sheet2", which the
            // branch below turns back into index 1.
            return h.Obj("sheet" + std::to_string(args[0].value.AsInt32("Item")));
        }
        // Must come after the "sheets" branch, because that name has the same prefix and std::stoi
        // would throw on its remaining "s".
        if (o.rfind("sheet", 0) == 0) {
            const size_t index = size_t(std::stoi(o.substr(5)) - 1);
            const Sheet& sheet = sheets.at(index);
            // Visibility is asked for through two ids, one answered with the integer -1 or 0, the
            // other with a bool.
            if (d == 558)
                return AutoVariant(int32_t(sheet.visible ? -1 : 0));
            if (d == 0x51100F)
                return AutoVariant(sheet.visible);
            if (d == 0x511005)
                return h.Obj(sheet.empty ? "emptyRange" : "usedRange");
            if (d == 0x511016)
                return h.Obj(sheet.empty ? "noShapes" : "shapes");
            if (d == 1772 || d == 0x512002) {
                std::error_code ec;
                // Read at the moment of the print call, so the record shows which destination and
                // id the print code had set for this particular sheet.
                const std::optional<printjob::PrintConfig> config =
                    printjob::ReadPrintConfig(printjob::PrintJobSettingsPath(ec));
                Printed job{U8(config->destFile), config->jobId.value_or(0)};
                printed->push_back(job);
                std::ofstream(job.destination, std::ios::binary) << ReadFileText(sheet.book);
                // The printer name must arrive as the fifth argument and match the one set in
                // SetUp; at() throws if fewer arguments were passed.
                EXPECT_EQ(U8(args.at(4).value.AsString("ActivePrinter")), "Korrind QUIR Converter");
            }
            (void)wps;
            return {};
        }
        if (o == "usedRange")
            return AutoVariant(int32_t(12));
        // Other members of this range answer 1, and its cell holds an empty text, which together
        // with zero shapes makes the sheet count as empty.
        if (o == "emptyRange")
            return d == 0xC11024 ? h.Obj("emptyCell") : AutoVariant(int32_t(1));
        if (o == "emptyCell")
            return AutoVariant(u"");
        if (o == "noShapes")
            return AutoVariant(int32_t(0));
        return {};
    };
    return host;
}

// Prints a scripted workbook through PrintQUIR and checks the merged destination. The source books
// are made once for the suite, while the settings, the destination and the fake clock are new for
// each test.
class SheetPrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_books = new Sandbox;
        s_a = MakeBook(*s_books, "a", 2, "clsguide");
        s_b = MakeBook(*s_books, "b", 3, "cfgguide");
        s_c = MakeBook(*s_books, "c", 1, "fntguide");
    }
    static void TearDownTestSuite()
    {
        delete s_books;
        s_books = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_a.empty() || s_b.empty() || s_c.empty());
        SetPrinterName(u"Korrind QUIR Converter");
        m_destination = m_sandbox.Path("book.quir");
        std::error_code ec;
        printjob::PrintConfig config;
        config.destFile = U16(m_destination);
        config.tplName = u"QUIR";
        config.jobId = 21111;
        // Has to follow the making of the books, since MakeBook writes its own destination and id
        // to the same settings file.
        ASSERT_EQ(printjob::WritePrintConfig(printjob::PrintJobSettingsPath(ec), config), 0);
        m_source = m_sandbox.Path("book");
    }
    int32_t Print(const std::string& extension, const std::shared_ptr<ScriptedHost>& host,
                  CZulEstimateEngine* estimator = nullptr)
    {
        // The scripted host is installed only for this one print and is removed on return.
        HostScope scope(host);
        std::ofstream(m_source + extension) << "workbook";
        return PrintQUIR(U16(m_source + extension).c_str(), U16(m_destination).c_str(), 1, -1, estimator);
    }
    void ExpectSheetsInOrder()
    {
        // The books add up to 2 + 3 + 1 = 6 pages, so the sheets must begin at pages 1, 3 and 6.
        // Only these first pages are compared.
        ASSERT_EQ(BookPages(m_destination), 6);
        EXPECT_EQ(PageText(m_destination, 1), PageText(s_a, 1));
        EXPECT_EQ(PageText(m_destination, 3), PageText(s_b, 1));
        EXPECT_EQ(PageText(m_destination, 6), PageText(s_c, 1));
    }
    static inline Sandbox* s_books = nullptr;
    static inline std::string s_a, s_b, s_c;
    Sandbox m_sandbox;
    // Installs itself as the print clock, so waits during a print advance a counter instead of
    // taking real time.
    FakeClock m_clock;
    std::string m_destination;
    std::string m_source;
};

TEST_F(SheetPrintTest, ExcelPrintsTheFirstSheetIntoTheDestination)
{
    std::vector<Printed> printed;
    RecordingEstimator estimator;
    // The second sheet is hidden. If it were printed, there would be four jobs and an extra page
    // from c.
    auto host = MakeWorkbook(false, {{true, false, s_a}, {false, false, s_c}, {true, false, s_b}, {true, false, s_c}},
                             &printed);
    EXPECT_EQ(Print(".xlsx", host, &estimator), 0);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].destination, m_destination);
    std::set<int32_t> ids;
    for (const Printed& job : printed) {
        EXPECT_GE(job.jobId, 20000);
        EXPECT_LE(job.jobId, 29999);
        ids.insert(job.jobId);
    }
    EXPECT_EQ(ids.size(), 3u) << "each sheet has a job id of its own";
    // Starts at 1 because the first job wrote straight to the caller's destination and has no
    // temporary book.
    for (size_t k = 1; k < printed.size(); ++k) {
        EXPECT_NE(printed[k].destination.find("/u47"), std::string::npos) << printed[k].destination;
        EXPECT_EQ(printed[k].destination.substr(printed[k].destination.size() - 5), ".quir");
        EXPECT_FALSE(Exists(printed[k].destination)) << "a sheet's own book is gone after the merge";
    }
    ExpectSheetsInOrder();
    // Four weights are announced, and four ends follow the single begin.
    EXPECT_EQ(estimator.Joined(), "reset | steps 3,2,2,2 | begin 1 | end | end | end | end");
    // The settings name the caller's destination again.
    std::error_code ec;
    const std::optional<printjob::PrintConfig> config = printjob::ReadPrintConfig(printjob::PrintJobSettingsPath(ec));
    EXPECT_EQ(U8(config->destFile), m_destination);
    // The id from SetUp must be back too, as the sheets were printed under ids of their own
    // through this same settings file.
    EXPECT_EQ(config->jobId, 21111);
}

TEST_F(SheetPrintTest, WpsSpreadsheetsPrintTheLastSheetIntoTheDestination)
{
    std::vector<Printed> printed;
    // The third sheet is visible but empty. Its book is b's, so printing it by mistake would give
    // 9 pages instead of 6.
    auto host = MakeWorkbook(true, {{true, false, s_a}, {true, false, s_b}, {true, true, s_b}, {true, false, s_c}},
                             &printed);
    EXPECT_EQ(Print(".et", host), 0);
    // The empty third sheet prints nothing.
    ASSERT_EQ(printed.size(), 3u);
    // Here the last job owns the destination, so the two earlier books have to be merged in front
    // of it.
    EXPECT_EQ(printed[2].destination, m_destination);
    EXPECT_NE(printed[0].destination.find("/u47"), std::string::npos);
    EXPECT_FALSE(Exists(printed[0].destination));
    EXPECT_FALSE(Exists(printed[1].destination));
    ExpectSheetsInOrder();
}

TEST_F(SheetPrintTest, AWpsWorkbookWithOnlyAnEmptySheetFails)
{
    std::vector<Printed> printed;
    // The only sheet has a valid book attached, so the failure comes from the sheet being empty
    // and not from a bad print result.
    EXPECT_EQ(Print(".et", MakeWorkbook(true, {{true, true, s_a}}, &printed)), kPrintFailed);
    EXPECT_TRUE(printed.empty());
    EXPECT_FALSE(Exists(m_destination));
}

TEST_F(SheetPrintTest, ASheetThatPrintedNoBookIsLeftOut)
{
    std::vector<Printed> printed;
    const std::string nothing = m_sandbox.Path("nothing");
    // Printing the second sheet copies this empty file to its output. The job takes place but
    // leaves no book, and the other three sheets must still merge into the usual six pages.
    std::ofstream(nothing) << "";
    auto host = MakeWorkbook(false, {{true, false, s_a}, {true, false, nothing}, {true, false, s_b}, {true, false, s_c}},
                             &printed);
    EXPECT_EQ(Print(".xls", host), 0);
    ExpectSheetsInOrder();
}

}  // namespace
}  // namespace printer_test
