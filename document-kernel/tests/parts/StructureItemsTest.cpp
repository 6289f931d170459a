// The reflow structure of the example's subset M books against an
// independent reading of their XML (structure_oracle.py): paragraphs in
// story order, the pages of their fragments and the text their items give,
// for the paragraphs the books hold and for paragraphs made here over every
// page block and page object. Fragments fetch their pages through the page
// cache, also after the cache dropped them; hostile values give nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/PageAccessScope.h"
#include "parts/StructureItems.h"
#include "parts/StructureParts.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "schema/Diagnostics.h"

namespace {

// Only line feeds at the end go: "a", line feed, "b", line feed, line feed keeps its inner one.
// Comparisons trim both sides, so a closing paragraph end on one side alone does not count as a
// difference.
std::u16string TrimLineFeeds(std::u16string text)
{
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    return text;
}

std::u16string UnitText(CQuirParagraphUnit& unit) { return std::u16string(unit.GetText().GetText()); }

// The fragment owns the marker, and its place in Items is its place in the text. The values are
// stored unchecked, which the hostile cases below depend on.
void AddMarker(CQuirParagraphFragment& fragment, int32_t type, int32_t value)
{
    auto marker = std::make_unique<CQuirMarker>();
    marker->Type = type;
    marker->Value = value;
    fragment.Items.push_back(std::move(marker));
}

// The paragraph units refer to paragraphs inside root and to styles, so units made from them must
// be gone before the next Open replaces both.
class StructureItemsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirreflow", error);
        for (const SavedBook& book : MakeExampleBooks(folder))
            if (book.subset == 8 && book.version >= 0x101)
                books.push_back(book);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // Opens the book and reads its structure and style table.
    bool Open(const SavedBook& book)
    {
        // The steps depend on each other: the style table is looked up through the root, so it is
        // read only when the root was read with 0. A new root for each book also drops the stories
        // a test added to the one before.
        if (!(document = OpenSavedDocument(file, book)))
            return false;
        root = std::make_unique<CQuirStructureRoot>();
        styles = std::make_unique<CQuirStyleTable>();
        return LoadStructureRoot(*document, *root) == 0 && LoadStyleTable(*document, *root, *styles) == 0;
    }

    static inline std::string folder;
    static inline std::vector<SavedBook> books;
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* document = nullptr;
    std::unique_ptr<CQuirStructureRoot> root;
    std::unique_ptr<CQuirStyleTable> styles;
};

TEST_F(StructureItemsTest, ParagraphsGiveTheTextAndPagesTheXmlHolds)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        ASSERT_TRUE(Open(book)) << book.path;
        const OracleView oracle = ReadOracle(book.path);
        ASSERT_FALSE(oracle.pages.empty()) << book.path;
        auto units = MakeParagraphUnits(*root, styles.get());
        // Asserted, not just expected, because the loop uses the same index for the units and for
        // the oracle's lists.
        ASSERT_EQ(units.size(), oracle.paragraphs.size()) << book.path;
        CQuirPageAccessScope scope(document);
        for (size_t i = 0; i < units.size(); ++i) {
            const CQuirParagraph& paragraph = units[i]->Paragraph();
            std::vector<int32_t> pages;
            for (const auto& fragment : paragraph.Fragment)
                pages.push_back(fragment->PageID);
            EXPECT_EQ(pages, oracle.fragments[i]) << book.path;
            units[i]->LoadItems(&scope, 0);
            const std::u16string text = UnitText(*units[i]);
            // Trailing line feeds are trimmed for the comparison only. The character count below
            // is held against the untrimmed text, so it includes the paragraph ends.
            EXPECT_EQ(TrimLineFeeds(text), TrimLineFeeds(oracle.paragraphs[i])) << book.path;
            EXPECT_EQ(units[i]->GetCharCount(), static_cast<int32_t>(text.size()));
            EXPECT_TRUE(units[i]->ContainsPage(pages.front()) && units[i]->StartsOnPage(pages.front()));
        }
    }
}

