// The page editor: edits saved in place and the page drawn again, compared
// with a book built directly with the edit.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "fonts/FontManager.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"
#include "serializers/TreeEnumerator.h"
#include "zem/QuirPage.h"
#include "zem/QuirResources.h"

namespace {

// A red rectangle (10, 10)-(40, 30) and, over it, a blue one (20, 20)-(60, 50).
const char kTwoRects[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
    R"(</PageBlock></Layer></Content></Page>)";
// The same rectangles with the blue one placed first, so under the red.
const char kBlueUnder[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="52" BaseRef="4" DrawParam="5"/><PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
    R"(</PageBlock></Layer></Content></Page>)";
// The same page built with the blue rectangle left out.
const char kRedOnly[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
    R"(</PageBlock></Layer></Content></Page>)";
// Path 3 covers (10, 10) to (40, 30) and path 4 covers (20, 20) to (60, 50). They share (20, 20)
// to (40, 30), and the colour there tells which was drawn last; the tests on order depend on this
// overlap.
const char kResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
    R"(<DrawParam ID="5"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path>)"
    R"(<Path ID="4" Fill="true" Stroke="false"><AbbreviatedData>R 20 20 40 30</AbbreviatedData></Path></Paths></Res>)";

// The items are keyed by their path in the book, so other helpers start from this set and replace
// or add single entries. The unit 0.2645833333 is 25.4 / 96, a 96th of an inch in millimetres, and
// the page measures 100 by 80 such units.
BookItems Book(const char* page)
{
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", OnePageDocument("0.2645833333", "0 0 100 80")},
            {u"/Doc_0/Page_1/Content.xml", page},
            {u"/Doc_0/Page_1/Res.xml", kResources}};
}

// Text units draw with the fonts the cache registers as pages read their resources.
void WithFonts(IQuirDocument* document)
{
    // A null document is let through so that callers can report it themselves. The cast is
    // unchecked: the document has to be a CQuirDocument.
    if (document)
        CZemFontCache::EnsureCreated(static_cast<CQuirDocument*>(document)->GetFileContext());
}

// The book file of `book` opened afresh and page 1 drawn.
std::vector<uint32_t> DrawSaved(const OpenBook& book, QuirRect* physicalBox = nullptr)
{
    // Declared before the document and kept to the end of the function, because the reopened
    // document comes from this file object.
    CQuirFile file(u"/nonexistent", nullptr);
    std::vector<uint32_t> pixels;
    IQuirDocument* document = ReopenBook(book, file);
    // The empty vector returned here differs from a drawn page, so a book that does not open makes
    // the caller's comparison fail instead of crashing it.
    if (!document)
        return pixels;
    WithFonts(document);
    // The box is written only if the page opens. Callers therefore pass a zeroed rectangle, which
    // then fails their checks on its edges.
    if (physicalBox) {
        IQuirPage* page = document->GetPage(1);
        if (page) {
            page->GetBox(0, physicalBox);
            // The page is given back before the document draws it by number.
            document->ReleasePageObject(page);
        }
    }
    EXPECT_EQ(DrawPage(document, 1, pixels), 0);
    return pixels;
}

// The open book saved in place.
void SaveBook(const OpenBook& book)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on, and
    // its later checks run against whatever the book's file holds.
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Save(0), 0);
}

// Page 1 of a book built from `items`, drawn.
std::vector<uint32_t> DrawnBook(const BookItems& items)
{
    OpenBook book(items);
    WithFonts(book.Document());
    std::vector<uint32_t> pixels;
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The null check
    // after it keeps DrawPage from running without a document, and the caller gets an empty
    // vector.
    EXPECT_NE(book.Document(), nullptr);
    if (book.Document()) {
        EXPECT_EQ(DrawPage(book.Document(), 1, pixels), 0);
    }
    return pixels;
}

// Page 1 of an open book and its editor; the page is released with the holder.
struct EditedPage {
    // A constructor cannot use ASSERT, so a failure leaves `editor` null and the test has to check
    // it before use. The holder must be destroyed before the book, because releasing the page goes
    // through the book's document.
    explicit EditedPage(const OpenBook& book) : document(book.Document())
    {
        page = document ? document->GetPage(1) : nullptr;
        editor = page ? static_cast<IQuirPageEditor*>(page->CastTo(127)) : nullptr;
    }
    ~EditedPage() { Release(); }
    // Tests call this ahead of the save, and the destructor calls it again; clearing `page` makes
    // the second call do nothing. `editor` keeps its old value and must not be used once the page
    // is released.
    void Release()
    {
        if (page)
            document->ReleasePageObject(page);
        page = nullptr;
    }
    IQuirDocument* document;
    IQuirPage* page = nullptr;
    IQuirPageEditor* editor = nullptr;
};

}  // namespace

TEST(PageEditorTest, RemovedObjectIsGoneAfterTheSave)
{
    const std::vector<uint32_t> wanted = DrawnBook(Book(kRedOnly));

    OpenBook book(Book(kTwoRects));
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> before;
    ASSERT_EQ(DrawPage(book.Document(), 1, before), 0);
    // If both pages drew alike, the comparison at the end would pass even when nothing was
    // removed.
    ASSERT_NE(before, wanted);  // the blue rectangle shows
    EditedPage edited(book);
    IQuirPage* page = edited.page;
    IQuirPageEditor* editor = edited.editor;
    ASSERT_NE(editor, nullptr);
    // The page and its editor lead to each other: 127 asks for the editor and 52 for the page,
    // from either side.
    EXPECT_EQ(editor->CastTo(127), editor);
    EXPECT_EQ(editor->CastTo(52), page);
    EXPECT_EQ(editor->RemovePageObject(99, false), 3005);
    // Block 50 does exist on the page, but only page objects can be removed this way, so the
    // result is the same 3005 as for the unknown ID 99.
    EXPECT_EQ(editor->RemovePageObject(50, false), 3005);  // a page block
    ASSERT_NE(page->GetObjectByID(52), nullptr);
    // With false only the object goes and its unit stays in the resources. The change shows in the
    // open page at once, before any save.
    ASSERT_EQ(editor->RemovePageObject(52, false), 0);
    EXPECT_EQ(page->GetObjectByID(52), nullptr);
    EXPECT_NE(page->GetObjectByID(51), nullptr);
    edited.Release();
    SaveBook(book);
    // The picture comes from the saved file opened again, not from the document in memory, so it
    // shows what the save wrote.
    EXPECT_EQ(DrawSaved(book), wanted);
}

