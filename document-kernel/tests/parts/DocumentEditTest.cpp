// The document's editing interface: saving in place (main header, root part
// when new object IDs were handed out, the package's commit), cancelling,
// read-only revisions, and the operations still to come changing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BookMaker.h"
#include "EditSession.h"
#include "TestBooks.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

// Main part shared by the books in these tests: one document, titled "Before", whose root part is
// /Doc_0/Document.xml. Tests that need version 1.2 copy this text and replace the first "1.1" in
// it, so the Version attribute has to stay the first place where that text occurs.
const char kEditMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID><Title>Before</Title></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

// The usual target document: largest ID 40, page 1 with ID 11 and page 2 with ID 12. The expected
// IDs below build on the 40: an inserted object with source ID n turns up as 40 + n. `outline`
// goes in after the pages, and the text is also the byte-for-byte expectation for a root part that
// a save left alone.
std::string EditDocument(const char* outline)
{
    return std::string(R"(<Document><CommonData><MaxUnitID>40</MaxUnitID>)"
                       R"(<PageArea><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>)"
                       R"(<ContentBox>0 0 210 297</ContentBox>)"
                       R"(</PageArea></CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
                       R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages>)") +
           outline + "</Document>";
}

// Counts the calls; cancels at the page given (0: never).
class CountingProgress final : public IQuirSaveProgress {
public:
    explicit CountingProgress(int32_t cancelAt) : m_cancelAt(cancelAt) {}
    void BeginDocument(int32_t, int32_t) override {}
    void EndDocument(int32_t, int32_t) override {}
    // Remembers the page last begun, whichever document it belongs to; both the cancelling and the
    // tests' check of how far a save came rest on this one value.
    void BeginPage(int32_t, int32_t page) override { lastPage = page; }
    void EndPage(int32_t, int32_t) override {}
    // Counts commits so that a test can tell a save that stopped before writing (0) from one that
    // went through (1).
    void BeginCommit() override { ++commits; }
    void EndCommit() override {}
    // Answers from the page last begun: with 1 given, the first poll after page 1 begins says yes,
    // and so do later polls until another page begins.
    bool IsCancelled() override { return lastPage == m_cancelAt; }
    int32_t lastPage = 0;
    int commits = 0;

private:
    int32_t m_cancelAt;
};

// Fixture for tests that build a book on disk, edit it and look at the result. The reading helpers
// open the book anew by its path, so they see what a save committed and not what an open document
// holds in memory. That is why the tests close their editing file, mostly by ending a block,
// before they call them.
class DocumentEditTest : public TestBookFolder {
protected:
    // A book of the main part and the root part alone. The root part names two page parts that are
    // not stored, which is enough for tests that do not read the pages' content.
    std::u16string Book(const char* outline = "")
    {
        return MakeBook({{u"/__main.xml", kEditMain}, {u"/Doc_0/Document.xml", EditDocument(outline)}});
    }

    // The root part as stored in the book, or an empty string when it does not read. A fatal gtest
    // assertion needs a function returning void, so the opening is checked with EXPECT here.
    std::string RootOf(const std::u16string& book)
    {
        CQuirFile file(u"/nonexistent", nullptr);
        EXPECT_EQ(file.Open(book.c_str(), 0), 0);
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        // ReadItem hands over an array that the caller frees with delete[]; the text is copied out
        // by its length first.
        if (file.GetContext()->ReadItem(QuirKeyInfo(), u"/Doc_0/Document.xml", &bytes, &length) != 0)
            return std::string();
        std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
        delete[] bytes;
        return text;
    }

    // The title a fresh opening of the book reports. A missing entry and a null title both come
    // back as an empty string, and the text is copied into the result before the local file object
    // goes away.
    std::u16string TitleOf(const std::u16string& book)
    {
        CQuirFile file(u"/nonexistent", nullptr);
        EXPECT_EQ(file.Open(book.c_str(), 0), 0);
        const char16_t* title = file.GetDocumentEntry(0) ? file.GetDocumentEntry(0)->GetTitle() : nullptr;
        return title ? title : u"";
    }
};

// Two rounds on one book: the first changes the title and cancels, the second changes it and
// saves. The order matters, as the second round starts from a book that must still carry the title
// "Before".
TEST_F(DocumentEditTest, SavesTheTitleInPlaceAndCancelsBeforeCommitting)
{
    const std::u16string book = Book();
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        // The number given to CastTo picks the interface: 108 the document's editing interface, 31
        // the document itself, 109 the editable document information. The pointer comparisons
        // below check that casting back and forth ends at the same objects.
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->CastTo(108), edit);
        EXPECT_EQ(edit->CastTo(31), document);
        EXPECT_EQ(document->CastTo(108), edit) << "one editing object per document";

        auto* info = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
        ASSERT_EQ(info->SetTitle(u"Cancelled"), 0);
        // Cancels at page 1: BeginPage sets lastPage to 1, the next poll answers yes, and the save
        // returns 11 with BeginCommit not yet called.
        CountingProgress cancel(1);
        EXPECT_EQ(edit->SaveWithProgressOnly(0, &cancel), 11);
        EXPECT_EQ(cancel.commits, 0);
        // The document is given back while its file object still exists; the end of the block then
        // closes the file, so the title can be read from disk.
        file.ReleaseDocument(document);
    }
    EXPECT_EQ(TitleOf(book), u"Before") << "a cancelled save commits nothing";
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        auto* info = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
        // A title with characters outside ASCII, so the check after the save also covers the way
        // the text is encoded into the main part and read back.
        ASSERT_EQ(info->SetTitle(u"After \u6807\u9898"), 0);
        CountingProgress progress(0);
        EXPECT_EQ(edit->SaveWithProgressOnly(0, &progress), 0);
        // Both pages are reported to the progress object although this book stores no page parts,
        // and the commit comes once for the whole save.
        EXPECT_EQ(progress.lastPage, 2);
        EXPECT_EQ(progress.commits, 1);
        // The title change lives in the main part; once saved, the file no longer counts that part
        // as modified.
        EXPECT_FALSE(file.IsHeaderModified());
        file.ReleaseDocument(document);
    }
    EXPECT_EQ(TitleOf(book), u"After \u6807\u9898");
    // Only the title changed, so the root part must equal the original text exactly. Comparing the
    // whole text also catches a rewrite that kept the meaning but changed the layout.
    EXPECT_EQ(RootOf(book), EditDocument("")) << "an unchanged root part is not rewritten";
}

