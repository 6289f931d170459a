// The reflow story of the example's subset M books paginated at 600 x 800:
// the same pages on every run, pages that follow each other and cover the
// whole text the structure XML holds (structure_oracle.py), each page's
// layout placing exactly its characters; zero page sizes, cancelling and
// destroying during a run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "BlankText.h"
#include "ExampleBooks.h"
#include "ReflowBooks.h"
#include "StructureOracle.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/ReflowStory.h"
#include "parts/StoryPaginator.h"
#include "parts/StructureParts.h"
#include "platform/TempNames.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/PageContext.h"

namespace {

// Records the sink's calls.
class RecordingSink final : public IZemPaginationSink {
public:
    void OnReset() override { Add("reset"); }
    void OnSectionStarted(int32_t) override { Add("started"); }
    void OnPagesAdded(int32_t, int32_t) override { Add("pages"); }
    void OnSectionDone(int32_t) override { Add("done"); }
    void OnFinished() override { Add("finished"); }
    void OnAborted() override { Add("aborted"); }
    // The list is copied under the lock, so a caller can read it while a run may still be adding
    // calls.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> hold(m_guard);
        return m_calls;
    }

private:
    // Every callback ends here and only its name is kept. The section and page numbers are dropped
    // because the test looks just at which call came last.
    void Add(const char* call)
    {
        std::lock_guard<std::mutex> hold(m_guard);
        m_calls.push_back(call);
    }
    // Guards m_calls, which Add writes and Calls reads. Both must hold it.
    std::mutex m_guard;
    std::vector<std::string> m_calls;
};

// The books, document, file, oracle and source used below are members inherited from the base
// fixture. Open and ManyPageStructure work with that shared state, so the order of these calls
// matters.
class ReflowStoryTest : public ReflowBookTest {};