namespace {

// The rectangles' paths in the document's public resources and the draw
// parameters in the page's own part, which the kernel can write again.
BookItems PublicPathsBook(const char* page)
{
    // The resource text is cut in two at the Paths element. The first half gets a closing tag, the
    // second a new opening one, and together they hold the same units and parameters as before.
    const std::string res(kResources);
    const size_t paths = res.find("<Paths>");
    BookItems items = Book(page);
    std::string document = OnePageDocument("0.2645833333", "0 0 100 80");
    // The text made by OnePageDocument must contain this closing tag. If find fails, insert throws
    // and the test stops there.
    document.insert(document.find("</CommonData>"), "<PublicRes>PublicRes.xml</PublicRes>");
    items[u"/Doc_0/Document.xml"] = document;
    items[u"/Doc_0/PublicRes.xml"] = R"(<Res BaseLoc="Res">)" + res.substr(paths);
    items[u"/Doc_0/Page_1/Res.xml"] = res.substr(0, paths) + "</Res>";
    return items;
}

// The book of Book(page) with a second page whose own objects use the first
// page's resource part.
BookItems TwoPagesOnePartBook(const char* page)
{
    BookItems items = Book(page);
    std::string document = OnePageDocument("0.2645833333", "0 0 100 80");
    // Has to match the text of OnePageDocument exactly, since replace throws when the search finds
    // nothing.
    const std::string one = R"(<PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)";
    document.replace(document.find(one), one.size(),
                     R"(<PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
                     R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/>)");
    items[u"/Doc_0/Document.xml"] = document;
    // The second page uses only the red path 3 and never the blue path 4. It names the first
    // page's part, and that alone is enough to keep the blue unit.
    items[u"/Doc_0/Page_2/Content.xml"] =
        R"(<Page><PageRes>/Doc_0/Page_1/Res.xml</PageRes><Content><Layer><PageBlock ID="60">)"
        R"(<PageObject ID="61" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content></Page>)";
    return items;
}

}  // namespace

// Removing the blue rectangle's object with its unit: the unit goes from the
// page's part unless something may still draw it.
TEST(PageEditorTest, RemovedObjectReleasesItsUnitWhenNothingElseUsesIt)
{
    const std::vector<uint32_t> redOnly = DrawnBook(Book(kRedOnly));
    // Composite 7 draws path 4 but no object places the composite. The blue unit is kept even so,
    // because the composite could still need it.
    BookItems alsoInComposite = Book(kTwoRects);
    std::string res = kResources;
    res.insert(res.find("</Res>"), R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="7" Width="40" Height="30">)"
                                   R"(<Content><Layer><PageBlock ID="70"><PageObject ID="71" BaseRef="4" DrawParam="5"/>)"
                                   R"(</PageBlock></Layer></Content></CompositeGraphicUnit></CompositeGraphicUnits>)");
    alsoInComposite[u"/Doc_0/Page_1/Res.xml"] = res;
    BookItems inPublicComposite = Book(kTwoRects);
    std::string document = OnePageDocument("0.2645833333", "0 0 100 80");
    document.insert(document.find("</CommonData>"), "<PublicRes>PublicRes.xml</PublicRes>");
    // Here the composite lies in the document's public part while path 4 stays in the page's own
    // part, so the use to be found is in another part than the unit.
    inPublicComposite[u"/Doc_0/Document.xml"] = document;
    inPublicComposite[u"/Doc_0/PublicRes.xml"] =
        R"(<Res BaseLoc="Res">)" + res.substr(res.find("<CompositeGraphicUnits>"));
    // Object 53 places path 4 a second time, moved by (30, 25), so removing object 52 still leaves
    // one use on the same page.
    const char* blueTwice = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                            R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
                            R"(<PageObject ID="53" BaseRef="4" DrawParam="5" CTM="1 0 0 1 30 25"/>)"
                            R"(</PageBlock></Layer></Content></Page>)";
    struct Case {
        const char* name;
        BookItems items;
        bool releaseUnit;
        // What the first removal returns: 0 when the request was met in full, 1 when the object
        // went but its unit had to stay.
        int32_t result;
        const char16_t* part;  // the item that holds the blue unit
        // Compared as text, because BookItemXPath returns the count as a string.
        const char* blueUnits;
    };
    const Case cases[] = {
        {"released", Book(kTwoRects), true, 0, u"/Doc_0/Page_1/Res.xml", "0"},
        {"kept without releaseUnit", Book(kTwoRects), false, 0, u"/Doc_0/Page_1/Res.xml", "1"},
        {"another object places it", Book(blueTwice), true, 1, u"/Doc_0/Page_1/Res.xml", "1"},
        {"a composite unit draws it", alsoInComposite, true, 1, u"/Doc_0/Page_1/Res.xml", "1"},
        {"a public composite unit draws it", inPublicComposite, true, 1, u"/Doc_0/Page_1/Res.xml", "1"},
        {"another page lists its part", TwoPagesOnePartBook(kTwoRects), true, 1, u"/Doc_0/Page_1/Res.xml", "1"},
        {"a public part holds it", PublicPathsBook(kTwoRects), true, 1, u"/Doc_0/PublicRes.xml", "1"},
    };
    // An ASSERT that fails in here ends the whole test, so the remaining cases are then not run.
    // The trace name tells which case was reached.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBook book(c.items);
        ASSERT_NE(book.Document(), nullptr);
        {
            // This inner scope releases the page before the book is saved.
            EditedPage edited(book);
            ASSERT_NE(edited.editor, nullptr);
            EXPECT_EQ(edited.editor->RemovePageObject(52, c.releaseUnit), c.result);
            EXPECT_EQ(edited.page->GetObjectByID(52), nullptr);  // removed even when its unit stays
            // The object is gone after the first call in each case, so a second call finds nothing
            // to remove.
            EXPECT_EQ(edited.editor->RemovePageObject(52, c.releaseUnit), 3005);
        }
        SaveBook(book);
        const std::string path = book.Folder() + "/book.quir";
        // Copies the path one character at a time from 16 to 8 bits, which is right only while the
        // paths are plain ASCII.
        const std::string part(c.part, c.part + std::char_traits<char16_t>::length(c.part));
        EXPECT_EQ(BookItemXPath(path, part.c_str(), "count(/Res/Paths/Path[@ID=4])"), c.blueUnits);
        // The red unit is still in use and must survive each removal.
        EXPECT_EQ(BookItemXPath(path, part.c_str(), "count(/Res/Paths/Path[@ID=3])"), "1");
        // Only the first two rows get this far. The rows with result 1 are left out, and the books
        // with a public part or a second page also have more items than the plain one.
        if (c.items.size() == Book(kTwoRects).size() && c.result == 0) {
            EXPECT_EQ(DrawSaved(book), redOnly);
        }
    }
}

