// The bound on a page's work (operators, path points, glyphs, forms counted
// at each placement of their records) and contents that draw themselves:
// forms and tiling patterns naming themselves, directly or through a chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "hul/HULDataObjs.h"

namespace {

// The length counts the data alone, not the line break before endstream. The extra entries go
// straight behind that number, so callers start them with a space.
std::string WorkStream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// One page (object 3) with the content and resources given; more objects from 5 on.
std::string WorkPdf(const std::string& content, const std::string& resources,
                    const std::vector<std::pair<int, std::string>>& more)
{
    // DrawPage fetches the page as object 3 and its content as object 4, so these numbers must
    // stay as they are.
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + resources +
                " >> >>"},
        {4, WorkStream(content)}};
    objects.insert(objects.end(), more.begin(), more.end());
    return BuildPdf(objects, "/Root 1 0 R");
}

// Forms 5 .. 5 + levels - 1, each drawing the next twice; the last fills a square.
std::string FanOutPdf(int levels)
{
    // The file grows by one object a level while the placements double: with 3 levels, forms 5 and
    // 6 draw twice and form 7 fills, which makes 2 * 2 = 4 squares.
    std::vector<std::pair<int, std::string>> forms;
    for (int i = 0; i < levels; ++i) {
        const int number = 5 + i;
        // The last form must not draw another, as number + 1 would name an object that is not in
        // the file.
        if (i + 1 < levels)
            forms.push_back({number, WorkStream("q 0.5 0 0 0.5 0 0 cm /X Do Q q 0.5 0 0 0.5 50 50 cm /X Do Q",
                                                " /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources "
                                                "<< /XObject << /X " +
                                                    std::to_string(number + 1) + " 0 R >> >>")});
        else
            forms.push_back({number, WorkStream("0 0 100 100 re f", " /Type /XObject /Subtype /Form /BBox [0 0 100 100]")});
    }
    return WorkPdf("/X Do", "/XObject << /X 5 0 R >>", forms);
}

// A drawing run of the page, its items drawn on a recording device; the device's calls.
std::vector<std::string> DrawPage(MemoryDoc& file, bool* ran)
{
    CHULObjectHandle stream, page;
    file.doc.GetXRef()->FetchObject(&stream, 4, 0);
    file.doc.GetXRef()->FetchObject(&page, 3, 0);
    const double box[4] = {0, 0, 200, 200};
    CSLState base(0, box);
    base.SetCTM(1, 0, 0, 1, 0, 0);
    CKeepingSink sink;
    CSLContentStream interpreter;
    *ran = interpreter.RunContent(&file.doc, stream, page.DictGetResolvedByName("Resources"), base, RUN_DISPLAY,
                                  &sink);
    CRecordingDevice device;
    const double flip[6] = {1, 0, 0, -1, 0, 200};
    // Whatever the sink kept is drawn, even after a run that ended early; callers learn of that
    // through ran alone.
    DrawDisplayItems(sink.items, &device, &device, flip, nullptr, nullptr, false, false);
    return device.calls;
}

// Restores the process's limits when a test ends.
struct LimitsScope {
    LimitsScope() : saved(CSLContentStream::GetWorkLimits()) {}
    // This also runs when an ASSERT leaves the test early, so a small limit cannot reach the tests
    // after it.
    ~LimitsScope() { CSLContentStream::SetWorkLimits(saved); }
    CSLWorkLimits saved;
};

}  // namespace

