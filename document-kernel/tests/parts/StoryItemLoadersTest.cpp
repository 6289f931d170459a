// The reflow story's item loaders on the example's subset M books: the page
// loader's paragraphs hold each page's text as the book's XML has it
// (structure_oracle.py); a story part made from those paragraphs, parsed by
// the background loader, gives the same text and pictures in the same order,
// and the same blocks as when read at once; the book's own story stored as a
// part of its own reads as it does inline; sections keep their paragraphs
// before their subsections'; hostile story parts give codes; destroying a
// paused background loader ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "BlankText.h"
#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/PageAccessScope.h"
#include "parts/ReflowStory.h"
#include "parts/StoryItemLoaders.h"
#include "parts/StoryPaginator.h"
#include "parts/StructureParts.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "reflow/ReflowParagraph.h"
#include "serializers/RoundTrip.h"
#include "serializers/StructureWriter.h"

namespace {

// The text without pictures, and the pictures counted.
std::u16string WithoutPictures(const std::u16string& text, size_t* pictures)
{
    // U+FFFC stands for one picture, so "a", U+FFFC, "b" gives "ab" and adds one to the counter.
    // The counter is only added to and never reset, so a caller must start it at zero.
    std::u16string out;
    for (char16_t c : text)
        if (c == u'\ufffc')
            ++*pictures;
        else
            out += c;
    return out;
}

// A null unit and a unit without items both give an empty text, so a missing paragraph shows up as
// a failed comparison instead of a crash.
std::u16string UnitText(IQuirStoryUnit* unit)
{
    const CQuirReflowItemList* items = unit ? unit->GetItems() : nullptr;
    return items ? std::u16string(ReflowItemsText(*items).GetText()) : std::u16string();
}

// Walks the blocks by asking HasBlock for each index instead of taking GetBlockCount first. A
// story still being filled in the background may report fewer blocks than its part holds, so a
// count taken early would cut the list short.
std::vector<std::u16string> BlockTexts(CQuirReflowStory& story)
{
    std::vector<std::u16string> texts;
    for (int32_t i = 0; story.HasBlock(i); ++i)
        texts.push_back(story.GetBlockText(i).GetText());
    return texts;
}

// A text that cannot be converted becomes the empty string. Both sides of the long text
// comparisons go through here, so a mismatch is printed as readable text.
std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }

// The folder and the books are shared by the whole suite, while file and document are new for each
// test, since gtest builds a fixture object per test. The document pointer is not deleted here;
// OpenSavedDocument sets it and refills file, so nothing that uses the earlier document may live
// past the next open.
class StoryItemLoadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirloaders", error);
        for (const SavedBook& book : MakeExampleBooks(folder))
            if (book.subset == 8 && book.version >= 0x101)
                books.push_back(book);
    }
    // gtest destroys the last test's fixture object, and with it the open file, before this runs,
    // so the folder is removed after the books held through file are let go.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // The page loader's paragraphs of the whole document.
    std::vector<IQuirStoryUnit*> PageParagraphs(CQuirPageItemLoader& loader)
    {
        // The order is fixed: Start binds the loader to the document, the scope gives it page
        // access, and LoadAll makes the paragraphs. The scope ends on return, yet the callers read
        // the units afterwards, so their items must hold up without it.
        EXPECT_EQ(loader.Start(document), 0);
        CQuirPageAccessScope scope(document);
        EXPECT_EQ(loader.LoadAll(&scope), 0);
        EXPECT_TRUE(loader.IsDone());
        // These pointers are borrowed from the loader. They are good until it is reset or
        // destroyed, so a caller keeps the loader alive for as long as it uses the vector.
        std::vector<IQuirStoryUnit*> units;
        for (int32_t i = 0; i < loader.GetCount(); ++i)
            units.push_back(loader.GetItem(i));
        // Indexes run from 0 to the count less one; the index just past the end must give null and
        // not a stale unit.
        EXPECT_EQ(loader.GetItem(loader.GetCount()), nullptr);
        return units;
    }

    // Stores a part in the open book; false when it does not go in.
    bool Put(const std::u16string& path, const std::string& xml)
    {
        // The length is passed along, so the XML needs no terminator. One test stores several
        // parts under the same path, so writing over an existing part has to succeed as well.
        return document->GetFileContext()->WriteItemData(2, QuirKeyInfo(), path.c_str(), xml.data(),
                                                         int64_t(xml.size())) == 0;
    }

    static inline std::string folder;
    static inline std::vector<SavedBook> books;
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* document = nullptr;
};