// Handing out an object ID is the only change made here, and it has to be enough for the save to
// write the root part again, since the part records the largest ID in use. Without the new value,
// a later session could hand out the same ID a second time.
TEST_F(DocumentEditTest, NewObjectIDsRewriteTheRootPart)
{
    // Runs once without an outline and once with one, because a rewritten root part has to carry
    // over the content that was not edited.
    for (const char* outline : {"", R"(<Outlines><OutlineElem Title="Start"/></Outlines>)"}) {
        const std::u16string book = Book(outline);
        {
            CQuirFile file(u"/nonexistent", nullptr);
            ASSERT_EQ(file.Open(book.c_str(), 0), 0);
            IQuirDocument* document = nullptr;
            ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
            // NewObjectID belongs to the file context behind the concrete document class, hence
            // the downcast. With a stored maximum of 40 the first ID handed out is 41, the value
            // expected in the saved part.
            const int32_t id = static_cast<CQuirDocument*>(document)->GetFileContext()->NewObjectID();
            EXPECT_GT(id, 40);
            auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
            EXPECT_EQ(edit->Save(0), 0) << outline;
            file.ReleaseDocument(document);
        }
        const std::string root = RootOf(book);
        EXPECT_NE(root.find("<MaxUnitID>41</MaxUnitID>"), std::string::npos) << root;
        if (*outline != '\0') {
            // The searched text stops before the end of the tag, so the writer may add further
            // attributes or choose its own way of closing the element.
            EXPECT_NE(root.find(R"(<OutlineElem Title="Start")"), std::string::npos) << "the outline is written";
        }
        WriteFile(Path("root.xml"), root);
        // xmllint --noout prints no document and exits with 0 when the file parses, so this checks
        // that the rewritten part is well-formed XML. The tool has to be on the path of the
        // machine running the tests.
        EXPECT_EQ(std::system(("xmllint --noout '" + Path("root.xml") + "'").c_str()), 0) << root;
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        // Opened again, the rewritten part must still give two pages with their old IDs; page
        // numbers count from 1, so page 2 is the one with ID 12.
        EXPECT_EQ(document->PageCount(), 2);
        EXPECT_EQ(document->GetPageID(2), 12);
        file.ReleaseDocument(document);
    }
}

// The calls here must fail with their own codes and leave the document at two pages: 7 for
// removing pages, 1 for a segment that does not exist, 5 for signing without a key.
TEST_F(DocumentEditTest, ReadOnlyRevisionsAndPendingOperationsChangeNothing)
{
    // The book is made with 2 as the last argument and opened with 1 below, which gives the
    // earlier of its revisions, where saving is refused.
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain}, {u"/Doc_0/Document.xml", EditDocument("")}}, 2);
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 1), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    EXPECT_NE(edit->Save(0), 0) << "an earlier revision is read-only";
    EXPECT_EQ(edit->RemovePages(1, 1), 7);
    EXPECT_EQ(edit->RemovePage(2), 7);
    EXPECT_EQ(edit->SetSegmentKey(1, u"key"), 1) << "no such segment";
    // Starts as true so that the check below proves the call wrote false, rather than left the
    // variable as it was.
    bool saved = true;
    EXPECT_EQ(edit->SignDocument(1, nullptr, &saved, nullptr), 5) << "no key";
    EXPECT_FALSE(saved);
    EXPECT_EQ(document->PageCount(), 2);
    file.ReleaseDocument(document);
}

// What `xmllint --xpath` prints for an expression over a file.
std::string XPath(const std::string& file, const std::string& expression)
{
    // The expression and the path are put between single quotes for the shell, so neither may
    // contain one; expressions in the tests quote their strings with double quotes. The tool ends
    // its output with a newline, which is why the expected values end in "\n".
    const std::string command = "xmllint --xpath '" + expression + "' '" + file + "'";
    std::string out;
    // When the command cannot be started or prints nothing, the result is an empty string, which
    // differs from the expected values with their newline, so the comparison fails instead of
    // passing unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets returns at most 255 characters at a time; appending piece by piece puts longer
        // output together again.
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The simplest source page: one empty block with ID 5. It draws nothing, which the template test
// further down relies on, and its block becomes 45 when copied into a document whose largest ID is
// 40.
const char kSourcePage[] =
    R"(<Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area><Content><Layer><PageBlock ID="5"/>)"
    R"(</Layer></Content></Page>)";

// A one-page source book; `extra` goes at the end of its root part.
std::string SourceRoot(const char* extra)
{
    // The largest ID is 6 and the only page has ID 3. Inserted into the document with largest ID
    // 40, the page becomes 43 and the new largest ID is 46. `extra` follows the pages, the place
    // where tests name a structure part.
    return std::string(R"(<Document><CommonData><MaxUnitID>6</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
                       R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox>)"
                       R"(</PageArea></CommonData><Pages><PageSet Count="1"><Page ID="3" BaseLoc="Page_1/Content.xml"/>)"
                       R"(</PageSet></Pages>)") +
           extra + "</Document>";
}

// The decoded content of an item of a book; empty when it does not read.
std::string StoredItem(const std::u16string& book, const char16_t* item)
{
    // Unlike RootOf this reports no failure of its own: a book that does not open and an item that
    // does not exist both give an empty string, and the caller's comparison then fails on the
    // empty content.
    CQuirFile file(u"/nonexistent", nullptr);
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (file.Open(book.c_str(), 0) != 0 || file.GetContext()->ReadItem(QuirKeyInfo(), item, &bytes, &length) != 0)
        return std::string();
    std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    return text;
}

// Pages inserted into document 0 of `book` by `request`, saved in place.
void InsertAndSave(const std::u16string& book, const QuirInsertPagesRequest& request)
{
    // The session ends with this function, so the book is closed again when callers read its
    // parts. The path in the request is a plain pointer, so the caller's string must live through
    // the call. A failed ASSERT leaves this helper only; the calling test goes on.
    EditSession session(book);
    ASSERT_TRUE(session.edit);
    ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0);
    EXPECT_EQ(session.edit->Save(0), 0);
}

