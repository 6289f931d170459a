// Page import: a page of another book brought into a page, saved in place,
// and the book opened again and drawn, compared with a book built directly
// with both contents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "package/XdaPackage.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"
#include "zem/QuirPage.h"

namespace {

// The own page: a red rectangle drawn with a path of its resource part.
std::string RectPage()
{
    // BaseRef 3 is the path and DrawParam 2 the red fill in kRectResources.
    return R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
           R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content></Page>)";
}

// The rectangle covers 10..40 by 10..30 and so overlaps the triangle's left corner. Its IDs 2 and
// 3 are also those of the triangle's colour space and shading, which forces an import to renumber.
const char kRectResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path>)"
    R"(</Paths></Res>)";

// The imported page: a green triangle, a shading whose IDs (`space`,
// `unit`) are the own page's in the source book.
std::string TrianglePage(const char* unit = "3", const char* extra = "")
{
    // Block 50 and object 51 repeat the own page's IDs on purpose. The text in extra goes in after
    // Content, as a further child of Page.
    return std::string(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                       R"(<PageObject ID="51" BaseRef=")") +
           unit + R"("/></PageBlock></Layer></Content>)" + extra + "</Page>";
}

// Builds a resource part with one colour space and one triangle shading that refers to it by its
// ID.
std::string TriangleResources(const char* points[3], const char* space = "2", const char* unit = "3")
{
    std::string res = std::string(R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID=")") + space +
                      R"(" Type="RGB"/></ColorSpaces><Shadings><TriShd ID=")" + unit + R"("><ColorSpace>)" + space +
                      "</ColorSpace>";
    // All three corners have the same colour, so the triangle comes out in one even green.
    for (int i = 0; i < 3; ++i)
        res += std::string(R"(<Point Pos=")") + points[i] + R"("><Color Value="[R 0 160 0]"/></Point>)";
    return res + "</TriShd></Shadings></Res>";
}

const char* kTriangle[3] = {"30 20", "70 20", "50 50"};
// Each coordinate of kTriangle halved, such as 70 20 to 35 10: what an import at scale 0.5 has to
// draw.
const char* kHalfTriangle[3] = {"15 10", "35 10", "25 25"};

// A whole one-page book as a map from item path to content. Callers replace, add or erase single
// items to get their variants.
BookItems PageBook(const std::string& page, const std::string& resources)
{
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", OnePageDocument("0.2645833333", "0 0 100 80")},
            {u"/Doc_0/Page_1/Content.xml", page},
            {u"/Doc_0/Page_1/Res.xml", resources}};
}

// This book and TriangleBook use the same four IDs (2, 3, 50 and 51) for different things, so
// their pages cannot be joined without moving some.
BookItems RectBook() { return PageBook(RectPage(), kRectResources); }
BookItems TriangleBook() { return PageBook(TrianglePage(), TriangleResources(kTriangle)); }

// One page with the rectangle's layer and the triangle's (`triangleFirst`:
// the triangle's below), each unit from its own resource part (IDs apart).
BookItems OverlaidBook(const char* triangle[3], bool triangleFirst)
{
    const std::string rectLayer =
        R"(<Layer><PageBlock ID="50"><PageObject ID="51" BaseRef="3" DrawParam="2"/></PageBlock></Layer>)";
    // IDs 60, 61, 72 and 73 are free in the rectangle's layer, so this book needs no renumbering.
    const std::string triangleLayer =
        R"(<Layer><PageBlock ID="60"><PageObject ID="61" BaseRef="73"/></PageBlock></Layer>)";
    // Layers are drawn in document order, so the one written last lies on top.
    const std::string page = R"(<Page><PageRes>Res.xml</PageRes><PageRes>Res2.xml</PageRes><Content>)" +
                             (triangleFirst ? triangleLayer + rectLayer : rectLayer + triangleLayer) +
                             "</Content></Page>";
    BookItems items = PageBook(page, kRectResources);
    items[u"/Doc_0/Page_1/Res2.xml"] = TriangleResources(triangle, "72", "73");
    return items;
}

std::vector<uint32_t> Drawn(const BookItems& items)
{
    OpenBook book(items);
    std::vector<uint32_t> pixels;
    // EXPECT and not ASSERT, because ASSERT can only return from a void function. A book that
    // fails to open gives an empty picture.
    EXPECT_NE(book.Document(), nullptr);
    if (book.Document()) {
        EXPECT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    }
    return pixels;
}

