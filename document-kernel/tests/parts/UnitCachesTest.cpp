// What units keep between draws, seen on pages drawn through RenderPage:
// small pictures, loaded image clusters and small masked bitmaps; and the
// resources a composite unit reads from its own resource part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ImageCompare.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "package/ResCluster.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/Diagnostics.h"
#include "schema/PartFixture.h"

namespace {

// One unit is one pixel at 96 dpi and scale 1.
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>900</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";

// Wraps the objects in one layer and one block and names Res.xml as the page's resource part,
// which is where the BaseRef and DrawParam numbers of the objects are looked up.
std::string Page(const std::string& objects)
{
    return R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)" + objects +
           R"(</PageBlock></Layer></Content></Page>)";
}

// A 24-bit BMP of w x h pixels of one colour (blue, green, red bytes).
std::string Bmp(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    // Each BMP row is padded to a multiple of 4 bytes: a width of 2 needs 6 bytes and takes (6 +
    // 3) / 4 * 4 = 8. With the 54 header bytes, a 4 x 4 picture has 54 + 12 * 4 = 102 bytes and a
    // 20 x 20 one 54 + 60 * 20 = 1254.
    const int row = (w * 3 + 3) / 4 * 4;
    const int size = 54 + row * h;
    std::string bytes(size_t(size), '\0');
    // BMP numbers are little-endian, so the lowest byte goes first, whatever the byte order of the
    // machine.
    auto put32 = [&](int at, int v) {
        for (int i = 0; i < 4; ++i)
            bytes[size_t(at + i)] = char((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B', bytes[1] = 'M';
    // Header fields that are not set here or below keep the zero the string was filled with, which
    // for the compression field means plain uncompressed pixels.
    put32(2, size), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
    bytes[26] = 1, bytes[28] = 24;
    put32(34, row * h);
    // The row order does not matter, because the whole picture has one colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = size_t(54 + y * row + x * 3);
            bytes[at] = char(b), bytes[at + 1] = char(g), bytes[at + 2] = char(r);
        }
    return bytes;
}

// A resource of page 1 by kind and ID (the page is loaded when needed).
template <typename T>
T* PageResource(IQuirDocument* document, int32_t kind, int32_t id)
{
    // Gives null when the document is of another class, or when the page cannot be fetched. The
    // cast to T at the end checks nothing, so kind has to be the one T is registered under: 14 for
    // an image cluster, 15 for an image and 18 for a composite unit in these tests.
    auto* object = dynamic_cast<CQuirDocument*>(document);
    CQuirPage* page = nullptr;
    if (!object || object->FetchPage(1, false, &page) != 0 || !page)
        return nullptr;
    return static_cast<T*>(LookupResource(page->GetResourceContainer(), kind, id));
}

TEST(UnitCaches, PicturesOfAtMost1024BytesStayWithTheirImage)
{
    // The two pictures have 102 and 1254 bytes, one on each side of the limit. The asserts below
    // guard this, since the test would prove nothing if a change to Bmp moved both to the same
    // side.
    const std::string small = Bmp(4, 4, 255, 0, 0), large = Bmp(20, 20, 0, 255, 0);
    ASSERT_LE(small.size(), 1024u);
    ASSERT_GT(large.size(), 1024u);
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kDocument},
                   {u"/Doc_0/Page_1/Content.xml",
                    Page(R"(<PageObject ID="51" BaseRef="20" CTM="[20 0 0 20 10 10]"/>)"
                         R"(<PageObject ID="52" BaseRef="21" CTM="[20 0 0 20 50 10]"/>)")},
                   {u"/Doc_0/Page_1/Res.xml",
                    R"(<Res BaseLoc="Res"><Images><Image ID="20"><Data><ImageFile>small.bmp</ImageFile></Data></Image>)"
                    R"(<Image ID="21"><Data><ImageFile>large.bmp</ImageFile></Data></Image></Images></Res>)"},
                   {u"/Doc_0/Page_1/Res/small.bmp", small},
                   {u"/Doc_0/Page_1/Res/large.bmp", large}});
    ASSERT_NE(book.Document(), nullptr);
    // The first draw has to load the pictures, while the second can use whatever was kept. Both
    // must look the same. Each CTM stretches its image to 20 x 20 pixels, the first from (10, 10)
    // and the second from (50, 10), so the sampled pixels are the centres.
    for (int draw = 0; draw < 2; ++draw) {
        std::vector<uint32_t> pixels;
        ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
        EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu) << draw;
        EXPECT_EQ(Rgb(pixels, 60, 20), 0x00FF00u) << draw;
    }
    // Looked up after the draws, because it is the drawing that leaves the small picture's bytes
    // with its image.
    auto* kept = PageResource<CQuirImage>(book.Document(), 15, 20);
    auto* reread = PageResource<CQuirImage>(book.Document(), 15, 21);
    ASSERT_TRUE(kept && reread);
    ASSERT_TRUE(kept->SmallPicture);
    EXPECT_EQ(kept->SmallPicture->size(), small.size());
    EXPECT_FALSE(reread->SmallPicture);
}