TEST_F(StructureItemsTest, PiecesOverEveryBlockAndObjectGiveTheirText)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        ASSERT_TRUE(Open(book)) << book.path;
        const OracleView oracle = ReadOracle(book.path);
        ASSERT_FALSE(oracle.pages.empty() || oracle.blocks.empty()) << book.path;
        // The story is built in memory and appended to the book's own structure, so its paragraphs
        // become the last units of the list.
        auto story = std::make_unique<CQuirStory>();
        auto section = std::make_unique<CQuirSection>();
        std::vector<std::u16string> expected;
        for (int32_t page : oracle.pages) {
            // All blocks of the page in one piece, then all objects in
            // reverse order in a reference list, with markers between.
            CQuirParagraphFragment& blocks = *AddParagraph(*section, page).Fragment.front();
            std::u16string text;
            // One call gives both the block ids of the page and, through the pointer, the text
            // they should produce, so the two are in the same order.
            const std::vector<int32_t> blockIds = BlocksOfPage(oracle, page, &text);
            // Only the block paragraphs get a style. The object paragraphs have none, which the
            // alternating style check further down relies on.
            AddBlockPiece(blocks, blockIds).StyleID = styles->PieceStyle.front()->ID;
            // A marker of type 1 with value 3 gives three spaces and one of type 2 with value 1
            // gives a tab: the four characters added to the expected text.
            AddMarker(blocks, 1, 3);
            AddMarker(blocks, 2, 1);
            expected.push_back(text + u"   \t");

            CQuirParagraphFragment& objects = *AddParagraph(*section, page).Fragment.front();
            std::vector<int32_t> objectIds;
            text.clear();
            // Ids and texts are collected backwards together, so the result matches only if the
            // items follow the order of the reference list and not the order on the page.
            for (auto it = oracle.objects.rbegin(); it != oracle.objects.rend(); ++it)
                if (it->first.first == page) {
                    objectIds.push_back(it->first.second);
                    text += it->second;
                }
            AddObjectPiece(objects, objectIds);
            expected.push_back(text);
        }
        // One paragraph over two pages: the second page's characters start
        // after the first's.
        CQuirParagraph& spread = AddParagraph(*section, oracle.pages.front());
        // The first block of the oracle is paired with its first page. Its text is all that this
        // fragment gives, so its length is the offset at which the second page begins.
        AddBlockPiece(*spread.Fragment.front(), {oracle.blocks.begin()->first.second});
        auto second = std::make_unique<CQuirParagraphFragment>();
        second->PageID = oracle.pages.back();
        const std::vector<int32_t> lastBlocks = BlocksOfPage(oracle, oracle.pages.back());
        AddBlockPiece(*second, lastBlocks);
        spread.Fragment.push_back(std::move(second));
        // Only the owning pointers move; the section and its paragraphs stay where they are in
        // memory, so the reference spread is still good when it is used below.
        story->Section.push_back(std::move(section));
        root->Story.push_back(std::move(story));

        auto units = MakeParagraphUnits(*root, styles.get());
        ASSERT_GE(units.size(), expected.size() + 1);
        // Skips the book's own paragraphs. With 10 of those and 3 pages, 6 paragraphs are expected
        // and one more is spread over two pages: 17 units, and 17 - 6 - 1 = 10 is the first made
        // here.
        const size_t first = units.size() - expected.size() - 1;
        CQuirPageAccessScope scope(document);
        for (size_t i = 0; i < expected.size(); ++i) {
            units[first + i]->LoadItems(&scope, 0);
            EXPECT_EQ(TrimLineFeeds(UnitText(*units[first + i])), TrimLineFeeds(expected[i])) << book.path << " " << i;
            // The piece's style reaches the markers' items after it and
            // becomes the paragraph's style.
            const CQuirPieceStyle* style = i % 2 == 0 ? styles->PieceStyle.front().get() : nullptr;
            for (const CQuirReflowItem* item : *units[first + i]->GetItems()) {
                EXPECT_EQ(item->style, style);
                EXPECT_EQ(item->paragraphStyle, style);
            }
        }
        CQuirParagraphUnit& spreadUnit = *units.back();
        spreadUnit.LoadItems(&scope, 1);
        int32_t offset = -1;
        // With a first block of 5 characters the last page would start at offset 5. A page the
        // paragraph does not touch gives false.
        ASSERT_TRUE(spreadUnit.GetPageCharOffset(oracle.pages.back(), &offset));
        const std::u16string firstText = oracle.blocks.begin()->second;
        EXPECT_EQ(offset, static_cast<int32_t>(firstText.size())) << book.path;
        EXPECT_FALSE(spreadUnit.GetPageCharOffset(INT32_MAX, &offset));
        // Starting on a page and containing it are separate questions: the last page holds the
        // second fragment only.
        EXPECT_FALSE(spreadUnit.StartsOnPage(oracle.pages.back()));
        EXPECT_TRUE(spreadUnit.ContainsPage(oracle.pages.back()));
        // The character after the first page's text lies in the second
        // fragment's piece, and a point inside that piece's box hits it.
        auto* child = static_cast<CQuirFragmentItem*>(spreadUnit.GetItemAt(offset));
        ASSERT_EQ(child, spread.Fragment.back()->Items.front().get());
        double distance = -1;
        int32_t hit = -1;
        // The corner of the box itself counts as inside, so the distance is exactly 0 and the hit
        // is the piece's first character.
        ASSERT_TRUE(spreadUnit.HitTest(oracle.pages.back(), child->Box[0], child->Box[1], &distance, &hit))
            << child->Box[0] << " " << child->Box[1] << " " << child->Box[2] << " " << child->Box[3];
        EXPECT_EQ(distance, 0);
        EXPECT_EQ(hit, offset);
        int32_t pageId = 0;
        double point[2] = {};
        EXPECT_EQ(spreadUnit.GetCharPosition(offset, &pageId, point), 0);
        EXPECT_EQ(pageId, oracle.pages.back());
        EXPECT_EQ(point[0], child->Box[0]);
        QuirItemPosition record;
        // Goes from a character to its page and object record, and then back through
        // FindCharOffset with that record and the first block of the page.
        EXPECT_EQ(spreadUnit.GetCharItemPosition(&scope, offset, &pageId, &record), 0);
        EXPECT_GT(record.objectId, 0);
        int32_t found = -1;
        // GetPage keeps hold of the page, so it is matched by the ReleasePage below. Both take the
        // page number, which FindPageNumber derives from the page's id.
        EXPECT_TRUE(spreadUnit.FindCharOffset(document->GetPage(document->FindPageNumber(pageId)), pageId,
                                              lastBlocks.front(), &record, &found));
        document->ReleasePage(document->FindPageNumber(pageId));
    }
}