TEST(PageEditorTest, BoxesAreStoredAndDrawn)
{
    const char* page50 = R"(<Page><Area><PhysicalBox>0 0 50 40</PhysicalBox><ApplicationBox>0 0 50 40</ApplicationBox>)"
                         R"(</Area><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                         R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
                         R"(</PageBlock></Layer></Content></Page>)";
    // This page states both boxes itself, 50 by 40, while the edited page starts with the 100 by
    // 80 of the document.
    const std::vector<uint32_t> wanted = DrawnBook(Book(page50));

    OpenBook book(Book(kTwoRects));
    EditedPage edited(book);
    IQuirPage* page = edited.page;
    IQuirPageEditor* editor = edited.editor;
    ASSERT_NE(editor, nullptr);
    const QuirRect box{0, 0, 50, 40};
    // An unknown box number and a missing rectangle are both refused with 5.
    EXPECT_EQ(editor->SetBox(4, &box), 5);
    EXPECT_EQ(editor->SetBox(0, nullptr), 5);
    // Both boxes are set, because the page drawn into `wanted` carries both of them.
    ASSERT_EQ(editor->SetBox(0, &box), 0);
    ASSERT_EQ(editor->SetBox(1, &box), 0);
    QuirRect read{};
    // The new box can be read back before the save. The rectangle starts zeroed, so the 50 can
    // only come from GetBox.
    EXPECT_EQ(page->GetBox(1, &read), 0);
    EXPECT_EQ(read.right, 50);
    edited.Release();
    SaveBook(book);
    QuirRect saved{};
    EXPECT_EQ(DrawSaved(book, &saved), wanted);
    EXPECT_EQ(saved.right, 50);
    EXPECT_EQ(saved.bottom, 40);
}

// Gives a page object the editor made its unit and draw parameter, bound
// against the page's resources.
void Place(IQuirPage* page, IQuirObject* made, int32_t unit, int32_t drawParam)
{
    // The casts and checks guard the calls below, but a failed ASSERT leaves only this helper and
    // the calling test goes on.
    auto* object = dynamic_cast<CQuirPageObject*>(made);
    auto* held = dynamic_cast<CQuirPage*>(page);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(held, nullptr);
    // Both IDs must be set before ResolvePageObject, which binds the object by them. Without that
    // step the new object would hold bare numbers and no unit to draw.
    object->BaseRef = unit;
    object->DrawParam = drawParam;
    EXPECT_EQ(ResolvePageObject(*object, held->GetResourceContainer(), 0), 0);
}

// The cast is not checked, so `made` has to be a page object. The test calls this only after Place
// has checked the same pointer.
int32_t IdOf(IQuirObject* made) { return dynamic_cast<CQuirPageObject*>(made)->ID; }

TEST(PageEditorTest, AddedObjectsAreSavedAndDrawn)
{
    // The blue rectangle placed before the red one (next to it), or in a
    // foreground layer made for it, or by index into a new layer.
    const char* blueOnly = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                           R"(<PageObject ID="51" BaseRef="4" DrawParam="5"/>)"
                           R"(</PageBlock></Layer></Content></Page>)";
    const std::vector<uint32_t> over = DrawnBook(Book(kTwoRects));
    const std::vector<uint32_t> under = DrawnBook(Book(kBlueUnder));
    // The two orders must differ, or the cases below could not tell a blue rectangle drawn over
    // the red one from one drawn under it.
    ASSERT_NE(over, under);

    struct Case {
        const char* name;
        const char* start;
        // An index past the last layer makes a new layer: the start pages have one layer, so 7 and
        // 3 both do. Index 0 goes into the layer already there.
        int32_t layerIndex;  // -1: by layer type
        int32_t layerType;
        bool nextToFirst;    // next to the first object of the start page
        bool moveRed;        // the red object removed and placed again
        // Points at one of the two pictures drawn above, which live until the test ends.
        const std::vector<uint32_t>* wanted;
    };
    const Case cases[] = {
        {"appended to the body layer", kRedOnly, -1, 4, false, false, &over},
        {"foreground layer made for it", kRedOnly, -1, 2, false, false, &over},
        {"new layer by index", kRedOnly, 7, 4, false, false, &over},
        {"into the first layer by index", kRedOnly, 0, 4, false, false, &over},
        {"red moved over blue into a new layer", blueOnly, 3, 2, false, true, &under},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBook book(Book(c.start));
        ASSERT_NE(book.Document(), nullptr);
        {
            EditedPage edited(book);
            ASSERT_NE(edited.editor, nullptr);
            IQuirObject* made = nullptr;
            // Object 51 of this start page is the blue one. It is removed, red goes into a new
            // foreground layer, and blue is added again. Blue comes last but must still be drawn
            // first, so the layer decides and not the order of the calls.
            if (c.moveRed) {
                ASSERT_EQ(edited.editor->RemovePageObject(51, false), 0);
                ASSERT_EQ(edited.editor->InsertPageObjectAt(c.layerIndex, c.layerType, &made, nullptr), 0);
                ASSERT_NE(made, nullptr);
                Place(edited.page, made, 3, 2);
                // The first object added is the blue one again, under the red.
                IQuirObject* blue = nullptr;
                // No layer is named here. The expected picture has blue under red, so the object
                // must not end up over the new foreground layer.
                ASSERT_EQ(edited.editor->AddPageObject(&blue), 0);
                Place(edited.page, blue, 4, 5);
                // Two objects made in one session must get different IDs. Place has already
                // checked both pointers.
                EXPECT_NE(IdOf(blue), IdOf(made));
            } else {
                ASSERT_EQ(edited.editor->InsertPageObjectAt(c.layerIndex, c.layerType, &made, nullptr), 0);
                ASSERT_NE(made, nullptr);
                Place(edited.page, made, 4, 5);
            }
        }
        SaveBook(book);
        EXPECT_EQ(DrawSaved(book), *c.wanted);
    }
}

TEST(PageEditorTest, ObjectPlacedNextToItsNeighbour)
{
    // Blue in the body layer, red in a foreground layer over it.
    const char* twoLayers = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                            R"(<PageObject ID="52" BaseRef="4" DrawParam="5"/></PageBlock></Layer>)"
                            R"(<Layer Type="Foreground"><PageBlock ID="60"><PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
                            R"(</PageBlock></Layer></Content></Page>)";
    const std::vector<uint32_t> blueOver = DrawnBook(Book(kTwoRects));
    const std::vector<uint32_t> redOver = DrawnBook(Book(kBlueUnder));
    ASSERT_NE(blueOver, redOver);
    // Checks the start page itself: red in the foreground layer hides blue where they overlap. The
    // second case can then only pass if the new blue lies over red.
    ASSERT_EQ(DrawnBook(Book(twoLayers)), redOver);

    // Next to red in the body layer: after it, so over it. Next to blue, but
    // into the foreground layer: blue lies elsewhere, so the new blue goes to
    // the end of the foreground layer, over red.
    struct Case {
        const char* start;
        int32_t layerType;
        int32_t neighbour;
    };
    // In the first case the neighbour is in the layer asked for, in the second it is not. Both
    // have to end in the same picture, blue over red.
    for (const Case& c : {Case{kRedOnly, 4, 51}, Case{twoLayers, 2, 52}}) {
        SCOPED_TRACE(c.layerType);
        OpenBook book(Book(c.start));
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        // The neighbour belongs to the open page, so it can be used only until that page is
        // released.
        IQuirObject* neighbour = edited.page->GetObjectByID(c.neighbour);
        ASSERT_NE(neighbour, nullptr);
        IQuirObject* made = nullptr;
        ASSERT_EQ(edited.editor->AddPageObjectToLayerNear(c.layerType, &made, neighbour), 0);
        Place(edited.page, made, 4, 5);
        edited.Release();
        SaveBook(book);
        EXPECT_EQ(DrawSaved(book), blueOver);
    }
}