// Serialises a cluster holding one image of 2 x 1 grey pixels, black then white. The ID the writer
// gives the image comes back through id, and an empty string means that a step failed.
std::string GreyCluster(int32_t& id)
{
    CImageClusterWriter writer;
    // Only the first two bytes are pixels. The other two fill the row up to the stride of 4 passed
    // below.
    const uint8_t row[4] = {0, 255, 0, 0};
    IfcImageItem item{2, 1, row, 4, 0, 0, 0};
    int32_t size = 0;
    // Serialize is called twice: with a null buffer it only reports the size, and the second call
    // below fills a string of that size.
    if (writer.Init(1) != 0 || writer.AddImage(&item, &id) != 0 || writer.Serialize(1, nullptr, &size) != 0)
        return {};
    std::string cluster(size_t(size), '\0');
    if (writer.Serialize(1, reinterpret_cast<uint8_t*>(cluster.data()), &size) != 0)
        return {};
    return cluster;
}

// Cluster 30 is in the package, cluster 40 names an item that is not.
TEST(UnitCaches, ClustersAreReadOnceWhateverTheOutcome)
{
    int32_t id = 0;
    const std::string cluster = GreyCluster(id);
    ASSERT_FALSE(cluster.empty());
    // The image elements must name the ID the writer chose, so it is put into the XML as Index
    // rather than written as a fixed number.
    const std::string index = std::to_string(id);
    OpenBook book(
        {{u"/__main.xml", BookMainHeader()},
         {u"/Doc_0/Document.xml", kDocument},
         {u"/Doc_0/Page_1/Content.xml",
          Page(R"(<PageObject ID="51" BaseRef="31" CTM="[40 0 0 20 10 10]"/>)"
               R"(<PageObject ID="52" BaseRef="41" CTM="[40 0 0 20 10 50]"/>)")},
         {u"/Doc_0/Page_1/Res.xml",
          R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="99" Type="GRAY" BitsPerComponent="8"/></ColorSpaces>)"
          R"(<Images><ImageFileCluster ID="30" BaseLoc="grey.ifc"/><ImageFileCluster ID="40" BaseLoc="gone.ifc"/>)"
          R"(<Image ID="31"><Data><ImageFileEx BaseRef="30" Index=")" + index + R"(" ColorSpace="99"/></Data></Image>)"
          R"(<Image ID="41"><Data><ImageFileEx BaseRef="40" Index=")" + index + R"(" ColorSpace="99"/></Data></Image>)"
          R"(</Images></Res>)"},
         {u"/Doc_0/Page_1/Res/grey.ifc", cluster}});
    ASSERT_NE(book.Document(), nullptr);
    for (int draw = 0; draw < 2; ++draw) {
        std::vector<uint32_t> pixels;
        // The page draws with result 0 even though cluster 40 cannot be read. Only the object that
        // needs it stays blank.
        ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
        // Object 51 covers x from 10 to 50, so each of its two grey pixels is 20 wide: x = 15
        // falls in the black one and x = 45 in the white one. Object 52 would be black at (15,
        // 60), so white there shows that nothing was drawn.
        EXPECT_EQ(Rgb(pixels, 15, 20), 0x000000u) << draw;
        EXPECT_EQ(Rgb(pixels, 45, 20), 0xFFFFFFu) << draw;
        EXPECT_EQ(Rgb(pixels, 15, 60), 0xFFFFFFu) << draw;
    }
    auto* loaded = PageResource<CQuirImageFileCluster>(book.Document(), 14, 30);
    auto* missing = PageResource<CQuirImageFileCluster>(book.Document(), 14, 40);
    ASSERT_TRUE(loaded && missing);
    // Loaded records that the read was tried, not that it worked. Parser is what tells success, so
    // code that uses a cluster has to test Parser as well.
    EXPECT_TRUE(loaded->Loaded);
    EXPECT_TRUE(loaded->Parser);
    EXPECT_TRUE(missing->Loaded);
    EXPECT_FALSE(missing->Parser);
}

