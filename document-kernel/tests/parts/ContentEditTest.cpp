// A page's layers edited through the content's editing interface and its
// page objects' clip sets through theirs: the saved part's Layer and Area
// elements (xmllint) and the drawings of the reopened books agree with books
// written by hand in the order expected; clip areas draw as rsvg-convert's
// clipPath; an imported page's layers go to the front in reverse order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ImageCompare.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"

namespace {

// Edits pages of small in-memory books through the content, layer, block and clip writers, then
// checks the result as drawn from the open model, as saved XML, and as drawn from the saved file
// opened again. The layer and import tests compare pixels exactly with a book whose layers are
// written in the wanted order, while the clip test compares with an SVG. A page must be released
// before its book is drawn, saved or reopened. The unit of 0.2645833333 mm is 1/96 inch, so at 96
// dpi one page unit is one pixel and the 100 x 80 page fills the 100 x 80 buffer.
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>900</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";

// Squares of three colours: red 10..50, blue 30..70, green 50..90 (across),
// each a layer of its own when placed by Layer().
const char kResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="1"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
    R"(<DrawParam ID="2"><FillColor Value="[R 0 0 255]"/></DrawParam>)"
    R"(<DrawParam ID="3"><FillColor Value="[R 0 128 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="21" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 40 40</AbbreviatedData></Path>)"
    R"(<Path ID="22" Fill="true" Stroke="false"><AbbreviatedData>R 30 20 40 40</AbbreviatedData></Path>)"
    R"(<Path ID="23" Fill="true" Stroke="false"><AbbreviatedData>R 50 30 40 40</AbbreviatedData></Path>)"
    R"(<Path ID="24" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 20 20</AbbreviatedData></Path></Paths></Res>)";

// A layer of one square: colour 1 red, 2 blue, 3 green.
std::string Layer(int colour)
{
    // The digit ties the IDs together: colour 2 gives block 520 and object 521, which refers to
    // path 22 and draw parameter 2. The tests' ID lists rely on this pattern.
    const std::string c = std::to_string(colour);
    return "<Layer><PageBlock ID=\"5" + c + "0\"><PageObject ID=\"5" + c + "1\" BaseRef=\"2" + c + "\" DrawParam=\"" +
           c + "\"/></PageBlock></Layer>";
}

// Puts the layers into the page's Content as they stand; an empty string gives a Content element
// without layers.
BookItems Book(const std::string& layers)
{
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", kDocument},
            {u"/Doc_0/Page_1/Content.xml", "<Page><PageRes>Res.xml</PageRes><Content>" + layers + "</Content></Page>"},
            {u"/Doc_0/Page_1/Res.xml", kResources}};
}