// Page 1 of the saved book: its drawing and every object ID it holds (page
// blocks, page objects, members of its resource parts), repeated ones twice.
struct SavedPage {
    std::vector<uint32_t> pixels;
    // A multiset keeps repeated IDs, which is how the tests find two things that share one.
    std::multiset<int32_t> ids;
};

// Goes down into nested page blocks, so IDs at any depth are collected. Null entries in the lists
// are passed over.
void CollectBlockIds(const QuirList<CQuirPageBlock>& blocks, std::multiset<int32_t>& ids)
{
    for (const auto& block : blocks) {
        if (!block)
            continue;
        ids.insert(block->ID);
        for (const auto& object : block->PageObject)
            if (object)
                ids.insert(object->ID);
        CollectBlockIds(block->PageBlock, ids);
    }
}

// Opens the saved book through a second file object, so the result comes from what was written and
// not from the edited page in memory. On a failure it returns what it has so far, which then
// differs from the expected picture or ID count.
SavedPage ReadSaved(const OpenBook& book)
{
    SavedPage saved;
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = ReopenBook(book, file);
    if (!document)
        return saved;
    EXPECT_EQ(DrawPage(document, 1, saved.pixels), 0);
    IQuirPage* fetched = document->GetPage(1);
    if (!fetched)
        return saved;
    auto* page = static_cast<CQuirPage*>(fetched);
    // The page has to be loaded before its part can be read, so the order of these conditions
    // matters.
    if (page->EnsureLoaded(2) == 0 && page->GetPart() && page->GetPart()->Content) {
        for (const auto& layer : page->GetPart()->Content->Layer)
            if (layer)
                CollectBlockIds(layer->PageBlock, saved.ids);
        // Adds the keys of each resource part's ID table to those found in the layers.
        if (CQuirResourceContainer* resources = page->GetResourceContainer())
            for (int32_t i = 0; i < resources->GetPartCount(); ++i)
                for (const auto& [id, member] : resources->PartAt(i)->IdTable())
                    saved.ids.insert(id);
    }
    document->ReleasePageObject(fetched);
    return saved;
}

// Returns null for a null page or one without an editor. The cast goes through the interface type,
// since that is what CastTo(127) points to; only from there can it go on to the class.
CQuirPageEditor* EditorOf(IQuirPage* page)
{
    auto* editor = page ? static_cast<IQuirPageEditor*>(page->CastTo(127)) : nullptr;
    return static_cast<CQuirPageEditor*>(editor);
}

// Page 1 of `source` imported into page 1 of `book` (with the source's
// document resources when asked); `inspect` sees the source page after a
// successful import. False when the import fails.
template <typename Inspect>
bool ImportFirstPage(const OpenBook& source, const OpenBook& book, double scale, int32_t contentMode,
                     bool documentResources, Inspect inspect)
{
    if (!source.Document() || !book.Document())
        return false;
    IQuirPage* from = source.Document()->GetPage(1);
    IQuirPage* into = book.Document()->GetPage(1);
    CQuirPageEditor* editor = EditorOf(into);
    // The last argument is the page whose document resources should come along: the source page
    // itself, or null for none. Without an editor the result is -1, which fails the check below.
    const int32_t result =
        editor ? editor->ImportPage(from, scale, false, contentMode, documentResources ? from : nullptr) : -1;
    EXPECT_EQ(result, 0);
    // Runs before the pages are released, while the source page is still held.
    if (result == 0)
        inspect(*static_cast<CQuirPage*>(from));
    source.Document()->ReleasePageObject(from);
    book.Document()->ReleasePageObject(into);
    return result == 0;
}

// The same import for tests that need no look at the source page.
bool ImportFirstPage(const OpenBook& source, const OpenBook& book, double scale, int32_t contentMode,
                     bool documentResources = false)
{
    return ImportFirstPage(source, book, scale, contentMode, documentResources, [](CQuirPage&) {});
}

// Writes the book in place. The tests call it after the import and before ReadSaved or SavedXPath,
// which read the saved book.
void Save(const OpenBook& book)
{
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Save(0), 0);
}

}  // namespace