TEST_F(StoryItemLoadersTest, PageParagraphsHoldEachPageTextAsTheBookHasIt)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        ASSERT_TRUE(document = OpenSavedDocument(file, book)) << book.path;
        const OracleView oracle = ReadOracle(book.path);
        // The skip returns from the whole test, so without the oracle the remaining books are not
        // looked at either.
        if (oracle.pages.empty())
            GTEST_SKIP() << "the structure oracle is not at hand";
        CQuirStyleTable styles;
        // The loader adds piece styles to the table and takes them out again on Reset, so the
        // table is declared first and destroyed last. Both end with the loop body, before the next
        // book replaces the open file.
        CQuirPageItemLoader loader(&styles);
        const std::vector<IQuirStoryUnit*> paragraphs = PageParagraphs(loader);
        ASSERT_FALSE(paragraphs.empty()) << book.path;
        for (int32_t pageId : oracle.pages) {
            std::u16string expected, produced;
            for (const auto& [key, text] : oracle.objects)
                if (key.first == pageId)
                    expected += text;
            // A paragraph is counted on the page it starts on. As the oracle's text is gathered
            // page by page, a paragraph running over a page boundary would make both pages differ.
            for (IQuirStoryUnit* paragraph : paragraphs)
                if (paragraph->StartsOnPage(pageId)) {
                    // An id far from the real one, such as 100005 for page 5, shows that
                    // ContainsPage does compare ids.
                    EXPECT_FALSE(paragraph->ContainsPage(pageId + 100000));
                    produced += UnitText(paragraph);
                }
            // Pictures go after their nearest line, the oracle has them in
            // drawing order.
            size_t producedPictures = 0, expectedPictures = 0;
            // Blanks are removed on both sides, so this checks the characters and their order and
            // leaves spacing open. WithoutPictures fills the two picture counters while the
            // arguments are evaluated, so they may be compared only afterwards.
            EXPECT_EQ(Utf8(WithoutBlanks(WithoutPictures(produced, &producedPictures))),
                      Utf8(WithoutBlanks(WithoutPictures(expected, &expectedPictures))))
                << book.path << " page " << pageId;
            EXPECT_EQ(producedPictures, expectedPictures) << book.path << " page " << pageId;
        }
        // Every font met became a piece style of the loader's table; a reset
        // drops them and the paragraphs, and the pages give them again.
        EXPECT_GT(styles.PieceStyle.size(), 1u);
        // The count is saved because Reset drops the units: from there on the pointers in
        // paragraphs must not be followed.
        const size_t count = paragraphs.size();
        EXPECT_EQ(loader.Reset(), 0);
        EXPECT_EQ(loader.GetCount(), 0);
        EXPECT_TRUE(styles.PieceStyle.size() <= 1u);
        // The scope opened in PageParagraphs ended with that call, so the second load needs one of
        // its own.
        CQuirPageAccessScope scope(document);
        EXPECT_EQ(loader.LoadAll(&scope), 0);
        EXPECT_EQ(size_t(loader.GetCount()), count);
        // With 12 items the last index is 11, so asking for index 12 reaches the end of the book
        // and gives 1, not 0.
        EXPECT_EQ(loader.EnsureLoaded(loader.GetCount(), &scope), 1);
    }
}

