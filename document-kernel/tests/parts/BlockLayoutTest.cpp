// Page blocks and layers: their layouts and types through saves, the one
// document order of a block's children (drawing, the tree walk, removals and
// saves), and the anchor lookup of a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ImageCompare.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "parts/PageEditor.h"
#include "serializers/TreeEnumerator.h"
#include "zem/QuirPage.h"

namespace {

// One unit is one pixel at 96 dpi.
constexpr double kPixelUnit = 25.4 / 96;

// The page is 200 by 150 units and a unit is one pixel at 96 dpi, so the drawing is 200 by 150
// pixels and its coordinates match those of OrderSvg. MaxUnitID 900 lies above the IDs used in the
// page and its resources.
std::string OrderDocument()
{
    return "<Document><CommonData><DefaultUnit>" + std::to_string(kPixelUnit) +
           "</DefaultUnit><MaxUnitID>900</MaxUnitID><PageArea><PhysicalBox>0 0 200 150</PhysicalBox>"
           "<ApplicationBox>0 0 200 150</ApplicationBox></PageArea></CommonData><Pages><PageSet Count=\"1\">"
           "<Page ID=\"11\" BaseLoc=\"Page_1/Content.xml\"/></PageSet></Pages></Document>";
}

// A block holding a nested block with a red square, then a blue square over
// it, then a green one elsewhere; the anchors name the nested block, the
// blue square and an object of a block of the annotation layer.
const char kOrderPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="500">)"
    R"(<PageBlock ID="510" AnchorName="inner"><PageObject ID="511" BaseRef="20" DrawParam="1"/></PageBlock>)"
    R"(<PageObject ID="501" BaseRef="21" DrawParam="2" AnchorName="blue"/>)"
    R"(<PageObject ID="502" BaseRef="22" DrawParam="3"/></PageBlock></Layer>)"
    R"(<Layer Type="Annotation"><PageBlock ID="600"><PageObject ID="601" BaseRef="23" DrawParam="3" AnchorName="note"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// The red square covers 20 to 80 both ways and the blue one 50 to 110, so they share the area from
// 50 to 80. That overlap is where the drawing order can be seen; the two green squares touch
// nothing else.
const char kOrderRes[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="1"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
    R"(<DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam>)"
    R"(<DrawParam ID="3"><FillColor Value="[R 0 128 0]"/></DrawParam></DrawParams><ColorSpaces><ColorSpace ID="99" Type="RGB"/></ColorSpaces>)"
    R"(<Paths><Path ID="20" Fill="true" Stroke="false"><AbbreviatedData>R 20 20 60 60</AbbreviatedData></Path>)"
    R"(<Path ID="21" Fill="true" Stroke="false"><AbbreviatedData>R 50 50 60 60</AbbreviatedData></Path>)"
    R"(<Path ID="22" Fill="true" Stroke="false"><AbbreviatedData>R 140 20 40 40</AbbreviatedData></Path>)"
    R"(<Path ID="23" Fill="true" Stroke="false"><AbbreviatedData>R 140 100 20 20</AbbreviatedData></Path></Paths></Res>)";

// The item names must agree with the references in the texts: BaseLoc Page_1/Content.xml is taken
// from the document's folder, and Res.xml lies beside the page that names it.
BookItems OrderBook()
{
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", OrderDocument()},
            {u"/Doc_0/Page_1/Content.xml", kOrderPage},
            {u"/Doc_0/Page_1/Res.xml", kOrderRes}};
}

// SVG paints in the order of its elements, so blue after red states the expected order. Passing
// false leaves out the square of object 502, as the page should look after its removal; the
// annotation square stays either way.
std::string OrderSvg(bool green)
{
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150" viewBox="0 0 200 150">)") +
           R"(<rect width="200" height="150" fill="white"/><rect x="20" y="20" width="60" height="60" fill="red"/>)"
           R"(<rect x="50" y="50" width="60" height="60" fill="blue"/>)" +
           (green ? R"(<rect x="140" y="20" width="40" height="40" fill="#008000"/>)" : "") +
           R"(<rect x="140" y="100" width="20" height="20" fill="#008000"/></svg>)";
}

// Page 1 of `document` drawn against rsvg-convert of `svg`.
double SimilarityToSvg(IQuirDocument* document, const std::string& folder, const std::string& svg)
{
    // The three files keep their names between calls, so a second call on the same folder replaces
    // the first results.
    const std::string mine = folder + "/page.ppm", svgPath = folder + "/page.svg", theirs = folder + "/svg.png";
    // The result -1 lies below the thresholds used by the tests, so a failed drawing or conversion
    // fails the comparison instead of looking like a match.
    if (!RenderToPpm(document, 1, 96, mine))
        return -1;
    std::ofstream(svgPath) << svg;
    if (std::system(("rsvg-convert -b white -o '" + theirs + "' '" + svgPath + "'").c_str()) != 0)
        return -1;
    return Similarity(mine, theirs);
}

}  // namespace