// Units 70 (32 x 32 mask samples, 1024 pixels) and 80 (40 x 40, 1600 pixels),
// each a blue square under an opaque mask.
TEST(UnitCaches, MaskedBitmapsOfAtMost1024PixelsAreKept)
{
    // The block and the object take the unit's ID plus 1 and plus 2, so unit 70 uses 70 to 72 and
    // unit 80 uses 80 to 82, and no ID is used twice. Both units draw path 3, whose 40 x 40 square
    // fills either of them.
    auto unit = [](int id, int size) {
        const std::string s = std::to_string(size);
        return R"(<CompositeGraphicUnit ID=")" + std::to_string(id) + R"(" Width=")" + s + R"(" Height=")" + s +
               R"("><Mask><AlphaArray Width=")" + s + R"(" Height=")" + s + R"(" BitsPerChannel="8" Data="opaque.bin"/>)"
               R"(</Mask><Content><Layer><PageBlock ID=")" + std::to_string(id + 1) +
               R"("><PageObject ID=")" + std::to_string(id + 2) + R"(" BaseRef="3" DrawParam="2"/></PageBlock>)"
               R"(</Layer></Content></CompositeGraphicUnit>)";
    };
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kDocument},
                   {u"/Doc_0/Page_1/Content.xml",
                    Page(R"(<PageObject ID="51" BaseRef="70" CTM="[1 0 0 1 5 5]"/>)"
                         R"(<PageObject ID="52" BaseRef="80" CTM="[1 0 0 1 50 5]"/>)")},
                   {u"/Doc_0/Page_1/Res.xml",
                    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
                    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 40 40</AbbreviatedData></Path></Paths>)"
                    R"(<CompositeGraphicUnits>)" + unit(70, 32) + unit(80, 40) + R"(</CompositeGraphicUnits></Res>)"},
                   {u"/Doc_0/Page_1/Res/opaque.bin", std::string(1600, '\xFF')}});
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    // Unit 70 covers x from 5 to 37 and unit 80 x from 50 to 90, so the two samples lie well
    // inside them.
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels, 70, 20), 0x0000FFu);
    auto* small = PageResource<CQuirCompositeGraphicUnit>(book.Document(), 18, 70);
    auto* large = PageResource<CQuirCompositeGraphicUnit>(book.Document(), 18, 80);
    ASSERT_TRUE(small && large);
    ASSERT_TRUE(small->MaskedPixels);
    // The size counts pixels, not bytes: 32 * 32 = 1024, exactly the limit, which is therefore
    // still kept.
    EXPECT_EQ(small->MaskedPixels->size(), 1024u);
    EXPECT_FALSE(large->MaskedPixels);
    // With their layers gone, the small unit draws its kept bitmap and the
    // large one draws afresh: nothing.
    small->Content->Layer.clear();
    // The layers are cleared directly in the model and not through the writer, so the small unit
    // is not told of the change and its bitmap outlives its content.
    large->Content->Layer.clear();
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels, 70, 20), 0xFFFFFFu);
    // A change through the content's editing interface drops the kept
    // bitmap: the small unit now draws its (empty) content too.
    auto* writer = static_cast<IQuirContentWriter*>(small->Content->CastTo(QUIR_ID_CONTENT_WRITER));
    ASSERT_NE(writer, nullptr);
    // Any successful edit through the writer will do here. This one adds nothing visible, so the
    // white pixel below comes from the dropped bitmap alone.
    ASSERT_EQ(writer->InsertLayer(0, nullptr), 0);
    EXPECT_FALSE(small->MaskedPixels);
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFFFFFFu);
}

