// Single-page edits of a document: blank pages and copies of pages of other
// open documents inserted, a page's content replaced from another book, and
// new template pages; each saved in place, the book read again, its parts
// checked with the independent package reader and xmllint, its pages drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "EditSession.h"
#include "ScaledRegion.h"
#include "TestBooks.h"
#include "parts/FileObject.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

// Units of one and two pixels at 96 dpi, in millimetres.
const char kPixel[] = "0.2645833333";
const char kTwoPixels[] = "0.5291666666";

std::string MainHeader(const char* version)
{
    return std::string(R"(<__main Version=")") + version +
           R"(" PhysicalModel="XDA" SubsetType="QUIR_Full"><DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF)"
           R"(</DocID></DocInfo><DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";
}

// Two pages of 210 x 297 units of `unit` mm; the outline goes to page 2.
std::string TwoPageRoot(const char* unit = kPixel)
{
    return std::string("<Document><CommonData><DefaultUnit>") + unit +
           R"(</DefaultUnit><MaxUnitID>40</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
           R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox></PageArea></CommonData>)"
           R"(<Pages><PageSet Count="2">)"
           R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/><Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet>)"
           R"(</Pages><Outlines><OutlineElem Title="Second"><Actions><Action Event="LMD"><Goto>)"
           R"(<Dest PageNum="2" Type="Fit"/></Goto></Action></Actions></OutlineElem></Outlines></Document>)";
}

// A page drawing a rectangle of `colour` (its path and draw parameter in the
// page's resource part) over 10..40 x 10..30, then `actions`.
std::string RectPage(const char* actions = "")
{
    return std::string(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="5">)"
                       R"(<PageObject ID="6" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content>)") +
           actions + "</Page>";
}

std::string RectResources(const char* colour)
{
    return std::string(R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R )") + colour +
           R"(]"/></DrawParam></DrawParams><Paths><Path ID="3" Fill="true" Stroke="false">)"
           R"(<AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path></Paths></Res>)";
}

BookItems TwoPageBook(const char* version = "1.1", const char* unit = kPixel, const char* colour = "0 160 0")
{
    return {{u"/__main.xml", MainHeader(version)},
            {u"/Doc_0/Document.xml", TwoPageRoot(unit)},
            {u"/Doc_0/Page_1/Content.xml", RectPage()},
            {u"/Doc_0/Page_1/Res.xml", RectResources(colour)},
            {u"/Doc_0/Page_2/Content.xml", RectPage()},
            {u"/Doc_0/Page_2/Res.xml", RectResources(colour)}};
}

std::vector<uint32_t> Drawn(IQuirDocument* document, int32_t page)
{
    std::vector<uint32_t> pixels;
    EXPECT_EQ(DrawPage(document, page, pixels), 0);
    return pixels;
}

size_t Ink(const std::vector<uint32_t>& pixels)
{
    return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; }));
}

bool PackageSound(const std::u16string& book)
{
    return RunCommand("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + platform::Utf16ToUtf8(book).value_or("") +
                      "' >/dev/null 2>&1; echo $?") == "0\n";
}

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }

// The physical box of the part the root part names at `baseLocXPath`.
std::string StoredPhysicalBox(const std::string& book, const char* baseLocXPath)
{
    const std::string baseLoc = BookItemXPath(book, "/Doc_0/Document.xml", baseLocXPath);
    if (baseLoc.empty() || baseLoc == "unreadable")
        return "no part named";
    return BookItemXPath(book, ("/Doc_0/" + baseLoc).c_str(), "string(//Area/PhysicalBox)");
}

class SinglePageEditTest : public TestBookFolder {};

}  // namespace