// Counts the opening tags in the text. Searching on from one character past a match is enough, as
// the tag cannot overlap itself.
size_t LayerCount(const std::string& layers)
{
    size_t count = 0;
    for (size_t at = layers.find("<Layer>"); at != std::string::npos; at = layers.find("<Layer>", at + 1))
        ++count;
    return count;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. DrawPage refills
// the buffer with white on each call, so two drawings can be compared whole.
std::vector<uint32_t> Drawn(IQuirDocument* document)
{
    std::vector<uint32_t> pixels;
    EXPECT_EQ(DrawPage(document, 1, pixels), 0);
    return pixels;
}

// The page's content writer and model, page 1 of an open book.
struct EditedContent {
    // On a missing document or page, or a failed load, the constructor returns early and leaves
    // writer null. Callers must test writer before they use content or Place().
    explicit EditedContent(const OpenBook& book) : document(book.Document())
    {
        page = document ? document->GetPage(1) : nullptr;
        auto* held = static_cast<CQuirPage*>(page);
        if (!held || held->EnsureLoaded(2) != 0 || !held->GetPart())
            return;
        // A page part without content gets an empty one, given the page's file context and
        // attached to the page as its parent, so that there is a content to ask for a writer.
        if (!held->GetPart()->Content) {
            held->GetPart()->Content = std::make_unique<CQuirContent>();
            held->GetPart()->Content->SetFileContext(held->GetFileContext());
            held->GetPart()->Content->CQuirNode::Attach(held);
        }
        content = held->GetPart()->Content.get();
        // The ID passed to CastTo and the type in the cast must name the same interface, since
        // static_cast checks nothing at run time.
        writer = static_cast<IQuirContentWriter*>(content->CastTo(QUIR_ID_CONTENT_WRITER));
    }
    // Gives the page back to its document, so the document must outlive this object. The content
    // and writer pointers were reached through the page and are not to be used afterwards.
    ~EditedContent()
    {
        if (page)
            document->ReleasePageObject(page);
    }
    // Places the square of `colour` at the end of the layer's first block
    // (its root block, made when the layer has none).
    void Place(int32_t layerIndex, int colour)
    {
        // An index without a layer gives null and ends Place() here. A failed ASSERT leaves only
        // this function, so the test has to ask for fatal failures itself.
        auto* layer = dynamic_cast<CQuirLayer*>(content->GetLayer(layerIndex));
        ASSERT_NE(layer, nullptr);
        if (layer->PageBlock.empty()) {
            auto* layerWriter = static_cast<IQuirLayerWriter*>(layer->CastTo(QUIR_ID_LAYER_WRITER));
            ASSERT_NE(layerWriter->AppendPageBlock(), nullptr);
        }
        auto* block = static_cast<IQuirPageBlockWriter*>(layer->PageBlock.front()->CastTo(QUIR_ID_PAGE_BLOCK_WRITER));
        // Only the returned pointer's presence is checked; the object is then taken from the back
        // of the first block's list, which holds as long as appending puts it last.
        ASSERT_NE(block->AppendPageObject(), nullptr);
        CQuirPageObject& object = *layer->PageBlock.front()->PageObject.back();
        // IDs from 601 on keep placed squares apart from those parsed from Layer(), which use 511
        // to 531. Colour 3 becomes object 603 with path 23 and draw parameter 3.
        object.ID = 600 + colour;
        object.BaseRef = 20 + colour;
        object.DrawParam = colour;
        // The references were set as bare numbers, so the object is resolved against the page's
        // resources, and only after they are all in place.
        ResolvePageObject(object, static_cast<CQuirPage*>(page)->GetResourceContainer(), 0);
    }
    IQuirDocument* document;
    IQuirPage* page = nullptr;
    CQuirContent* content = nullptr;
    IQuirContentWriter* writer = nullptr;
};

// One edit and its outcome. The saved IDs need a list of their own because a square placed by the
// edit is 603 where the handwritten book has 531, so the two books agree in drawing and layer
// count but not in IDs.
struct LayerCase {
    const char* name;
    std::string layers;                          // the page's content
    std::function<void(EditedContent&)> edit;    // through the writer
    std::string expected;                        // the content written by hand
    const char* objects;                         // the saved page objects' IDs in order
};

}  // namespace