// Whether page `page` of `book` draws as page 1 of `source` (the book of
// `pages` pages); `ink` gets the count of the source page's drawn pixels.
void ExpectDrawsAsSourcePage(const std::u16string& source, const std::u16string& book, int32_t pages, int32_t page,
                             size_t& ink)
{
    // Each book is opened and drawn in a block of its own, so the source is closed before the
    // edited book opens. Comparing the vectors covers their sizes as well as each pixel.
    std::vector<uint32_t> expected, inserted;
    {
        EditSession original(source);
        ASSERT_TRUE(original.document);
        ASSERT_EQ(DrawPage(original.document, 1, expected), 0);
    }
    {
        EditSession saved(book);
        ASSERT_TRUE(saved.document);
        // Checked before drawing, so that a wrong page count is reported as such and not as a
        // difference between pictures.
        ASSERT_EQ(saved.document->PageCount(), pages);
        ASSERT_EQ(DrawPage(saved.document, page, inserted), 0);
    }
    // A pixel counts as drawn when its low 24 bits are not all set, that is, when it is not white;
    // the top 8 bits are ignored. The count is needed because two blank pages also compare equal:
    // callers expecting a drawing require a minimum, and the one expecting none requires 0.
    ink = size_t(std::count_if(expected.begin(), expected.end(),
                               [](uint32_t pixel) { return (pixel & 0xFFFFFFu) != 0xFFFFFFu; }));
    EXPECT_TRUE(expected == inserted) << "the inserted page draws as its source page";
}

// Pages inserted before the end: the outline's page references from the
// position on move by the count, in the saved root part.
TEST_F(DocumentEditTest, InsertionBeforeTheEndShiftsTheOutline)
{
    // The single entry points at page 2 by number. Inserting one page before page 1 makes that
    // page number 3, so the stored number must change although the entry itself was not edited.
    const char* outline = R"(<Outlines><OutlineElem Title="Second"><Actions><Action Event="LMD"><Goto>)"
                          R"(<Dest PageNum="2" Type="Fit"/></Goto></Action></Actions></OutlineElem></Outlines>)";
    const std::string page = R"(<Page><Content><Layer><PageBlock ID="7"/></Layer></Content></Page>)";
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain},
                                          {u"/Doc_0/Document.xml", EditDocument(outline)},
                                          {u"/Doc_0/Page_1/Content.xml", page},
                                          {u"/Doc_0/Page_2/Content.xml", page}});
    const std::u16string source = MakeBook({{u"/__main.xml", kEditMain},
                                            {u"/Doc_0/Document.xml", SourceRoot("")},
                                            {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        IQuirDocument* document = session.document;
        IQuirDocumentEdit* edit = session.edit;
        // The request gives the position the first copied page takes, the source book, and the
        // source pages wanted: 1, 1 copies page 1 alone, while 1, 2 in a later test copies pages 1
        // and 2. Position 1 puts the copy before all pages; one past the last page appends.
        const QuirInsertPagesRequest request{1, source.c_str(), 1, 1};
        ASSERT_EQ(edit->InsertPagesFromFile(&request), 0);
        EXPECT_EQ(document->PageCount(), 3);
        // The copied page has source ID 3 and gets 40 + 3 = 43. The document's own pages keep
        // their IDs and only move: the page with ID 12 goes from number 2 to number 3.
        EXPECT_EQ(document->GetPageID(1), 43);
        EXPECT_EQ(document->GetPageID(3), 12);
        // After an insertion before the end, the page numbers stored in the document are brought
        // up to date at the save. Until then a second insertion is refused with 7, so that the
        // shifts of two insertions do not mix.
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 7) << "stored numbers wait for the save";
        EXPECT_EQ(edit->Save(0), 0);
    }
    WriteFile(Path("shifted.xml"), RootOf(book));
    EXPECT_EQ(XPath(Path("shifted.xml"), "string(//OutlineElem/Actions/Action/Goto/Dest/@PageNum)"), "3\n");
    // The location is relative to the document's folder: the insertion folder Ins_1 followed by
    // the path the part had in the source book. Keeping that path below a folder of its own stops
    // the copy from landing on the document's own Page_1.
    EXPECT_EQ(XPath(Path("shifted.xml"), "string(//Page[1]/@BaseLoc)"), "Ins_1/Doc_0/Page_1/Content.xml\n");
}