TEST(PdfPageWork, FormsDoublingLevelAfterLevelEndThePageDataWithAFailure)
{
    // 2^29 squares once the records are placed: the page's data run ends.
    MemoryDoc deep(FanOutPdf(30));
    ASSERT_TRUE(deep.opened);
    CHULDataObjs objects;
    EXPECT_FALSE(deep.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    // The flag is static and tells of the run just made, so it is read before another page is run.
    EXPECT_TRUE(CSLContentStream::PageWorkExceeded());
    // 2^7 squares are a page like any other.
    MemoryDoc shallow(FanOutPdf(8));
    ASSERT_TRUE(shallow.opened);
    EXPECT_TRUE(shallow.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    // The deep page left the flag set, so this also checks that a new page run clears it.
    EXPECT_FALSE(CSLContentStream::PageWorkExceeded());
    EXPECT_GT(objects.GetCount(), 0);
}

TEST(PdfPageWork, EachLimitEndsTheRunWhereItIsPassed)
{
    // This has to stand before the first SetWorkLimits, or it would save a limit of the test's
    // own.
    LimitsScope restore;
    std::string content;
    // Each round adds 9 operators (BT Tf Td Tj ET m l l S), 3 path points and 8 glyphs, so 100
    // rounds give 900, 300 and 800.
    for (int i = 0; i < 100; ++i)
        content += "BT /F1 10 Tf 10 10 Td (abcdefgh) Tj ET 0 0 m 10 10 l 20 20 l S\n";
    const std::string pdf = WorkPdf(content, "/Font << /F1 5 0 R >>",
                                    {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
    struct Case {
        CSLWorkLimits limits;
        bool ran;
    };
    // The limits stand in the order operators, points, glyphs. In each failing case two of them
    // are 1048576, far above the content's counts, so just the third can end the run. The last
    // case lies a little above all three counts, and the first keeps the default limits.
    const Case cases[] = {
        {{}, true},
        {{100, 1u << 20, 1u << 20}, false},   // 900 operators
        {{1u << 20, 100, 1u << 20}, false},   // 300 points
        {{1u << 20, 1u << 20, 100}, false},   // 800 glyphs
        {{1000, 400, 1000}, true},
    };
    for (const Case& c : cases) {
        // The limits belong to the process, not to a document, so this one call governs both the
        // page data run and the display run below.
        CSLContentStream::SetWorkLimits(c.limits);
        MemoryDoc file(pdf);
        ASSERT_TRUE(file.opened);
        CHULDataObjs objects;
        EXPECT_EQ(file.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr), c.ran) << c.limits.operators;
        bool ran = false;
        DrawPage(file, &ran);
        // The display run has to come to the same result as the data run under the same limits.
        EXPECT_EQ(ran, c.ran) << c.limits.operators;
    }
}

TEST(PdfPageWork, ContentsThatDrawThemselvesStopAtTheFirstRepeat)
{
    struct Case {
        const char* name;
        std::string pdf;
    };
    // The text stops inside two open dictionaries; each case adds the reference and the two
    // closing marks.
    const std::string formDict = " /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X ";
    // The plain square comes first, so a form still paints something when both of its nested draws
    // are refused.
    const std::string drawTwice = "0 0 10 10 re f q 0.5 0 0 0.5 0 0 cm /X Do Q q 0.5 0 0 0.5 50 50 cm /X Do Q";
    const std::string patternDict = " /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                    "/Resources << /Pattern << /P ";
    // /P and /Q name the same object in each case, so a cell is asked for twice under different
    // names.
    const std::string paintTwice = "0 0 5 5 re f /Pattern cs /P scn 0 0 10 10 re f /Q scn 0 0 10 10 re f";
    // In the chains the repeat shows only further down: form 5 draws 6, 6 draws 7, and 7 names 5
    // again. Comparing a form with its direct parent alone would miss that.
    const Case cases[] = {
        {"a form naming itself", WorkPdf("/X Do", "/XObject << /X 5 0 R >>",
                                         {{5, WorkStream(drawTwice, formDict + "5 0 R >> >>")}})},
        {"a chain of three forms",
         WorkPdf("/X Do", "/XObject << /X 5 0 R >>",
                 {{5, WorkStream(drawTwice, formDict + "6 0 R >> >>")},
                  {6, WorkStream(drawTwice, formDict + "7 0 R >> >>")},
                  {7, WorkStream(drawTwice, formDict + "5 0 R >> >>")}})},
        {"a pattern painting with itself twice",
         WorkPdf("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {{5, WorkStream(paintTwice, patternDict + "5 0 R /Q 5 0 R >> >>")}})},
        {"a chain of two patterns",
         WorkPdf("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {{5, WorkStream(paintTwice, patternDict + "6 0 R /Q 6 0 R >> >>")},
                  {6, WorkStream(paintTwice, patternDict + "5 0 R /Q 5 0 R >> >>")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDoc file(c.pdf);
        ASSERT_TRUE(file.opened);
        CHULDataObjs objects;
        // A repeat is left out without failing the page, unlike a limit that is passed.
        EXPECT_TRUE(file.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
        EXPECT_FALSE(CSLContentStream::PageWorkExceeded());
        // The default limits allow far more than this, so the flag alone would not show that the
        // drawing stopped early. It is read before DrawPage starts a run of its own.
        EXPECT_LT(CSLContentStream::PageWork().operators, 1000u);
        bool ran = false;
        const std::vector<std::string> calls = DrawPage(file, &ran);
        EXPECT_TRUE(ran);
        // The calls need a floor as well as a ceiling: dropping the whole form or pattern would
        // also keep their number low.
        EXPECT_FALSE(calls.empty());
        EXPECT_LT(calls.size(), 5000u);
    }
}
