// Pages of a small book drawn through the document's RenderPage: the page
// part and its resources loaded, a path and a BMP image placed on the page,
// and the print path's call into a buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "TestPictures.h"
#include "package/ResCluster.h"
#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "parts/Page.h"
#include "platform/Gdi.h"
#include "render/RasterTarget.h"
#include "render/RenderDevice.h"
#include "zem/QuirPage.h"
#include "zem/QuirResources.h"

namespace {

// One unit is one pixel at 96 dpi and scale 1.
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
    R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages></Document>)";

// Object 51 takes its red fill from DrawParam 2. The CTM of object 52 scales by 40 and 20 and then
// moves by (50, 50), so the corner (1, 1) of the image lands on (90, 70).
const char kPage1[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
    R"(<PageObject ID="52" BaseRef="20" CTM="[40 0 0 20 50 50]"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// The page part itself can be read, but it names a resource part that no book here contains, and
// no resource has the ID 77.
const char kPage2[] = R"(<Page><PageRes>Missing.xml</PageRes><Content><Layer><PageBlock ID="60">)"
                      R"(<PageObject ID="61" BaseRef="77"/></PageBlock></Layer></Content></Page>)";

// BaseLoc is joined to the folder of the resource part, so two.bmp is looked up as
// /Doc_0/Page_1/Images/two.bmp. The item in SetUp must keep that path.
const char kResources[] =
    R"(<Res BaseLoc="Images"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path></Paths>)"
    R"(<Images><Image ID="20" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile></Data></Image></Images></Res>)";

// The items of a book whose first page is `page` over the resource part
// `res` (page 2 does not load), with further items of the page's folder.
BookItems OnePageBook(const std::string& page, const std::string& res, const BookItems& extra = {})
{
    BookItems items = extra;
    // The document part lists two pages, so the second one gets its content item here even though
    // the tests draw page 1 only.
    items.insert({{u"/__main.xml", BookMainHeader()},
                  {u"/Doc_0/Document.xml", kDocument},
                  {u"/Doc_0/Page_1/Content.xml", page},
                  {u"/Doc_0/Page_1/Res.xml", res},
                  {u"/Doc_0/Page_2/Content.xml", kPage2}});
    return items;
}

// Opens a fresh two-page book for each test. Tests that draw a page call ReleasePage for it when
// they are done with it.
class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_book = std::make_unique<OpenBook>(BookItems{{u"/__main.xml", BookMainHeader()},
                                                      {u"/Doc_0/Document.xml", kDocument},
                                                      {u"/Doc_0/Page_1/Content.xml", kPage1},
                                                      {u"/Doc_0/Page_1/Res.xml", kResources},
                                                      {u"/Doc_0/Page_1/Images/two.bmp", TwoPixelBmp()},
                                                      {u"/Doc_0/Page_2/Content.xml", kPage2}});
        m_document = m_book->Document();
        ASSERT_NE(m_document, nullptr);
    }

    // The default area is the whole 100 x 80 page, so at scale 1 the pixel (x, y) is also the page
    // point (x, y).
    int32_t Render(int32_t page, std::vector<uint32_t>& pixels, QuirRect area = {0, 0, 100, 80})
    {
        return DrawPage(m_document, page, pixels, area);
    }

    // Must outlive m_document, which is a plain pointer obtained from this book.
    std::unique_ptr<OpenBook> m_book;
    IQuirDocument* m_document = nullptr;
};


// The path fills (10, 10)-(40, 30), so (20, 20) is red and (5, 5) stays white. Each of the two
// image pixels is stretched to 20 units: blue from x = 50 to 70 and green from 70 to 90, which
// leaves (95, 60) white.
TEST_F(PageRenderTest, PathsAndImagesOfThePageResources)
{
    std::vector<uint32_t> pixels;
    ASSERT_EQ(Render(1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFF0000u);
    EXPECT_EQ(Rgb(pixels, 5, 5), 0xFFFFFFu);
    // The image's unit square is stretched over (50, 50)-(90, 70).
    EXPECT_EQ(Rgb(pixels, 55, 60), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels, 85, 60), 0x00FF00u);
    EXPECT_EQ(Rgb(pixels, 95, 60), 0xFFFFFFu);
    m_document->ReleasePage(1);
}