// A 1.2 source whose piece refers by a reference list alone, which a 1.1
// document cannot hold: refused before anything changes.
TEST_F(DocumentEditTest, StructureTheTargetVersionCannotHoldIsRefused)
{
    std::string main12 = kEditMain;
    // The first "1.1" in the text is the Version attribute, so only the source becomes 1.2; the
    // target from Book() stays at 1.1.
    main12.replace(main12.find("1.1"), 3, "1.2");
    const std::u16string book = Book();
    const std::u16string source = MakeBook(
        {{u"/__main.xml", main12},
         {u"/Doc_0/Document.xml", SourceRoot("<StructureRoot>StructureRoot.xml</StructureRoot>")},
         {u"/Doc_0/StructureRoot.xml",
          R"(<StructureRoot><Story Name="S"><Section Name="A"><Paragraph><Fragment PageID="3"><Piece>)"
          R"(<ReferenceObjList><ReferenceObj RefIDList="[5]"/></ReferenceObjList></Piece></Fragment></Paragraph>)"
          R"(</Section></Story></StructureRoot>)"},
         {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    EditSession session(book);
    ASSERT_TRUE(session.edit);
    // Position 3 appends to the two-page document, a valid request in itself. The refusal
    // therefore comes from the structure, and the unchanged page count shows that no page was
    // added before it was found.
    const QuirInsertPagesRequest request{3, source.c_str(), 1, 1};
    EXPECT_NE(session.edit->InsertPagesFromFile(&request), 0);
    EXPECT_EQ(session.document->PageCount(), 2);
}

// Removing a page the outline names: its Gotos go, an entry left without a
// target and children goes with them, one with children stays, and later
// references move down.
TEST_F(DocumentEditTest, RemovalDropsTheOutlinesGotosIntoTheRemovedPage)
{
    // Builds one outline entry with a Goto to a page number; `children` is put after the entry's
    // actions. The result is a string of its own, so the temporary child text in the call below is
    // needed only until the call returns.
    const auto entry = [](const char* title, int32_t page, const char* children = "") {
        return std::string(R"(<OutlineElem Title=")") + title + R"("><Actions><Action Event="LMD"><Goto><Dest PageNum=")" +
               std::to_string(page) + R"(" Type="Fit"/></Goto></Action></Actions>)" + children + "</OutlineElem>";
    };
    // Four entries: Gone and Parent point at page 1, Child (inside Parent) and Kept at page 2.
    // With page 1 removed, Gone disappears and three remain, Parent stays for the sake of Child
    // but loses its actions, and the two references to page 2 become 1.
    const std::string outline = "<Outlines>" + entry("Gone", 1) + entry("Parent", 1, entry("Child", 2).c_str()) +
                                entry("Kept", 2) + "</Outlines>";
    const std::string page = R"(<Page><Content><Layer><PageBlock ID="7"/></Layer></Content></Page>)";
    // From 1.2 a Goto read by number stays a number: none may lose its page.
    for (const char* version : {"1.1", "1.2"}) {
        SCOPED_TRACE(version);
        std::string main = kEditMain;
        // The replaced text includes the quotes, five characters in all; for version "1.1" the
        // replacement changes nothing.
        main.replace(main.find("\"1.1\""), 5, std::string("\"") + version + "\"");
        const std::u16string book = MakeBook({{u"/__main.xml", main},
                                              {u"/Doc_0/Document.xml", EditDocument(outline.c_str())},
                                              {u"/Doc_0/Page_1/Content.xml", page},
                                              {u"/Doc_0/Page_2/Content.xml", page}});
        {
            EditSession session(book);
            ASSERT_TRUE(session.edit);
            ASSERT_EQ(session.edit->RemovePages(1, 1), 0);
            EXPECT_EQ(session.edit->Save(0), 0);
        }
        WriteFile(Path("removed.xml"), RootOf(book));
        EXPECT_EQ(XPath(Path("removed.xml"), "count(//OutlineElem)"), "3\n");
        EXPECT_EQ(XPath(Path("removed.xml"), "count(//OutlineElem[@Title=\"Gone\"])"), "0\n");
        // Parent's Goto was the only action it had, so the whole Actions element has to go, not
        // just the Goto inside it.
        EXPECT_EQ(XPath(Path("removed.xml"), "count(//OutlineElem[@Title=\"Parent\"]/Actions)"), "0\n");
        EXPECT_EQ(XPath(Path("removed.xml"), "string(//OutlineElem[@Title=\"Child\"]//Dest/@PageNum)"), "1\n");
        EXPECT_EQ(XPath(Path("removed.xml"), "string(//OutlineElem[@Title=\"Kept\"]//Dest/@PageNum)"), "1\n");
    }
}

// A removed page's part and the other items of its folder are deleted at
// the save only below the document's folder and where no part the
// document keeps (a public resource part here) lies in that folder.
TEST_F(DocumentEditTest, RemovalDeletesOnlyTheItemsOfTheDocumentsOwnPages)
{
    // Four pages, each a different case. Page 1 has a folder of its own; page 2 lies at /Shared,
    // outside the document's folder; page 3 shares its folder with the public resource part; page
    // 4 is not removed and keeps the document from becoming empty.
    const char root[] =
        R"(<Document><CommonData><MaxUnitID>40</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
        R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox></PageArea>)"
        R"(<PublicRes>Page_3/PublicRes.xml</PublicRes></CommonData><Pages><PageSet Count="4">)"
        R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/><Page ID="12" BaseLoc="../Shared/Page_2.xml"/>)"
        R"(<Page ID="13" BaseLoc="Page_3/Content.xml"/><Page ID="14" BaseLoc="Page_4/Content.xml"/>)"
        R"(</PageSet></Pages></Document>)";
    const std::string page = R"(<Page><Content><Layer><PageBlock ID="7"/></Layer></Content></Page>)";
    // The picture and the other extra items are named by no part of the document. They are there
    // to show what happens to neighbours of a removed page part: picture.bin goes with Page_1 but
    // stays in Page_3.
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain},
                                          {u"/Doc_0/Document.xml", root},
                                          {u"/Doc_0/Page_1/Content.xml", page},
                                          {u"/Doc_0/Page_1/picture.bin", "pixels"},
                                          {u"/Shared/Page_2.xml", page},
                                          {u"/Shared/other.bin", "other"},
                                          {u"/Doc_0/Page_3/Content.xml", page},
                                          {u"/Doc_0/Page_3/PublicRes.xml", R"(<Res BaseLoc="Res"/>)"},
                                          {u"/Doc_0/Page_3/picture.bin", "pixels"},
                                          {u"/Doc_0/Page_4/Content.xml", page}});
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        // Removes pages 1 to 3 in one call, leaving the former page 4 as the only page.
        ASSERT_EQ(session.edit->RemovePages(1, 3), 0);
        EXPECT_EQ(session.edit->Save(0), 0);
    }
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    const struct {
        const char16_t* item;
        bool kept;
    } cases[] = {
        {u"/Doc_0/Page_1/Content.xml", false}, {u"/Doc_0/Page_1/picture.bin", false},
        {u"/Shared/Page_2.xml", true},         {u"/Shared/other.bin", true},
        {u"/Doc_0/Page_3/Content.xml", false}, {u"/Doc_0/Page_3/PublicRes.xml", true},
        {u"/Doc_0/Page_3/picture.bin", true},  {u"/Doc_0/Page_4/Content.xml", true},
        {u"/Doc_0/Document.xml", true},
    };
    for (const auto& c : cases) {
        const std::u16string item(c.item);
        // Kind 2 is what the package reports for a stored item, so one comparison checks both the
        // items that must stay and those that must be gone. The path is narrowed character by
        // character for the message, which works because these paths are plain ASCII.
        EXPECT_EQ(file.GetPackage()->GetPathKind(c.item) == 2, c.kept) << std::string(item.begin(), item.end());
    }
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    EXPECT_EQ(document->PageCount(), 1);
    file.ReleaseDocument(document);
}