TEST(PageEditorTest, RotatedPageIsSavedAndDrawn)
{
    // A quarter turn maps (x, y) to (-y, x): the page (0 0 100 80) becomes
    // (-80 0 80 100) and each rectangle turns with it, the blue one after
    // its own shift of 5 to the right.
    const char* turnedRes =
        R"(<Res><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
        R"(<DrawParam ID="5"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
        R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R -30 10 20 30</AbbreviatedData></Path>)"
        R"(<Path ID="4" Fill="true" Stroke="false"><AbbreviatedData>R -50 25 30 40</AbbreviatedData></Path></Paths></Res>)";
    // The boxes are written as origin and size: x from -80 to 0, y from 0 to 100. The old height
    // of 80 has become the width.
    const char* turnedPage =
        R"(<Page><Area><PhysicalBox>-80 0 80 100</PhysicalBox><ApplicationBox>-80 0 80 100</ApplicationBox></Area>)"
        R"(<PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
        R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
        R"(</PageBlock></Layer></Content></Page>)";
    BookItems turned = Book(turnedPage);
    turned[u"/Doc_0/Page_1/Res.xml"] = turnedRes;
    // Red (10, 10) to (40, 30) turns into x -30 to -10 and y 10 to 40, the "R -30 10 20 30" above.
    // Blue is first moved to (25, 20) to (65, 50) and turns into x -50 to -20 and y 25 to 65.
    const std::vector<uint32_t> wanted = DrawnBook(turned);

    // The shift of 5 makes the order of the matrices visible. If the page's turn were applied
    // before the object's own CTM, blue would end 5 further right instead of 5 further down.
    const char* shifted = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                          R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
                          R"(<PageObject ID="52" BaseRef="4" DrawParam="5" CTM="1 0 0 1 5 0"/>)"
                          R"(</PageBlock></Layer></Content></Page>)";
    OpenBook book(Book(shifted));
    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        ASSERT_EQ(edited.editor->Rotate(90), 0);
        QuirRect box{};
        EXPECT_EQ(edited.page->GetBox(0, &box), 0);
        // The turned values are compared with a small tolerance, since they may carry rounding.
        EXPECT_NEAR(box.left, -80, 1e-3);  // origin and size
        EXPECT_NEAR(box.right, 80, 1e-3);
        EXPECT_NEAR(box.bottom, 100, 1e-3);
    }
    SaveBook(book);
    QuirRect saved{};
    EXPECT_EQ(DrawSaved(book, &saved), wanted);
    EXPECT_NEAR(saved.left, -80, 1e-3);
    EXPECT_NEAR(saved.right, 80, 1e-3);
}

TEST(PageEditorTest, UngroupedMembersAreSavedAndDrawnInPlace)
{
    // A composite unit holding both rectangles (blue with its own shift of 5
    // and with its layer's draw parameter), placed 10 to the right.
    const std::string resources =
        std::string(kResources).substr(0, std::string(kResources).size() - 6) +
        R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="100" Height="80"><Content>)"
        R"(<Layer><PageBlock ID="71"><PageObject ID="72" BaseRef="3" DrawParam="2"/></PageBlock></Layer>)"
        R"(<Layer DrawParam="5"><PageBlock ID="73"><PageBlock ID="74"><PageObject ID="75" BaseRef="4" CTM="1 0 0 1 5 0"/>)"
        R"(</PageBlock></PageBlock></Layer></Content></CompositeGraphicUnit></CompositeGraphicUnits></Res>)";
    const char* grouped = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                          R"(<PageObject ID="51" BaseRef="70" CTM="1 0 0 1 10 0"/></PageBlock></Layer></Content></Page>)";
    // What the two members should become. The first has no CTM and takes the composite's shift of
    // 10; the second adds its own 5 to that, giving 15. The second also names parameter 5 itself,
    // because the layer that supplied it is left behind in the composite.
    const char* apart = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                        R"(<PageObject ID="52" BaseRef="3" DrawParam="2" CTM="1 0 0 1 10 0"/>)"
                        R"(<PageObject ID="53" BaseRef="4" DrawParam="5" CTM="1 0 0 1 15 0"/>)"
                        R"(</PageBlock></Layer></Content></Page>)";
    BookItems expectedItems = Book(apart);
    // Both books get the same resource part, so any difference in the pictures comes from the page
    // content.
    expectedItems[u"/Doc_0/Page_1/Res.xml"] = resources;
    const std::vector<uint32_t> wanted = DrawnBook(expectedItems);
    // Guards against the shifts being lost in both books alike: the moved rectangles must not draw
    // like the unmoved ones.
    ASSERT_NE(wanted, DrawnBook(Book(kTwoRects)));

    BookItems items = Book(grouped);
    items[u"/Doc_0/Page_1/Res.xml"] = resources;
    OpenBook book(items);
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> before;
    ASSERT_EQ(DrawPage(book.Document(), 1, before), 0);
    ASSERT_EQ(before, wanted);  // the composite draws as its members do
    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        IQuirObject* composite = edited.page->GetObjectByID(51);
        ASSERT_NE(composite, nullptr);
        // Neither a null object nor the page itself can be taken apart, and both give -1.
        EXPECT_EQ(edited.editor->Ungroup(nullptr, nullptr), -1);
        EXPECT_EQ(edited.editor->Ungroup(edited.page, nullptr), -1);
        EXPECT_EQ(edited.editor->Ungroup(composite, nullptr), 2);  // counted only
        ASSERT_NE(edited.page->GetObjectByID(51), nullptr);
        // IDs run out after the first member: the copy placed is taken back.
        auto* held = dynamic_cast<CQuirPage*>(edited.page);
        ASSERT_NE(held, nullptr);
        CQuirFileContext* context = held->GetFileContext();
        ASSERT_NE(context, nullptr);
        // Kept so that it can be put back after the forced failure.
        const int32_t maxId = context->GetMaxUnitID();
        // Leaves a single free ID, INT32_MAX. The first member takes it and the second finds none,
        // so the call fails halfway through.
        context->SetMaxUnitID(INT32_MAX - 1);
        IQuirObject** members = nullptr;
        EXPECT_EQ(edited.editor->Ungroup(composite, &members), -1);
        EXPECT_EQ(members, nullptr);
        // Must come before the Ungroup that is meant to succeed, which would otherwise run out of
        // IDs in the same way.
        context->SetMaxUnitID(maxId);
        // Only the composite's object may be left. A copy that had not been taken back would make
        // the count 2.
        size_t objects = 0;
        CQuirTreeEnumerator walk(&held->GetPart()->Content->Layer, 0);
        while (walk.MoveNext())
            objects += walk.Current() != nullptr;
        EXPECT_EQ(objects, 1u);
        std::vector<uint32_t> afterFailure;
        ASSERT_EQ(DrawPage(book.Document(), 1, afterFailure), 0);
        EXPECT_EQ(afterFailure, wanted);
        // The same pointer is used again, which works only because the failed call left the
        // composite's object on the page.
        ASSERT_EQ(edited.editor->Ungroup(composite, &members), 2);
        ASSERT_NE(members, nullptr);
        EXPECT_NE(members[0], nullptr);
        EXPECT_NE(members[1], nullptr);
        // The array goes back through the page once it has been looked at. The new objects stay on
        // the page, as the saved picture shows.
        edited.page->FreeArray(members);
        EXPECT_EQ(edited.page->GetObjectByID(51), nullptr);
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), wanted);
}