TEST(PageImportTest, ImportedPageIsSavedAndDrawnOverTheOwnContent)
{
    // One way to import, with a book built by hand that must draw the same.
    struct Case {
        const char* name;
        double scale;
        int32_t contentMode;
        BookItems expected;
    };
    // Content mode 0 puts the imported layer above the own content, mode 1 below it. The third
    // case halves the imported page only; the rectangle keeps its size.
    const Case cases[] = {
        {"over", 1.0, 0, OverlaidBook(kTriangle, false)},
        {"under", 1.0, 1, OverlaidBook(kTriangle, true)},
        {"half size", 0.5, 0, OverlaidBook(kHalfTriangle, false)},
    };
    const std::vector<uint32_t> own = Drawn(RectBook());
    // If they did not overlap, both orders would give the same picture and the content mode would
    // go untested.
    ASSERT_NE(Drawn(cases[0].expected), Drawn(cases[1].expected));  // the two overlap
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> wanted = Drawn(c.expected);
        // Without this, an import that does nothing could pass.
        ASSERT_NE(wanted, own);
        OpenBook source(TriangleBook());
        OpenBook book(RectBook());
        ASSERT_NE(source.Document(), nullptr);
        ASSERT_NE(book.Document(), nullptr);
        // Drawn before the import, to show later that copying and renumbering left the source as
        // it was.
        std::vector<uint32_t> sourceBefore;
        ASSERT_EQ(DrawPage(source.Document(), 1, sourceBefore), 0);
        ASSERT_TRUE(ImportFirstPage(source, book, c.scale, c.contentMode));
        Save(book);
        const SavedPage saved = ReadSaved(book);
        EXPECT_EQ(saved.pixels, wanted);
        // Two blocks, two objects, a path, a draw parameter, a shading and its colour space.
        EXPECT_EQ(saved.ids.size(), 8u);
        // A set drops repeats, so equal sizes mean that no ID occurs twice. Both books started
        // with 2, 3, 50 and 51, so this holds only if the import moved the incoming ones.
        EXPECT_EQ(std::set<int32_t>(saved.ids.begin(), saved.ids.end()).size(), saved.ids.size());
        // The source book keeps its own numbering.
        std::vector<uint32_t> sourceAfter;
        ASSERT_EQ(DrawPage(source.Document(), 1, sourceAfter), 0);
        EXPECT_EQ(sourceAfter, sourceBefore);
    }
}

TEST(PageImportTest, SourceDocumentResourcesComeWithThePage)
{
    // The source's shading lies in its document's public part.
    BookItems sourceItems = PageBook(TrianglePage().replace(0, std::strlen("<Page><PageRes>Res.xml</PageRes>"), "<Page>"), "");
    // The page no longer names this part, so the shading can be found only through the document.
    sourceItems.erase(u"/Doc_0/Page_1/Res.xml");
    // The usual one-page document plus a PublicRes entry, which makes the shading a resource of
    // the document and not of the page.
    sourceItems[u"/Doc_0/Document.xml"] =
        R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
        R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
        R"(<PublicRes>PublicRes.xml</PublicRes></CommonData><Pages><PageSet Count="1">)"
        R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";
    sourceItems[u"/Doc_0/PublicRes.xml"] = TriangleResources(kTriangle);
    OpenBook source(sourceItems);
    OpenBook book(RectBook());
    // With true the source page is passed as the last argument of ImportPage too, which asks for
    // its document's resources.
    ASSERT_TRUE(ImportFirstPage(source, book, 1.0, 0, true));
    Save(book);
    const SavedPage saved = ReadSaved(book);
    // The picture must match the one where the shading comes from a page's own part, so the
    // expected book stays the same.
    EXPECT_EQ(saved.pixels, Drawn(OverlaidBook(kTriangle, false)));
    EXPECT_EQ(std::set<int32_t>(saved.ids.begin(), saved.ids.end()).size(), saved.ids.size());
}

