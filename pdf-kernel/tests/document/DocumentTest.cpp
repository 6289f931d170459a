/*
 * Runs the document, page, export and file classes against small inputs and checks exact results.
 * The page tests build a PDF with PageFile or BuildPdf, open it through MemoryDoc and query the
 * pages. The export tests watch process-wide state, so each HUL_Initialize has to be paired with a
 * HUL_Destroy before a test ends. The stdio tests share a fixture that creates a temporary file
 * before each test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFontTables.h"
#include "hul/PdfPlatform.h"

namespace {

// Page 1 is object 3 and carries the entries under test; page 2 is object 4 and stays bare, as a
// control. The media box and resources sit only on the parent, object 2, so both pages get them by
// inheritance unless pageEntries gives its own.
std::string PageFile(const std::string& pageEntries, const std::string& pagesEntries = "/MediaBox [0 0 600 800]")
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + pagesEntries +
                             " /Resources << /ProcSet [/PDF] >> >>"},
                     {3, "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>"},
                     {4, "<< /Type /Page /Parent 2 0 R >>"}},
                    "/Root 1 0 R");
}

struct BoxCase {
    const char* label;
    std::string entries;
    int32_t kind;
    double box[4];  // left, top, right, bottom
};

TEST(CDLPage, BoxesOfEachKind)
{
    // Kind 2 answers the visible box in the page's own coordinates, kind 1 the same box moved to
    // the origin, and kind 0 the media box measured from the crop corner: 0 - 10 = -10 and 800 -
    // 20 = 780. With a quarter turn the 100 by 200 crop comes back as 200 by 100. A crop box
    // reaching outside the media box is cut to it.
    const BoxCase cases[] = {
        {"media", "", 2, {0, 800, 600, 0}},
        {"crop visible", "/CropBox [10 20 110 220]", 2, {10, 220, 110, 20}},
        {"crop at origin", "/CropBox [10 20 110 220]", 1, {0, 200, 100, 0}},
        {"media moved", "/CropBox [10 20 110 220]", 0, {-10, 780, 590, -20}},
        {"turned size", "/CropBox [10 20 110 220] /Rotate 90", 1, {0, 100, 200, 0}},
        {"crop clipped to media", "/CropBox [-50 -50 700 900]", 2, {0, 800, 600, 0}},
    };
    for (const auto& c : cases) {
        MemoryDoc file(PageFile(c.entries));
        ASSERT_TRUE(file.opened) << c.label;
        double box[4];
        ASSERT_TRUE(file.doc.GetPage(1)->GetBox(c.kind, box)) << c.label;
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(box[i], c.box[i]) << c.label << " " << i;
    }
}

TEST(CDLPage, RotateAndUserUnit)
{
    // Rotation is brought into one full turn: -90 + 360 = 270 and 450 - 360 = 90. A UserUnit of 2
    // makes 72 units 144 points, which is 2 inches; zero and negative values count as 1.
    struct Case {
        std::string entries;
        int32_t rotate;
        double inches;  // of 72 units
    } cases[] = {
        {"/Rotate -90", 270, 1},
        {"/Rotate 450", 90, 1},
        {"/UserUnit 2", 0, 2},
        {"/UserUnit 0", 0, 1},
        {"/UserUnit -3", 0, 1},
    };
    for (const auto& c : cases) {
        MemoryDoc file(PageFile(c.entries));
        ASSERT_TRUE(file.opened);
        CDLPage* page = file.doc.GetPage(1);
        EXPECT_EQ(page->GetRotate(), c.rotate) << c.entries;
        EXPECT_DOUBLE_EQ(page->UnitsToInches(72.0), c.inches) << c.entries;
        EXPECT_DOUBLE_EQ(page->InchesToUnits(c.inches), 72.0) << c.entries;
    }
    MemoryDoc file(PageFile("/UserUnit 2"));
    CDLPage* page = file.doc.GetPage(1);
    // 72 units of 2 points are 2 inches, and 2 * 25.4 = 50.8.
    EXPECT_DOUBLE_EQ(page->UnitsToMillimetres(72.0), 50.8);
    EXPECT_DOUBLE_EQ(page->InchesToUnits(1.0), 36.0);
    // The rectangle is converted in place; its right edge becomes 144 * 2 / 72 = 4.
    double rect[4] = {0, 72, 144, 0};
    page->UnitsToInchesRect(rect);
    EXPECT_DOUBLE_EQ(rect[2], 4.0);
}

TEST(CDLDoc, PagesInheritAndIndexBothWays)
{
    MemoryDoc file(PageFile("/Rotate 180"));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.doc.GetPageCount(), 2);
    // GetPage counts from one and GetPageAt from zero, so both calls name the same page object.
    // Numbers just outside 1 to 2 give null.
    EXPECT_EQ(file.doc.GetPage(1), file.doc.GetPageAt(0));
    EXPECT_EQ(file.doc.GetPage(0), nullptr);
    EXPECT_EQ(file.doc.GetPage(3), nullptr);
    // Rotate was set on the first page alone, so its sibling keeps 0.
    EXPECT_EQ(file.doc.GetPageAt(1)->GetRotate(), 0);
    int32_t number = 0;
    int32_t generation = 0;
    EXPECT_TRUE(file.doc.GetPage(1)->GetParentRef(&number, &generation));
    EXPECT_EQ(number, 2);

    // The handle returned is the page dictionary itself, object 3, not its Resources entry.
    // MediaBox and Resources are written only on object 2 of the file, yet they are found through
    // this handle.
    CHULObjectHandle page = file.doc.GetPage(1)->GetResources();
    EXPECT_TRUE(page.IsIndirect());
    EXPECT_EQ(page.GetObjNum(), 3);
    EXPECT_EQ(page.DictGetResolvedByName("Rotate").GetInteger(), 180);
    EXPECT_EQ(page.DictGetResolvedByName("MediaBox").ArrayGetCount(), 4);
    EXPECT_TRUE(page.DictGet(PdfNames::Resources).DictHasName("ProcSet"));
    EXPECT_EQ(file.doc.GetPage(1)->GetResources().GetBody(), page.GetBody());
}

TEST(CDLPage, BoxesWrittenBackKeepValuesBeyondTheIntegerRange)
{
    // The page's own box takes precedence over the inherited one. Its second value lies below the
    // 32-bit minimum and its third is 1 followed by 127 zeros, 1e127, so neither survives a trip
    // through a 32-bit integer.
    MemoryDoc file(PageFile("/MediaBox [0 -3000000000 1" + std::string(127, '0') + " 72.5]"));
    ASSERT_TRUE(file.opened);
    CHULObjectHandle box = file.doc.GetPage(1)->GetResources().DictGetResolvedByName("MediaBox");
    ASSERT_EQ(box.ArrayGetCount(), 4);
    EXPECT_EQ(box.ArrayGetAt(0).GetType(), PDFOBJ_INTEGER);
    EXPECT_DOUBLE_EQ(box.ArrayGetAt(1).GetNumber(), -3e9);
    // Dividing first makes the tolerance relative; neighbouring doubles near 1e127 lie much
    // further apart than 1e-9.
    EXPECT_NEAR(box.ArrayGetAt(2).GetNumber() / 1e127, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(box.ArrayGetAt(3).GetNumber(), 72.5);
}

TEST(CDLDoc, PageTreeLoopsAndDepthAreBounded)
{
    // Object 2 lists itself, and object 3 lists object 2 again. The one real page is counted once,
    // and the stated Count of 9 does not decide the result.
    const std::string loop = BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 9 >>"},
                                       {3, "<< /Type /Pages /Kids [2 0 R 4 0 R] >>"},
                                       {4, "<< /Type /Page >>"}},
                                      "/Root 1 0 R");
    MemoryDoc looped(loop);
    ASSERT_TRUE(looped.opened);
    EXPECT_EQ(looped.doc.GetPageCount(), 1);

    // Objects 2 to 399 form 398 nested Pages nodes with the only page below them. The walk stops
    // before reaching it, so the document opens with no pages.
    std::vector<std::pair<int, std::string>> chain = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    for (int n = 2; n < 400; ++n)
        chain.emplace_back(n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] >>");
    chain.emplace_back(400, "<< /Type /Page >>");
    MemoryDoc deep(BuildPdf(chain, "/Root 1 0 R"));
    ASSERT_TRUE(deep.opened);
    EXPECT_EQ(deep.doc.GetPageCount(), 0);
}

TEST(HULExports, DestroyIsNullSafeAndClearsThePointer)
{
    // A null argument and a pointer that holds null both answer 0. As a successful destroy also
    // nulls the caller's variable, destroying twice does no harm.
    EXPECT_EQ(HUL_DestroyDoc(nullptr), 0);
    CDLDoc* doc = nullptr;
    EXPECT_EQ(HUL_DestroyDoc(&doc), 0);
    ASSERT_EQ(HUL_CreateDoc(&doc), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(HUL_DestroyDoc(&doc), 0);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(HUL_DestroyDoc(&doc), 0);
}

TEST(HULExports, InitializationIsCounted)
{
    // The count has to be zero when this test starts: a test that left an unmatched HUL_Initialize
    // in the same process would make the checks after the second HUL_Destroy fail.
    EXPECT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    EXPECT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    EXPECT_TRUE(CPdfCmykTable::Get().IsLoaded());
    HUL_Destroy();
    EXPECT_EQ(HUL_IsInitialized(), 1);
    // The font manager and the standard widths live until the last user leaves.
    EXPECT_NE(PdfGetFontManager(), nullptr);
    // An assertion that stops the test, because the next line dereferences widths.
    ASSERT_NE(PdfFindStdFont("Courier")->widths, nullptr);
    EXPECT_EQ(PdfFindStdFont("Courier")->widths->Width("comma"), 600);
    HUL_Destroy();
    EXPECT_EQ(HUL_IsInitialized(), 0);
    EXPECT_FALSE(CPdfCmykTable::Get().IsLoaded());
    EXPECT_EQ(PdfGetFontManager(), nullptr);
    // The Courier entry can still be looked up after shutdown; only its widths pointer is null.
    EXPECT_EQ(PdfFindStdFont("Courier")->widths, nullptr);
    // One call more than there were initializations still answers 0.
    EXPECT_EQ(HUL_Destroy(), 0);
}

// Gives each test a fresh file of 1000 bytes. The process id in the name keeps test processes
// running side by side apart.
class StdioFileOPTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() / ("hul-stdio-" + std::to_string(getpid()) + ".bin");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the test body opens the file.
        std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::u16string WidePath() const {
        const std::string narrow = path.string();
        // Each byte becomes one UTF-16 unit, which matches the real name for ASCII paths.
        return std::u16string(narrow.begin(), narrow.end());
    }
    std::filesystem::path path;
};

TEST_F(StdioFileOPTest, PositionsAndWrites)
{
    const std::u16string wide = WidePath();
    CHULStdioFileOP file(wide.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 1000);
    EXPECT_EQ(file.Seek(0, 2), 1000);
    // Origin 3 is not a valid origin. The call answers 0, which is no position here: Tell still
    // reports 1000.
    EXPECT_EQ(file.Seek(5, 3), 0);
    EXPECT_EQ(file.Tell(), 1000);
    EXPECT_EQ(file.Seek(10, 0), 10);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Write("abc", 3), 0);  // read-only
    // Mode 0 is accepted while the file is still read-only, and mode 1 may be asked for
    // repeatedly. Once the file is open for update, going back to 0 is refused. The position of 10
    // survives all four calls, so the write ends at 13.
    EXPECT_TRUE(file.SetMode(0));
    EXPECT_TRUE(file.SetMode(1));
    EXPECT_TRUE(file.SetMode(1));
    EXPECT_FALSE(file.SetMode(0));
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.Tell(), 13);
    // No size is passed to GetFilePath, so the path and its terminator must fit in these 260
    // units.
    char16_t out[260];
    file.GetFilePath(out);
    EXPECT_EQ(std::u16string(out), wide);
}

// Reads of a read-only file through its window answer the file's bytes at
// every position: small reads inside and across the window, reads larger than
// it, seeks from each origin, past the end and before the start.
TEST_F(StdioFileOPTest, ReadsAnswerTheBytesAtEveryPosition)
{
    std::string bytes(300000, '\0');
    // i * 131 alone repeats every 256 bytes, so data taken from a wrong offset could still match;
    // adding i / 251 breaks that short repeat.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const std::u16string wide = WidePath();
    CHULStdioFileOP file(wide.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), int64_t(bytes.size()));
    // The steps share one open file and depend on their order, since origin 1 counts from where
    // the previous read ended. The second step ends at 65530 + 20 = 65550, so -30 leads to 65520.
    struct Step {
        int64_t offset;
        int32_t origin;
        int64_t position;  // after the seek
        int64_t count;     // asked
        int64_t got;
    } steps[] = {
        {0, 0, 0, 16, 16},
        {65530, 0, 65530, 20, 20},           // across the window's end
        {-30, 1, 65520, 8, 8},               // back into the window
        {1000, 0, 1000, 100000, 100000},     // larger than the window
        {5, 0, 5, 3, 3},                     // before the window
        {-10, 2, 299990, 50, 10},            // short at the end
        {10, 2, 300010, 4, 0},               // past the end
        {-1000000, 1, 300010, 0, 0},         // before the start: where it was
        {-300010, 1, 0, 300000, 300000},     // the whole file in one read
        {131071, 0, 131071, 131073, 131073}, // the rest of it
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.offset) + " from " + std::to_string(step.origin));
        ASSERT_EQ(file.Seek(step.offset, step.origin), step.position);
        std::string read(size_t(step.count), '\0');
        EXPECT_EQ(file.Read(read.data(), step.count), step.got);
        // Past the end the position is 300010, beyond the size of bytes, and substr would throw
        // there.
        if (step.got > 0) {
            EXPECT_EQ(read.substr(0, size_t(step.got)), bytes.substr(size_t(step.position), size_t(step.got)));
        }
        EXPECT_EQ(file.Tell(), step.position + step.got);
    }
    // Opened for update, writes land at the position the reads left.
    ASSERT_EQ(file.Seek(70000, 0), 70000);
    char four[4];
    EXPECT_EQ(file.Read(four, 4), 4);
    ASSERT_TRUE(file.SetMode(1));
    EXPECT_EQ(file.Tell(), 70004);
    EXPECT_EQ(file.Write("abc", 3), 3);
    // Closed first, so that the second object reads what was written.
    file.Close();
    CHULStdioFileOP again(wide.c_str());
    ASSERT_EQ(again.Seek(70000, 0), 70000);
    char seven[7];
    ASSERT_EQ(again.Read(seven, 7), 7);
    EXPECT_EQ(std::string(seven, 7), bytes.substr(70000, 4) + "abc");
}

TEST_F(StdioFileOPTest, MissingFileAnswersZero)
{
    // A failed open leaves an object that can still be called and answers zero for size and reads.
    CHULStdioFileOP file(u"/nonexistent/hul-missing.pdf");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 0);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0);
    CDLDoc doc;
    EXPECT_FALSE(doc.OpenFile(u"/nonexistent/hul-missing.pdf"));
}

}  // namespace