TEST_F(ReflowStoryTest, BooksPaginateIntoPagesThatHoldTheSourceText)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        auto story = Open(book);
        ASSERT_TRUE(story) << book.path;
        oracle = ReadOracle(book.path);
        ASSERT_FALSE(oracle.paragraphs.empty()) << book.path;
        // The book's own story, then many pages of paragraphs over its blocks.
        auto root = ManyPageStructure(*document, oracle, source);
        ASSERT_TRUE(root);
        auto styles = std::make_unique<CQuirStyleTable>();
        ASSERT_EQ(story->LoadStructure(std::move(root), std::move(styles), false), 0);

        CZemPaginator* paginator = story->GetPaginator();
        ASSERT_NE(paginator, nullptr);
        RecordingSink sink;
        // The sink is a local declared after the story, so it would be destroyed first. It is
        // detached at the end of the loop body, before the paginator could be left with a dangling
        // pointer.
        paginator->SetSink(&sink);
        paginator->SetPageSize(600, 800);
        paginator->Start();
        ASSERT_TRUE(paginator->Wait()) << book.path;
        ASSERT_TRUE(paginator->IsDone());
        const std::vector<ZemPageRange> pages = Pages(*paginator);
        ASSERT_GT(pages.size(), 3u) << book.path;
        EXPECT_EQ(sink.Calls().back(), "finished");

        // Pages follow each other from the start to the end of the story.
        EXPECT_EQ(pages.front().start, (StoryPosition{0, 0}));
        // Ranges are half-open: the end of the last page is block GetBlockCount() at offset 0, one
        // past the last block. With 40 blocks that is {40, 0}.
        EXPECT_EQ(pages.back().end, (StoryPosition{story->GetBlockCount(), 0}));
        std::u16string paged;
        for (size_t i = 0; i < pages.size(); ++i) {
            // Each page must start exactly where the one before ended, so no text falls between
            // two pages and none is shown twice.
            if (i > 0) {
                EXPECT_EQ(pages[i].start, pages[i - 1].end) << book.path << " page " << i;
            }
            EXPECT_TRUE(pages[i].start < pages[i].end);
            paged += std::u16string(story->GetText(pages[i].start, pages[i].end).GetText());
            int32_t section = -1, number = -1;
            EXPECT_EQ(paginator->FindPageOfPosition(pages[i].start, &section, &number), 0);
        }
        EXPECT_EQ(WithoutBlanks(paged), WithoutBlanks(source)) << book.path;

        // Each page laid out for drawing places exactly its own characters.
        CZemFlowLayout* layout = story->GetLayout();
        // The pages give the fonts the paginator measured with.
        CQuirPageContext pageFonts(document);
        // The same load context serves every page of the book. It points at pageFonts, so
        // pageFonts has to outlive it.
        CQuirLayoutContext load(nullptr);
        load.Pages = &pageFonts;
        for (const ZemPageRange& page : pages) {
            // The page end is exclusive. A page ending at {7, 12} still needs block 7, while one
            // ending at {7, 0} takes nothing from it and stops at block 6.
            const int32_t last = page.end.offset > 0 ? page.end.block : page.end.block - 1;
            CQuirReflowItemList pieces;
            ASSERT_TRUE(story->CollectPieces(page.start.block, last, pieces));
            // The box repeats the 600 x 800 given to the paginator. Any other size would break the
            // lines elsewhere and place other characters than the page range holds.
            layout->SetBox(600, 800, 1.0, 96);
            // The pieces begin at the start of the page's first block, so the start offset is
            // passed to skip what the page before has already shown.
            ASSERT_EQ(layout->LayoutRegion(&load, &pieces, page.start.offset, true, 0), 0);
            std::u16string drawn;
            // Neighbouring glyphs can share one character number, and such a character is added
            // once. Starting at -1 lets character 0 through. Glyphs of kind 1, and those of kind 0
            // without a character, add nothing.
            int32_t previous = -1;
            for (const ZemFlowGlyph& glyph : layout->Glyphs()) {
                // Pictures stand for one U+FFFC of the text.
                if (glyph.kind == 0 && glyph.number != previous && glyph.character)
                    drawn += static_cast<char16_t>(glyph.character);
                else if (glyph.kind != 0 && glyph.kind != 1)
                    drawn += u'\xfffc';
                previous = glyph.number;
            }
            EXPECT_EQ(WithoutBlanks(drawn), WithoutBlanks(std::u16string(story->GetText(page.start, page.end).GetText())))
                << book.path;
            EXPECT_FALSE(layout->Runs().empty());
        }

        // A second run and a reset run give the same pages.
        for (int run = 0; run < 2; ++run) {
            // The first round restarts as things stand. The second sets the zoom beforehand, to
            // 1.0, and must still end with the same pages.
            if (run == 1)
                paginator->SetZoom(1.0);
            paginator->Start();
            ASSERT_TRUE(paginator->Wait());
            const std::vector<ZemPageRange> again = Pages(*paginator);
            ASSERT_EQ(again.size(), pages.size()) << book.path;
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_TRUE(again[i].start == pages[i].start && again[i].end == pages[i].end);
        }
        // Page numbers count from 1, so with 10 pages both 0 and 11 are refused with 5.
        int32_t sectionIndex = -1, page = -1;
        EXPECT_EQ(paginator->FindPage(0, &sectionIndex, &page), 5);
        EXPECT_EQ(paginator->FindPage(static_cast<int32_t>(pages.size()) + 1, &sectionIndex, &page), 5);
        EXPECT_NE(paginator->GetPageRange(0, 0, nullptr, nullptr), 0);
        paginator->SetSink(nullptr);
    }
}