// Follows one order through drawing, tree walk, removal, save and reopening. If objects and blocks
// were handled as two separate groups, the red square of the nested block could end up over the
// blue one.
TEST(BlockOrderTest, NestedBlockDrawsBeforeTheObjectAfterItAndKeepsItsPlaceThroughRemovalAndSave)
{
    if (!HasTool("rsvg-convert") || !HasTool("compare") || !HasTool("xmllint"))
        GTEST_SKIP() << "rsvg-convert, ImageMagick or xmllint missing";
    OpenBook book(OrderBook());
    ASSERT_NE(book.Document(), nullptr);
    // Red over blue instead of blue over red would change 900 of the 30000 pixels, the 30 by 30
    // overlap.
    EXPECT_GE(SimilarityToSvg(book.Document(), book.Folder(), OrderSvg(true)), 0.98);

    // The tree walk yields the objects in drawing order.
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    // The static_cast isn't checked at run time, so the number passed to CastTo and the type named
    // here must belong together: 127 with IQuirPageEditor, as 108 with IQuirDocumentEdit below.
    auto* editor = static_cast<IQuirPageEditor*>(page->CastTo(127));
    ASSERT_NE(editor, nullptr);
    {
        CQuirPagePart* part = static_cast<CQuirPage*>(page)->GetPart();
        ASSERT_TRUE(part && part->Content);
        // The walk lives in a block of its own and is gone before RemovePageObject changes the
        // lists it goes through.
        CQuirTreeEnumerator walk(&part->Content->Layer);
        std::vector<int32_t> ids;
        // MoveNext has to come before the first Current, as the walk starts in front of the first
        // object.
        while (walk.MoveNext())
            ids.push_back(walk.Current()->ID);
        // 511 comes first because the nested block is entered at its place among the children. The
        // blocks 500 and 510 aren't listed themselves, and 601 shows that the walk goes on into
        // the second layer.
        EXPECT_EQ(ids, (std::vector<int32_t>{511, 501, 502, 601}));
    }
    ASSERT_EQ(editor->RemovePageObject(502, false), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    // Saves the removal to the book file that the XPath checks below read; the page is released
    // only afterwards.
    ASSERT_EQ(edit->Save(0), 0);
    book.Document()->ReleasePageObject(page);

    const std::string path = book.Folder() + "/book.quir";
    // Asks for the child by position, not by name, so a save that wrote the objects ahead of the
    // blocks would give PageObject here.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "name(/Page/Content/Layer[1]/PageBlock/*[1])"),
              "PageBlock");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "string(/Page/Content/Layer[1]/PageBlock/*[2]/@ID)"),
              "501");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageObject[@ID=502])"), "0");
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    // Draws from the saved file, so the order has to come from the written parts and not from what
    // is still in memory. The expected picture now lacks the square of 502.
    EXPECT_GE(SimilarityToSvg(reopened, book.Folder(), OrderSvg(false)), 0.98);
}

// Checks the bookkeeping of a block without a book: objects and blocks are kept in two lists, and
// ChildOrder says which list the next child comes from.
TEST(BlockOrderTest, RemovingAChildKeepsTheOrderOfTheOthers)
{
    CQuirPageBlock block;
    for (uint8_t kind : {uint8_t(1), uint8_t(0), uint8_t(1), uint8_t(0)}) {
        if (kind == 0) {
            block.PageObject.push_back(std::make_unique<CQuirPageObject>());
            // The ID is taken from the list's size after the push, so the objects become 11 and 12
            // and, in the same way, the blocks 21 and 22.
            block.PageObject.back()->ID = int32_t(10 + block.PageObject.size());
        } else {
            block.PageBlock.push_back(std::make_unique<CQuirPageBlock>());
            block.PageBlock.back()->ID = int32_t(20 + block.PageBlock.size());
        }
        // One entry for each child, 0 for an object and 1 for a block, added together with the
        // child. An entry too many or too few would pair the later children with the wrong places.
        block.ChildOrder.push_back(kind);
    }
    // Visits the children anew at each call, so it shows the order as it stands after the latest
    // change.
    auto order = [&] {
        std::vector<int32_t> ids;
        block.VisitChildren([&](const CQuirPageObject& o) { ids.push_back(o.ID); },
                            [&](const CQuirPageBlock& b) { ids.push_back(b.ID); });
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int32_t>{21, 11, 22, 12}));
    // The index counts objects only, so 0 is object 11 although it is the second child. Its entry
    // in the order must go too, or a block would be expected where 12 follows.
    ASSERT_NE(block.TakeObjectAt(0), nullptr);
    EXPECT_EQ(order(), (std::vector<int32_t>{21, 22, 12}));
    EXPECT_EQ(block.TakeObjectAt(5), nullptr);
    // Here the index counts children of both kinds: in 21, 22, 12 position 1 is the block 22.
    EXPECT_EQ(block.RemoveChildAt(1), 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{21, 12}));
    // Two children are left, so 2 is the first position past the end and is refused with 5.
    EXPECT_EQ(block.RemoveChildAt(2), 5);
}