// A blank page before page 1: a new ID, the document's area in its own part,
// the outline's Goto to the old page 2 now on page 3; nothing drawn.
TEST_F(SinglePageEditTest, InsertsABlankPageWithTheDocumentsArea)
{
    const std::u16string book = MakeBook(TwoPageBook());
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        ASSERT_EQ(session.edit->InsertPage(1, nullptr), 0);
        EXPECT_EQ(session.document->PageCount(), 3);
        EXPECT_EQ(session.document->GetPageID(1), 41);
        EXPECT_EQ(session.document->GetPageID(2), 11);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    const std::string path = Utf8(book);
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(//Page[1]/@ID)"), "41");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(//Dest/@PageNum)"), "3");
    EXPECT_EQ(StoredPhysicalBox(path, "string(//Page[1]/@BaseLoc)"), "0 0 210 297");
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    ASSERT_EQ(saved.document->PageCount(), 3);
    EXPECT_EQ(Ink(Drawn(saved.document, 1)), 0u);
    EXPECT_GT(Ink(Drawn(saved.document, 2)), 100u) << "the old first page";
}

// A page of another open book copied at the end: drawn as its source, its
// resource part copied with the IDs moved past the document's; the source
// draws as before.
TEST_F(SinglePageEditTest, CopiesAPageOfAnotherOpenDocument)
{
    const std::u16string book = MakeBook(TwoPageBook());
    const std::u16string source = MakeBook(TwoPageBook("1.1", kPixel, "255 0 0"));
    std::vector<uint32_t> sourcePixels;
    {
        EditSession from(source);
        EditSession session(book);
        ASSERT_TRUE(from.document && session.edit);
        sourcePixels = Drawn(from.document, 1);
        IQuirPage* page = from.document->GetPage(1);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(session.edit->InsertPage(3, page), 0);
        from.document->ReleasePageObject(page);
        EXPECT_EQ(Drawn(from.document, 1), sourcePixels);
        ASSERT_EQ(session.document->PageCount(), 3);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    EXPECT_EQ(BookItemXPath(Utf8(book), "/Doc_0/Ins_1/Doc_0/Page_1/Res.xml", "string(//Path/@ID)"), "44");
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    ASSERT_EQ(saved.document->PageCount(), 3);
    EXPECT_EQ(Drawn(saved.document, 3), sourcePixels);
    EXPECT_NE(Drawn(saved.document, 1), sourcePixels) << "the own pages keep their colour";
}

// A source of twice the document's unit: the copy's area, content and action
// regions are written twice as large, so the page shows the same size in
// millimetres and its action is hit where the source's is.
TEST_F(SinglePageEditTest, CopiesAreScaledByTheUnitRatio)
{
    const std::u16string book = MakeBook(TwoPageBook());
    BookItems sourceItems = TwoPageBook("1.1", kTwoPixels, "255 0 0");
    sourceItems[u"/Doc_0/Page_1/Content.xml"] = RectPage(kRegionActions);
    const std::u16string source = MakeBook(sourceItems);
    const std::u16string expected = MakeBook(
        {{u"/__main.xml", MainHeader("1.1")},
         {u"/Doc_0/Document.xml", TwoPageRoot()},
         {u"/Doc_0/Page_1/Content.xml", RectPage()},
         {u"/Doc_0/Page_1/Res.xml",
          std::string(R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/>)"
                      R"(</DrawParam></DrawParams><Paths><Path ID="3" Fill="true" Stroke="false">)"
                      R"(<AbbreviatedData>R 20 20 60 40</AbbreviatedData></Path></Paths></Res>)")},
         {u"/Doc_0/Page_2/Content.xml", RectPage()},
         {u"/Doc_0/Page_2/Res.xml", RectResources("0 160 0")}});
    {
        EditSession from(source);
        EditSession session(book);
        ASSERT_TRUE(from.document && session.edit);
        IQuirPage* page = from.document->GetPage(1);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(session.edit->InsertPage(2, page), 0);
        from.document->ReleasePageObject(page);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    const std::string path = Utf8(book);
    EXPECT_EQ(StoredPhysicalBox(path, "string(//Page[2]/@BaseLoc)"), "0 0 420 594");
    const std::string copy = "/Doc_0/" + BookItemXPath(path, "/Doc_0/Document.xml", "string(//Page[2]/@BaseLoc)");
    for (const RegionValue& region : kDoubledRegion)
        EXPECT_EQ(BookItemXPath(path, copy.c_str(), region.xpath), region.value) << region.xpath;
    EditSession saved(book);
    EditSession wanted(expected);
    ASSERT_TRUE(saved.document && wanted.document);
    EXPECT_TRUE(PageRegionHolds(saved.document, 2, 40, 50));
    EXPECT_FALSE(PageRegionHolds(saved.document, 2, 20, 25)) << "the source's own numbers";
    EXPECT_EQ(Drawn(saved.document, 2), Drawn(wanted.document, 1));
    EXPECT_EQ(Drawn(saved.document, 3), Drawn(wanted.document, 2)) << "the old page 2 moved up";
}

// Page 1's content replaced by page 1 of another book: the page keeps its ID
// and area, draws as the source page, and names only the copied resource part.
TEST_F(SinglePageEditTest, ReplacesAPagesContentFromAnotherBook)
{
    const std::u16string book = MakeBook(TwoPageBook());
    const std::u16string source = MakeBook(TwoPageBook("1.1", kPixel, "255 0 0"));
    std::vector<uint32_t> sourcePixels;
    {
        EditSession from(source);
        ASSERT_TRUE(from.document);
        sourcePixels = Drawn(from.document, 1);
    }
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        ASSERT_EQ(session.edit->ReplacePageFromFile(1, source.c_str(), 1, 0), 0);
        EXPECT_EQ(Drawn(session.document, 1), sourcePixels);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    const std::string path = Utf8(book);
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(//Page[1]/@ID)"), "11");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageRes)"), "1");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageBlock)"), "1");
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(Drawn(saved.document, 1), sourcePixels);
    EXPECT_NE(Drawn(saved.document, 2), sourcePixels);
}

// A red head: page 1 of another book laid under page 1, whose own drawing
// stays on top; the source's layer and resource part come along.
TEST_F(SinglePageEditTest, LaysAPageOfAnotherBookUnderAPage)
{
    const std::u16string book = MakeBook(TwoPageBook());
    const std::u16string source = MakeBook(TwoPageBook("1.1", kPixel, "255 0 0"));
    std::vector<uint32_t> own;
    {
        EditSession before(book);
        ASSERT_TRUE(before.document);
        own = Drawn(before.document, 1);
    }
    const std::string path = Utf8(book);
    const std::string layers = BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//Layer)");
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        ASSERT_EQ(session.edit->ReplacePageFromFile(1, source.c_str(), 1, kQuirPageUnderlay), 0);
        // The red rectangle lies under the green one of the same place.
        EXPECT_EQ(Drawn(session.document, 1), own);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//Layer)"),
              std::to_string(2 * std::atoi(layers.c_str())));
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_1/Content.xml", "count(//PageRes)"), "2");
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(Drawn(saved.document, 1), own);
    EXPECT_EQ(saved.document->PageCount(), 2);
}

// Bad positions, pages and files give codes and leave the book as it was.
TEST_F(SinglePageEditTest, BadArgumentsChangeNothing)
{
    const std::u16string book = MakeBook(TwoPageBook());
    const std::u16string missing = book + u".missing";
    EditSession session(book);
    ASSERT_TRUE(session.edit);
    const std::vector<uint32_t> before = Drawn(session.document, 1);
    IQuirPage* own = session.document->GetPage(2);
    ASSERT_NE(own, nullptr);
    struct Case {
        const char* name;
        int32_t result;
        int32_t expected;
    };
    const Case cases[] = {
        {"insert at 0", session.edit->InsertPage(0, nullptr), 5},
        {"insert past the end", session.edit->InsertPage(4, nullptr), 5},
        {"insert at a negative page", session.edit->InsertPage(-3, nullptr), 5},
        {"copy of an own page", session.edit->InsertPage(1, own), 7},
        {"replace page 0", session.edit->ReplacePageFromFile(0, book.c_str(), 1, 0), 5},
        {"replace past the end", session.edit->ReplacePageFromFile(3, book.c_str(), 1, 0), 5},
        {"no file", session.edit->ReplacePageFromFile(1, nullptr, 1, 0), 1},
        {"empty file name", session.edit->ReplacePageFromFile(1, u"", 1, 0), 1},
        {"source page 0", session.edit->ReplacePageFromFile(1, book.c_str(), 0, 0), 5},
        {"source page past its end", session.edit->ReplacePageFromFile(1, book.c_str(), 3, 0), 5},
    };
    session.document->ReleasePageObject(own);
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_NE(session.edit->ReplacePageFromFile(1, missing.c_str(), 1, 0), 0) << "a file that is not there";
    // A source page whose resource part is not in its book: the page entered
    // for the copy goes again.
    BookItems broken = TwoPageBook();
    broken.erase(u"/Doc_0/Page_2/Res.xml");
    EditSession from(MakeBook(broken));
    ASSERT_TRUE(from.document);
    IQuirPage* unreadable = from.document->GetPage(2);
    ASSERT_NE(unreadable, nullptr);
    EXPECT_NE(session.edit->InsertPage(2, unreadable), 0);
    from.document->ReleasePageObject(unreadable);
    EXPECT_NE(session.edit->ReplacePageFromFile(1, MakeBook(broken).c_str(), 2, 0), 0);
    EXPECT_EQ(session.document->PageCount(), 2);
    EXPECT_EQ(session.document->GetPageID(1), 11);
    EXPECT_EQ(Drawn(session.document, 1), before);
}

// A template page: part named by the part namer with the document's area, a
// new ID, listed in the root part after the save; books of version 1.0 keep
// none (22).
TEST_F(SinglePageEditTest, AddsATemplatePage)
{
    const std::u16string book = MakeBook(TwoPageBook());
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        IQuirObject* added = nullptr;
        ASSERT_EQ(session.edit->AddTemplatePage(&added), 0);
        EXPECT_NE(added, nullptr);
        EXPECT_EQ(session.document->GetTemplatePageCount(), 1);
        EXPECT_EQ(session.document->GetTemplatePage(0), added);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    EXPECT_TRUE(PackageSound(book));
    const std::string path = Utf8(book);
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(//TemplatePage/@ID)"), "41");
    EXPECT_EQ(StoredPhysicalBox(path, "string(//TemplatePage/@BaseLoc)"), "0 0 210 297");
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(saved.document->GetTemplatePageCount(), 1);

    const std::u16string old = MakeBook(TwoPageBook("1.0"));
    EditSession session(old);
    ASSERT_TRUE(session.edit);
    IQuirObject* added = reinterpret_cast<IQuirObject*>(&session);
    EXPECT_EQ(session.edit->AddTemplatePage(&added), 22);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(session.document->GetTemplatePageCount(), 0);
}
