// Page content read from XML parts, resolved against a resource part and
// drawn by the raster device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/QuirDocModel.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "render/RasterTarget.h"
#include "schema/PartFixture.h"
#include "schema/QuirGrammars.h"
#include "serializers/TreeEnumerator.h"

namespace {

// Both ReadPartText calls in ReadPage take these same two values, so the page and its resources
// are read under the same settings.
constexpr int32_t kV12 = 0x102, kFull = 16;

// The expected pixels and boxes follow from these shapes. Path 3 is "R 10 10 30 20", origin and
// size, so it covers x 10 to 40 and y 10 to 30; path 4 is a circle of radius 10 about (70, 70).
// Unit 12 is a composite that holds shading 6 and path 4, the latter scaled by 2.
const char kResources[] =
    R"(<Res BaseLoc="Res"><DrawParams>)"
    R"(<DrawParam ID="2"><FillColor Value="[R 255 0 0]"/><StrokeColor Value="[R 0 0 255]"/><Width>4</Width></DrawParam>)"
    R"(<DrawParam ID="7"><FillColor Value="[R 0 128 0]"/></DrawParam>)"
    R"(</DrawParams><Paths>)"
    R"(<Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path>)"
    R"(<Path ID="4" Fill="true" Stroke="false"><AbbreviatedData>E 70 70 10 0 0</AbbreviatedData></Path>)"
    R"(<Path ID="5" Stroke="true"><AbbreviatedData>S 10 60 L 40 60</AbbreviatedData></Path>)"
    R"(<Path ID="9" Fill="true" Stroke="false"><AbbreviatedData>R 0 40 50 10</AbbreviatedData></Path>)"
    R"(</Paths><Shadings>)"
    R"(<AxialShd ID="6" StartPoint="0 0" EndPoint="100 0"><ColorSpace>1</ColorSpace><StartColor Value="[R 0 0 0]"/>)"
    R"(<EndColor Value="[R 255 255 255]"/></AxialShd>)"
    R"(</Shadings><CompositeGraphicUnits><CompositeGraphicUnit ID="12" Width="10" Height="10"><Content><Layer>)"
    R"(<PageBlock ID="13"><PageObject ID="14" BaseRef="6"/><PageObject ID="15" BaseRef="4" CTM="[2 0 0 2 0 0]"/>)"
    R"(</PageBlock></Layer></Content></CompositeGraphicUnit></CompositeGraphicUnits></Res>)";

// The resources are read by the initializer of `res`, before the constructor's body reads the
// page. Nothing is bound at this point: a test calls ResolveContent itself and checks its result.
struct ReadPage {
    PartRead res = ReadPartText(kV12, kFull, kResources);
    PartRead page;
    std::unique_ptr<CQuirResourcePart> resources;

    // `content` holds only the layers; the Page and Content elements are put around it here.
    explicit ReadPage(const std::string& content)
    {
        page = ReadPartText(kV12, kFull, "<Page><Content>" + content + "</Content></Page>");
        resources = std::make_unique<CQuirResourcePart>(nullptr, u"/Res.xml", nullptr);
        // Release hands the parsed part over to the resource part, which owns it from here on.
        // `res.log` stays readable, but `res.part` must not be used afterwards. The cast is
        // unchecked, so the text has to have a Res root.
        resources->SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(res.part.Release())));
        // Runs after SetContent, since the members to register are those of the content just set.
        resources->RegisterMembers();
    }
    CQuirContent& Content() { return *page.part.As<CQuirPagePart>()->Content; }
    // Reaches only the objects placed directly in the first block of the first layer. An index
    // past the end throws from at() instead of reading beyond the vector.
    CQuirPageObject& Object(size_t index)
    {
        return *Content().Layer.at(0)->PageBlock.at(0)->PageObject.at(index);
    }
};

TEST(PageDrawing, PathsTakeTheirDrawParameterOrTheLayersOne)
{
    ReadPage read(R"(<Layer DrawParam="7"><PageBlock ID="100">)"
                  R"(<PageObject ID="101" BaseRef="3" DrawParam="2"/>)"
                  R"(<PageObject ID="102" BaseRef="4"/>)"
                  R"(<PageObject ID="103" BaseRef="5" DrawParam="2"/>)"
                  R"(</PageBlock></Layer>)");
    // A message in either log would mean the texts were not read as written, and the pixel checks
    // below would then say nothing about drawing.
    ASSERT_THAT(read.res.log, ::testing::IsEmpty());
    ASSERT_THAT(read.page.log, ::testing::IsEmpty());
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    // Object 102 names no parameter, so after resolving its own DrawParam holds the layer's 7.
    // Objects 101 and 103 keep the 2 they name.
    EXPECT_EQ(read.Object(1).DrawParam, 7);

    RasterTargetFixture target(100, 100);
    ASSERT_TRUE(target.device);
    RenderContent(read.Content(), target.device.get(), CFloatMatrix(), nullptr);
    EXPECT_EQ(target.Rgb(25, 20), 0xFF0000u);   // filled rectangle
    EXPECT_EQ(target.Rgb(5, 5), 0xFFFFFFu);
    EXPECT_EQ(target.Rgb(70, 70), 0x008000u);   // ellipse with the layer's parameter
    // The line runs along y = 60 and is 4 wide, so it covers y 58 to 62: row 61 is blue and row 64
    // is white again.
    EXPECT_EQ(target.Rgb(25, 61), 0x0000FFu);   // stroke 4 wide
    EXPECT_EQ(target.Rgb(25, 64), 0xFFFFFFu);
}