// An area that misses the page is not an error: the call returns 0 and leaves the buffer as it
// was. The comparison covers all 32 bits, so a change in the top byte alone would also be noticed.
TEST_F(PageRenderTest, AreaOutsideThePageDrawsNothing)
{
    std::vector<uint32_t> pixels;
    EXPECT_EQ(Render(1, pixels, QuirRect{200, 200, 300, 300}), 0);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFFFFFFFFu);
    m_document->ReleasePage(1);
}

TEST_F(PageRenderTest, BadRecordsAndPagesThatDoNotLoad)
{
    EXPECT_EQ(m_document->RenderPage(nullptr, nullptr), 5);
    RenderTarget target;
    // Zero, negative, NaN and infinite scales are all refused with 5. NaN needs its own case
    // because every ordered comparison with it is false, so a test such as scale <= 0 would let it
    // through.
    for (double scale : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        QuirRenderRecord record{1, 1, &target, QuirRect{0, 0, 100, 80}, scale, 1.0, 0.0, 0, 1.0, 0};
        EXPECT_EQ(m_document->RenderPage(&record, nullptr), 5) << scale;
    }
    std::vector<uint32_t> pixels;
    // The document has pages 1 and 2 only. An unknown page gives 1, which callers can tell from
    // the 5 of a bad record.
    EXPECT_EQ(Render(9, pixels), 1);
    // A page whose resources are missing still draws what it can.
    EXPECT_EQ(Render(2, pixels), 0);
    m_document->ReleasePage(2);
}

TEST_F(PageRenderTest, PrintPathCallAtHalfScale)
{
    // Page 1 at scale 0.5 with flags 14 over the intersection of boxes 0 and 1.
    IQuirPage* page = m_document->GetPage(1);
    ASSERT_NE(page, nullptr);
    QuirRect physical{}, application{};
    ASSERT_EQ(m_document->GetBox(0, &physical), 0);
    ASSERT_EQ(m_document->GetBox(1, &application), 0);
    // The intersection takes the larger left and top and the smaller right and bottom. Both boxes
    // are 0 0 100 80 here, so the area stays 100 x 80 and at scale 0.5 fills the 50 x 40 buffer
    // exactly.
    QuirRect area{std::max(physical.left, application.left), std::max(physical.top, application.top),
                  std::min(physical.right, application.right), std::min(physical.bottom, application.bottom)};
    std::vector<uint32_t> pixels(50 * 40, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = 50;
    target.height = 40;
    target.pixelFormat = 1;
    target.dpi = 96;
    // The target only points into the vector, so pixels must not be resized or destroyed before
    // RenderPage returns.
    target.pixels = pixels.data();
    QuirRenderRecord record{1, 1, &target, area, 0.5, 0.5, 0.0, 14, 1.0, 0};
    ASSERT_EQ(m_document->RenderPage(&record, nullptr), 0);
    // The index is row * 50 + column. Pixel (10, 10) at half scale is page point (20, 20) inside
    // the red rectangle, and (2, 2) is (4, 4) outside it. The mask leaves out the top byte.
    EXPECT_EQ(pixels[10 * 50 + 10] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels[2 * 50 + 2] & 0xFFFFFFu, 0xFFFFFFu);
    m_document->ReleasePageObject(page);
    m_document->ReleasePage(1);
}

}  // namespace

namespace {

// Composite unit 70 (40 x 20, a blue square over it) placed with a mask of
// two 8-bit samples; unit 80 places itself.
const char kMaskedPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="70" CTM="[1 0 0 1 10 10]"/><PageObject ID="52" BaseRef="80"/>)"
    R"(<PageObject ID="53" BaseRef="90" CTM="[1 0 0 1 10 50]"/></PageBlock></Layer></Content></Page>)";