TEST(PageEditorTest, GroupedObjectsAreSavedAndDrawnInPlace)
{
    // Object 53 is path 3 moved by (30, 25), so it covers (40, 35) to (70, 55). It meets blue in
    // (40, 35) to (60, 50): red shows there before the grouping and blue after it.
    const char* threeRects = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                             R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
                             R"(<PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
                             R"(<PageObject ID="53" BaseRef="3" DrawParam="2" CTM="1 0 0 1 30 25"/>)"
                             R"(</PageBlock></Layer></Content></Page>)";
    // Grouping red and blue puts them after the third rectangle, which the
    // blue one then covers where they meet.
    const char* regrouped = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                            R"(<PageObject ID="53" BaseRef="3" DrawParam="2" CTM="1 0 0 1 30 25"/>)"
                            R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/>)"
                            R"(<PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
                            R"(</PageBlock></Layer></Content></Page>)";
    // The paths lie in the public part here and the draw parameters in the page's own part, so the
    // members of the group draw from two different parts.
    const std::vector<uint32_t> wanted = DrawnBook(PublicPathsBook(regrouped));

    OpenBook book(PublicPathsBook(threeRects));
    ASSERT_NE(book.Document(), nullptr);
    std::vector<uint32_t> before;
    ASSERT_EQ(DrawPage(book.Document(), 1, before), 0);
    ASSERT_NE(before, wanted);
    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        // An empty request makes no group, whether the list is missing or its count is 0.
        EXPECT_EQ(edited.editor->Group(nullptr, 1), nullptr);
        // The null in the middle is passed over: three entries are given and the group gets two
        // members.
        IQuirObject* listed[] = {edited.page->GetObjectByID(51), nullptr, edited.page->GetObjectByID(52)};
        ASSERT_NE(listed[0], nullptr);
        ASSERT_NE(listed[2], nullptr);
        EXPECT_EQ(edited.editor->Group(listed, 0), nullptr);
        IQuirObject* group = edited.editor->Group(listed, 3);
        ASSERT_NE(group, nullptr);
        // The grouped object is no longer found on the page under its old ID, while object 53,
        // which was not listed, stays.
        EXPECT_EQ(edited.page->GetObjectByID(51), nullptr);
        EXPECT_NE(edited.page->GetObjectByID(53), nullptr);
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), wanted);

    // The saved group comes apart again into objects drawn in place.
    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        // The group's ID is looked for, not assumed. Ungroup without an output array only counts,
        // so trying it on each ID changes nothing, and the object that reports two members is the
        // group.
        int32_t groupId = 0;
        for (int32_t id = 91; id < 100 && groupId == 0; ++id)
            if (IQuirObject* object = edited.page->GetObjectByID(id);
                object && edited.editor->Ungroup(object, nullptr) == 2)
                groupId = id;
        ASSERT_NE(groupId, 0);
        IQuirObject** members = nullptr;
        // The object is fetched again by ID and now really taken apart. This page was opened after
        // the save, so the group is used as it was stored.
        ASSERT_EQ(edited.editor->Ungroup(edited.page->GetObjectByID(groupId), &members), 2);
        edited.page->FreeArray(members);
    }
    SaveBook(book);
    // Grouping and ungrouping together must leave the picture alone, so it is compared with the
    // same `wanted` as after the first save.
    EXPECT_EQ(DrawSaved(book), wanted);
}

TEST(PageEditorTest, OperationsStillToComeChangeNothing)
{
    OpenBook book(Book(kTwoRects));
    EditedPage edited(book);
    IQuirPage* page = edited.page;
    IQuirPageEditor* editor = edited.editor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Ungroup(page->GetObjectByID(51), nullptr), -1);  // not a composite
    // The refused call must leave the page's box as it was, 100 wide.
    QuirRect box{};
    EXPECT_EQ(page->GetBox(0, &box), 0);
    EXPECT_EQ(box.right, 100);
}

namespace {

// Template 5 (background) greys the page, template 6 (foreground) draws a
// black square; the page set gives the page `templates` ("" for none).
std::string TemplatedDocument(const char* templates)
{
    // `templates` is put inside the opening PageSet tag, so a list has to begin with a space, as
    // in ` Template="[5 6]"`. Template 6 states no ZOrderType.
    return std::string(R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
                       R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
                       R"(<TemplatePage ID="5" BaseLoc="Tpl_5/Content.xml" ZOrderType="Background"/>)"
                       R"(<TemplatePage ID="6" BaseLoc="Tpl_6/Content.xml"/>)"
                       R"(</CommonData><Pages><PageSet Count="1")") +
           templates + R"(><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";
}

// Both texts go into the XML as they are, without escaping, so they must not hold markup
// characters.
std::string TemplatePart(const char* rect, const char* color)
{
    return std::string(R"(<Res><DrawParams><DrawParam ID="8"><FillColor Value=")") + color +
           R"("/></DrawParam></DrawParams><Paths><Path ID="42" Fill="true" Stroke="false"><AbbreviatedData>)" + rect +
           "</AbbreviatedData></Path></Paths></Res>";
}

BookItems TemplatedBook(const char* templates)
{
    // The two template pages share this text and its IDs 42 and 8. Each has its own Res.xml beside
    // it, and the relative name leads to that one, which gives them different shapes and colours.
    const char* content = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="40">)"
                          R"(<PageObject ID="41" BaseRef="42" DrawParam="8"/></PageBlock></Layer></Content></Page>)";
    BookItems items = Book(kRedOnly);
    items[u"/Doc_0/Document.xml"] = TemplatedDocument(templates);
    items[u"/Doc_0/Tpl_5/Content.xml"] = content;
    items[u"/Doc_0/Tpl_5/Res.xml"] = TemplatePart("R 0 0 100 80", "[R 200 200 200]");
    items[u"/Doc_0/Tpl_6/Content.xml"] = content;
    items[u"/Doc_0/Tpl_6/Res.xml"] = TemplatePart("R 15 15 10 10", "[R 0 0 0]");
    return items;
}

}  // namespace