// A masked 32 x 32 unit whose content changes through its editing interface
// draws the change, not the bitmap it kept: its square turns from blue to
// red when the layer holding the red square moves over the blue one.
TEST(UnitCaches, ContentEditsDropTheKeptMaskedBitmap)
{
    // Both layers draw the same 32 x 32 square: the first in red with parameter 4, the second in
    // blue with parameter 2. Later layers paint over earlier ones, so the unit starts out blue.
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kDocument},
                   {u"/Doc_0/Page_1/Content.xml", Page(R"(<PageObject ID="51" BaseRef="70" CTM="[1 0 0 1 5 5]"/>)")},
                   {u"/Doc_0/Page_1/Res.xml",
                    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam>)"
                    R"(<DrawParam ID="4"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
                    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 32 32</AbbreviatedData></Path></Paths>)"
                    R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="32" Height="32"><Mask>)"
                    R"(<AlphaArray Width="32" Height="32" BitsPerChannel="8" Data="opaque.bin"/></Mask><Content>)"
                    R"(<Layer><PageBlock ID="71"><PageObject ID="72" BaseRef="3" DrawParam="4"/></PageBlock></Layer>)"
                    R"(<Layer><PageBlock ID="73"><PageObject ID="74" BaseRef="3" DrawParam="2"/></PageBlock></Layer>)"
                    R"(</Content></CompositeGraphicUnit></CompositeGraphicUnits></Res>)"},
                   {u"/Doc_0/Page_1/Res/opaque.bin", std::string(1024, '\xFF')}});
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu);
    auto* unit = PageResource<CQuirCompositeGraphicUnit>(book.Document(), 18, 70);
    ASSERT_TRUE(unit && unit->MaskedPixels);
    auto* writer = static_cast<IQuirContentWriter*>(unit->Content->CastTo(QUIR_ID_CONTENT_WRITER));
    ASSERT_NE(writer, nullptr);
    // A move onto the same position is answered with 5 instead of 0 and has to leave the kept
    // bitmap alone.
    EXPECT_EQ(writer->MoveLayer(0, 0), 5);
    EXPECT_TRUE(unit->MaskedPixels);  // nothing moved, nothing dropped
    // The order is now blue, then red, so red is on top at the next draw.
    ASSERT_EQ(writer->MoveLayer(0, 1), 0);
    EXPECT_FALSE(unit->MaskedPixels);
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0xFF0000u);
    // Kept again, then dropped by a change below a layer.
    ASSERT_TRUE(unit->MaskedPixels);
    // After the move the red layer is at index 1.
    auto* layer = dynamic_cast<CQuirLayer*>(unit->Content->GetLayer(1));
    ASSERT_NE(layer, nullptr);
    auto* block = static_cast<IQuirPageBlockWriter*>(layer->PageBlock.front()->CastTo(QUIR_ID_PAGE_BLOCK_WRITER));
    ASSERT_NE(block, nullptr);
    // Object 72 is the only child of this block, so its removal leaves the red layer in place but
    // empty, and blue shows again. The edit is made on a block two levels below the unit's
    // content, yet it must reach the unit and drop its bitmap.
    ASSERT_EQ(block->RemoveChild(0), 0);
    EXPECT_FALSE(unit->MaskedPixels);
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu);
    // The unit still has two layers, so 2 is the first index past the end. Indexes outside the
    // range give null.
    EXPECT_EQ(unit->Content->GetLayer(2), nullptr);
    EXPECT_EQ(unit->Content->GetLayer(-1), nullptr);
    // The save writes the part holding the unit: the layers moved, the red
    // square gone.
    if (!HasTool("xmllint"))
        return;
    // Reading the saved XML needs xmllint. Where that tool is not installed, the test has ended
    // above with only its drawing checks done.
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    // XPath counts from 1, so Layer[1] is the layer at index 0, which since the move is the blue
    // one with object 74.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Res.xml",
                            "string(//CompositeGraphicUnit[@ID=70]/Content/Layer[1]//PageObject/@ID)"),
              "74");
    // The emptied layer is the second one now, and object 72 must not come back in the saved part.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Res.xml", "count(//CompositeGraphicUnit[@ID=70]/Content/Layer[2]//PageObject)"),
              "0");
}