// An import takes the content layers only: the source page's template
// pages are not copied (nothing in the book would name them).
TEST(PageImportTest, TemplatesOfTheSourcePageStayBehind)
{
    BookItems sourceItems = TriangleBook();
    // Declares template page 5 and has the page set use it, so page 1 gets the template without
    // naming it itself.
    sourceItems[u"/Doc_0/Document.xml"] =
        R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
        R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
        R"(<TemplatePage ID="5" BaseLoc="Tpl_5/Content.xml"/></CommonData><Pages><PageSet Count="1" Template="[5]">)"
        R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";
    // The template's block is empty and draws nothing. A copied template would not show in the
    // picture, which is why the test also looks at the names of the package's items.
    sourceItems[u"/Doc_0/Tpl_5/Content.xml"] = R"(<Page><Content><Layer><PageBlock ID="40"/></Layer></Content></Page>)";
    OpenBook source(sourceItems);
    OpenBook book(RectBook());
    ASSERT_NE(source.Document(), nullptr);
    ASSERT_NE(book.Document(), nullptr);
    {
        IQuirPage* from = source.Document()->GetPage(1);
        IQuirPage* into = book.Document()->GetPage(1);
        // The template IDs are read only after the page is loaded. Checking them shows that the
        // source page really has a template, as otherwise there would be nothing to leave behind.
        ASSERT_EQ(static_cast<CQuirPage*>(from)->EnsureLoaded(2), 0);
        ASSERT_EQ(static_cast<CQuirPage*>(from)->GetTemplateIds(), std::vector<int32_t>{5});
        CQuirPageEditor* editor = EditorOf(into);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->ImportPage(from, 1.0, false, 0, nullptr), 0);
        source.Document()->ReleasePageObject(from);
        book.Document()->ReleasePageObject(into);
    }
    Save(book);
    EXPECT_EQ(ReadSaved(book).pixels, Drawn(OverlaidBook(kTriangle, false)));
    std::vector<CWideString> items;
    // Lists the items of the target book's package after the save.
    ASSERT_EQ(static_cast<CQuirDocument*>(book.Document())->GetFileContext()->GetPackage()->ListItems(u"/", items), 0);
    for (const CWideString& item : items)
        EXPECT_EQ(std::u16string(item.GetText()).find(u"Tpl_5"), std::u16string::npos);
}

TEST(PageImportTest, BadArgumentsAndUncopiablePagesChangeNothing)
{
    OpenBook source(TriangleBook());
    OpenBook book(RectBook());
    ASSERT_NE(source.Document(), nullptr);
    ASSERT_NE(book.Document(), nullptr);
    // The own page as it is before any of the refused imports.
    const std::vector<uint32_t> before = Drawn(RectBook());
    IQuirPage* from = source.Document()->GetPage(1);
    IQuirPage* into = book.Document()->GetPage(1);
    CQuirPageEditor* editor = EditorOf(into);
    ASSERT_NE(editor, nullptr);
    // A null source has a code of its own, 8; a page imported into itself counts as a bad
    // argument, 5.
    EXPECT_EQ(editor->ImportPage(nullptr, 1.0, false, 0, nullptr), 8);
    EXPECT_EQ(editor->ImportPage(into, 1.0, false, 0, nullptr), 5);  // itself
    {
        // Another page of the same book: its IDs cannot be moved apart yet.
        BookItems twoPages = RectBook();
        // Two pages with the same content and resources, so that every ID on the second page is
        // taken on the first.
        twoPages[u"/Doc_0/Document.xml"] =
            R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
            R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
            R"(</CommonData><Pages><PageSet Count="2">)"
            R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/><Page ID="12" BaseLoc="Page_2/Content.xml"/>)"
            R"(</PageSet></Pages></Document>)";
        twoPages[u"/Doc_0/Page_2/Content.xml"] = RectPage();
        twoPages[u"/Doc_0/Page_2/Res.xml"] = kRectResources;
        OpenBook same(twoPages);
        ASSERT_NE(same.Document(), nullptr);
        IQuirPage* first = same.Document()->GetPage(1);
        IQuirPage* second = same.Document()->GetPage(2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Code 7 and an unmodified editor: the import is refused before it changes the target
        // page.
        EXPECT_EQ(EditorOf(first)->ImportPage(second, 1.0, false, 0, nullptr), 7);
        EXPECT_FALSE(EditorOf(first)->IsModified());
        // The document's edit part records why the import could not be done, and the text must
        // mention the own document.
        auto* edit = static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(same.Document()->CastTo(108)));
        EXPECT_NE(edit->GetMissingWriter().find(u"own document"), std::u16string::npos);
        same.Document()->ReleasePageObject(second);
        same.Document()->ReleasePageObject(first);
    }
    // A scale must be finite and greater than zero. The third argument is true here and false in
    // the other imports, and the check applies all the same.
    for (double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(editor->ImportPage(from, scale, true, 0, nullptr), 5) << scale;
    EXPECT_FALSE(editor->IsModified());
    source.Document()->ReleasePageObject(from);
    book.Document()->ReleasePageObject(into);
    // Saving after all the refusals must give the same picture as the book that was never touched.
    Save(book);
    const SavedPage saved = ReadSaved(book);
    EXPECT_EQ(saved.pixels, before);
}