TEST_F(StructureItemsTest, FragmentsFetchTheirPageAgainAfterTheCacheDroppedIt)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(books.back()));
    int32_t pages = 0;
    ASSERT_EQ(document->GetPageCount(&pages), 0);
    // Pushing the first page out of the cache takes a second one.
    ASSERT_GE(pages, 2);
    CQuirParagraphFragment first, second;
    first.PageID = document->GetPageID(1);
    second.PageID = document->GetPageID(2);
    // With room for a single page, loading page 2 drops page 1 as soon as page 1 has been
    // released.
    document->SetPageCacheSize(1);
    CQuirPage* page = GetFragmentPage(first, *document);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageID(), first.PageID);
    ASSERT_TRUE(document->IsPageLoaded(1));
    // Released and pushed out of the cache by the second page.
    document->ReleasePage(1);
    // The returned page is only checked, but it is held all the same, so each such call has its
    // ReleasePage.
    ASSERT_NE(GetFragmentPage(second, *document), nullptr);
    document->ReleasePage(2);
    ASSERT_FALSE(document->IsPageLoaded(1));
    // The same fragment object is asked again after its page was dropped, so it has to fetch the
    // page anew and not hand out the earlier pointer. This hold lasts until the release of page 1
    // below.
    page = GetFragmentPage(first, *document);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageID(), first.PageID);
    EXPECT_EQ(page->EnsureLoaded(2), 0);

    // A paragraph loaded, the cache trimmed, loaded again: the same text.
    CQuirParagraph paragraph;
    paragraph.Fragment.push_back(std::make_unique<CQuirParagraphFragment>());
    paragraph.Fragment.front()->PageID = first.PageID;
    const OracleView oracle = ReadOracle(books.back().path);
    AddBlockPiece(*paragraph.Fragment.front(), BlocksOfPage(oracle, first.PageID));
    CQuirParagraphUnit unit(paragraph, styles.get());
    std::u16string before;
    {
        // The scope is closed before the cache is trimmed: a page still held through it would stay
        // loaded and the check below would fail.
        CQuirPageAccessScope scope(document);
        unit.LoadItems(&scope, 1);
        before = UnitText(unit);
    }
    document->ReleasePage(1);
    ASSERT_NE(GetFragmentPage(second, *document), nullptr);
    document->ReleasePage(2);
    ASSERT_FALSE(document->IsPageLoaded(1));
    // Clear takes the item list away entirely, so the text compared afterwards can come only from
    // the second load.
    unit.Clear();
    EXPECT_EQ(unit.GetItems(), nullptr);
    CQuirPageAccessScope scope(document);
    unit.LoadItems(&scope, 1);
    EXPECT_EQ(UnitText(unit), before);
    // Without this, two failed loads would compare equal as empty texts.
    EXPECT_FALSE(before.empty());
}