// maskName goes only into unit 70, whose 2 x 1 mask needs two bytes; unit 90 has mask.bin written
// in and needs 4 * 4 = 16. Unit 80 places itself twice, so every further level of nesting doubles
// the number of placements.
std::string MaskedResources(const std::string& maskName)
{
    return R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
           R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 40 20</AbbreviatedData></Path></Paths>)"
           R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="40" Height="20"><Mask>)"
           R"(<AlphaArray Width="2" Height="1" BitsPerChannel="8" Data=")" + maskName + R"("/></Mask>)"
           R"(<Content><Layer><PageBlock ID="71"><PageObject ID="72" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content>)"
           R"(</CompositeGraphicUnit><CompositeGraphicUnit ID="80" Width="10" Height="10"><Content><Layer><PageBlock ID="81">)"
           R"(<PageObject ID="82" BaseRef="80"/><PageObject ID="83" BaseRef="80"/></PageBlock></Layer></Content>)"
           R"(</CompositeGraphicUnit><CompositeGraphicUnit ID="90" Width="40" Height="20"><Mask>)"
           R"(<AlphaArray Width="4" Height="4" BitsPerChannel="8" Data="mask.bin"/></Mask>)"
           R"(<Content><Layer><PageBlock ID="91"><PageObject ID="92" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content>)"
           R"(</CompositeGraphicUnit></CompositeGraphicUnits></Res>)";
}

TEST(CompositeMasks, SamplesCutTheUnitAndShortMasksDrawNothing)
{
    // The length 2 is given because the second sample is a zero byte, at which a string built from
    // the literal alone would end.
    OpenBook book(OnePageBook(kMaskedPage, MaskedResources("mask.bin"),
                              {{u"/Doc_0/Page_1/Res/mask.bin", std::string("\xFF\x00", 2)}}));
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    // Unit 80 nests itself: drawing stops at the nesting bound.
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    book.Document()->ReleasePage(1);
    // Unit 70 lies at (10, 10)-(50, 30) and its two samples are stretched over it, 20 units each.
    // 0xFF keeps the blue from x = 10 to 30, and 0x00 removes it from 30 to 50.
    EXPECT_EQ(Rgb(pixels, 15, 20), 0x0000FFu);   // under the opaque sample
    EXPECT_EQ(Rgb(pixels, 45, 20), 0xFFFFFFu);   // under the clear one
    // Unit 90's mask item holds 2 of its 16 samples.
    EXPECT_EQ(Rgb(pixels, 15, 60), 0xFFFFFFu);
}

}  // namespace


namespace {

TEST(ClusterItems, RowSizesAreCheckedBeforeABitmapIsMade)
{
    RasterTargetFixture target(4, 4);
    ASSERT_TRUE(target.device);
    IZemRenderDevice* device = target.device.get();
    // The cases share this one buffer of 64 bytes, so no length in the table may be larger than
    // that.
    const std::vector<uint8_t> pixels(64, 0x80);
    struct Case {
        int32_t width, height, bits;
        int64_t length;
        bool made;
    };
    // A row is rounded up to whole bytes and then to a multiple of 4. Width 3 at 8 bits takes 3
    // bytes, padded to 4, so two rows need 8; width 9 at 1 bit takes 2 bytes, padded to 4; width 2
    // at 24 bits takes 6, padded to 8, so two rows need 16. The last case needs 2^34 bytes, which
    // a 32-bit product would wrap to 0.
    const Case cases[] = {
        {3, 2, 8, 8, true},     // rows padded to 4 bytes
        {3, 2, 8, 6, false},    // unpadded rows
        {9, 1, 1, 4, true},     // two palette entries
        {2, 2, 24, 16, true},   // no palette
        {2, 2, 32, 16, true},
        {2, 2, 4, 8, false},    // no 4-bit items
        {0, 2, 8, 0, false},
        {65536, 65536, 32, 64, false},  // 16 GiB of rows: refused on the sizes alone
    };
    for (const Case& c : cases) {
        IZemRenderBitmap* bitmap = ClusterItemBitmap(pixels.data(), c.length, c.width, c.height, c.bits, device);
        EXPECT_EQ(bitmap != nullptr, c.made) << c.width << "x" << c.height << "x" << c.bits;
        // The caller owns the bitmap and gives it back to the same device that was passed in to
        // make it.
        if (bitmap)
            device->DestroyObject(bitmap);
    }
}

TEST(ClusterItems, AClusteredGreyImageIsDrawnOnItsPage)
{
    CImageClusterWriter writer;
    ASSERT_EQ(writer.Init(1), 0);
    // Two grey samples, black and white, followed by two bytes of padding that fill the row up to
    // the 4 bytes passed as its length in the item.
    const uint8_t row[4] = {0, 255, 0, 0};
    IfcImageItem item{2, 1, row, 4, 0, 0, 0};
    int32_t id = 0;
    ASSERT_EQ(writer.AddImage(&item, &id), 0);
    int32_t size = 0;
    // Serialize is called twice with the same first argument: with a null buffer it only reports
    // the size, and the second call fills a buffer of that size.
    ASSERT_EQ(writer.Serialize(1, nullptr, &size), 0);
    std::string cluster(size_t(size), '\0');
    ASSERT_EQ(writer.Serialize(1, reinterpret_cast<uint8_t*>(cluster.data()), &size), 0);
    const std::string page = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                             R"(<PageObject ID="51" BaseRef="31" CTM="[40 0 0 20 10 10]"/></PageBlock></Layer></Content></Page>)";
    // Image 31 has no file and no size of its own. It refers to cluster 30 and to the index that
    // AddImage handed out, so the text has to be built after the cluster. Its colour space is
    // taken from ID 99.
    const std::string res = R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="99" Type="GRAY" BitsPerComponent="8"/></ColorSpaces>)"
                            R"(<Images><ImageFileCluster ID="30" BaseLoc="grey.ifc"/><Image ID="31"><Data>)"
                            R"(<ImageFileEx BaseRef="30" Index=")" + std::to_string(id) +
                            R"(" ColorSpace="99"/></Data></Image></Images></Res>)";
    OpenBook book(OnePageBook(page, res, {{u"/Doc_0/Page_1/Res/grey.ifc", cluster}}));
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    // Draws over blue instead of white, because one of the two image pixels is white and could not
    // be told from an unpainted page otherwise.
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels, QuirRect{0, 0, 100, 80}, 0xFF0000FFu), 0);
    book.Document()->ReleasePage(1);
    // The CTM puts the image over (10, 10)-(50, 30), so its black sample covers x = 10 to 30 and
    // its white one x = 30 to 50. The point (5, 5) keeps the blue ground.
    EXPECT_EQ(Rgb(pixels, 15, 20), 0x000000u);
    EXPECT_EQ(Rgb(pixels, 45, 20), 0xFFFFFFu);
    EXPECT_EQ(Rgb(pixels, 5, 5), 0x0000FFu);
}