TEST(PageEditorTest, TemplatesSetOnThePageAreSavedAndDrawn)
{
    const std::vector<uint32_t> plain = DrawnBook(TemplatedBook(""));
    const std::vector<uint32_t> both = DrawnBook(TemplatedBook(R"( Template="[5 6]")"));
    // The templates must change the picture, or the comparisons after each save would prove
    // nothing.
    ASSERT_NE(plain, both);

    OpenBook book(TemplatedBook(""));
    IQuirDocument* document = book.Document();
    ASSERT_NE(document, nullptr);
    {
        EditedPage edited(book);
        IQuirPageEditor* editor = edited.editor;
        ASSERT_NE(editor, nullptr);
        // The page starts without a list, so the next call has nothing to move and returns 1,
        // unlike the 5 for a bad argument further down.
        ASSERT_EQ(edited.page->GetTemplateCount(), 0);
        EXPECT_EQ(editor->MoveTemplate(0, 1), 1);  // no list yet
        EXPECT_EQ(editor->AppendTemplate(nullptr), 5);
        EXPECT_EQ(editor->AppendTemplate(edited.page), 5);  // not a template page
        // The template indexes start at 0 in the order of the document: 1 is template 6 and 0 is
        // template 5. Appending 6 and then inserting 5 at the front gives the list [5 6].
        ASSERT_EQ(editor->AppendTemplate(document->GetTemplatePage(1)), 0);
        ASSERT_EQ(editor->InsertTemplate(0, document->GetTemplatePage(0)), 0);
        // Moving an entry onto its own place is refused, and so is index 2, which is past the end
        // of a list of two. The count below shows that the list is unchanged.
        EXPECT_EQ(editor->MoveTemplate(1, 1), 5);
        EXPECT_EQ(editor->RemoveTemplate(2), 5);
        EXPECT_EQ(edited.page->GetTemplateCount(), 2);
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), both);

    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        // The list goes from [5 6] to [6 5], then [6], then [6 5] again, since index 99 is past
        // the end, and at last [5]. The expected book therefore names template 5 alone.
        ASSERT_EQ(edited.editor->MoveTemplate(0, 1), 0);  // the grey page now over the square
        ASSERT_EQ(edited.editor->RemoveTemplate(1), 0);
        ASSERT_EQ(edited.editor->InsertTemplate(99, document->GetTemplatePage(0)), 0);  // appended
        ASSERT_EQ(edited.editor->RemoveTemplate(0), 0);
        EXPECT_EQ(edited.page->GetTemplateCount(), 1);
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), DrawnBook(TemplatedBook(R"( Template="[5]")")));

    {
        EditedPage edited(book);
        ASSERT_EQ(edited.editor->ClearTemplates(), 0);
    }
    // With the list cleared, the page must draw like the book whose page set never named a
    // template.
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), plain);
}

namespace {

// "aXa" in font 1 and "a" in font 2; the page gives each unit a page object.
// Without its required "BaseLoc" the part fails to load: its units still
// draw but the part cannot be written again.
std::string TextResources(const char* first, const char* second, bool loadable = true)
{
    return std::string(loadable ? R"(<Res BaseLoc="Res">)" : "<Res>") +
           R"(<Fonts><Font ID="1" FontName="DejaVu Sans" FamilyName="DejaVu Sans"/>)"
           R"(<Font ID="2" FontName="DejaVu Serif" FamilyName="DejaVu Serif"/></Fonts><Texts>)"
           R"(<Text ID="3" Font="1" Size="20"><TextCode x="5" y="30">)" +
           first + R"(</TextCode></Text><Text ID="4" Font="2" Size="20"><TextCode x="5" y="60">)" + second +
           R"(</TextCode></Text></Texts></Res>)";
}

BookItems TextBook(const char* first, const char* second, bool loadable = true)
{
    // The objects name no draw parameter. Each text unit has its own baseline, y = 30 and y = 60,
    // so a change in one does not touch the other.
    BookItems items = Book(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                           R"(<PageObject ID="51" BaseRef="3"/><PageObject ID="52" BaseRef="4"/>)"
                           R"(</PageBlock></Layer></Content></Page>)");
    items[u"/Doc_0/Page_1/Res.xml"] = TextResources(first, second, loadable);
    return items;
}

}  // namespace

// Text units find their faces through the process's font manager.
class PageEditorTextTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The directory does not exist, and creating
    // the manager must still succeed.
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    // Runs after the last test. The books are local to the tests, so none is still open when the
    // manager goes.
    static void TearDownTestSuite() { DestroyZemFontManager(); }
};

// Only the units of the given font change; after saving, the page draws as
// a book built with the replaced text.
TEST_F(PageEditorTextTest, CharacterReplacementChecksItsArgumentsAndIsSaved)
{
    // Only the text in font 1 changes here. The "a" in font 2 stays, so a replacement that ignored
    // the font would draw differently.
    const std::vector<uint32_t> replaced = DrawnBook(TextBook("bXb", "a"));
    ASSERT_NE(DrawnBook(TextBook("aXa", "a")), replaced);

    OpenBook book(TextBook("aXa", "a"));
    WithFonts(book.Document());
    {
        EditedPage edited(book);
        IQuirPageEditor* editor = edited.editor;
        ASSERT_NE(editor, nullptr);
        // Another view of the same editor object, used to read whether the page has been marked as
        // modified.
        auto* adapter = dynamic_cast<CQuirWriterAdapter*>(editor);
        // Replacing a character by itself counts as done and returns 0, while 0 as the new
        // character is refused with 5.
        EXPECT_EQ(editor->ReplaceCharacter(1, u'a', u'a'), 0);
        EXPECT_EQ(editor->ReplaceCharacter(1, u'a', 0), 5);
        EXPECT_EQ(editor->ReplaceCharacter(9, u'a', u'b'), 0);  // no unit of that font
        EXPECT_EQ(editor->ReplaceCharacter(1, u'q', u'b'), 0);  // no unit holding the code
        EXPECT_EQ(editor->ReplaceCharacterOfFont(nullptr, u'a', u'b'), 5);
        EXPECT_EQ(editor->ReplaceCharacterOfFont(edited.page->GetObjectByID(51), u'a', u'b'), 5);  // no font
        auto* resources = static_cast<IQuirResourceLookup*>(edited.page->GetResources());
        ASSERT_NE(resources, nullptr);
        EXPECT_EQ(editor->ReplaceCharacterOfFont(resources->FindResource(3, 0), u'a', u'b'), 5);  // a text unit
        // None of the calls so far may mark the page, including those that returned 0 because
        // there was nothing to change.
        EXPECT_FALSE(adapter->IsModified());
        IQuirResource* font = resources->FindResource(1, 0);
        ASSERT_NE(font, nullptr);
        // The font resource itself is the one argument accepted here, and it changes the same
        // units as its ID 1 would.
        EXPECT_EQ(editor->ReplaceCharacterOfFont(font, u'a', u'b'), 0);
        EXPECT_TRUE(adapter->IsModified());
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), replaced);
}