TEST_F(StructureItemsTest, HostileReferencesGiveNoItems)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(books.back()));
    const int32_t pageId = document->GetPageID(1);
    CQuirParagraphFragment missing;
    // Neither the largest id nor a negative one belongs to a page, so the lookup must give null
    // for both.
    missing.PageID = INT32_MAX;
    EXPECT_EQ(GetFragmentPage(missing, *document), nullptr);
    missing.PageID = -3;
    EXPECT_EQ(GetFragmentPage(missing, *document), nullptr);

    CQuirSection section;
    CQuirParagraph& nowhere = AddParagraph(section, INT32_MAX);
    AddBlockPiece(*nowhere.Fragment.front(), {1});
    CQuirParagraph& strays = AddParagraph(section, pageId);
    // The numbers cover zero, negative values, both ends of the range and the id of the page
    // itself, which exists but names no block or object on it.
    AddBlockPiece(*strays.Fragment.front(), {0, -1, INT32_MIN, INT32_MAX, pageId});
    AddObjectPiece(*strays.Fragment.front(), {0, -5, INT32_MAX, pageId});
    CQuirParagraph& spaces = AddParagraph(section, pageId);
    // The space count is cut to kQuirMaxMarkerSpaces, while the unknown type 9 and the negative
    // tab give nothing. The one character more in the table is the paragraph's line end; the other
    // two paragraphs make no items and so get no end.
    AddMarker(*spaces.Fragment.front(), 1, INT32_MAX);
    AddMarker(*spaces.Fragment.front(), 9, 1);
    AddMarker(*spaces.Fragment.front(), 2, -4);
    CQuirPageAccessScope scope(document);
    const struct {
        CQuirParagraph* paragraph;
        int32_t characters;
    } cases[] = {{&nowhere, 0}, {&strays, 0}, {&spaces, kQuirMaxMarkerSpaces + 1}};
    for (const auto& c : cases) {
        // Built without a style table, so the items must come out when there are no styles to look
        // up.
        CQuirParagraphUnit unit(*c.paragraph, nullptr);
        unit.LoadItems(&scope, 1);
        ASSERT_NE(unit.GetItems(), nullptr);
        EXPECT_EQ(unit.GetCharCount(), c.characters);
        double distance = 0, point[2];
        int32_t offset = 0, page = 0;
        EXPECT_FALSE(unit.HitTest(0, 1, 1, &distance, &offset));
        EXPECT_FALSE(unit.HitTest(INT32_MAX, 1, 1, &distance, &offset));
        EXPECT_EQ(unit.GetItemAt(-1), nullptr);
        EXPECT_EQ(unit.GetItemAt(INT32_MAX), nullptr);
        // The result is left unchecked; the call only has to survive an offset beyond the end.
        unit.GetCharPosition(INT32_MAX, &page, point);
        EXPECT_EQ(unit.GetCharItemPosition(nullptr, 0, &page, nullptr), 5);
        EXPECT_FALSE(unit.FindCharOffset(nullptr, pageId, 0, nullptr, &offset));
    }
    // Without page access the unit still makes an item list, but an empty one. That differs from a
    // cleared unit, whose list is null.
    CQuirParagraphUnit unscoped(strays, nullptr);
    unscoped.LoadItems(nullptr, 0);
    ASSERT_NE(unscoped.GetItems(), nullptr);
    EXPECT_TRUE(unscoped.GetItems()->empty());
}