TEST_F(StoryItemLoadersTest, AStoryPartOfThePageParagraphsGivesTheSameItemsInTheBackground)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    // Books below 1.2 are passed over by the loop. Without this flag a set made up only of such
    // books would pass with nothing compared.
    bool checked = false;
    for (const SavedBook& book : books) {
        if (book.version < 0x102)
            continue;  // pieces reference page objects from 1.2 on
        ASSERT_TRUE(document = OpenSavedDocument(file, book)) << book.path;
        CQuirStyleTable styles;
        CQuirPageItemLoader loader(&styles);
        std::u16string pageText;
        std::string xml = R"(<Story Name="Pages"><Section Name="All">)";
        std::set<std::pair<int32_t, int32_t>> referenced;
        for (IQuirStoryUnit* unit : PageParagraphs(loader)) {
            // The cast is unchecked and relies on the page loader making its units as
            // CReflowParagraph; GetPieceObjectId is called on the result.
            auto* paragraph = static_cast<CReflowParagraph*>(unit);
            pageText += UnitText(paragraph);
            int32_t pageId = 0;
            // Only the page id of the first character is wanted, so the scope and the position
            // record are passed as null.
            ASSERT_EQ(paragraph->GetCharItemPosition(nullptr, 0, &pageId, nullptr), 0);
            // A text unit may give lines to two paragraphs: its text goes
            // with the first.
            std::string ids;
            // The insert reports whether the page and object pair is new, so each pair is written
            // once in the whole story. Pieces from objects 7, 7 and 9 give "7 9", which ends up in
            // the list as "[7 9]".
            for (size_t i = 0; i < paragraph->GetItems()->size(); ++i)
                if (referenced.insert({pageId, paragraph->GetPieceObjectId(i)}).second)
                    ids += (ids.empty() ? "" : " ") + std::to_string(paragraph->GetPieceObjectId(i));
            // A paragraph whose objects all went to earlier ones is left out. The story can
            // therefore have fewer blocks than the loader has paragraphs, which is why the texts
            // are joined before they are compared with the pages.
            if (ids.empty())
                continue;
            xml += "<Paragraph><Fragment PageID=\"" + std::to_string(pageId) +
                   "\"><Piece><ReferenceObjList><ReferenceObj RefIDList=\"[" + ids +
                   "]\"/></ReferenceObjList></Piece></Fragment></Paragraph>";
        }
        xml += "</Section></Story>";
        const std::u16string path = u"/Doc_1/PageStory.xml";
        ASSERT_TRUE(Put(path, xml)) << book.path;

        // The same part is read twice, with the flag that chooses the background loader set and
        // then clear. The direct read is the reference for the order and the division into blocks.
        CQuirReflowStory background(document), atOnce(document);
        ASSERT_EQ(background.LoadStoryPart(path.c_str(), true), 0) << book.path;
        ASSERT_EQ(atOnce.LoadStoryPart(path.c_str(), false), 0) << book.path;
        const std::vector<std::u16string> texts = BlockTexts(background);
        EXPECT_EQ(texts, BlockTexts(atOnce)) << book.path;
        // A text unit with lines in two paragraphs reads whole in the first,
        // before the pictures placed after its first line.
        std::u16string storyText;
        for (const std::u16string& text : texts)
            storyText += text;
        size_t storyPictures = 0, pagePictures = 0;
        EXPECT_EQ(Utf8(WithoutBlanks(WithoutPictures(storyText, &storyPictures))),
                  Utf8(WithoutBlanks(WithoutPictures(pageText, &pagePictures))))
            << book.path;
        EXPECT_EQ(storyPictures, pagePictures) << book.path;
        // Checked after BlockTexts has walked to the end, since a background story's count is
        // complete only once its last item has been asked for.
        EXPECT_EQ(background.GetBlockCount(), int32_t(texts.size()));
        checked = true;
    }
    EXPECT_TRUE(checked);
}

TEST_F(StoryItemLoadersTest, TheBooksStoryStoredAsAPartReadsAsItDoesInline)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        ASSERT_TRUE(document = OpenSavedDocument(file, book)) << book.path;
        CQuirStructureRoot root;
        ASSERT_EQ(LoadStructureRoot(*document, root), 0) << book.path;
        // Starts at -1, so the check below passes only if WriteXml really stored a 0.
        int32_t code = -1;
        const std::string written = roundtrip::WriteXml(
            [&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, book.version); }, &code);
        ASSERT_EQ(code, 0);
        // Cuts out the span from the first story start tag to the end of the last closing tag,
        // which is 8 characters long. With from at 20 and to at 500 the part is the 488 characters
        // from 20 up to 508.
        const size_t from = written.find("<Story"), to = written.rfind("</Story>");
        ASSERT_NE(from, std::string::npos) << written;
        ASSERT_NE(to, std::string::npos) << written;
        ASSERT_TRUE(Put(u"/Doc_1/OwnStory.xml", written.substr(from, to + 8 - from)));

        CQuirReflowStory inlined(document), part(document), background(document);
        ASSERT_EQ(inlined.Load(), 0);
        ASSERT_EQ(part.LoadStoryPart(u"/Doc_1/OwnStory.xml", false), 0);
        ASSERT_EQ(background.LoadStoryPart(u"/Doc_1/OwnStory.xml", true), 0);
        const std::vector<std::u16string> expected = BlockTexts(inlined);
        // Two empty lists would compare equal, so the inline story must have blocks before the two
        // part readings are held against it.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(BlockTexts(part), expected) << book.path;
        EXPECT_EQ(BlockTexts(background), expected) << book.path;
        EXPECT_NE(part.GetStyleTable(), nullptr);
        // The stored part holds only the story, so equal table sizes show that a story read from a
        // part still gets the book's own piece styles.
        EXPECT_EQ(part.GetStyleTable()->PieceStyle.size(), inlined.GetStyleTable()->PieceStyle.size());
    }
}