// A resource part that failed to load cannot be written: the replacement is
// refused before anything changes, and the saved page draws as before.
TEST_F(PageEditorTextTest, CharacterReplacementInAPartThatFailedToLoadChangesNothing)
{
    const std::vector<uint32_t> original = DrawnBook(TextBook("aXa", "a", false));
    // The text is drawn although its part failed to load, so a replacement that slipped through
    // would show in the saved page.
    ASSERT_NE(original, DrawnBook(TextBook("bXb", "a", false)));

    OpenBook book(TextBook("aXa", "a", false));
    WithFonts(book.Document());
    {
        EditedPage edited(book);
        ASSERT_NE(edited.editor, nullptr);
        auto* adapter = dynamic_cast<CQuirWriterAdapter*>(edited.editor);
        // The result 7 stands apart from the 5 for bad arguments: the request is sound, but the
        // part that holds the text cannot be written.
        EXPECT_EQ(edited.editor->ReplaceCharacter(1, u'a', u'b'), 7);
        EXPECT_FALSE(adapter->IsModified());
    }
    SaveBook(book);
    EXPECT_EQ(DrawSaved(book), original);
}

namespace {

// The page's actions and timeline as the saved book reads them.
struct SavedExtras {
    int32_t actions = -1;  // -1: no holder
    bool timeline = false;
};

SavedExtras ReadSavedExtras(const OpenBook& book)
{
    SavedExtras extras;
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = ReopenBook(book, file);
    // A book that does not open gives the starting values, the same as a page with neither actions
    // nor a timeline.
    if (!document)
        return extras;
    if (IQuirPage* page = document->GetPage(1)) {
        // A page without a holder keeps the -1, while an empty holder would give 0. The checks
        // after the removal rely on that difference.
        if (auto* actions = dynamic_cast<CQuirActions*>(page->GetActions()))
            extras.actions = actions->GetActionCount();
        extras.timeline = page->GetTimeLine() != nullptr;
        document->ReleasePageObject(page);
    }
    return extras;
}

}  // namespace

TEST(PageEditorTest, ActionsAndTimelineAreMadeEditedAndRemoved)
{
    OpenBook book(Book(kTwoRects));
    {
        EditedPage edited(book);
        IQuirPageEditor* editor = edited.editor;
        ASSERT_NE(editor, nullptr);
        auto* adapter = dynamic_cast<CQuirWriterAdapter*>(editor);
        IQuirObject* holder = editor->GetOrCreateActions();
        ASSERT_NE(holder, nullptr);
        // Asking again must return the holder made before, and the page must show the same one. A
        // second holder would split the actions between two objects.
        EXPECT_EQ(editor->GetOrCreateActions(), holder);
        EXPECT_EQ(edited.page->GetActions(), holder);
        // Clears any mark left by making the holder, so that the check below can only be satisfied
        // by the added action.
        adapter->ClearModified();
        // An action added through the holder marks the page.
        auto* actions = static_cast<IQuirActionsWriter*>(holder->CastTo(QUIR_ID_ACTIONS_WRITER));
        ASSERT_NE(actions, nullptr);
        IQuirActionWriter* action = actions->AddAction();
        ASSERT_NE(action, nullptr);
        action->SetEvent(3);
        action->NewURI()->SetURI(u"http://example.org/");
        EXPECT_TRUE(adapter->IsModified());

        auto* timeline = dynamic_cast<CQuirTimeLine*>(editor->GetOrCreateTimeLine());
        ASSERT_NE(timeline, nullptr);
        EXPECT_GT(timeline->ID, 0);
        // Both sides are brought to IQuirObject pointers, so the comparison is about the same
        // object and not about two views of it.
        EXPECT_EQ(editor->GetOrCreateTimeLine(), static_cast<IQuirObject*>(timeline));
        EXPECT_EQ(edited.page->GetTimeLine(), static_cast<IQuirObject*>(timeline));
    }
    SaveBook(book);
    // The action is stored; the empty timeline has no form and is left out.
    SavedExtras saved = ReadSavedExtras(book);
    EXPECT_EQ(saved.actions, 1);
    EXPECT_FALSE(saved.timeline);
    {
        EditedPage edited(book);
        edited.editor->RemoveActions();
        edited.editor->RemoveTimeLine();
        EXPECT_EQ(edited.page->GetActions(), nullptr);
        EXPECT_EQ(edited.page->GetTimeLine(), nullptr);
        // Removing twice must be harmless, since callers need not ask first whether there is
        // anything to remove.
        edited.editor->RemoveActions();  // none left: nothing happens
    }
    SaveBook(book);
    saved = ReadSavedExtras(book);
    // The holder itself is gone from the saved page. An emptied holder would have given 0.
    EXPECT_EQ(saved.actions, -1);
    EXPECT_FALSE(saved.timeline);
}

TEST(PageEditorTest, TimelineReadWithThePageIsKeptUntilRemoved)
{
    OpenBook book(Book(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                       R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content>)"
                       R"(<TimeLine ID="31"><Animation Trigger="Click"><RefIDList>[3]</RefIDList>)"
                       R"(<SimpleAnimation From="1" To="0.25" Duration="1.5" AttributeName="Alpha"/>)"
                       R"(</Animation></TimeLine></Page>)"));
    {
        EditedPage edited(book);
        auto* timeline = dynamic_cast<CQuirTimeLine*>(edited.editor->GetOrCreateTimeLine());
        ASSERT_NE(timeline, nullptr);
        // The timeline read from the page comes back with its ID 31 and its one animation. Nothing
        // was made, so the page stays unmodified.
        EXPECT_EQ(timeline->ID, 31);
        EXPECT_EQ(timeline->Animation.size(), 1u);
        EXPECT_FALSE(dynamic_cast<CQuirWriterAdapter*>(edited.editor)->IsModified());
        IQuirPageEditor* editor = edited.editor;
        editor->SetBox(0, nullptr);  // refused: the page stays unmodified
        EXPECT_FALSE(dynamic_cast<CQuirWriterAdapter*>(edited.editor)->IsModified());
        QuirRect box{0, 0, 100, 80};
        // Sets a size the page has already, only to have the page written again. The save then has
        // to write out the timeline, which nobody edited.
        ASSERT_EQ(editor->SetBox(0, &box), 0);
    }
    SaveBook(book);
    EXPECT_TRUE(ReadSavedExtras(book).timeline);
    {
        EditedPage edited(book);
        edited.editor->RemoveTimeLine();
        // Taking the timeline away has to mark the page, or the save could leave the old one in
        // the file.
        EXPECT_TRUE(dynamic_cast<CQuirWriterAdapter*>(edited.editor)->IsModified());
    }
    SaveBook(book);
    EXPECT_FALSE(ReadSavedExtras(book).timeline);
}