TEST(BlockAnchorTest, ObjectByAnchorNameIsTheObjectTheSavedPartNames)
{
    OpenBook book(OrderBook());
    ASSERT_NE(book.Document(), nullptr);
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* quirPage = static_cast<CQuirPage*>(page);
    const std::string path = book.Folder() + "/book.quir";
    // One object lies in the first layer and one in the annotation layer, so the lookup can't stop
    // after the first layer.
    for (const char* anchor : {"blue", "note"}) {
        // The expected ID is taken from the page part in the file, which makes the check
        // independent of how the lookup goes through the loaded page.
        const std::string id = BookItemXPath(path, "/Doc_0/Page_1/Content.xml",
                                             std::string("string(//PageObject[@AnchorName=\"") + anchor + "\"]/@ID)");
        // Widens the name character by character, which is right for plain ASCII names such as
        // these.
        std::u16string name(anchor, anchor + std::char_traits<char>::length(anchor));
        IQuirObject* found = quirPage->GetObjectByAnchorName(name.c_str());
        ASSERT_NE(found, nullptr) << anchor;
        auto* object = dynamic_cast<CQuirPageObject*>(found);
        ASSERT_NE(object, nullptr) << anchor;
        EXPECT_EQ(std::to_string(object->ID), id) << anchor;
    }
    EXPECT_EQ(quirPage->GetObjectByAnchorName(u"inner"), nullptr);  // a block's own anchor
    EXPECT_EQ(quirPage->GetObjectByAnchorName(u""), nullptr);
    EXPECT_EQ(quirPage->GetObjectByAnchorName(nullptr), nullptr);
    EXPECT_EQ(quirPage->GetObjectByAnchorName(u"Blue"), nullptr);  // names match case by case
    book.Document()->ReleasePageObject(page);
}

// Pins the starting values: 2 is the vertical layout and 4 the body type, the same 4 that
// AddPageObjectToLayer takes for the body layer in the next test.
TEST(BlockLayoutTest, NewBlocksAndLayersAreVerticalAndLayersBody)
{
    CQuirPageBlock block;
    CQuirLayer layer;
    EXPECT_EQ(block.GetLayout(), 2);
    EXPECT_EQ(block.Layout, 2);
    EXPECT_EQ(layer.Layout, 2);
    EXPECT_EQ(layer.Type.type, 4);
}

// Adds one object to each layer through the editor, then checks the layer both in memory and in
// the saved part. Type 0 stands for the annotation layer and 4 for the body.
TEST(BlockLayoutTest, AnObjectAddedToTheAnnotationLayerIsSavedThere)
{
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    OpenBook book(OrderBook());
    ASSERT_NE(book.Document(), nullptr);
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* editor = static_cast<IQuirPageEditor*>(page->CastTo(127));
    IQuirObject* placed = nullptr;
    ASSERT_EQ(editor->AddPageObjectToLayer(0, &placed), 0);
    ASSERT_NE(placed, nullptr);
    auto* object = dynamic_cast<CQuirPageObject*>(placed);
    // The new object doesn't yet refer to a drawing. BaseRef 22 names a path of the page's
    // resources and is set before ResolvePageObject is given the object with that resource
    // container.
    object->BaseRef = 22;
    ResolvePageObject(*object, static_cast<CQuirPage*>(page)->GetResourceContainer(), 0);
    IQuirObject* layer = nullptr;
    ASSERT_EQ(static_cast<CQuirPage*>(page)->FindObjectLayer(placed, &layer, nullptr), 0);
    ASSERT_NE(dynamic_cast<CQuirLayer*>(layer), nullptr);
    EXPECT_EQ(dynamic_cast<CQuirLayer*>(layer)->Type.type, 0);
    // The IDs are copied out as numbers because the saved part is searched for them after the page
    // has been released.
    const int32_t id = object->ID;
    // A body object goes into the body layer.
    IQuirObject* body = nullptr;
    ASSERT_EQ(editor->AddPageObjectToLayer(4, &body), 0);
    dynamic_cast<CQuirPageObject*>(body)->BaseRef = 20;
    ResolvePageObject(*dynamic_cast<CQuirPageObject*>(body), static_cast<CQuirPage*>(page)->GetResourceContainer(), 0);
    const int32_t bodyId = dynamic_cast<CQuirPageObject*>(body)->ID;
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    book.Document()->ReleasePageObject(page);
    const std::string path = book.Folder() + "/book.quir";
    // Still two layers, so both objects went into the layers already there and no new one was
    // made.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(/Page/Content/Layer)"), "2");
    // The ancestor axis finds the layer however many blocks lie between it and the object.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml",
                            "string(//PageObject[@ID=" + std::to_string(id) + "]/ancestor::Layer/@Type)"),
              "Annotation");
    // A body layer is written without a Type attribute, so none is found above this object.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml",
                            "count(//PageObject[@ID=" + std::to_string(bodyId) + "]/ancestor::Layer/@Type)"),
              "0");
}