// Media units after binding: the poster found or cleared, sizes mended,
// border texts parsed, and the unit box from UnitWidth and UnitHeight.
TEST(MediaUnits, PostersAndSizesAfterBinding)
{
    const std::string page = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                             R"(<PageObject ID="51" BaseRef="95"/><PageObject ID="52" BaseRef="96"/>)"
                             R"(<PageObject ID="53" BaseRef="97"/><PageObject ID="54" BaseRef="98"/>)"
                             R"(</PageBlock></Layer></Content></Page>)";
    // Video 95 is complete. Video 96 names an image that does not exist and has a border text that
    // is too short, 97 has sizes below the allowed range, and audio 98 has one zero size beside a
    // good one.
    const std::string res =
        R"(<Res BaseLoc="Res"><Images><Image ID="20" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile>)"
        R"(</Data></Image></Images><Media>)"
        R"(<Video ID="95" Type="video/mp4" UnitWidth="40" UnitHeight="20"><File>a.mp4</File><Poster><Image>20</Image></Poster>)"
        R"(<Border><BS>[1 -2 0 [2 3]]</BS></Border></Video>)"
        R"(<Video ID="96" Type="video/mp4"><File>a.mp4</File><Poster><Image>99</Image><Local>false</Local></Poster>)"
        R"(<Border><BS>[1 2]</BS></Border></Video>)"
        R"(<Video ID="97" Type="video/mp4" Width="-5" UnitWidth="-1" UnitHeight="0"><File>a.mp4</File><Poster><Local>true</Local></Poster></Video>)"
        R"(<Audio ID="98" Type="audio/mpeg" IconType="Speaker" UnitWidth="0" UnitHeight="30"><File>a.mp3</File></Audio></Media></Res>)";
    OpenBook book(OnePageBook(page, res, {{u"/Doc_0/Page_1/Res/two.bmp", TwoPixelBmp()}}));
    ASSERT_NE(book.Document(), nullptr);
    IQuirPage* quirPage = book.Document()->GetPage(1);
    ASSERT_NE(quirPage, nullptr);
    auto* content = dynamic_cast<CQuirContent*>(quirPage->GetContent());
    ASSERT_NE(content, nullptr);
    // A reference into the loaded page content, in the order of the page part, so index 0 is
    // object 51. It is used only before the page is released at the end.
    auto& objects = content->Layer[0]->PageBlock[0]->PageObject;
    ASSERT_EQ(objects.size(), 4u);
    // Binding has turned each BaseRef into a Unit pointer of a base type. The casts give null for
    // a missing unit as well as for one of the wrong kind, and the single assertion below catches
    // both.
    auto* found = dynamic_cast<CQuirVideo*>(objects[0]->Unit);
    auto* missing = dynamic_cast<CQuirVideo*>(objects[1]->Unit);
    auto* mended = dynamic_cast<CQuirVideo*>(objects[2]->Unit);
    auto* audio = dynamic_cast<CQuirAudio*>(objects[3]->Unit);
    ASSERT_TRUE(found && missing && mended && audio);
    // Border texts: three numbers and a dash list; two numbers are refused (1100)
    // and the border keeps zeros; both texts are dropped.
    ASSERT_TRUE(found->Border && missing->Border);
    // The negative second number is kept as read: parsing checks the form of the text, not the
    // range of its numbers.
    EXPECT_EQ(std::vector<double>(found->Border->Numbers, found->Border->Numbers + 3),
              (std::vector<double>{1, -2, 0}));
    EXPECT_EQ(found->Border->Dash, (std::vector<double>{2, 3}));
    EXPECT_EQ(missing->Border->Numbers[0], 0.0);
    EXPECT_FALSE(found->Border->BS || missing->Border->BS);
    // Kind 2 goes with a poster image that was found, kind 1 with the Local flag alone, and kind 0
    // with neither.
    EXPECT_EQ(found->GetPosterKind(), 2);
    EXPECT_NE(found->GetPosterImage(), nullptr);
    // Image 99 does not exist: the ID is cleared and the Local flag decides.
    EXPECT_EQ(missing->GetPosterKind(), 0);
    EXPECT_EQ(missing->GetPosterImage(), nullptr);
    EXPECT_EQ(mended->GetPosterKind(), 1);
    // The two kinds of size are mended differently: a Width of -5 becomes 0, while a UnitWidth of
    // -1 and a UnitHeight of 0 become 1, so the unit box never has an empty side.
    EXPECT_EQ(mended->GetWidth(), 0);
    EXPECT_EQ(mended->GetUnitWidth(), 1.0);
    EXPECT_EQ(mended->GetUnitHeight(), 1.0);
    EXPECT_EQ(audio->GetUnitWidth(), 1.0);
    EXPECT_EQ(audio->GetUnitHeight(), 30.0);
    CGeoRect box;
    // The box of a media unit reaches from the unit sizes after mending, so the audio's UnitWidth
    // of 0 shows up here as a right edge of 1.
    ASSERT_TRUE(GetUnitBounds(found, nullptr, box));
    EXPECT_EQ(box.right, 40.0);
    EXPECT_EQ(box.bottom, 20.0);
    ASSERT_TRUE(GetUnitBounds(audio, nullptr, box));
    EXPECT_EQ(box.right, 1.0);
    EXPECT_EQ(box.bottom, 30.0);
    book.Document()->ReleasePageObject(quirPage);
    book.Document()->ReleasePage(1);
}