// Pages of another book appended: new IDs past the document's, the copied
// part below an insertion folder, the root part naming it; a source whose
// structure part does not read changes nothing.
TEST_F(DocumentEditTest, InsertsThePagesOfAnotherBook)
{
    const std::u16string book = Book();
    const std::u16string source = MakeBook({{u"/__main.xml", kEditMain},
                                            {u"/Doc_0/Document.xml", SourceRoot("")},
                                            {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    // This source names a structure part that the book does not contain, so the insertion has to
    // fail when it tries to read it.
    const std::u16string withStructure =
        MakeBook({{u"/__main.xml", kEditMain},
                  {u"/Doc_0/Document.xml", SourceRoot("<StructureRoot>StructureRoot.xml</StructureRoot>")},
                  {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        IQuirDocument* document = session.document;
        IQuirDocumentEdit* edit = session.edit;
        // The same request variable is filled again for each attempt. The refused ones come first,
        // so that the successful insertion at the end also proves they left nothing behind.
        QuirInsertPagesRequest request{3, withStructure.c_str(), 1, 1};
        EXPECT_NE(edit->InsertPagesFromFile(&request), 0) << "its structure part does not read";
        EXPECT_EQ(document->PageCount(), 2);
        // With two pages the positions 1 to 3 are valid, 3 meaning after the last page; 4 would
        // leave a gap and gives 5.
        request = {4, source.c_str(), 1, 1};
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 5) << "beyond the end";
        request = {3, source.c_str(), 1, 2};
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 5) << "beyond the source's pages";
        // Asking for no pages succeeds and does nothing: the insertion after it still takes
        // position 3 and gets the first insertion folder.
        request = {3, source.c_str(), 1, 0};
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 0);
        request = {3, source.c_str(), 1, 1};
        ASSERT_EQ(edit->InsertPagesFromFile(&request), 0);
        EXPECT_EQ(document->PageCount(), 3);
        // 40 + 3 = 43, so the failed and empty requests before used up no IDs.
        EXPECT_EQ(document->GetPageID(3), 43);
        // The copy has no stored part in the book yet, so reading it here shows that an open
        // document can serve inserted pages before the save. A page obtained this way must be
        // released through the document.
        IQuirPage* inserted = document->GetPage(3);
        EXPECT_NE(inserted, nullptr) << "the inserted page reads before the save";
        if (inserted)
            document->ReleasePageObject(inserted);
        EXPECT_EQ(edit->Save(0), 0);
    }
    const std::string root = RootOf(book);
    // The old maximum 40 plus the source's 6: the whole range of the source's IDs is set aside,
    // not just the two IDs, 43 and 45, seen in this test.
    EXPECT_NE(root.find("<MaxUnitID>46</MaxUnitID>"), std::string::npos) << root;
    WriteFile(Path("root.xml"), root);
    // The index in //Page[3] counts among the children of one parent, so this also requires the
    // new page to be the third in the same page set as the others.
    EXPECT_EQ(XPath(Path("root.xml"), "string(//Page[3]/@BaseLoc)"), "Ins_1/Doc_0/Page_1/Content.xml\n");
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    // The full path is the document's folder /Doc_0 joined with the location the root part gives
    // for the page.
    ASSERT_EQ(file.GetContext()->ReadItem(QuirKeyInfo(), u"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml", &bytes, &length), 0);
    const std::string copied(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    // Block 5 became 5 + 40 = 45, the same shift as the page's ID.
    EXPECT_NE(copied.find("<PageBlock ID=\"45\""), std::string::npos) << copied;
}


// One story whose fragment lies on page 3 and whose piece refers to block 5, the IDs used by
// SourceRoot and kSourcePage. The paragraph and the piece both use style 2, defined in the style
// table, so all three kinds of reference have to be moved for the copy to stay consistent.
const char kSourceStructure[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="S"><Section Name="A"><Paragraph StyleID="2">)"
    R"(<Fragment PageID="3"><Piece StyleID="2"><ReferenceBlockList>[5]</ReferenceBlockList></Piece></Fragment>)"
    R"(</Paragraph></Section></Story></StructureRoot>)";
const char kSourceStyles[] =
    R"(<StyleTable><PieceStyle ID="2" Name="Body"><Text><Indent>0</Indent></Text></PieceStyle></StyleTable>)";

// A document without structure takes the source's: a new structure part and
// style table, the fragment on the copied page and its piece on the copied
// block (IDs moved by the copy's offset, as the page's own), the style under
// a new ID. A second insertion before the first page puts its story first
// and shares the identical style.
TEST_F(DocumentEditTest, InsertedPagesBringTheirStructureIntoADocumentWithoutOne)
{
    // Both pages of the target are stored here, with the same block ID 5 that the source page
    // uses; the copied piece must refer to the moved block 45 and not to one of these.
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain},
                                          {u"/Doc_0/Document.xml", EditDocument("")},
                                          {u"/Doc_0/Page_1/Content.xml", kSourcePage},
                                          {u"/Doc_0/Page_2/Content.xml", kSourcePage}});
    const std::u16string source =
        MakeBook({{u"/__main.xml", kEditMain},
                  {u"/Doc_0/Document.xml", SourceRoot("<StructureRoot>StructureRoot.xml</StructureRoot>")},
                  {u"/Doc_0/StructureRoot.xml", kSourceStructure},
                  {u"/Doc_0/StyleTable.xml", kSourceStyles},
                  {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    InsertAndSave(book, {3, source.c_str(), 1, 1});
    WriteFile(Path("root.xml"), RootOf(book));
    EXPECT_EQ(XPath(Path("root.xml"), "string(//StructureRoot)"), "StructureRoot.xml\n");
    WriteFile(Path("structure.xml"), StoredItem(book, u"/Doc_0/StructureRoot.xml"));
    WriteFile(Path("styles.xml"), StoredItem(book, u"/Doc_0/StyleTable.xml"));
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Styles)"), "StyleTable.xml\n");
    // The shift of 40 shows in each reference: page 3 becomes 43, block 5 becomes 45 and style 2
    // becomes 42, in the piece as well as in the style table that defines it.
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Fragment/@PageID)"), "43\n");
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Piece/ReferenceBlockList)"), "[45]\n");
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Piece/@StyleID)"), "42\n");
    EXPECT_EQ(XPath(Path("styles.xml"), "string(//PieceStyle/@ID)"), "42\n");

    // The same source page again, now before page 1. By this time the document has a structure and
    // a style table, so this takes the path of merging into existing parts instead of creating
    // them.
    InsertAndSave(book, {1, source.c_str(), 1, 1});
    WriteFile(Path("structure.xml"), StoredItem(book, u"/Doc_0/StructureRoot.xml"));
    WriteFile(Path("styles.xml"), StoredItem(book, u"/Doc_0/StyleTable.xml"));
    EditSession session(book);
    ASSERT_TRUE(session.document);
    // The second copy must get an ID of its own, as 43 is taken by the first. The test reads the
    // ID from the document and looks for the same one in the structure.
    const int32_t first = session.document->GetPageID(1);
    EXPECT_NE(first, 43);
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Story[1]//Fragment/@PageID)"), std::to_string(first) + "\n");
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Story[2]//Fragment/@PageID)"), "43\n");
    // The second copy's piece is pointed at style 42 from the first insertion, since the source's
    // style has the same content; without this, each insertion would add another equal style.
    EXPECT_EQ(XPath(Path("structure.xml"), "string(//Story[1]//Piece/@StyleID)"), "42\n");
    EXPECT_EQ(XPath(Path("styles.xml"), "count(//PieceStyle)"), "1\n") << "the identical style is shared";
}