TEST_F(StoryItemLoadersTest, SectionsGiveTheirParagraphsBeforeTheirSubsectionsAndBadPartsGiveCodes)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    const SavedBook& book = books.back();
    ASSERT_TRUE(document = OpenSavedDocument(file, book));
    // The page id is read inside a short scope of its own, and before the lambda below, which
    // copies the value when it is created.
    int32_t pageId = 0;
    {
        CQuirPageAccessScope scope(document);
        ASSERT_NE(scope.GetPage(1, &pageId), nullptr);
    }
    // Paragraphs told apart by their markers' spaces.
    auto paragraph = [pageId](int spaces) {
        return "<Paragraph><Fragment PageID=\"" + std::to_string(pageId) + "\"><Marker Type=\"Space\" Value=\"" +
               std::to_string(spaces) + "\"/></Fragment></Paragraph>";
    };
    // In document order the paragraphs run 1, 2, 3, 4, 5, 6. A loader that simply followed the XML
    // would give that order, so the nesting tells the two behaviours apart.
    const std::string nested = "<Story Name=\"S\"><Section Name=\"A\">" + paragraph(1) +
                               "<SubSection Name=\"B\">" + paragraph(2) + "<SubSection Name=\"C\">" + paragraph(3) +
                               "</SubSection>" + paragraph(4) + "</SubSection>" + paragraph(5) + "</Section>" +
                               "<Section Name=\"D\">" + paragraph(6) + "</Section></Story>";
    ASSERT_TRUE(Put(u"/Doc_1/Nested.xml", nested));
    CQuirReflowStory atOnce(document), background(document);
    ASSERT_EQ(atOnce.LoadStoryPart(u"/Doc_1/Nested.xml", false), 0);
    ASSERT_EQ(background.LoadStoryPart(u"/Doc_1/Nested.xml", true), 0);
    std::vector<size_t> lengths;
    // A block with anything but blanks is noted as 0. Taking 1 off below wraps that to the largest
    // size_t, which matches no expected number, so such a block fails the test.
    for (const std::u16string& text : BlockTexts(background))
        lengths.push_back(WithoutBlanks(text).empty() ? text.size() : 0);
    EXPECT_EQ(BlockTexts(background), BlockTexts(atOnce));
    ASSERT_EQ(lengths.size(), 6u);
    // A's own 1 and 5, then B's 2 and 4, then C's 3, then D's 6 (each with
    // the paragraph's line end).
    std::vector<size_t> spaces;
    for (size_t length : lengths)
        spaces.push_back(length - 1);
    EXPECT_EQ(spaces, (std::vector<size_t>{1, 5, 2, 4, 3, 6}));

    // The first two cases hold at least one good paragraph before they break off; the others fail
    // without giving one. Read at once, each of them has to end in a nonzero code.
    const std::string bad[] = {
        nested.substr(0, nested.size() / 2),
        "<Story Name=\"S\"><Section Name=\"A\">" + paragraph(1) + "<Nonsense/>",
        "<StructureRoot/>",
        "<Story><Section/></Story>",
        "not a part at all",
        "<Story Name=\"S\">" + std::string(300, '<'),
    };
    for (const std::string& xml : bad) {
        ASSERT_TRUE(Put(u"/Doc_1/Bad.xml", xml));
        CQuirReflowStory once(document), threaded(document);
        const int32_t code = once.LoadStoryPart(u"/Doc_1/Bad.xml", false);
        EXPECT_NE(code, 0) << xml;
        // The background loader may already have its first paragraph when the error lies further
        // on, so success is allowed here. Nothing asks for a second block, so at most one can be
        // there.
        const int32_t threadedCode = threaded.LoadStoryPart(u"/Doc_1/Bad.xml", true);
        EXPECT_TRUE(threadedCode == 0 || threadedCode == 1) << xml;
        EXPECT_LE(threaded.GetBlockCount(), 1);
    }
    CQuirReflowStory missing(document);
    // Unlike a damaged part, a part that does not exist must be reported right away in both modes,
    // and must leave the story without blocks.
    EXPECT_EQ(missing.LoadStoryPart(u"/Doc_1/Missing.xml", false), 1);
    EXPECT_EQ(missing.LoadStoryPart(u"/Doc_1/Missing.xml", true), 1);
    EXPECT_EQ(missing.GetBlockCount(), 0);
    // The path names a part that was stored above, so the code can come only from the null
    // document.
    CQuirReflowStory none(nullptr);
    EXPECT_EQ(none.LoadStoryPart(u"/Doc_1/Nested.xml", true), 4);
}