TEST(StructureMarkers, ValidationRepairsValuesAndEmissionGivesOneItem)
{
    // Each row holds type and value, the code, the value after the repair, and the kind and text
    // of the item, with kind -1 for no item. Type 4 with value 7 gives 1192, is set to 1 and still
    // makes one line feed; the unknown types 0 and 6 give 1 and no item.
    const struct {
        int32_t type, value, result, repaired, kind;
        std::u16string text;
    } cases[] = {
        {1, 3, 0, 3, 3, u"   "},   {1, -2, 1192, 0, -1, u""},  {2, 1, 0, 1, 3, u"\t"}, {2, 0, 0, 0, -1, u""},
        {3, 0, 0, 0, 1, u""},      {3, 2, 1192, 1, 1, u""},    {4, 1, 0, 1, 3, u"\n"}, {4, 7, 1192, 1, 3, u"\n"},
        {5, 0, 0, 0, 2, u""},      {0, 0, 1, 0, -1, u""},      {6, 1, 1, 1, -1, u""},
    };
    for (const auto& c : cases) {
        CQuirMarker marker;
        marker.Type = c.type;
        marker.Value = c.value;
        // Validation has to come first, since it rewrites the Value that EmitMarkerItems then
        // turns into text: -2 spaces become 0 and give no item.
        EXPECT_EQ(ValidateMarker(marker, nullptr), c.result) << c.type << " " << c.value;
        EXPECT_EQ(marker.Value, c.repaired);
        CQuirReflowItemList items;
        EmitMarkerItems(marker, items);
        EXPECT_EQ(marker.Emitted, c.kind >= 0);
        ASSERT_EQ(items.size(), c.kind >= 0 ? 1u : 0u) << c.type;
        if (c.kind >= 0) {
            EXPECT_EQ(items[0]->GetKind(), c.kind);
            // Only items of kind 3 are text pieces, so the cast is made for those alone.
            if (c.kind == 3) {
                EXPECT_EQ(std::u16string(static_cast<CQuirTextPiece*>(items[0])->text.GetText()), c.text);
            }
        }
        // The list holds plain pointers, so its items have to be destroyed by hand before it goes
        // out of scope.
        DestroyReflowItems(items);
    }
    // A paragraph end marker of Value 0 is hard; a line break of Value 0 too.
    CQuirMarker end;
    end.Type = 4;
    CQuirReflowItemList items;
    EmitMarkerItems(end, items);
    EXPECT_EQ(items[0]->flag, 1);
    EXPECT_EQ(items[0]->GetPieceType(), 1);
    DestroyReflowItems(items);
}

TEST(StructureFragments, CountsAndTheParagraphEnd)
{
    CQuirParagraphFragment fragment;
    CQuirReflowItemList items;
    // A fragment that produced nothing gets no paragraph end, so it adds no empty line.
    EndFragmentParagraph(fragment, items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(CountFragmentItems(fragment), 0);
    // The counts are set by hand, 2 + 0 + 5 = 7, to test the sum without emitting anything.
    for (int32_t count : {2, 0, 5}) {
        fragment.Items.push_back(std::make_unique<CQuirMarker>());
        fragment.Items.back()->EmittedCount = count;
    }
    EXPECT_EQ(CountFragmentItems(fragment), 7);
    items.push_back(new CQuirLineBreakItem(0));
    // The paragraph end is added to the list and credited to the last item of the fragment, whose
    // count goes from 5 to 6. The sum grows to 8, so the counts keep step with the list.
    EndFragmentParagraph(fragment, items);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(CountFragmentItems(fragment), 8);
    EXPECT_EQ(fragment.Items.back()->EmittedCount, 6);
    items.push_back(new CQuirPageBreakItem());
    // A list that ends in a page break is left as it is, so it stays at three items.
    EndFragmentParagraph(fragment, items);
    EXPECT_EQ(items.size(), 3u);
    DestroyReflowItems(items);
}

}  // namespace

namespace {

TEST(StructurePieces, TheCheckAfterReadingReportsEmptyPiecesAndDropsBadLineCounts)
{
    CQuirDiagnostics diagnostics;
    CQuirPiece empty;
    // A piece that refers to nothing is reported as 1190, and the code is the same with and
    // without a diagnostics object to write to.
    EXPECT_EQ(CheckPiece(empty, &diagnostics), 1190);
    EXPECT_EQ(CheckPiece(empty, nullptr), 1190);
    CQuirPiece combined;
    const int32_t block = 4;
    // One referenced block keeps the piece from counting as empty, so the checks below reach the
    // line count.
    ASSERT_EQ(combined.AppendReferenceBlocks(&block, 1), 0);
    combined.AdvAttr = std::make_unique<CQuirAdvAttr>();
    for (int32_t count : {2, 3}) {
        combined.AdvAttr->CombineLines = std::make_unique<CQuirCombineLines>();
        combined.AdvAttr->CombineLines->LineCount = count;
        EXPECT_EQ(CheckPiece(combined, &diagnostics), 0);
        EXPECT_NE(combined.AdvAttr->CombineLines, nullptr);
    }
    combined.AdvAttr->CombineLines->LineCount = 4;
    // Two and three lines are kept, four are not. Dropping the attribute is a repair and no error,
    // so the code stays 0 and the rest of the piece remains.
    EXPECT_EQ(CheckPiece(combined, &diagnostics), 0);
    EXPECT_EQ(combined.AdvAttr->CombineLines, nullptr);
}

}  // namespace