// A table whose cell places the table itself draws a bounded number of
// copies: the outer grey box and the inner ones, each a grid cell further.
TEST(Tables, ATableInsideItselfIsDrawnToABoundedDepth)
{
    const std::string page = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                             R"(<PageObject ID="51" BaseRef="90"/></PageBlock></Layer></Content></Page>)";
    // The grid divides 100 x 80 into 20 columns of 5 and 20 rows of 4. The cell starts at grid
    // position (1, 1), so each nested copy moves by (5, 4), and the 4 x 4 boxes of successive
    // copies do not overlap.
    const std::string res =
        R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 200 200 200]"/></DrawParam></DrawParams>)"
        R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 4 4</AbbreviatedData></Path></Paths>)"
        R"(<Tables><Table ID="90" Width="100" Height="80" GridV="20" GridH="20"><Content><Layer><PageBlock ID="91">)"
        R"(<PageObject ID="92" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content>)"
        R"(<Row StartGridH="1"><Cell StartGridV="1"><Content><Layer><PageBlock ID="93">)"
        R"(<PageObject ID="94" BaseRef="90"/></PageBlock></Layer></Content></Cell></Row></Table></Tables></Res>)";
    OpenBook book(OnePageBook(page, res));
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    book.Document()->ReleasePage(1);
    // Copy k (from 0) covers (5k, 4k) to (5k + 4, 4k + 4); eight are drawn.
    EXPECT_EQ(Rgb(pixels, 1, 1), 0xC8C8C8u);
    // The eighth copy, k = 7, covers (35, 28)-(39, 32) and holds this point. A ninth would cover
    // (40, 32)-(44, 36), so the white pixel at (41, 33) shows that drawing stopped. A change of
    // the depth limit moves both points.
    EXPECT_EQ(Rgb(pixels, 36, 29), 0xC8C8C8u);
    EXPECT_EQ(Rgb(pixels, 41, 33), 0xFFFFFFu);
}

}  // namespace

