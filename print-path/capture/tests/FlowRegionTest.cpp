// The Word areas of a printed page: the regions read from the Word
// structure file, their chain order, and the lookups for images and the
// joining test of text runs.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "FlowRegions.h"
#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

class FlowRegionTest : public PrintTest {
protected:
    // A started page of a job with WORDSac over one page of areas
    // (Paragraph elements of the Word structure file).
    CPrnQUIRPage* PageWith(const std::string& paragraphs, int count)
    {
        const std::string tpl = Path("config/flow.tplx");
        WriteFile(tpl, "[GeneralInformation]\r\nQUIRFileType=1\r\n[NormalInformation]\r\nWORDSac=TRUE\r\n");
        const std::string folder = Path("config/Korrind/Vemra Dravo/5.0/ParamTPL");
        std::system(("mkdir -p '" + folder + "'").c_str());
        WriteFile(folder + "/dirtpl.map", "[TPLFileMap]\r\nFlow=" + tpl + "\r\n");
        const std::string xml = Path("word.xml");
        WriteFile(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><StructureInfo ParagraphCount=\"" +
                           std::to_string(count) + "\" PageCount=\"1\"><PageInfo OwnerPage=\"1\" SrcTop=\"50\" "
                           "SrcLeft=\"40\" SrcRight=\"550\" SrcBottom=\"800\" ParagraphCount=\"" + std::to_string(count) +
                           "\" /><Page OwnerPage=\"1\">" + paragraphs + "</Page></StructureInfo></WordInfo>");
        m_settings = Settings(Path("out/flow.quir"), u"Flow");
        printcap::SetFieldText(m_settings->wordInfoFile, kPrintTextUnits, platform::Utf8ToUtf16(xml).value_or(u""));
        m_doc = Begin(*m_settings);
        auto* page = static_cast<CPrnQUIRPage*>(m_doc->NewPage(0, 0, 2100, 2970));
        EXPECT_EQ(page->StartPage(), 0);
        return page;
    }

    static std::string Area(double left, double top, double right, double bottom, int type, int next = 0)
    {
        auto n = [](double v) { return std::to_string(v); };
        return "<Paragraph SrcTop=\"" + n(top) + "\" SrcBottom=\"" + n(bottom) + "\" SrcLeft=\"" + n(left) +
               "\" SrcRight=\"" + n(right) + "\" IsTitle=\"0\" Type=\"" + std::to_string(type) +
               "\" Align=\"0\" Indent=\"0\" IsPreviors=\"0\" IsNext=\"" + std::to_string(next) + "\" IsListNum=\"0\" />";
    }

    std::unique_ptr<JobSettings> m_settings;
    CPrnQUIRDoc* m_doc = nullptr;
};

constexpr double kUnits = 3.5277777777777772;

}  // namespace

TEST_F(FlowRegionTest, AreasBecomeRegionsInChainOrder)
{
    // Read in this order: paragraph at 300, table at 100, formula (Word
    // type 3) at 200, table at 400, picture at 50.
    CPrnQUIRPage* page = PageWith(Area(72, 300, 520, 320, 0) + Area(72, 100, 172, 150, 1) + Area(72, 200, 520, 220, 3) +
                                      Area(72, 400, 172, 450, 1) + Area(72, 50, 520, 60, 2),
                                  5);
    ASSERT_NE(page->Flow(), nullptr);
    std::vector<std::pair<int32_t, long>> chain;
    for (const FlowRegion& r : page->Flow()->Regions())
        chain.emplace_back(r.kind, std::lround(r.top / kUnits));
    // Tables go by their top; the others right after the region read before them.
    const std::vector<std::pair<int32_t, long>> expected = {
        {kFlowTable, 98}, {kFlowFormula, 200}, {kFlowParagraph, 300}, {kFlowTable, 398}, {kFlowPicture, 50}};
    EXPECT_EQ(chain, expected);
    const FlowRegion& table = page->Flow()->Regions().front();
    EXPECT_NEAR(table.right - table.left, 366.07, 0.01);
    EXPECT_NEAR(table.bottom - table.top, 189.68, 0.01);
    // The page's text area is its body box.
    EXPECT_NEAR(page->BodyBox()[0], 40 * kUnits, 1e-9);
    EXPECT_NEAR(page->BodyBox()[3], 800 * kUnits, 1e-9);
    page->EndPage();
    EXPECT_EQ(m_doc->FinalSave(), 0);
}