// Runs each case through the same steps: draw the handwritten book, edit the other one, draw it,
// save it, read its XML and draw it once more from the file. Red and blue overlap, as do blue and
// green, so their order shows in the pixels. Red and green only meet at x = 50, so for that pair
// the order is checked by the ID list.
TEST(ContentEditTest, LayersInsertedRemovedAndMovedAreSavedAndDrawnInTheirNewOrder)
{
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    const LayerCase cases[] = {
        {"insert at 0 draws beneath", Layer(1) + Layer(2),
         [](EditedContent& e) {
             // The new layer can be handed back through the second argument; the other cases pass
             // null and find the layer by its index.
             IQuirLayerWriter* made = nullptr;
             ASSERT_EQ(e.writer->InsertLayer(0, &made), 0);
             ASSERT_NE(made, nullptr);
             e.Place(0, 3);
         },
         Layer(3) + Layer(1) + Layer(2), "603 511 521"},
        {"insert at 1000 appends", Layer(1) + Layer(2),
         [](EditedContent& e) {
             // An index past the end is taken as the end: with two layers present the new one
             // lands at index 2, where Place() looks for it.
             ASSERT_EQ(e.writer->InsertLayer(1000, nullptr), 0);
             e.Place(2, 3);
         },
         Layer(1) + Layer(2) + Layer(3), "511 521 603"},
        {"insert into an empty content makes the body layer first", "",
         [](EditedContent& e) {
             // With no layers, moving answers 1 while removing answers 5. The insertion then
             // yields two layers: a body layer at index 0 that already has one block, and the
             // requested one at index 1.
             ASSERT_EQ(e.writer->MoveLayer(0, 1), 1);
             ASSERT_EQ(e.writer->RemoveLayer(0), 5);
             ASSERT_EQ(e.writer->InsertLayer(5, nullptr), 0);
             ASSERT_EQ(e.content->GetLayerCount(), 2);
             ASSERT_EQ(dynamic_cast<CQuirLayer*>(e.content->GetLayer(0))->PageBlock.size(), 1u);
             e.Place(0, 1);
             e.Place(1, 3);
         },
         Layer(1) + Layer(3), "601 603"},
        {"remove", Layer(1) + Layer(2) + Layer(3),
         [](EditedContent& e) {
             // With three layers the valid indexes are 0 to 2, so 3 and -1 are both refused with
             // 5. Had either call removed something, the saved IDs would not be 511 and 531.
             ASSERT_EQ(e.writer->RemoveLayer(3), 5);
             ASSERT_EQ(e.writer->RemoveLayer(-1), 5);
             ASSERT_EQ(e.writer->RemoveLayer(1), 0);
         },
         Layer(1) + Layer(3), "511 531"},
        {"move", Layer(1) + Layer(2) + Layer(3),
         [](EditedContent& e) {
             // An index out of range and a move onto the same place both answer 5. The target is
             // the layer's final index: red goes from 0 to 2, and 1, 2, 3 becomes 2, 3, 1.
             ASSERT_EQ(e.writer->MoveLayer(5, 1), 5);
             ASSERT_EQ(e.writer->MoveLayer(1, 1), 5);
             ASSERT_EQ(e.writer->MoveLayer(0, 2), 0);
         },
         Layer(2) + Layer(3) + Layer(1), "521 531 511"},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBook wanted(Book(c.expected));
        ASSERT_NE(wanted.Document(), nullptr);
        const std::vector<uint32_t> expected = Drawn(wanted.Document());
        OpenBook book(Book(c.layers));
        ASSERT_NE(book.Document(), nullptr);
        {
            // The inner scope makes the destructor release the page before the book is drawn and
            // saved.
            EditedContent edited(book);
            ASSERT_NE(edited.writer, nullptr);
            c.edit(edited);
            // An ASSERT that fails inside the case's function or in Place() returns from there
            // only, so the test stops here by itself.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Drawn before saving, so this checks the edited model in memory; the drawing at the end
        // of the loop checks the written file.
        EXPECT_EQ(Drawn(book.Document()), expected);
        auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
        ASSERT_EQ(edit->Save(0), 0);
        const std::string path = book.Folder() + "/book.quir";
        std::string ids;
        // The answer is text. If the part cannot be read, atoi makes 0 of it, the ID list stays
        // empty and the comparison below fails.
        const std::string count = BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageObject)");
        // XPath positions start at 1. The parentheses number the objects across the whole part;
        // without them the position would count within each block.
        for (int i = 1; i <= std::atoi(count.c_str()); ++i)
            ids += (i > 1 ? " " : "") + BookItemXPath(path, "/Doc_0/Page_1/Content.xml",
                                                      "string((//PageObject)[" + std::to_string(i) + "]/@ID)");
        EXPECT_EQ(ids, c.objects);
        EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(/Page/Content/Layer)"),
                  std::to_string(LayerCount(c.expected)));
        // A second file object reads the saved book while the first is still open. Being declared
        // after the book, it is destroyed before the book removes its folder.
        CQuirFile file(u"/nonexistent", nullptr);
        IQuirDocument* reopened = ReopenBook(book, file);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(Drawn(reopened), expected);
    }
}

namespace {

// A red page (path 32) and over it a blue shading placed under two clip sets:
// one rectangle (path 30, 10..90 x 10..70) and the whole page (path 32). The
// areas of one set add up; the sets intersect.
const char kClipResources[] =
    R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="99" Type="RGB"/></ColorSpaces>)"
    R"(<DrawParams><DrawParam ID="1"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="30" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 80 60</AbbreviatedData></Path>)"
    R"(<Path ID="31" Fill="true" Stroke="false"><AbbreviatedData>E 0 0 20 0 0</AbbreviatedData></Path>)"
    R"(<Path ID="32" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 100 80</AbbreviatedData></Path></Paths>)"
    R"(<Shadings><AxialShd ID="20" StartPoint="0 0" EndPoint="100 0"><ColorSpace>99</ColorSpace>)"
    R"(<StartColor Value="[R 0 0 255]"/><EndColor Value="[R 0 0 255]"/></AxialShd></Shadings></Res>)";

