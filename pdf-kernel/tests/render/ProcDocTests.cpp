// Pages drawn by the processing document into caller buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page 1: 200 x 100 with a red square at (10, 10)-(30, 30); page 2 the same
// content in units of 2 points.
std::string RedSquarePages()
{
    // Both pages inherit the MediaBox from the Pages node and share content stream 5, so UserUnit
    // is all that sets them apart.
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /UserUnit 2 >>"},
                     {5, Stream("1 0 0 rg 10 10 20 20 re f")}},
                    "/Root 1 0 R");
}

// Grey is neither paper nor ink, so a pixel still grey after a call was not drawn on.
constexpr uint32_t kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu, kGrey = 0xFF808080u;

class ProcDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_doc.opened);
        ASSERT_EQ(HUL_CreateProcDoc(&m_proc), 0);
        m_proc->SetDocument(&m_doc.doc);
    }
    // The processor goes while m_doc, which it was given by pointer, is still alive; members are
    // destroyed after TearDown.
    void TearDown() override { HUL_DestroyProcDoc(&m_proc); }

    // A grey buffer of the page's size at the resolution and a record on it.
    HULRenderPageRecord Record(int32_t page, double dpi)
    {
        HULRenderPageRecord record;
        record.pageIndex = page;
        record.dpi = dpi;
        EXPECT_TRUE(m_proc->GetPageSize(page, dpi, 1, 1, &record.width, &record.height));
        m_pixels.assign(size_t(record.width) * size_t(record.height), kGrey);
        record.pixels = m_pixels.data();
        return record;
    }
    // Assumes rows of exactly width pixels and does no range check.
    uint32_t At(const HULRenderPageRecord& record, int32_t x, int32_t y) const
    {
        return m_pixels[size_t(y) * size_t(record.width) + size_t(x)];
    }

    MemoryDoc m_doc{RedSquarePages()};
    IHULProcDoc* m_proc = nullptr;
    std::vector<uint32_t> m_pixels;
};

}  // namespace

TEST_F(ProcDocTest, DrawsAPageAtTheResolutionOnWhitePaper)
{
    // 144 dpi is 2 pixels per point, so 200 x 100 points become 400 x 200. The square's y of 10 to
    // 30 points, measured from the bottom, lies 70 to 90 points below the top, which gives rows
    // 140 to 180.
    HULRenderPageRecord record = Record(0, 144);
    EXPECT_EQ(record.width, 400);
    EXPECT_EQ(record.height, 200);
    ASSERT_EQ(m_proc->RenderPages(&record, 1), 1);
    // The square covers x 20..60 and, y running down, 140..180.
    EXPECT_EQ(At(record, 40, 160), kRed);
    EXPECT_EQ(At(record, 21, 141), kRed);
    EXPECT_EQ(At(record, 18, 160), kWhite);
    EXPECT_EQ(At(record, 40, 138), kWhite);
    EXPECT_EQ(At(record, 300, 50), kWhite);
}

TEST_F(ProcDocTest, PlacesThePageAtTheOriginAndKeepsTheRestOfTheTarget)
{
    HULRenderPageRecord record = Record(0, 72);
    // At 72 dpi the square covers x 10 to 30 and y 70 to 90; moved by (50, 10) it covers 60 to 80
    // and 80 to 100, still just inside the 100 rows of the buffer.
    record.originX = 50;
    record.originY = 10;
    record.paper = false;
    ASSERT_EQ(m_proc->RenderPages(&record, 1), 1);
    EXPECT_EQ(At(record, 70, 90), kRed);  // (20, 80) moved by (50, 10)
    // This is the square's centre without the origin, so it would be red if the shift were
    // ignored.
    EXPECT_EQ(At(record, 20, 80), kGrey);
    EXPECT_EQ(At(record, 150, 50), kGrey);  // no paper painted
}

TEST_F(ProcDocTest, AUserUnitScalesThePage)
{
    // A user unit of 2 at 72 dpi gives the same pixels as page 0 at 144 dpi, so the same probe
    // point applies.
    HULRenderPageRecord record = Record(1, 72);
    EXPECT_EQ(record.width, 400);
    EXPECT_EQ(record.height, 200);
    ASSERT_EQ(m_proc->RenderPages(&record, 1), 1);
    EXPECT_EQ(At(record, 40, 160), kRed);
}

TEST_F(ProcDocTest, RecordsThatCannotBeDrawnArePassedOver)
{
    HULRenderPageRecord good = Record(0, 72);
    // The copies differ from the good record in one field apiece, so a record that gets drawn
    // names the check that failed.
    HULRenderPageRecord outOfRange = good, noPixels = good, narrowStride = good, badDpi = good, badOrigin = good;
    outOfRange.pageIndex = 2;
    noPixels.pixels = nullptr;
    // The stride is in bytes: 200 pixels need 800, and 796 is one pixel short.
    narrowStride.stride = good.width * 4 - 4;
    badDpi.dpi = 0;
    badOrigin.originX = std::numeric_limits<double>::infinity();
    const HULRenderPageRecord records[] = {outOfRange, noPixels, narrowStride, badDpi, badOrigin};
    EXPECT_EQ(m_proc->RenderPages(records, 5), 0);
    // The records that have pixels share this buffer, so one look at the square's centre covers
    // them together.
    EXPECT_EQ(At(good, 40, 80), kGrey);
    EXPECT_EQ(m_proc->RenderPages(nullptr, 1), 0);

    int32_t width = 0, height = 0;
    EXPECT_FALSE(m_proc->GetPageSize(2, 72, 1, 1, &width, &height));
    // 1000 pixels per point would make the page 200000 x 100000 pixels, which is refused as a
    // size.
    EXPECT_FALSE(m_proc->GetPageSize(0, 72 * 1000, 1, 1, &width, &height));
    // Detaching the document makes even the good record fail, so a processor without one must
    // answer without using the old pointer.
    m_proc->SetDocument(nullptr);
    EXPECT_FALSE(m_proc->GetPageSize(0, 72, 1, 1, &width, &height));
    EXPECT_EQ(m_proc->RenderPages(&good, 1), 0);
}

TEST(ProcDocExports, DestroyClearsThePointerAndIgnoresNull)
{
    IHULProcDoc* proc = nullptr;
    ASSERT_EQ(HUL_CreateProcDoc(&proc), 0);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(HUL_DestroyProcDoc(&proc), 0);
    EXPECT_EQ(proc, nullptr);
    // Destroying through the cleared pointer succeeds as well, so cleanup code may run twice.
    // Creating with nowhere to store the result is an error, answered with 8.
    EXPECT_EQ(HUL_DestroyProcDoc(&proc), 0);
    EXPECT_EQ(HUL_DestroyProcDoc(nullptr), 0);
    EXPECT_EQ(HUL_CreateProcDoc(nullptr), 8);
}