// A page placing shadings from its resource part: the part is written again
// with the moved IDs, and the inserted page draws as its source page.
TEST_F(DocumentEditTest, InsertedShadingsDrawAsOnTheSourcePage)
{
    // Three page objects, each drawing one shading from the page's resource part by ID. If the
    // references and the resources were moved by different amounts, the objects would find nothing
    // to draw.
    const std::string page =
        R"(<Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area><PageRes>Res.xml</PageRes><Content><Layer>)"
        R"(<PageBlock ID="5"><PageObject ID="6" BaseRef="20"/><PageObject ID="7" BaseRef="21"/>)"
        R"(<PageObject ID="8" BaseRef="22"/></PageBlock></Layer></Content></Page>)";
    // An axial, a radial and a triangle shading that share colour space 19. The colour space is
    // referred to from inside the resource part, so the IDs in the content of the part have to
    // move too, not only those on its elements.
    const std::string res =
        R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="19" Type="RGB"/></ColorSpaces><Shadings>)"
        R"(<AxialShd ID="20" StartPoint="6 6" EndPoint="36 6"><ColorSpace>19</ColorSpace>)"
        R"(<StartColor Value="[R 255 0 0]"/><EndColor Value="[R 0 0 255]"/></AxialShd>)"
        R"(<RadialShd ID="21"><ColorSpace>19</ColorSpace><Ellipse Center="54 18" Radius="0"><Color Value="[R 255 255 0]"/>)"
        R"(</Ellipse><Ellipse Center="54 18" Radius="15"><Color Value="[R 0 128 0]"/></Ellipse></RadialShd>)"
        R"(<TriShd ID="22"><ColorSpace>19</ColorSpace><Point Pos="6 36"><Color Value="[R 255 0 0]"/></Point>)"
        R"(<Point Pos="60 42"><Color Value="[R 0 255 0]"/></Point><Point Pos="24 60"><Color Value="[R 0 0 255]"/></Point>)"
        R"(</TriShd></Shadings></Res>)";
    const std::u16string book = Book();
    const std::u16string source = MakeBook({{u"/__main.xml", kEditMain},
                                            {u"/Doc_0/Document.xml", SourceRoot("")},
                                            {u"/Doc_0/Page_1/Content.xml", page},
                                            {u"/Doc_0/Page_1/Res.xml", res}});
    InsertAndSave(book, QuirInsertPagesRequest{3, source.c_str(), 1, 1});
    const std::string written = StoredItem(book, u"/Doc_0/Ins_1/Doc_0/Page_1/Res.xml");
    // Shading 20 becomes 60 and colour space 19 becomes 59, checked once where an ID is defined
    // and once where it is referred to.
    EXPECT_NE(written.find(R"(<AxialShd ID="60")"), std::string::npos) << written;
    EXPECT_NE(written.find("<ColorSpace>59</ColorSpace>"), std::string::npos) << written;
    size_t ink = 0;
    ExpectDrawsAsSourcePage(source, book, 3, 3, ink);
    // The source must show a fair number of drawn pixels; otherwise two empty pages would pass the
    // comparison.
    EXPECT_GT(ink, 200u) << "the shadings draw";
}