#if defined(ZEM_LAYOUT_BOOK) && defined(ZEMTOOL) && defined(DRAVO_BIN_DIR)
namespace {

// The decoded XML parts of a book in a folder of their own ("/" as "_").
std::string DecodedParts(const std::string& book, const std::string& folder)
{
    // Error output is joined to the normal output, so an empty result means that the tool had
    // nothing to report; the callers compare with the empty string for that reason.
    const std::string command = "/usr/bin/python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                "/document-kernel/tests/tools/book_part_xml.py' --reader '" + kPackageTools +
                                "/xda_reader.py' --decoder '" + DRAVO_BIN_DIR + "/qob_sxc_decode' '" + book + "' '" +
                                folder + "' 2>&1";
    return RunCommand(command);
}

// Every Type and Layout of the page part's layers and blocks, in order.
std::string LayoutWords(const std::string& part)
{
    // The block IDs are part of the text, so a layout that moved to another block would show up
    // even if the set of layouts stayed the same.
    return RunCommand("xmllint --xpath '//Layer/@Type|//Layer/@Layout|//PageBlock/@Layout|//PageBlock/@ID' '" +
                      part + "' 2>&1");
}

}  // namespace

TEST(BlockLayoutTest, BuilderBookKeepsEveryLayoutAndTypeInEveryOtherVersion)
{
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    std::error_code error;
    const std::string folder = platform::CreateTempFolder("", "quirlayout", error);
    ASSERT_FALSE(folder.empty());
    // Removes the folder when the test returns, which includes the early returns taken by a
    // failing ASSERT.
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() { std::filesystem::remove_all(path); }
    } removeFolder{folder};
    const std::string source = folder + "/source.quir";
    int status = 0;
    RunCommand(std::string(ZEM_LAYOUT_BOOK) + " '" + source + "' 257 layout", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(DecodedParts(source, folder + "/source"), "");
    const std::string words = LayoutWords(folder + "/source/Doc_1_Page_1_Content.xml");
    // The words must be there first: the comparison in the loop would also hold for two texts that
    // were equal but held no layouts at all.
    for (const char* word : {"CanvasLayout", "HorizonLayout", "WrapLayout", "Annotation", "Foreground", "Background"})
        EXPECT_NE(words.find(word), std::string::npos) << word;
    for (const char* version : {"1.0", "1.2"}) {
        const std::string saved = folder + "/saved" + version + ".quir";
        // The suppressions file is passed for the leak checker, whose reports could otherwise
        // change the exit status of the tool in a build that has it.
        const std::string output =
            RunCommand("LSAN_OPTIONS=suppressions='" + std::string(DRAVO_SOURCE_DIR) + "/cmake/lsan.supp' " +
                           std::string(ZEMTOOL) + " save-as '" + source + "' '" + saved + "' --version " + version + " 2>&1",
                       &status);
        ASSERT_EQ(status, 0) << output;
        const std::string decoded = folder + "/saved" + version;
        ASSERT_EQ(DecodedParts(saved, decoded), "") << version;
        // Each saved version is compared with the source book and not with the version before it,
        // so a difference points to the one save that caused it.
        EXPECT_EQ(LayoutWords(decoded + "/Doc_1_Page_1_Content.xml"), words) << version;
    }
}
#endif