namespace {

// Page 1 holds Gotos to pages 1, 2 and 3 and one without a page; the path
// it draws holds a Goto to page 2 and a URI.
const char kGotoPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content><Actions>)"
    R"(<Action Event="LMD"><Goto><Dest PageNum="1" Type="XYZ" Left="4" Top="6"/></Goto></Action>)"
    R"(<Action Event="LMD"><Goto><Dest PageNum="2" Type="Fit"/></Goto></Action>)"
    R"(<Action Event="LMU"><Goto><Dest PageNum="3" Type="XYZ" Left="10" Top="20"/></Goto></Action>)"
    R"(<Action Event="ME"><Goto><Dest Type="Fit"/></Goto></Action></Actions></Page>)";
// The path's action holds two things, a Goto to page 2 and a URI. Dropping the Goto must therefore
// leave the action in place with its URI.
const char kGotoResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData>)"
    R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="2" Type="Fit"/></Goto><URI URI="http://example.org/"/>)"
    R"(</Action></Actions></Path></Paths></Res>)";

// Six pages (IDs 11 to 16): the Gotos' pages exist, so that their IDs are written.
BookItems GotoBook(const std::string& page = kGotoPage)
{
    BookItems items = Book(page.c_str());
    items[u"/Doc_0/Page_1/Res.xml"] = kGotoResources;
    std::string pages;
    // Page n gets the ID 10 + n, so a saved PageID of 15 stands for page 5. Page 1 keeps the
    // content passed in; the others get an empty block with the ID 60 + n.
    for (int n = 1; n <= 6; ++n) {
        const std::string number = std::to_string(n);
        pages += "<Page ID=\"" + std::to_string(10 + n) + "\" BaseLoc=\"Page_" + number + "/Content.xml\"/>";
        if (n > 1)
            items[platform::Utf8ToUtf16("/Doc_0/Page_" + number + "/Content.xml").value_or(u"")] =
                "<Page><Content><Layer><PageBlock ID=\"" + std::to_string(60 + n) + "\"/></Layer></Content></Page>";
    }
    items[u"/Doc_0/Document.xml"] =
        R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
        R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
        R"(</CommonData><Pages><PageSet Count="6">)" + pages + "</PageSet></Pages></Document>";
    return items;
}

std::string SavedXPath(const OpenBook& book, const char* item, const char* xpath)
{
    return BookItemXPath(book.Folder() + "/book.quir", item, xpath);
}

}  // namespace

TEST(PageEditorTest, GotosOfMovedPagesAreDroppedAndShiftedAndSaved)
{
    OpenBook book(GotoBook());
    ASSERT_NE(book.Document(), nullptr);
    {
        EditedPage edited(book);
        auto* editor = dynamic_cast<CQuirPageEditor*>(edited.editor);
        ASSERT_NE(editor, nullptr);
        // Drops the Gotos to page 2 and leaves the others as they are: the one to page 3 is not
        // moved down to 2. The next call can therefore still find it at 3.
        ASSERT_EQ(editor->RemapIDs(2, 3), 0);  // pages [2, 3) removed
        // Gotos at page 3 or later move by 2 and have their positions multiplied by 2.0. The Goto
        // to page 3 becomes page 5, with 10 and 20 turned into 20 and 40.
        ASSERT_EQ(editor->RemapIDsScaled(3, 2, 2.0), 0);  // two pages inserted before page 3, views doubled
    }
    SaveBook(book);
    const char* page = "/Doc_0/Page_1/Content.xml";
    // Two of the four Gotos are left. The one to page 2 and the one without a page are both gone
    // from the saved text.
    EXPECT_EQ(SavedXPath(book, page, "count(//Goto)"), "2");
    EXPECT_EQ(SavedXPath(book, page, "string(//Action[1]/Goto/Dest/@PageID)"), "11");
    // The Goto to page 1 lies before the insertion point, so neither its page nor its position
    // changes.
    EXPECT_EQ(SavedXPath(book, page, "string(//Action[1]/Goto/Dest/@Left)"), "4");
    // The Goto that was third is now found in the second action, so the action whose only Goto was
    // dropped went with it. Page 5 has the ID 15.
    EXPECT_EQ(SavedXPath(book, page, "string(//Action[2]/Goto/Dest/@PageID)"), "15");
    EXPECT_EQ(SavedXPath(book, page, "string(//Action[2]/Goto/Dest/@Left)"), "20");
    EXPECT_EQ(SavedXPath(book, page, "string(//Action[2]/Goto/Dest/@Top)"), "40");
    const char* res = "/Doc_0/Page_1/Res.xml";
    EXPECT_EQ(SavedXPath(book, res, "count(//Goto)"), "0");
    // The URI beside the dropped Goto is still there, so the action of the path was edited and not
    // removed.
    EXPECT_EQ(SavedXPath(book, res, "string(//Path/Actions/Action/URI/@URI)"), "http://example.org/");
    EXPECT_EQ(DrawSaved(book), DrawnBook(Book(kRedOnly)));
}

TEST(PageEditorTest, RefusedGotoEditsChangeNothing)
{
    // The path with the Goto lies in the page's second resource part, which
    // the page's save does not write.
    BookItems items = GotoBook(std::string(kGotoPage).replace(
        0, std::strlen("<Page><PageRes>Res.xml</PageRes>"), "<Page><PageRes>Own.xml</PageRes><PageRes>Res.xml</PageRes>"));
    // Holds the draw parameter the page uses and no Goto, so the edits below are held up only by
    // Res.xml.
    items[u"/Doc_0/Page_1/Own.xml"] =
        R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams></Res>)";
    OpenBook book(items);
    ASSERT_NE(book.Document(), nullptr);
    EditedPage edited(book);
    auto* editor = dynamic_cast<CQuirPageEditor*>(edited.editor);
    ASSERT_NE(editor, nullptr);
    // Either call would have to change the path's Goto to page 2 in a part that the save leaves
    // out. Both return 7 before touching the page's own Gotos, which could have been changed.
    EXPECT_EQ(editor->RemapIDs(2, 3), 7);
    EXPECT_EQ(editor->RemapIDsScaled(1, 1, 1.0), 7);
    // The same range returned 7 with a scale of 1.0. Getting 5 here shows that the scale is
    // checked before the parts are looked at.
    for (double scale : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(editor->RemapIDsScaled(1, 1, scale), 5) << scale;
    EXPECT_FALSE(editor->IsModified());
    // Gotos past the path's page only: the page's own, pushed out of range.
    EXPECT_EQ(editor->RemapIDsScaled(3, INT_MAX, 1.0), 5);
    EXPECT_FALSE(editor->IsModified());
    // No Goto at page 9 or later: nothing to change.
    EXPECT_EQ(editor->RemapIDsScaled(9, 1, 1.0), 0);
    EXPECT_FALSE(editor->IsModified());
}