namespace {

// The source page's actions: Gotos to itself (page 1) and to page 2, a URI,
// and a timeline animating its page object; its shading holds a Goto to
// itself and one to page 2.
const char kBehaviour[] =
    R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="1" Type="XYZ" Left="10" Top="20"/></Goto></Action>)"
    R"(<Action Event="LMU"><Goto><Dest PageNum="2" Type="Fit"/></Goto></Action>)"
    R"(<Action Event="ME"><URI URI="https://example.org/"/></Action></Actions>)"
    R"(<TimeLine ID="31"><Animation Trigger="Click"><RefIDList>[51]</RefIDList>)"
    R"(<SimpleAnimation From="1" To="0.25" Duration="1.5" AttributeName="Alpha"/></Animation></TimeLine>)";

// The triangle's book with behaviour added to the page and to its shading, and a second page for
// the Gotos to aim at.
BookItems BehaviourBook()
{
    std::string resources = TriangleResources(kTriangle);
    // The search text includes the 2, so it finds the shading's reference and not the colour
    // space's definition. The replaced length is 0, so the actions are inserted just before it,
    // inside TriShd.
    resources.replace(resources.find("<ColorSpace>2"), 0,
                      R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="1" Type="Fit"/></Goto>)"
                      R"(<Goto><Dest PageNum="2" Type="Fit"/></Goto></Action></Actions>)");
    BookItems items = PageBook(TrianglePage("3", kBehaviour), resources);
    items[u"/Doc_0/Document.xml"] =
        R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
        R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
        R"(</CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
        R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages></Document>)";
    // An empty page, so that page number 2 exists in the source book.
    items[u"/Doc_0/Page_2/Content.xml"] = R"(<Page><Content><Layer><PageBlock ID="70"/></Layer></Content></Page>)";
    return items;
}

// Evaluates an XPath on one item of the saved book file and returns the result as text, counts
// included. It sees only what Save has written.
std::string SavedXPath(const OpenBook& book, const char* item, const std::string& xpath)
{
    return BookItemXPath(book.Folder() + "/book.quir", item, xpath);
}

// The Gotos of a holder: page number (0 without) and Left, in order.
std::vector<std::pair<int32_t, double>> Gotos(const CQuirActions* actions)
{
    // Flattens all entries into one list, so the tests can compare page numbers and positions in a
    // single step. A null holder gives an empty list.
    std::vector<std::pair<int32_t, double>> gotos;
    if (actions)
        for (const auto& entry : actions->Action)
            if (entry)
                for (const auto& item : entry->Operations)
                    if (item && item->GetActionType() == QUIR_ACTION_GOTO) {
                        // The action type was checked just above, which is what makes this cast
                        // valid.
                        const CQuirDest& dest = static_cast<const CQuirGotoAction&>(*item).Dest;
                        gotos.emplace_back(dest.PageNum, dest.Left);
                    }
    return gotos;
}

}  // namespace