// Unit 70 reads path 80 from its own part Own.xml (beside the page's
// resource part) with draw parameter 2 of the page's part; unit 71 is masked
// by image 20 and not drawn; unit 72's mask names no image and it is drawn
// unmasked; unit 73's own part is missing and its content finds nothing.
TEST(CompositeResources, OwnPartFirstThenTheChain)
{
    // The extra text goes in front of Content and carries the unit's own Res or its Mask. Blocks
    // take the unit's ID plus 100 and objects plus 200, so unit 70 has 170 and 270 and the four
    // units share no ID.
    auto unit = [](int id, const std::string& extra, int path) {
        return R"(<CompositeGraphicUnit ID=")" + std::to_string(id) + R"(" Width="20" Height="20">)" + extra +
               R"(<Content><Layer><PageBlock ID=")" + std::to_string(id + 100) + R"("><PageObject ID=")" +
               std::to_string(id + 200) + R"(" BaseRef=")" + std::to_string(path) +
               R"(" DrawParam="2"/></PageBlock></Layer></Content></CompositeGraphicUnit>)";
    };
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kDocument},
                   {u"/Doc_0/Page_1/Content.xml",
                    Page(R"(<PageObject ID="51" BaseRef="70" CTM="[1 0 0 1 5 5]"/>)"
                         R"(<PageObject ID="52" BaseRef="71" CTM="[1 0 0 1 30 5]"/>)"
                         R"(<PageObject ID="53" BaseRef="72" CTM="[1 0 0 1 55 5]"/>)"
                         R"(<PageObject ID="54" BaseRef="73" CTM="[1 0 0 1 5 40]"/>)")},
                   {u"/Doc_0/Page_1/Res.xml",
                    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
                    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 20 20</AbbreviatedData></Path></Paths>)"
                    R"(<Images><Image ID="20"><Data><ImageFile>none.bmp</ImageFile></Data></Image></Images>)"
                    R"(<CompositeGraphicUnits>)" + unit(70, "<Res>Own.xml</Res>", 80) +
                        unit(71, "<Mask><Image>20</Image></Mask>", 3) + unit(72, "<Mask><Image>999</Image></Mask>", 3) +
                        unit(73, "<Res>Gone.xml</Res>", 80) + R"(</CompositeGraphicUnits></Res>)"},
                   {u"/Doc_0/Page_1/Own.xml",
                    R"(<Res BaseLoc="Own"><Paths><Path ID="80" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 20 20</AbbreviatedData>)"
                    R"(</Path></Paths></Res>)"}});
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> pixels;
    // The draw succeeds although Gone.xml and none.bmp are not in the package. Each of these
    // affects only the unit that names it.
    ASSERT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    // The units are 20 x 20 pixels, and the four samples are their centres in the order 70, 71,
    // 72, 73: unit 70 starts at (5, 5), so its centre is (15, 15).
    EXPECT_EQ(Rgb(pixels, 15, 15), 0x0000FFu);
    // Image 20 exists but its picture cannot be read, and that hides the unit. Image 999 of the
    // next unit does not exist at all, and that counts as having no mask.
    EXPECT_EQ(Rgb(pixels, 40, 15), 0xFFFFFFu);
    EXPECT_EQ(Rgb(pixels, 65, 15), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels, 15, 50), 0xFFFFFFu);
    auto* own = PageResource<CQuirCompositeGraphicUnit>(book.Document(), 18, 70);
    auto* masked = PageResource<CQuirCompositeGraphicUnit>(book.Document(), 18, 71);
    ASSERT_TRUE(own && masked);
    auto* part = static_cast<CQuirResourcePart*>(own->OwnResources.get());
    ASSERT_NE(part, nullptr);
    // Own.xml is resolved against the folder of the part that holds the unit. The BaseLoc "Res" of
    // that part plays no role, or the path would contain /Res/.
    EXPECT_EQ(std::u16string(part->GetPartPath().GetText()), u"/Doc_0/Page_1/Own.xml");
    EXPECT_FALSE(part->IsLoadFailed());
    // The mask stays bound to its image object even though the picture itself could not be read.
    ASSERT_NE(masked->MaskImageObject, nullptr);
    EXPECT_EQ(masked->MaskImageObject->ID, 20);
}