TEST_F(StoryItemLoadersTest, DestroyingAPausedBackgroundLoaderEndsIt)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(document = OpenSavedDocument(file, books.back()));
    // The fragments are empty because only the number of items matters: 2000 is far more than the
    // test asks for before it destroys the loader.
    std::string xml = "<Story Name=\"S\"><Section Name=\"A\">";
    for (int i = 0; i < 2000; ++i)
        xml += "<Paragraph><Fragment PageID=\"1\"/></Paragraph>";
    xml += "</Section></Story>";
    ASSERT_TRUE(Put(u"/Doc_1/Long.xml", xml));
    CQuirStyleTable styles;
    // Held by pointer so that it can be destroyed in the middle of the part. The style table is
    // declared before it and outlives both loaders.
    auto loader = std::make_unique<CQuirBackgroundItemLoader>(u"/Doc_1/Long.xml", &styles);
    EXPECT_EQ(loader->EnsureLoaded(0, nullptr), 1);  // not started
    ASSERT_EQ(loader->Start(document), 0);
    // A second Start is refused with 5 and leaves the running load as it is; the checks that
    // follow still read from it.
    EXPECT_EQ(loader->Start(document), 5);
    // Start returns with at least one item ready, while the rest of the part is still unread.
    EXPECT_GE(loader->GetCount(), 1);
    EXPECT_FALSE(loader->IsDone());
    // Index 10 asks for eleven items. A count below 2000 afterwards shows that the parser waits
    // near the item asked for and does not run on to the end.
    EXPECT_EQ(loader->EnsureLoaded(10, nullptr), 0);
    EXPECT_LT(loader->GetCount(), 2000);
    loader.reset();  // paused after item 10: stops and joins

    CQuirBackgroundItemLoader whole(u"/Doc_1/Long.xml", &styles);
    ASSERT_EQ(whole.Start(document), 0);
    // The part ends at index 1999, so the request reads everything and then gives 1. Running out
    // of items is no failure: LoadAll still gives 0 afterwards and Failed stays false.
    EXPECT_EQ(whole.EnsureLoaded(2005, nullptr), 1);
    EXPECT_TRUE(whole.IsDone());
    EXPECT_EQ(whole.GetCount(), 2000);
    EXPECT_EQ(whole.LoadAll(nullptr), 0);
    EXPECT_EQ(whole.EnsureLoaded(2005, nullptr), 1);
    EXPECT_FALSE(whole.Failed());
}