namespace {

// The same page through the GDI+ device on 24- and 16-bit DIBs, bottom-up
// and top-down, against the raster device's buffer.
TEST_F(PageRenderTest, GdipDeviceOnDibsMatchesTheRasterDevice)
{
    std::vector<uint32_t> raster;
    ASSERT_EQ(Render(1, raster), 0);
    m_document->ReleasePage(1);
    for (uint16_t bits : {24, 16})
        for (int32_t height : {80, -80}) {
            // In a DIB header a positive height means rows stored bottom-up and a negative one
            // top-down. SetRgb and GetRgb take the same x and y in both cases, so the checks below
            // need no flipping.
            std::unique_ptr<CGdiBitmap> bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(100, height, bits));
            ASSERT_TRUE(bitmap);
            // The bitmap is painted white first so that the parts the page leaves unpainted match
            // the white ground of the raster buffer.
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 100; ++x)
                    bitmap->SetRgb(x, y, 0xFFFFFF);
            CGdiDc dc{96, 96};
            // The device context is given a plain pointer. The bitmap is declared before dc and is
            // therefore destroyed after it.
            dc.SelectBitmap(bitmap.get());
            RenderTarget target;
            target.dc = &dc;
            QuirRenderRecord record{1, ZEM_DEVICE_GDIP, &target, QuirRect{0, 0, 100, 80}, 1.0, 1.0, 0.0, 0, 1.0, 0};
            ASSERT_EQ(m_document->RenderPage(&record, nullptr), 0);
            m_document->ReleasePage(1);
            // A 16-bit DIB keeps only about five bits per channel, so the low three bits of each
            // are left out on both sides: 0xFF and 0xF8 then compare equal.
            const uint32_t mask = bits == 16 ? 0xF8F8F8u : 0xFFFFFFu;
            // The points are one in the red path, one on the bare page and one in each half of the
            // image. The two halves would show a mirrored picture.
            for (auto [x, y] : {std::pair{20, 20}, std::pair{5, 5}, std::pair{55, 60}, std::pair{85, 60}})
                EXPECT_EQ(bitmap->GetRgb(x, y) & mask, Rgb(raster, x, y) & mask) << bits << " " << height << " " << x;
        }
}

}  // namespace

namespace {

// Template 5 (background) greys the page, template 6 (foreground) draws a
// black square over the page's red rectangle.
const char kTemplatedDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(<TemplatePage ID="5" BaseLoc="Tpl_5/Content.xml" ZOrderType="Background"/>)"
    R"(<TemplatePage ID="6" BaseLoc="Tpl_6/Content.xml"/>)"
    R"(</CommonData><Pages><PageSet Count="1" Template="[5 6 9]"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
    R"(</PageSet></Pages></Document>)";

// Both templates use the same IDs, 42 for the path and 8 for the draw parameter, with different
// contents. The test therefore also shows that each template looks them up in its own resource
// part.
std::string TemplateContent(const char* path)
{
    return std::string(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="40">)"
                       R"(<PageObject ID="41" BaseRef=")") + path + R"(" DrawParam="8"/></PageBlock></Layer></Content></Page>)";
}

// rect is the text of an R path, with left, top, width and height, and color is a full colour
// value with its brackets. Both are pasted into the XML as they are, without escaping.
std::string TemplateResources(const char* rect, const char* color)
{
    return std::string(R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="8"><FillColor Value=")") + color +
           R"("/></DrawParam></DrawParams><Paths><Path ID="42" Fill="true" Stroke="false"><AbbreviatedData>)" + rect +
           "</AbbreviatedData></Path></Paths></Res>";
}