// The red object comes first in the block and so lies beneath the shading. Neither area has a CTM.
// Path 31, a circle about the origin, is not used by the page until the test adds it as a clip.
const char kClipPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="52" BaseRef="32" DrawParam="1"/>)"
    R"(<PageObject ID="51" BaseRef="20"><Clips><Area PageObject="30"/></Clips><Clips><Area PageObject="32"/></Clips>)"
    R"(</PageObject></PageBlock></Layer></Content></Page>)";

}  // namespace

// Edits the shading's second clip set only, leaving the rectangle in the first, and checks the
// boundary after each stage. The page must end with one area in each of the shading's sets and no
// set on the red square, which is what the saved XML is asked for.
TEST(ContentEditTest, ClipAreasAddedShrinkTheBoundaryAreSavedAndDrawAsAnSvgClipPath)
{
    if (!HasTool("rsvg-convert") || !HasTool("compare") || !HasTool("xmllint"))
        GTEST_SKIP() << "rsvg-convert, ImageMagick or xmllint missing";
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", kDocument},
                   {u"/Doc_0/Page_1/Content.xml", kClipPage},
                   {u"/Doc_0/Page_1/Res.xml", kClipResources}});
    ASSERT_NE(book.Document(), nullptr);
    // The steps below reach into the page's part without calling EnsureLoaded, unlike
    // EditedContent, so the page has to be loaded by then.
    Drawn(book.Document());
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* held = static_cast<CQuirPage*>(page);
    CQuirPageObject* shading = nullptr;
    CQuirPageObject* square = nullptr;
    // The conditional picks which of the two pointers is assigned: object 51 is the shading, and
    // the page's one other object is the square.
    for (auto& object : held->GetPart()->Content->Layer.front()->PageBlock.front()->PageObject)
        (object->ID == 51 ? shading : square) = object.get();
    ASSERT_TRUE(shading && square && shading->Clips.size() == 2);
    CQuirResourceContainer* resources = held->GetResourceContainer();
    // The middle number selects the kind of resource: 13 goes with path IDs here, 8 with a draw
    // parameter ID further down.
    IQuirObject* circle = static_cast<IQuirObject*>(LookupResource(resources, 13, 31));
    ASSERT_NE(circle, nullptr);
    auto* clips = static_cast<IQuirClipsWriter*>(shading->Clips.back()->CastTo(QUIR_ID_CLIPS_WRITER));
    ASSERT_NE(clips, nullptr);
    // A clip without an object is refused with 5.
    EXPECT_EQ(clips->AddClip(nullptr, CFloatMatrix(), nullptr), 5);
    // Without areas the second set bounds nothing: the rectangle's box.
    ASSERT_EQ(clips->ClearClips(), 0);
    const CGeoRect before = GetPageObjectBoundary(*shading);
    EXPECT_NEAR(before.left, 10, 0.01);
    EXPECT_NEAR(before.right, 90, 0.01);
    // A circle of radius 20 about (50, 40): the boundary shrinks to its box.
    ASSERT_EQ(clips->AddClip(circle, CFloatMatrix(1, 0, 0, 1, 50, 40), nullptr), 0);
    // The matrix moves the circle to 50 ± 20 by 40 ± 20, that is 30..70 by 20..60. This lies
    // wholly within the first set's 10..90 by 10..70, so the intersection is the circle's own box.
    const CGeoRect after = GetPageObjectBoundary(*shading);
    EXPECT_NEAR(after.left, 30, 0.01);
    EXPECT_NEAR(after.right, 70, 0.01);
    EXPECT_NEAR(after.top, 20, 0.01);
    EXPECT_NEAR(after.bottom, 60, 0.01);
    // An area added and removed again, and one taken off the red square.
    auto* red = static_cast<IQuirObject*>(LookupResource(resources, 8, 1));
    // The draw parameter is passed as an object, and the new area keeps its ID, 1.
    ASSERT_EQ(clips->AddClipArea(circle, CFloatMatrix(), red), 0);
    EXPECT_EQ(shading->Clips.back()->Area.back().DrawParam, 1);
    // The set now holds areas 0 and 1, so 2 is refused. Removing 1 takes off the area just added
    // and leaves the moved circle as the only one.
    EXPECT_EQ(clips->RemoveClip(2), 5);
    ASSERT_EQ(clips->RemoveClip(1), 0);
    // The square has no clip set, so one is made directly in the model and attached to its object
    // before a writer is asked for.
    square->Clips.push_back(std::make_unique<CQuirClips>());
    CQuirClips* squareClips = square->Clips.back().get();
    squareClips->Attach(square);
    auto* squareWriter = static_cast<IQuirClipsWriter*>(squareClips->CastTo(QUIR_ID_CLIPS_WRITER));
    ASSERT_EQ(squareWriter->AddClip(static_cast<IQuirObject*>(LookupResource(resources, 13, 30)), CFloatMatrix(), nullptr), 0);
    ASSERT_EQ(squareWriter->ClearClips(), 0);
    // Clearing the areas leaves an empty set behind; this drops the set itself, so that no Clips
    // element is saved. It also destroys the set, after which squareClips and squareWriter must
    // not be used.
    square->Clips.clear();
    // The set was added and dropped in the model directly, so the page is told of the change here,
    // before it is released and the book saved.
    held->GetWriterAdapter()->NotifyModified();
    book.Document()->ReleasePageObject(page);

    // The shading is drawn inside both sets: the circle (its edge drawn
    // without the outside renderer's smoothing of clip paths).
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 100 80">)"
        R"(<defs><clipPath id="c"><circle cx="50" cy="40" r="20"/></clipPath></defs>)"
        R"x(<rect width="100" height="80" fill="red"/><rect width="100" height="80" fill="blue" clip-path="url(#c)"/></svg>)x";
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    // One area in each set. Clips[2] in the paths below is the set that was Clips.back() in the
    // model, as XPath counts from 1.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageObject[@ID=51]/Clips/Area)"), "2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "string(//PageObject[@ID=51]/Clips[2]/Area/@CTM)"),
              "[1 0 0 1 50 40]");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "string(//PageObject[@ID=51]/Clips[2]/Area/@PageObject)"),
              "31");
    // The rectangle's area was read without a matrix and must be written back without one.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageObject[@ID=51]/Clips[1]/Area/@CTM)"),
              "0");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageObject[@ID=52]/Clips)"), "0");

    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    const std::string mine = book.Folder() + "/page.ppm", svgPath = book.Folder() + "/page.svg",
                      theirs = book.Folder() + "/svg.png";
    // At 96 dpi the page comes out at 100 x 80 pixels, the size of the SVG, so the pictures can be
    // compared without scaling.
    ASSERT_TRUE(RenderToPpm(reopened, 1, 96, mine));
    // The temporary stream closes the file at the end of this statement, so the SVG is complete
    // before rsvg-convert reads it.
    std::ofstream(svgPath) << svg;
    ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + theirs + "' '" + svgPath + "'").c_str()), 0);
    EXPECT_GE(Similarity(mine, theirs), 0.96);
}