// The checks made when a page object first binds unit 40: the diagnostic
// reported (0 none) and the unit sizes an image is left with.
TEST(UnitChecks, SizesSourcesAndMaskBitsOnTheFirstBind)
{
    // A code of 0 means that no diagnostic is expected, and level is then not looked at.
    struct Case {
        const char* unit;
        int32_t code;
        int32_t level;
    };
    // Two objects refer to unit 40 on purpose: the second bind would add a second diagnostic if
    // the check were repeated.
    const std::string content = R"(<Content><Layer><PageBlock ID="100"><PageObject ID="101" BaseRef="40"/>)"
                                R"(<PageObject ID="102" BaseRef="40"/></PageBlock></Layer></Content>)";
    // The composite cases below stop right after their opening Content tag. This adds an empty
    // layer and closes the unit, and the loop then closes the list around it.
    const std::string units = R"(<Layer><PageBlock ID="41"/></Layer></Content></CompositeGraphicUnit>)";
    // Only the negative UnitWidth is a mere warning. Cluster 77 of the third case is not in the
    // part, which gives 1122. The files a.png and m.bin do not exist either, yet the cases with
    // code 0 report nothing, so the first bind does not look for them.
    const Case cases[] = {
        {R"(<Images><Image ID="40" UnitWidth="-1"><Data><ImageFile>a.png</ImageFile></Data></Image></Images>)", 1124,
         QUIR_DIAG_WARNING},
        {R"(<Images><Image ID="40" Width="-2"><Data><ImageFile>a.png</ImageFile></Data></Image></Images>)", 1123,
         QUIR_DIAG_ERROR},
        {R"(<Images><Image ID="40"><Data><ImageFileEx BaseRef="77" Index="1" ColorSpace="0"/></Data></Image></Images>)",
         1122, QUIR_DIAG_ERROR},
        {R"(<Images><Image ID="40"><Data><ImageFile>a.png</ImageFile></Data></Image></Images>)", 0, 0},
        {R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="40" Width="10" Height="0"><Content>)", 1110,
         QUIR_DIAG_ERROR},
        {R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="40" Width="10" Height="10"><Mask><AlphaArray )"
         R"(Width="2" Height="2" BitsPerChannel="3" Data="m.bin"/></Mask><Content>)",
         1111, QUIR_DIAG_ERROR},
        {R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="40" Width="10" Height="10"><Mask><AlphaArray )"
         R"(Width="2" Height="2" BitsPerChannel="8" Data="m.bin"/></Mask><Content>)",
         0, 0},
    };
    for (const Case& c : cases) {
        std::string unit = c.unit;
        if (unit.find("Composite") != std::string::npos)
            unit += units + "</CompositeGraphicUnits>";
        PartRead res = ReadPartText(0x102, 16, R"(<Res BaseLoc="Res">)" + unit + "</Res>");
        PartRead page = ReadPartText(0x102, 16, "<Page>" + content + "</Page>");
        // The XML itself has to read without complaint, so that what is counted later comes from
        // the bind alone.
        ASSERT_TRUE(res.log.empty() && page.log.empty()) << c.unit;
        // Declared before the resource part that points to it, so it is destroyed after that part.
        CQuirFileContext context;
        // Switched on before the content is resolved, so that the entries made during the bind are
        // collected.
        context.GetDiagnostics()->SetEnabled(true);
        CQuirResourcePart resources(nullptr, u"/Res.xml", nullptr);
        resources.SetFileContext(&context);
        // Release hands the parsed part over to the resource part, which owns it from here on.
        resources.SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(res.part.Release())));
        // Has to come before ResolveContent, since the page objects find unit 40 through the
        // registered members.
        resources.RegisterMembers();
        // A faulty unit does not make the resolving fail: the result is 0 in every case, and the
        // fault shows only in the diagnostics.
        ASSERT_EQ(ResolveContent(*page.part.As<CQuirPagePart>()->Content, &resources), 0);
        CQuirDiagnostics& diagnostics = *context.GetDiagnostics();
        // Two objects bind the unit; it is checked once.
        ASSERT_EQ(diagnostics.GetCount(), c.code ? 1 : 0) << c.unit;
        if (c.code) {
            EXPECT_EQ(diagnostics.GetEntry(0).code, c.code) << c.unit;
            EXPECT_EQ(diagnostics.GetEntry(0).level, c.level) << c.unit;
        }
        // Find takes the ID first and then the kind, the reverse of PageResource. The composite
        // cases have no image 40 and skip this block. For images, both unit sizes end as 1,
        // including the case that asked for -1.
        if (auto* image = dynamic_cast<CQuirImage*>(resources.Find(40, 15))) {
            EXPECT_EQ(image->UnitWidth, 1.0);
            EXPECT_EQ(image->UnitHeight, 1.0);
        }
    }
}

}  // namespace