TEST(TemplatePages, DrawnBehindAndInFrontByTheirZOrder)
{
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kTemplatedDocument},
                   {u"/Doc_0/Tpl_5/Content.xml", TemplateContent("42")},
                   {u"/Doc_0/Tpl_5/Res.xml", TemplateResources("R 0 0 100 80", "[R 200 200 200]")},
                   {u"/Doc_0/Tpl_6/Content.xml", TemplateContent("42")},
                   {u"/Doc_0/Tpl_6/Res.xml", TemplateResources("R 15 15 10 10", "[R 0 0 0]")},
                   {u"/Doc_0/Page_1/Content.xml", kPage1},
                   {u"/Doc_0/Page_1/Res.xml", kResources},
                   {u"/Doc_0/Page_1/Images/two.bmp", TwoPixelBmp()}});
    ASSERT_NE(book.Document(), nullptr);
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    // Template 9 does not exist and is dropped.
    EXPECT_EQ(page->GetTemplateCount(), 2);
    EXPECT_NE(page->GetTemplate(0), nullptr);
    std::vector<uint32_t> pixels;
    // The drawing order is background template, page, foreground template. Template 6 has no
    // ZOrderType and still comes out in front, so foreground is the default.
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    book.Document()->ReleasePageObject(page);
    book.Document()->ReleasePage(1);
    EXPECT_EQ(Rgb(pixels, 5, 5), 0xC8C8C8u);    // background template
    // This point lies in the red rectangle but outside the black square, which covers only (15,
    // 15)-(25, 25). The point (20, 20) below lies in all three layers, so the topmost one decides
    // its colour.
    EXPECT_EQ(Rgb(pixels, 35, 25), 0xFF0000u);  // the page over it
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x000000u);  // foreground template over the page
}

}  // namespace