// The clip is path 9, x 0 to 50 and y 40 to 50, while the shading's axis runs from x = 0 to x =
// 100. Only the first half of the gradient can show.
TEST(PageDrawing, ShadingsFillTheirClipArea)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="6">)"
                  R"(<Clips><Area PageObject="9"/></Clips></PageObject></PageBlock></Layer>)");
    ASSERT_THAT(read.page.log, ::testing::IsEmpty());
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    CQuirPageObject& object = read.Object(0);
    // An axial shading has no extent: its box is the clip's.
    const CGeoRect& box = GetPageObjectBoundary(object);
    EXPECT_DOUBLE_EQ(box.top, 40);
    EXPECT_DOUBLE_EQ(box.right, 50);

    RasterTargetFixture target(100, 100);
    RenderContent(read.Content(), target.device.get(), CFloatMatrix(), nullptr);
    EXPECT_EQ(target.Rgb(25, 30), 0xFFFFFFu);  // outside the clip
    EXPECT_EQ(target.Rgb(75, 45), 0xFFFFFFu);
    // The gradient is grey, so one byte of the colour is enough. At x = 2 about 2% of 255 gives 5,
    // below 16; at x = 25 a quarter of 255 gives about 64.
    uint32_t left = target.Rgb(2, 45) & 0xFF, middle = target.Rgb(25, 45) & 0xFF;
    EXPECT_LT(left, 16u);
    EXPECT_NEAR(static_cast<double>(middle), 64.0, 8.0);
}

TEST(PageDrawing, ReferencesThatNameNoUnitAreReportedAndNotDrawn)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="2"/>)"
                  R"(<PageObject ID="102" BaseRef="3" DrawParam="99"/></PageBlock></Layer>)");
    // The result is 0 although two references lead nowhere. Object 101 names a draw parameter
    // where a unit is wanted and gets no unit; object 102 keeps its unit and only lacks the
    // parameter 99.
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    EXPECT_EQ(read.Object(0).Unit, nullptr);
    EXPECT_NE(read.Object(1).Unit, nullptr);
    EXPECT_EQ(read.Object(1).DrawParamObject, nullptr);
}

TEST(PageObjectBoundary, ScaledThenMovedWithoutAskingTheUnitAgain)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="3" CTM="[2 0 0 2 0 0]"/>)"
                  R"(</PageBlock></Layer>)");
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    CQuirPageObject& object = read.Object(0);
    // Path 3 spans x 10 to 40, and the CTM doubles that to 20 to 80.
    const CGeoRect& box = GetPageObjectBoundary(object);
    EXPECT_DOUBLE_EQ(box.left, 20);
    EXPECT_DOUBLE_EQ(box.right, 80);
    // The unit's stored box is used for the new CTM.
    object.Unit->Boundary.Set(0, 0, 10, 5);
    // The stored box 0 to 10 moved by 5 gives 5 to 15. Measuring the path again would give 15 to
    // 45, so these numbers show which box was used.
    SetPageObjectCTM(object, CFloatMatrix(1, 0, 0, 1, 5, 5));
    EXPECT_DOUBLE_EQ(object.Boundary.left, 5);
    EXPECT_DOUBLE_EQ(object.Boundary.right, 15);
    EXPECT_DOUBLE_EQ(object.Boundary.bottom, 10);
}

TEST(PageObjectBoundary, DisjointClipSetsGiveTheEmptyMarker)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="6">)"
                  R"(<Clips><Area PageObject="3"/></Clips><Clips><Area PageObject="4"/></Clips>)"
                  R"(</PageObject></PageBlock></Layer>)");
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    // Path 3 ends at x = 40 and the circle of path 4 starts at x = 60, so the two Clips sets share
    // no point. The result is marked by -1 in right and bottom.
    CGeoRect box = GetPageObjectClipBounds(read.Object(0));
    EXPECT_EQ(box.right, -1);
    EXPECT_EQ(box.bottom, -1);
}

TEST(PageObjectHitTest, PathsAnswerByShape)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="4" DrawParam="2"/>)"
                  R"(</PageBlock></Layer>)");
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    CQuirPageObject& object = read.Object(0);
    // The returned box is not needed; the call has the object's boundary worked out before the hit
    // tests.
    GetPageObjectBoundary(object);
    // The circle has radius 10 about (70, 70). The point (61, 61) lies about 12.7 from the centre,
    // so it misses the circle although the box from 60 to 80 contains it.
    EXPECT_TRUE(HitTestPageObjectWithMatrix(object, 70, 70, object.CTM));
    // Inside the box, outside the circle.
    EXPECT_FALSE(HitTestPageObjectWithMatrix(object, 61, 61, object.CTM));
    EXPECT_FALSE(HitTestPageObjectWithMatrix(object, 0, 0, object.CTM));
}