TEST_F(ReflowStoryTest, TheLoaderThreadGivesTheItemsOfTheCallersLoad)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        // The first story's file outlives it.
        std::unique_ptr<CQuirFile> firstFile;
        // Opening the book again replaces the fixture's file, so the first one is moved out before
        // that. firstFile is declared ahead of the story because locals are destroyed in reverse
        // order.
        auto direct = Open(book);
        firstFile = std::move(file);
        ASSERT_TRUE(direct) << book.path;
        auto background = Open(book);
        ASSERT_TRUE(background);
        ASSERT_EQ(background->Load(true), 0);
        // Blocks are asked for one by one before the count parses the rest.
        for (int32_t i = 0; direct->HasBlock(i); ++i) {
            ASSERT_TRUE(background->HasBlock(i)) << i;
            const CQuirReflowItemList* a = direct->GetBlockItems(i);
            const CQuirReflowItemList* b = background->GetBlockItems(i);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a->size(), b->size()) << i;
            // Items are compared by kind and length, and the text of the whole block is compared
            // afterwards.
            for (size_t k = 0; k < a->size(); ++k) {
                EXPECT_EQ((*a)[k]->GetKind(), (*b)[k]->GetKind());
                EXPECT_EQ((*a)[k]->GetLength(), (*b)[k]->GetLength());
            }
            EXPECT_EQ(std::u16string(direct->GetBlockText(i).GetText()),
                      std::u16string(background->GetBlockText(i).GetText()));
        }
        EXPECT_EQ(background->GetBlockCount(), direct->GetBlockCount());
        // The count is one past the last valid index, so asking for that block must fail and not
        // wait for more to be parsed.
        EXPECT_FALSE(background->HasBlock(direct->GetBlockCount()));
        // A background story paginates like the other.
        for (CQuirReflowStory* story : {direct.get(), background.get()}) {
            story->GetPaginator()->SetPageSize(600, 800);
            story->GetPaginator()->Start();
            ASSERT_TRUE(story->GetPaginator()->Wait());
        }
        EXPECT_EQ(background->GetPaginator()->TotalPageCount(), direct->GetPaginator()->TotalPageCount());
        // Both stories go before the files they were opened from: firstFile ends with this round,
        // and the fixture's file is replaced by the next Open.
        background.reset();
        direct.reset();
    }
}

TEST_F(ReflowStoryTest, AZeroPageSizeEndsTheRunAtOnce)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = Open(books.front());
    ASSERT_TRUE(story);
    CZemPaginator* paginator = story->GetPaginator();
    paginator->SetPageSize(0, 800);
    paginator->Start();
    // Wait reports success although nothing was laid out: a run without room ends normally, with
    // no sections and no pages.
    EXPECT_TRUE(paginator->Wait());
    EXPECT_EQ(paginator->SectionCount(), 0);
    EXPECT_EQ(paginator->TotalPageCount(), 0);
}

TEST_F(ReflowStoryTest, CancellingAndDestroyingDuringARunReturnPromptly)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    using Clock = std::chrono::steady_clock;
    // Variant 0 resets the running paginator and then destroys the story. Variant 1 destroys it
    // straight away.
    for (int variant = 0; variant < 2; ++variant) {
        auto story = Open(books.front());
        ASSERT_TRUE(story);
        CZemPaginator* paginator = story->GetPaginator();
        // Small pages make many of them.
        paginator->SetPageSize(60, 40);
        paginator->Start();
        // The clock starts after Start, so only the reset and the destruction are timed.
        const auto before = Clock::now();
        if (variant == 0) {
            paginator->Reset();
            // The run may have finished before the reset came, so either outcome is accepted.
            EXPECT_TRUE(paginator->IsDone() || paginator->TotalPageCount() == 0);
        }
        story.reset();
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
    }
}

TEST(ReflowLayoutTest, BadBoxesAndOffsetsPastTheEnd)
{
    CZemFlowLayout layout(nullptr);
    CQuirReflowItemList pieces = {new CQuirTextPiece(CWideString(u"abc"), 0, 0)};
    // Both start with values that differ from the expected results, so the last call must really
    // have written them.
    int32_t placed = -1;
    bool full = true;
    layout.SetBox(0, 800, 1.0, 96);
    // A box without width, a zero scale and a negative offset are each refused with 5.
    EXPECT_EQ(layout.LayoutPage(nullptr, &pieces, 0, &placed, &full), 5);
    layout.SetBox(600, 800, 0.0, 96);
    EXPECT_EQ(layout.LayoutPage(nullptr, &pieces, 0, &placed, &full), 5);
    layout.SetBox(600, 800, 1.0, 96);
    EXPECT_EQ(layout.LayoutPage(nullptr, &pieces, -1, &placed, &full), 5);
    // Offset 7 lies past the three characters of "abc". That is no error: nothing is laid out, the
    // position stays at 7 and the page is not full.
    EXPECT_EQ(layout.LayoutPage(nullptr, &pieces, 7, &placed, &full), 0);
    EXPECT_EQ(placed, 7);
    EXPECT_FALSE(full);
    // The list holds raw pointers, so the text piece made above has to be freed by hand.
    DestroyReflowItems(pieces);
}

}  // namespace