TEST(PageImportTest, ActionsAndTimelineComeWithThePage)
{
    OpenBook source(BehaviourBook());
    // The target page (ID 11) already has a timeline: the animation joins it.
    OpenBook book(PageBook(RectPage().replace(RectPage().size() - 7, 0,
                                              R"(<TimeLine ID="80"><Animation Trigger="Click"><RefIDList>[51])"
                                              R"(</RefIDList><SimpleAnimation From="1" To="0.5" Duration="1")"
                                              R"( AttributeName="Alpha"/></Animation></TimeLine>)"),
                           kRectResources));
    ASSERT_TRUE(ImportFirstPage(source, book, 0.5, 0, false, [](CQuirPage& sourcePage) {
        // The source keeps its own Gotos, in place.
        const std::vector<std::pair<int32_t, double>> own{{1, 10.0}, {2, 0.0}};
        // The import changes destinations only in the copy: the source still has page number 1
        // with Left 10, and Left 0 for the Goto without one.
        EXPECT_EQ(Gotos(sourcePage.GetPart()->Actions.get()), own);
        EXPECT_EQ(sourcePage.GetPart()->Actions->Action.size(), 3u);
        EXPECT_NE(sourcePage.GetPart()->TimeLine, nullptr);
        CQuirResourceContainer* resources = sourcePage.GetResourceContainer();
        ASSERT_NE(resources, nullptr);
        CQuirGraphic* shading = nullptr;
        // Looks for the shading under its old ID 3, so finding it also shows that the source's
        // resources were not renumbered.
        for (const auto& [id, member] : resources->PartAt(0)->IdTable())
            if (id == 3)
                shading = dynamic_cast<CQuirGraphic*>(member);
        // Fails if ID 3 is gone or is not a graphic, before its actions are read.
        ASSERT_NE(shading, nullptr);
        const std::vector<std::pair<int32_t, double>> unitGotos{{1, 0.0}, {2, 0.0}};
        EXPECT_EQ(Gotos(shading->Actions.get()), unitGotos);
    }));
    Save(book);
    const char* page = "/Doc_0/Page_1/Content.xml";
    // The Goto to page 2 is dropped with its entry; the one to the source
    // page lands on the target page, its view at the content's scale.
    EXPECT_EQ(SavedXPath(book, page, "count(/Page/Actions/Action)"), "2");
    EXPECT_EQ(SavedXPath(book, page, "count(//Goto)"), "1");
    // The source named the page by its number, 1. The copy names the target page by its ID, 11.
    EXPECT_EQ(SavedXPath(book, page, "string(//Goto/Dest/@PageID)"), "11");
    // Left was 10 in the source, and the content came in at scale 0.5, so 10 × 0.5 = 5.
    EXPECT_EQ(SavedXPath(book, page, "string(//Goto/Dest/@Left)"), "5");
    EXPECT_EQ(SavedXPath(book, page, "string(//URI/@URI)"), "https://example.org/");
    // Both animations, the imported one on the imported object's moved ID.
    EXPECT_EQ(SavedXPath(book, page, "count(/Page/TimeLine/Animation)"), "2");
    // Content mode 0 puts the imported layer after the own one, so Layer[2] holds the imported
    // object. Its old ID 51 belongs to the own object and has to change.
    const std::string moved = SavedXPath(book, page, "string(/Page/Content/Layer[2]//PageObject/@ID)");
    EXPECT_NE(moved, "51");
    // Left at [51], the imported animation would move the own rectangle instead of the triangle.
    EXPECT_EQ(SavedXPath(book, page, "string(/Page/TimeLine/Animation[2]/@RefIDList)"), "[" + moved + "]");
    // The copied shading's Gotos: the one to its page lands on the target page.
    std::vector<CWideString> items;
    ASSERT_EQ(static_cast<CQuirDocument*>(book.Document())->GetFileContext()->GetPackage()->ListItems(u"/", items), 0);
    std::string copiedRes;
    for (const CWideString& item : items) {
        const std::u16string name(item.GetText());
        // The copied resource part is known only by pieces of its name, so the package's items are
        // searched for it.
        if (name.find(u"Ins_") != std::u16string::npos && name.find(u"Res.xml") != std::u16string::npos)
            copiedRes = platform::Utf16ToUtf8(name).value_or("");
    }
    ASSERT_FALSE(copiedRes.empty());
    // Here both Gotos sat in one action. Only the one for page 2 is dropped, and the action stays
    // with the other.
    EXPECT_EQ(SavedXPath(book, copiedRes.c_str(), "count(//TriShd/Actions//Goto)"), "1");
    EXPECT_EQ(SavedXPath(book, copiedRes.c_str(), "string(//TriShd/Actions//Goto/Dest/@PageID)"), "11");
    // The own timeline, the imported one and the actions leave the drawing alone: it is the
    // rectangle with the half-size triangle on it.
    EXPECT_EQ(ReadSaved(book).pixels, Drawn(OverlaidBook(kHalfTriangle, false)));
}

// A page without a timeline takes the copied one, its ID moved.
TEST(PageImportTest, TimelineOfTheSourceBecomesThePagesOwn)
{
    OpenBook source(BehaviourBook());
    OpenBook book(RectBook());
    // The target has no timeline this time, and the scale is 1.
    ASSERT_TRUE(ImportFirstPage(source, book, 1.0, 0));
    Save(book);
    const char* page = "/Doc_0/Page_1/Content.xml";
    EXPECT_EQ(SavedXPath(book, page, "count(/Page/TimeLine/Animation)"), "1");
    // The whole timeline is copied, so it needs an ID that is free in the target book and does not
    // keep 31.
    const std::string id = SavedXPath(book, page, "string(/Page/TimeLine/@ID)");
    EXPECT_FALSE(id.empty());
    EXPECT_NE(id, "31");
    const std::string moved = SavedXPath(book, page, "string(/Page/Content/Layer[2]//PageObject/@ID)");
    // The reference inside the copied timeline follows the object to its new ID, just as when an
    // animation joins an existing timeline.
    EXPECT_EQ(SavedXPath(book, page, "string(/Page/TimeLine/Animation/@RefIDList)"), "[" + moved + "]");
    // At scale 1 the position stays as the source had it.
    EXPECT_EQ(SavedXPath(book, page, "string(//Goto/Dest/@Left)"), "10");
}