// The source's layers are put in front of the list one after another: red gives 1, 3, then blue
// gives 2, 1, 3. First in the list means drawn beneath, so the imported squares lie under the
// page's own green one.
TEST(ContentEditTest, PageImportedUnderAPageTakesItsLayersToTheFrontInReverseOrder)
{
    OpenBook wanted(Book(Layer(2) + Layer(1) + Layer(3)));
    OpenBook notWanted(Book(Layer(1) + Layer(2) + Layer(3)));
    ASSERT_TRUE(wanted.Document() && notWanted.Document());
    const std::vector<uint32_t> expected = Drawn(wanted.Document());
    // Makes sure the reversed and the unreversed order draw differently, as red and blue overlap;
    // otherwise the match below would prove nothing about order.
    ASSERT_NE(Drawn(notWanted.Document()), expected);
    OpenBook source(Book(Layer(1) + Layer(2)));
    OpenBook book(Book(Layer(3)));
    ASSERT_TRUE(source.Document() && book.Document());
    IQuirPage* from = source.Document()->GetPage(1);
    IQuirPage* into = book.Document()->GetPage(1);
    ASSERT_TRUE(from && into);
    // Taken as the interface first and then as the class, so that the compiler makes the step from
    // base to derived.
    auto* editor = static_cast<CQuirPageEditor*>(static_cast<IQuirPageEditor*>(into->CastTo(127)));
    ASSERT_EQ(editor->ImportPage(from, 1.0, false, 1, nullptr), 0);
    // Both pages are released, each by its own document, before the book is drawn and saved.
    source.Document()->ReleasePageObject(from);
    book.Document()->ReleasePageObject(into);
    EXPECT_EQ(Drawn(book.Document()), expected);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    // Two imported layers and the page's own one.
    EXPECT_EQ(BookItemXPath(book.Folder() + "/book.quir", "/Doc_0/Page_1/Content.xml", "count(/Page/Content/Layer)"),
              "3");
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Drawn(reopened), expected);
}