// Gotos inside the copied parts land on the copies of their pages: by
// number in 1.1 (in the document's numbering after a mid insertion), by the
// moved page ID in 1.2; a Goto into a page not copied is dropped with the
// entry it leaves empty.
TEST_F(DocumentEditTest, GotosInCopiedPartsLandOnTheCopiedPages)
{
    // An action holding a Goto to a page by its number in the source book; the event name lets the
    // checks tell the two actions of a page apart.
    const auto gotoTo = [](const char* event, int32_t page) {
        return std::string(R"(<Action Event=")") + event + R"("><Goto><Dest PageNum=")" + std::to_string(page) +
               R"(" Type="Fit"/></Goto></Action>)";
    };
    // Used for source pages 1 and 2. The LMD action points at page 2, which is copied, and the LMU
    // action at page 3, which is not.
    const std::string linking =
        R"(<Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area><PageRes>Res.xml</PageRes><Content><Layer>)"
        R"(<PageBlock ID="9"><PageObject ID="10" BaseRef="20"/></PageBlock></Layer></Content><Actions>)" +
        gotoTo("LMD", 2) + gotoTo("LMU", 3) + "</Actions></Page>";
    // The shading carries an action of its own, pointing at source page 1, so that a Goto inside a
    // resource part is tested as well as one in a page.
    const std::string res =
        R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="19" Type="RGB"/></ColorSpaces><Shadings>)"
        R"(<AxialShd ID="20" StartPoint="6 6" EndPoint="36 6"><Actions>)" +
        gotoTo("LMD", 1) + R"(</Actions><ColorSpace>19</ColorSpace><StartColor Value="[R 255 0 0]"/>)"
        R"(<EndColor Value="[R 0 0 255]"/></AxialShd></Shadings></Res>)";
    // Three pages with IDs 3, 4 and 5, of which the request takes the first two; the third exists
    // only as a target that stays behind.
    const std::string root =
        R"(<Document><CommonData><MaxUnitID>21</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
        R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox></PageArea></CommonData><Pages><PageSet Count="3"><Page ID="3" BaseLoc="Page_1/Content.xml"/>)"
        R"(<Page ID="4" BaseLoc="Page_2/Content.xml"/><Page ID="5" BaseLoc="Page_3/Content.xml"/>)"
        R"(</PageSet></Pages></Document>)";
    for (const char* version : {"1.1", "1.2"}) {
        SCOPED_TRACE(version);
        std::string main = kEditMain;
        main.replace(main.find("\"1.1\""), 5, std::string("\"") + version + "\"");
        const std::u16string book = MakeBook({{u"/__main.xml", main},
                                              {u"/Doc_0/Document.xml", EditDocument("")},
                                              {u"/Doc_0/Page_1/Content.xml", kSourcePage},
                                              {u"/Doc_0/Page_2/Content.xml", kSourcePage}});
        const std::u16string source = MakeBook({{u"/__main.xml", main},
                                                {u"/Doc_0/Document.xml", root},
                                                {u"/Doc_0/Page_1/Content.xml", linking},
                                                {u"/Doc_0/Page_1/Res.xml", res},
                                                {u"/Doc_0/Page_2/Content.xml", linking},
                                                {u"/Doc_0/Page_2/Res.xml", res},
                                                {u"/Doc_0/Page_3/Content.xml", kSourcePage}});
        {
            EditSession session(book);
            ASSERT_TRUE(session.edit);
            // Source pages 1 and 2 take positions 2 and 3, between the document's two pages.
            // Source numbers and new numbers thus differ by one, and a Goto copied without change
            // would point at the wrong page.
            const QuirInsertPagesRequest request{2, source.c_str(), 1, 2};
            ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0);
            EXPECT_EQ(session.document->GetPageID(2), 43);
            EXPECT_EQ(session.document->GetPageID(3), 44);
            EXPECT_EQ(session.edit->Save(0), 0);
        }
        // Writes an item of the saved book to a file in the test's folder and returns its path, as
        // xmllint reads files.
        const auto stored = [&](const char16_t* item, const char* name) {
            WriteFile(Path(name), StoredItem(book, item));
            return Path(name);
        };
        const std::string page = stored(u"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml", "page.xml");
        const std::string part = stored(u"/Doc_0/Ins_1/Doc_0/Page_1/Res.xml", "res.xml");
        const bool byId = std::string(version) == "1.2";
        const std::string dest = byId ? "@PageID" : "@PageNum";
        EXPECT_EQ(XPath(page, "count(//Actions/Action)"), "1\n") << "the Goto into page 3 is dropped";
        // The link to source page 2 leads to its copy: number 3 in the document, or ID 4 + 40 = 44
        // in version 1.2.
        EXPECT_EQ(XPath(page, "string(//Action[@Event=\"LMD\"]/Goto/Dest/" + dest + ")"), byId ? "44\n" : "3\n");
        // The shading's link to source page 1 leads to number 2, or to ID 3 + 40 = 43.
        EXPECT_EQ(XPath(part, "string(//AxialShd/Actions/Action/Goto/Dest/" + dest + ")"), byId ? "43\n" : "2\n");
        EXPECT_EQ(XPath(part, "string(//AxialShd/@ID)"), "60\n");
    }
}

// Sound, Movie and RunScript of a copied page and of a copied unit name the
// units by their moved IDs, as the units themselves are written.
TEST_F(DocumentEditTest, OperationsNamingUnitsFollowTheirMovedIds)
{
    // One action with three operations, naming sound 25, video 26 and script 27. The same text
    // goes into the page and into the shading, so both places are checked against the same units.
    const std::string operations = R"(<Action Event="LMD"><Sound><Sound>25</Sound></Sound><Movie><Movie>26</Movie>)"
                                   R"(</Movie><RunScript><Script>27</Script></RunScript></Action>)";
    const std::string page =
        R"(<Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area><PageRes>Res.xml</PageRes><Content><Layer>)"
        R"(<PageBlock ID="9"><PageObject ID="10" BaseRef="20"/></PageBlock></Layer></Content><Actions>)" +
        operations + "</Actions></Page>";
    // Holds the three units the operations name next to the shading that carries them, so this one
    // part contains definitions and references that must move together.
    const std::string res =
        R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="19" Type="RGB"/></ColorSpaces><Shadings>)"
        R"(<AxialShd ID="20" StartPoint="6 6" EndPoint="36 6"><Actions>)" +
        operations +
        R"(</Actions><ColorSpace>19</ColorSpace><StartColor Value="[R 255 0 0]"/>)"
        R"(<EndColor Value="[R 0 0 255]"/></AxialShd></Shadings><Media>)"
        R"(<Audio ID="25" Type="audio/wav" IconType="Speaker"><File>a.wav</File></Audio>)"
        R"(<Video ID="26" Type="video/mp4"><File>v.mp4</File></Video></Media>)"
        R"(<Scripts><Script ID="27" LanguageType="JavaScript"><Code>x = 1;</Code></Script></Scripts></Res>)";
    std::string main = kEditMain;
    main.replace(main.find("\"1.1\""), 5, "\"1.2\"");
    const std::u16string book = MakeBook({{u"/__main.xml", main},
                                          {u"/Doc_0/Document.xml", EditDocument("")},
                                          {u"/Doc_0/Page_1/Content.xml", kSourcePage},
                                          {u"/Doc_0/Page_2/Content.xml", kSourcePage}});
    std::string root = SourceRoot("");
    // Raises the source's largest ID from 6 to 30, above the units' 25 to 27. The 13 characters
    // replaced are the opening tag, the digit and the next angle bracket.
    root.replace(root.find("<MaxUnitID>6<"), 13, "<MaxUnitID>30<");
    // The media files lie in the folder Res beside the resource part, as its BaseLoc says. Their
    // content is a few placeholder bytes, as the test compares IDs and plays nothing.
    const std::u16string source = MakeBook({{u"/__main.xml", main},
                                            {u"/Doc_0/Document.xml", root},
                                            {u"/Doc_0/Page_1/Content.xml", page},
                                            {u"/Doc_0/Page_1/Res.xml", res},
                                            {u"/Doc_0/Page_1/Res/a.wav", "RIFF"},
                                            {u"/Doc_0/Page_1/Res/v.mp4", "mp4"}});
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        const QuirInsertPagesRequest request{3, source.c_str(), 1, 1};
        ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0);
        EXPECT_EQ(session.edit->Save(0), 0);
    }
    WriteFile(Path("page.xml"), StoredItem(book, u"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml"));
    WriteFile(Path("res.xml"), StoredItem(book, u"/Doc_0/Ins_1/Doc_0/Page_1/Res.xml"));
    // The IDs the units were written with, in one line: 25, 26 and 27 plus 40. The operations are
    // then compared with this line, so a reference that moved differently from its unit fails the
    // test.
    const std::string units = XPath(Path("res.xml"), "concat(//Audio/@ID, \" \", //Video/@ID, \" \", //Script/@ID)");
    EXPECT_EQ(units, "65 66 67\n") << "the units moved past the document's IDs";
    // The first path step under Action is the operation and the second is the element inside it
    // that holds the unit's ID; for sound and movie the two have the same name.
    const char named[] = "concat(//Action/Sound/Sound, \" \", //Action/Movie/Movie, \" \", //Action/RunScript/Script)";
    EXPECT_EQ(XPath(Path("page.xml"), named), units) << "the page's operations";
    EXPECT_EQ(XPath(Path("res.xml"), named), units) << "the shading's operations";
}