// One request is reused and repaired step by step, so each result belongs to the single value that
// is still wrong.
TEST(PageObjectTarget, RequestsThatCannotDraw)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="3" DrawParam="2"/>)"
                  R"(</PageBlock></Layer>)");
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    std::vector<uint32_t> pixels(50 * 50, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = target.height = 50;
    target.pixelFormat = 1;
    target.dpi = 96;
    target.pixels = pixels.data();
    QuirObjectRenderRequest request;
    request.target = &target;
    // The clip reaches far past the 50 by 50 target and so cuts nothing off.
    request.clip[2] = request.clip[3] = 1000;
    request.zoomX = 0;
    // 25.4 / 96 is the length of a 96th of an inch in millimetres. At 96 dpi and zoom 1 a page
    // unit is then one pixel, which the last check relies on.
    EXPECT_EQ(RenderPageObjectToTarget(read.Object(0), request, nullptr, 25.4 / 96), 1);
    request.zoomX = 1;
    request.targetKind = 3;
    EXPECT_EQ(RenderPageObjectToTarget(read.Object(0), request, nullptr, 25.4 / 96), 7);
    request.targetKind = 1;
    EXPECT_EQ(RenderPageObjectToTarget(read.Object(0), request, nullptr, 25.4 / 96), 0);
    // Row 20, column 25 is index 1025, inside the red rectangle. The mask leaves the top byte out
    // of the comparison.
    EXPECT_EQ(pixels[20 * 50 + 25] & 0xFFFFFFu, 0xFF0000u);
}

// Block 100 holds A (path 3) and D (shading 6) and a nested block 110 with
// B (path 5) and C (composite 12); objects come before nested blocks.
TEST(TreeEnumerator, DepthFirstWithKindFilterAndComposites)
{
    ReadPage read(R"(<Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="3" AnchorName="a"/>)"
                  R"(<PageObject ID="104" BaseRef="6"/><PageBlock ID="110"><PageObject ID="102" BaseRef="5"/>)"
                  R"(<PageObject ID="103" BaseRef="12" CTM="[1 0 0 1 30 40]"/></PageBlock></PageBlock></Layer>)"
                  R"(<Layer><PageBlock ID="200"/></Layer>)");
    ASSERT_THAT(read.page.log, ::testing::IsEmpty());
    ASSERT_EQ(ResolveContent(read.Content(), read.resources.get()), 0);
    // Each call starts a fresh walk, with the depth chosen before the first MoveNext.
    auto ids = [&](int32_t filter, bool deep) {
        CQuirTreeEnumerator walk(&read.Content().Layer, filter);
        walk.SetDeep(deep);
        std::vector<int32_t> seen;
        while (walk.MoveNext())
            seen.push_back(walk.Current()->ID);
        return seen;
    };
    // Without the deep setting the composite's object 103 is returned itself. The empty block 200
    // of the second layer adds nothing.
    EXPECT_EQ(ids(0, false), (std::vector<int32_t>{101, 104, 102, 103}));
    EXPECT_EQ(ids(13, false), (std::vector<int32_t>{101, 102}));
    // In a deep walk the members 14 and 15 take the place of object 103. With filter 13 only 15 of
    // them remains, because 14 places a shading.
    EXPECT_EQ(ids(0, true), (std::vector<int32_t>{101, 104, 102, 14, 15}));
    EXPECT_EQ(ids(13, true), (std::vector<int32_t>{101, 102, 15}));

    // The matrix of an object inside the composite: its CTM, then the composite's.
    CQuirTreeEnumerator walk(&read.Content().Layer, 13);
    walk.SetDeep(true);
    // Stops on object 15, so that CurrentMatrix below belongs to it. If the walk ran out first,
    // the null check that follows would fail.
    while (walk.MoveNext() && walk.Current()->ID != 15) {
    }
    ASSERT_NE(walk.Current(), nullptr);
    const CFloatMatrix& m = walk.CurrentMatrix();
    // Scaling by 2 and then moving by (30, 40) leaves the shift as it is. In the other order the
    // shift would be doubled to (60, 80).
    EXPECT_FLOAT_EQ(m.a, 2);
    EXPECT_FLOAT_EQ(m.e, 30);
    EXPECT_FLOAT_EQ(m.f, 40);

    CQuirLayer* layer = read.Content().Layer[0].get();
    CQuirPageObject* object = nullptr;
    CQuirPageBlock* block = FindBlockByAnchorName(u"a", layer, &object);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->ID, 100);
    EXPECT_EQ(object->ID, 101);
    EXPECT_EQ(FindBlockHolding(layer, &read.Object(0))->ID, 100);
    EXPECT_EQ(FindBlockByAnchorName(u"", layer, &object), nullptr);
    // This content was read straight from text and belongs to no opened page, so the layer leads
    // to none.
    EXPECT_EQ(GetPageOfLayer(layer), nullptr);
}

}  // namespace