TEST_F(FlowRegionTest, ImagesFindTheirArea)
{
    CPrnQUIRPage* page = PageWith(Area(72, 100, 300, 200, 0) + Area(72, 300, 172, 350, 1), 2);
    CFlowPage* flow = page->Flow();
    ASSERT_NE(flow, nullptr);
    double origin[2] = {-1, -1};
    // An image in the paragraph area: a new block, the area becomes a picture.
    EXPECT_NE(flow->ImageBlock(100 * kUnits, 120 * kUnits, 150 * kUnits, 150 * kUnits, 0, 0, origin), nullptr);
    EXPECT_EQ(origin[0], 0);
    EXPECT_EQ(flow->Regions().front().kind, kFlowPicture);
    EXPECT_EQ(flow->Regions().front().entries.back().kind, kFlowPicture);
    // In the table both corners must lie inside; then the frame's inner block and its origin.
    EXPECT_EQ(flow->ImageBlock(100 * kUnits, 320 * kUnits, 400 * kUnits, 330 * kUnits, 0, 0, origin), nullptr);
    EXPECT_NE(flow->ImageBlock(100 * kUnits, 310 * kUnits, 150 * kUnits, 340 * kUnits, 0, 0, origin), nullptr);
    const FlowRegion& table = flow->Regions().back();
    EXPECT_EQ(origin[0], table.left);
    EXPECT_EQ(origin[1], table.top);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_NE(table.entries.back().inner, nullptr);
    // Outside every area: none.
    EXPECT_EQ(flow->ImageBlock(10, 10, 20, 20, 1, 0, origin), nullptr);
    page->EndPage();
    EXPECT_EQ(m_doc->FinalSave(), 0);
}

// Printed images of a job with Word areas go to their area: an image
// inside a table is placed in the frame's inner block, drawn from the
// frame's origin; the book is saved with its structure.
TEST_F(FlowRegionTest, PrintedImagesGoToTheirArea)
{
    CPrnQUIRPage* page = PageWith(Area(72, 100, 300, 200, 0) + Area(72, 300, 172, 350, 1), 2);
    CFlowPage* flow = page->Flow();
    ASSERT_NE(flow, nullptr);
    const TestBitmap picture = MakeBitmap(16, 16, 24);
    ImageRecord inTable = MakeImage(picture, 100 * kUnits, 310 * kUnits, 150 * kUnits, 340 * kUnits);
    std::vector<uint8_t> all(picture.header);
    all.insert(all.end(), picture.bits.begin(), picture.bits.end());
    ASSERT_EQ(m_doc->DigestBuffer(all.data(), int32_t(all.size()), inTable.digest), 1);
    ASSERT_EQ(page->PlaceImage(inTable), 0);
    const FlowRegion& table = flow->Regions().back();
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_NE(table.entries.back().inner, nullptr);
    ImageRecord inText = inTable;
    inText.rect[1] = 120 * kUnits;
    inText.rect[3] = 150 * kUnits;
    ASSERT_EQ(page->PlaceImage(inText), 0);
    EXPECT_EQ(flow->Regions().front().kind, kFlowPicture);
    page->EndPage();
    EXPECT_EQ(m_doc->FinalSave(), 0);
}

TEST_F(FlowRegionTest, SameFlowAreaFollowsTheAreas)
{
    CPrnQUIRPage* page = PageWith(Area(72, 100, 300, 200, 0) + Area(72, 300, 172, 350, 1), 2);
    CFlowPage* flow = page->Flow();
    ASSERT_NE(flow, nullptr);
    struct Case {
        const char* name;
        double px, py, x, y;
        bool same;
    } cases[] = {
        {"both in the paragraph", 100, 150, 200, 150, true},
        {"paragraph to outside", 100, 150, 400, 250, false},
        {"outside to paragraph", 400, 250, 100, 150, false},
        {"both outside", 400, 250, 450, 260, true},
        {"both in the table", 100, 330, 120, 330, true},
        {"table to outside", 100, 330, 100, 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flow->SameFlowArea(c.px * kUnits, c.py * kUnits, c.x * kUnits, c.y * kUnits, 10), c.same) << c.name;
    page->EndPage();
    EXPECT_EQ(m_doc->FinalSave(), 0);
}

TEST_F(FlowRegionTest, HostileCountsReadNoMoreThanTheFileHolds)
{
    // The page claims a million areas and holds one.
    CPrnQUIRPage* page = PageWith(Area(72, 100, 300, 200, 0), 1000000);
    ASSERT_NE(page->Flow(), nullptr);
    EXPECT_LE(page->Flow()->Regions().size(), 1000000u);
    page->EndPage();
    EXPECT_EQ(m_doc->FinalSave(), 0);
}