// A template page ("Tpl_1") drawing a shading, and a root part of one page
// whose page set names it.
const char kTemplatePage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="31"><PageObject ID="32" BaseRef="20"/>)"
    R"(</PageBlock></Layer></Content></Page>)";
// The resource part beside the template page, with the shading that the template's page object
// refers to as 20.
const char kTemplateRes[] =
    R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="19" Type="RGB"/></ColorSpaces><Shadings>)"
    R"(<AxialShd ID="20" StartPoint="6 6" EndPoint="36 6"><ColorSpace>19</ColorSpace>)"
    R"(<StartColor Value="[R 255 0 0]"/><EndColor Value="[R 0 0 255]"/></AxialShd></Shadings></Res>)";

// The page set, not the page, names template page 30, so the page gets its template by way of the
// set. `maxId` and `pageId` let the same text serve as a source (33 and 3) and as a target (40 and
// 11). The template's own IDs go up to 32, so `maxId` must not be lower.
std::string TemplateRoot(int maxId, int pageId)
{
    return R"(<Document><CommonData><MaxUnitID>)" + std::to_string(maxId) +
           R"(</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
           R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox></PageArea>)"
           R"(<TemplatePage ID="30" BaseLoc="Tpl_1/Content.xml" Name="stripe" ZOrderType="Background"/></CommonData>)"
           R"(<Pages><PageSet Count="1" Template="30"><Page ID=")" +
           std::to_string(pageId) + R"(" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";
}

// A page drawing a template page: the template page and its resource part
// are copied, the document lists it under its moved ID, the copied page names
// it, and the inserted page draws as its source page.
TEST_F(DocumentEditTest, InsertedPagesBringTheirTemplatePages)
{
    const std::u16string book = Book();
    const std::u16string source = MakeBook({{u"/__main.xml", kEditMain},
                                            {u"/Doc_0/Document.xml", TemplateRoot(33, 3)},
                                            {u"/Doc_0/Page_1/Content.xml", kSourcePage},
                                            {u"/Doc_0/Tpl_1/Content.xml", kTemplatePage},
                                            {u"/Doc_0/Tpl_1/Res.xml", kTemplateRes}});
    // In the source the template comes from the page set, but the copy joins a page set that names
    // none. The copied page therefore has to name the template itself, which the check for "[70]"
    // (30 + 40) looks for.
    InsertAndSave(book, QuirInsertPagesRequest{3, source.c_str(), 1, 1});
    WriteFile(Path("root.xml"), RootOf(book));
    EXPECT_EQ(XPath(Path("root.xml"), "string(//TemplatePage/@ID)"), "70\n");
    EXPECT_EQ(XPath(Path("root.xml"), "string(//TemplatePage/@Name)"), "stripe\n");
    WriteFile(Path("page.xml"), StoredItem(book, u"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml"));
    EXPECT_EQ(XPath(Path("page.xml"), "string(/Page/@Template)"), "[70]\n");
    size_t ink = 0;
    ExpectDrawsAsSourcePage(source, book, 3, 3, ink);
    // The source page has no drawn content of its own, so the pixels counted here come from the
    // template page.
    EXPECT_GT(ink, 100u) << "the template draws";
}

// A page drawing no template page inserted into a book whose page set
// names one: the copy names its own empty list, so it still draws none.
TEST_F(DocumentEditTest, InsertedPagesWithoutTemplatesKeepDrawingNone)
{
    // The other way round: here the target's page set names a template, and a page copied into it
    // would take that template unless it says otherwise.
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain},
                                          {u"/Doc_0/Document.xml", TemplateRoot(40, 11)},
                                          {u"/Doc_0/Page_1/Content.xml", kSourcePage},
                                          {u"/Doc_0/Tpl_1/Content.xml", kTemplatePage},
                                          {u"/Doc_0/Tpl_1/Res.xml", kTemplateRes}});
    const std::u16string source = MakeBook({{u"/__main.xml", kEditMain},
                                            {u"/Doc_0/Document.xml", SourceRoot("")},
                                            {u"/Doc_0/Page_1/Content.xml", kSourcePage}});
    InsertAndSave(book, QuirInsertPagesRequest{2, source.c_str(), 1, 1});
    WriteFile(Path("page.xml"), StoredItem(book, u"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml"));
    // An empty list is not the same as a missing attribute: it overrides the template of the page
    // set, while a missing one would let it through.
    EXPECT_EQ(XPath(Path("page.xml"), "string(/Page/@Template)"), "[]\n");
    size_t ink = 0;
    ExpectDrawsAsSourcePage(source, book, 2, 2, ink);
    // The source page is blank, so together with the comparison above this shows that the copy is
    // blank too and the document's template does not appear on it.
    EXPECT_EQ(ink, 0u);
    // The check in the opposite direction: page 1 of the same saved book must still show the
    // template, so the copy was not kept blank by taking the template away from the whole page
    // set.
    std::vector<uint32_t> own;
    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    ASSERT_EQ(DrawPage(saved.document, 1, own), 0);
    EXPECT_GT(std::count_if(own.begin(), own.end(), [](uint32_t pixel) { return (pixel & 0xFFFFFFu) != 0xFFFFFFu; }),
              100)
        << "the document's own page draws the template";
}

}  // namespace