TEST_F(StoryItemLoadersTest, ABookWithoutAStructurePartReflowsItsPages)
{
    // The suite's own list holds subset 8 only, so the books of subset 1 are picked here from a
    // new call on the same folder.
    std::vector<SavedBook> others;
    for (const SavedBook& book : MakeExampleBooks(folder))
        if (book.subset == 1)
            others.push_back(book);
    if (others.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : others) {
        ASSERT_TRUE(document = OpenSavedDocument(file, book)) << book.path;
        // This is the condition for the whole test: with no structure part named, Load has to take
        // its items from the pages.
        ASSERT_TRUE(document->GetStructureRootPath().IsEmpty()) << book.path;
        CQuirReflowStory story(document);
        ASSERT_EQ(story.Load(), 0);
        CQuirStyleTable styles;
        // A second loader, independent of the story's own, gives the expected texts, one per
        // paragraph and in page order.
        CQuirPageItemLoader loader(&styles);
        std::vector<std::u16string> expected;
        for (IQuirStoryUnit* unit : PageParagraphs(loader))
            expected.push_back(UnitText(unit));
        EXPECT_EQ(BlockTexts(story), expected) << book.path;
        EXPECT_EQ(story.GetBlockCount(), int32_t(expected.size()));
        EXPECT_GT(story.GetStyleTable()->PieceStyle.size(), 1u);

        // The page paragraphs paginate at 600 x 800 into pages that follow
        // each other and hold the whole text.
        CZemPaginator* paginator = story.GetPaginator();
        // The paginator belongs to the story and goes with the ResetStory call below, so this
        // pointer must not be used after it. The page size is set before Start, and the page count
        // is read only after Wait has returned.
        ASSERT_NE(paginator, nullptr);
        paginator->SetPageSize(600, 800);
        paginator->Start();
        ASSERT_TRUE(paginator->Wait()) << book.path;
        ASSERT_GT(paginator->TotalPageCount(), 0);
        std::u16string paged, whole;
        // Each page has to start exactly where the one before ended, beginning at block 0,
        // character 0. A gap would lose text and an overlap would repeat it.
        StoryPosition previous{0, 0};
        for (int32_t n = 1; n <= paginator->TotalPageCount(); ++n) {
            int32_t section = -1, page = -1;
            ZemPageRange range;
            // Page numbers start at 1 and run through the document; FindPage turns one into a
            // section and a page within that section, which is what GetPageRange takes.
            ASSERT_EQ(paginator->FindPage(n, &section, &page), 0);
            ASSERT_EQ(paginator->GetPageRange(section, page, &range.start, &range.end), 0);
            EXPECT_EQ(range.start, previous);
            previous = range.end;
            paged += story.GetText(range.start, range.end).GetText();
        }
        // The last page ends one past the last block: with 3 blocks that is block 3, character 0.
        EXPECT_EQ(previous, (StoryPosition{story.GetBlockCount(), 0}));
        for (const std::u16string& text : expected)
            whole += text;
        EXPECT_EQ(Utf8(WithoutBlanks(paged)), Utf8(WithoutBlanks(whole))) << book.path;

        // The file context knows the story: a reset drops its page items
        // (and the paginator), which are made again as they were; loading
        // the story completely gives them all.
        CQuirFileContext* context = document->GetFileContext();
        // The test never hands the story to the context, so the story has to register itself.
        ASSERT_EQ(context->GetStory(), &story);
        context->ResetStory();
        // Asking for one block after the reset is enough to start the loading again;
        // CompleteStoryLoad then brings in the rest.
        EXPECT_EQ(std::u16string(story.GetBlockText(0).GetText()), expected.front());
        context->CompleteStoryLoad();
        EXPECT_EQ(BlockTexts(story), expected) << book.path;
        EXPECT_EQ(story.DrainLoader(), 0);
    }
    // A story of a structure has no page items to drop; one without blocks
    // cannot be completed; a story that goes unbinds itself.
    {
        // This story is never loaded, so both calls give 1. The document is the last book of the
        // loop, still held open by the fixture.
        CQuirReflowStory story(document);
        EXPECT_EQ(story.ResetItems(), 1);
        EXPECT_EQ(story.DrainLoader(), 1);
        CQuirFileContext* context = document->GetFileContext();
        {
            CQuirReflowStory other(document);
            ASSERT_EQ(other.Load(), 0);
            EXPECT_EQ(context->GetStory(), &other);
        }
        // When the bound story goes, the context falls back to null and not to the older story
        // that is still alive here. The two calls below must then cope with having no story.
        EXPECT_EQ(context->GetStory(), nullptr);
        context->ResetStory();
        context->CompleteStoryLoad();
    }
}

}  // namespace