namespace {

// The red path object (51) of page 1 marked and unmarked between drawings.
TEST_F(PageRenderTest, MarkedObjectsAreHiddenOnTheirDevices)
{
    IQuirPage* page = m_document->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* content = dynamic_cast<CQuirContent*>(page->GetContent());
    ASSERT_NE(content, nullptr);
    ASSERT_FALSE(content->Layer.empty());
    ASSERT_FALSE(content->Layer[0]->PageBlock.empty());
    // Borrowed from the page content. The page is not released between the drawings, so this
    // pointer and the marks set for it stay in use until the end of the test.
    CQuirPageObject* path = content->Layer[0]->PageBlock[0]->PageObject[0].get();
    ASSERT_EQ(path->ID, 51);

    // Two zero flags are refused rather than taken as a request to unmark; marks are removed with
    // ClearObjectMarks.
    EXPECT_EQ(page->SetObjectMarks(path, 0, 0), 5);
    EXPECT_EQ(page->SetObjectMarks(nullptr, 1, 1), 5);
    EXPECT_EQ(page->SetObjectMarks(content, 1, 0), 5);  // not a page object

    struct Case {
        uint8_t flagA, flagB;
        uint32_t expected;  // at (20, 20), drawn without the mode flag
    };
    // In a drawing without the mode flag only flagA hides the object: {0, 1} leaves it red, while
    // {1, 0} and {1, 1} show the white page. The {0, 1} case comes second to show that an earlier
    // flagA does not linger.
    const Case cases[] = {{1, 0, 0xFFFFFFu}, {0, 1, 0xFF0000u}, {1, 1, 0xFFFFFFu}};
    std::vector<uint32_t> pixels;
    for (const Case& c : cases) {
        ASSERT_EQ(page->SetObjectMarks(path, c.flagA, c.flagB), 0);  // overwrites the previous flags
        ASSERT_EQ(Render(1, pixels), 0);
        EXPECT_EQ(Rgb(pixels, 20, 20), c.expected) << int(c.flagA) << int(c.flagB);
        EXPECT_EQ(Rgb(pixels, 55, 60), 0x0000FFu);  // the image is never marked
    }
    page->ClearObjectMarks();
    ASSERT_EQ(Render(1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFF0000u);
    // MarkObject takes no flags and hides the path in this ordinary drawing, just as flagA does.
    ASSERT_EQ(page->MarkObject(path), 0);
    ASSERT_EQ(Render(1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFFFFFFu);
    page->ClearObjectMarks();
    m_document->ReleasePageObject(page);
    m_document->ReleasePage(1);
}

// Marks change on one thread while another draws the page: each drawing
// sees the path either marked or not, never a half-changed table.
TEST_F(PageRenderTest, MarksChangeWhileThePageIsDrawn)
{
    IQuirPage* page = m_document->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* content = dynamic_cast<CQuirContent*>(page->GetContent());
    ASSERT_NE(content, nullptr);
    CQuirPageBlock& block = *content->Layer[0]->PageBlock[0];
    std::atomic<bool> done{false};
    // Changes the marks without pause until done is set, using the same page object as the drawing
    // thread. It makes no gtest checks itself; the results are judged from the pixels alone.
    std::thread marker([&] {
        for (int i = 0; !done.load(); ++i) {
            // Both objects marked, then the path alone unmarked: the table grows and shrinks.
            for (auto& object : block.PageObject)
                page->SetObjectMarks(object.get(), 1, 0);
            page->SetObjectMarks(block.PageObject[0].get(), 0, 1);
            if (i % 2)
                page->ClearObjectMarks();
        }
    });
    // Failures are counted instead of asserted inside the loop. A fatal assertion would return
    // from the test while the marker thread is still joinable, and destroying such a std::thread
    // ends the program.
    int drawn = 0, failed = 0;
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 200; ++i, ++drawn) {
        if (Render(1, pixels) != 0) {
            ++failed;
            continue;
        }
        const uint32_t path = Rgb(pixels, 20, 20), image = Rgb(pixels, 55, 60);
        // The path and the image are each allowed two colours, their own or white, since the marks
        // may change between any two drawings. Any other colour counts as a failure.
        if ((path != 0xFF0000u && path != 0xFFFFFFu) || (image != 0x0000FFu && image != 0xFFFFFFu))
            ++failed;
    }
    // Must be set before the join, because the marker loop has no other way to end.
    done = true;
    marker.join();
    EXPECT_EQ(failed, 0) << "of " << drawn;
    // The last pass of the marker may have left marks behind, so they are cleared before checking
    // that the path is drawn in red again.
    page->ClearObjectMarks();
    ASSERT_EQ(Render(1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFF0000u);
    m_document->ReleasePageObject(page);
    m_document->ReleasePage(1);
}

TEST_F(PageRenderTest, AccessorsHandOutThePagePartsInterfaces)
{
    IQuirPage* page = m_document->GetPage(1);
    ASSERT_NE(page, nullptr);
    // Asked for first on purpose: the accessors called below load the page, so this is the only
    // point where the page part has not been read through this object.
    EXPECT_EQ(page->GetTimeLine(), nullptr);  // never loads the page
    auto* lookup = dynamic_cast<IQuirResourceLookup*>(page->GetResources());
    ASSERT_NE(lookup, nullptr);
    // ID 3 is the path in the resource part, so the lookup really reaches the loaded resources of
    // this page.
    EXPECT_TRUE(lookup->HasResource(3));
    auto* parts = dynamic_cast<IQuirResourcePartList*>(page->GetResourcesAlt());
    ASSERT_NE(parts, nullptr);
    // The page part has a single PageRes element, which gives one resource part.
    EXPECT_EQ(parts->GetPartCount(), 1);
    EXPECT_EQ(page->GetActions(), nullptr);  // the page part has no "Actions"
    EXPECT_EQ(page->GetTimeLine(), nullptr);
    EXPECT_NE(dynamic_cast<CQuirContent*>(page->GetContent()), nullptr);
    m_document->ReleasePageObject(page);
    m_document->ReleasePage(1);

    // A page whose part cannot be read hands out nothing.
    CQuirPage orphan(nullptr, 0, u"");
    // With no document behind the page there is nothing to load from, so each accessor has to
    // return null instead of following the null document pointer.
    EXPECT_EQ(orphan.GetContent(), nullptr);
    EXPECT_EQ(orphan.GetResources(), nullptr);
    EXPECT_EQ(orphan.GetResourcesAlt(), nullptr);
    EXPECT_EQ(orphan.GetActions(), nullptr);
    EXPECT_EQ(orphan.GetTimeLine(), nullptr);
}

}  // namespace
