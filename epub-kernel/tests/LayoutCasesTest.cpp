// Case tables of the layout: block flow (margin collapsing, forced breaks,
// narrowed blocks, body margins), image and SVG sizing, text runs of line
// blocks, and anchor lookup.
#include "EpubTestSupport.h"

#include "kernel/JOVCallBack.h"
#include "layout/ContentFeed.h"
#include "layout/ImageSizing.h"
#include "layout/LayoutProcessor.h"
#include "package/PageDocument.h"
#include "page/SvgContent.h"
#include "style/StyleRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>

using namespace epubtest;

namespace {

EKLength Px(double value)
{
    return EKLength{4, value};
}

// A style record over groups owned by the test.
struct TestStyle {
    // The record points into this object, so the object has to outlive each piece made from it,
    // and a copy would still refer to the first one's groups.
    EKStyleRecord record;
    EKBoxEdges margin;
    EKBoxGroup box;
    EKTextGroup text;
    EKPageBreakGroup pageBreak;

    TestStyle& Margins(double top, double bottom)
    {
        margin.top = Px(top);
        margin.bottom = Px(bottom);
        record.margin = &margin;
        return *this;
    }
    TestStyle& Size(EKLength width, EKLength height)
    {
        box.width = width;
        box.height = height;
        record.box = &box;
        return *this;
    }
    TestStyle& Align(int32_t align)
    {
        text.align = align;
        record.text = &text;
        return *this;
    }
    TestStyle& BreakBefore()
    {
        pageBreak.before = 2;
        record.pageBreak = &pageBreak;
        return *this;
    }
};

// A callback that answers image sizes and records what else reaches it.
class FakeCallBack final : public CJOVBookCallBack {
public:
    int32_t DecorationMode() override { return 1; }
    EKLinkTarget* AddLinkRecord(EKLinkRecord*, EKLinkTarget* target) override
    {
        // Nothing here stores links, so the fake frees the target it is handed and returns null.
        delete target;
        return nullptr;
    }
    bool EnsurePage(int32_t page, int32_t) override
    {
        // Keeps the highest page asked for, starting from 0, so a test can see that a new page was
        // requested through the callback.
        pages = std::max(pages, page);
        return page >= 1;
    }
    bool AddPageItem(int32_t, int32_t, EKPageItem*) override { return false; }
    bool NotifyImage(int32_t, int32_t, int32_t) override { return true; }
    ostral::IHTMLBlockProcessor* CreateHTMLBlockProcessor(double, double, double, double, void*,
                                                          ostral::ContentItemCallback) override
    {
        return nullptr;
    }
    int32_t DestroyHTMLBlockProcessor(ostral::IHTMLBlockProcessor*) override { return 0; }
    int32_t MapFont(int32_t* mode, const char16_t** path, const EKStyleRecord*, int32_t, uint8_t) override
    {
        *mode = 1;
        *path = u"";
        return 0;
    }
    bool GetImageSize(int32_t, int32_t* width, int32_t* height) override
    {
        // An unknown image leaves both outputs untouched, so the caller has to go by the result
        // and not by the numbers.
        if (!known)
            return false;
        *width = imageWidth;
        *height = imageHeight;
        return true;
    }
    bool AddSvgBlock(int32_t, int32_t, const EKSvgContext*, const double*, std::vector<int32_t>*) override
    {
        return true;
    }

    bool known = true;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t pages = 0;
};

// A processor over a context with the fake callback; the cursor spans a page of 600 x 800 pixels.
struct Flow {
    Flow()
    {
        // The processor has already been built with the context's address when this runs, so it
        // must look the callback up later through the context. The context and processor point
        // into this object, which should therefore stay in place.
        context.callback = &callback;
        cursor.page = 1;
        cursor.pageX1 = 600;
        cursor.pageY1 = 800;
        cursor.contentHeight = 800;
        cursor.right = 600;
    }
    BlockBox* Open(const EKPiece& piece, BlockBox* enclosing = nullptr, bool pageLevel = false)
    {
        // Takes ownership of the block. The vector may move its pointers when it grows, but the
        // blocks stay where they are, so the returned pointer holds until the Flow ends.
        blocks.emplace_back(processor.OpenBlock(enclosing, &cursor, &piece, pageLevel));
        return blocks.back().get();
    }
    // Closing does not free the block; it stays owned by the list.
    void Close(BlockBox* block, bool pageLevel = false) { processor.CloseBlock(block, &cursor, nullptr, pageLevel); }

    FakeCallBack callback;
    EKLayoutContext context;
    // Declared after the context because members are initialised in this order and the processor
    // takes the context's address.
    CEKLayoutProcessor processor{&context};
    PageCursor cursor;
    std::vector<std::unique_ptr<BlockBox>> blocks;
};

// The piece borrows the style's record, which is why the style comes by reference and must live
// longer than the piece.
EKPiece PieceWith(TestStyle& style, int32_t kind = EK_PIECE_BLOCK)
{
    EKPiece piece;
    piece.kind = kind;
    piece.style = &style.record;
    return piece;
}

}  // namespace

TEST(LayoutCasesTest, AdjacentMarginsCollapse)
{
    struct Case {
        double firstBottom, secondTop, expectedY;
    };
    // 10 then 20 are 20 apart, not 30; -5 after no margin moves up, but never
    // above the page's edge (a top margin of 20 here).
    for (const Case& c : {Case{10, 20, 20}, Case{20, 10, 20}, Case{0, -5, -5}, Case{10, 10, 10}, Case{0, -50, -20}}) {
        Flow flow;
        flow.cursor.topMargin = 20;
        TestStyle first, second;
        first.Margins(0, c.firstBottom);
        second.Margins(c.secondTop, 0);
        const EKPiece a = PieceWith(first), b = PieceWith(second);
        // The first block has to be closed before the second opens, since its bottom margin is
        // held back until the next top margin is known. Neither block has content, so y afterwards
        // is the collapsed margin alone: 20 then 10 gives 20.
        flow.Close(flow.Open(a));
        flow.Open(b);
        EXPECT_DOUBLE_EQ(flow.cursor.y, c.expectedY) << c.firstBottom << " then " << c.secondTop;
    }
}

TEST(LayoutCasesTest, PageBreakBeforeMakesNoEmptyPage)
{
    Flow flow;
    TestStyle breaking;
    breaking.BreakBefore();
    const EKPiece piece = PieceWith(breaking);
    flow.Open(piece, nullptr, true);  // y = 0: the page's first block
    EXPECT_EQ(flow.cursor.page, 1);
    EXPECT_EQ(flow.cursor.breakMark, 0);
    // Moves the cursor by hand as if content had been placed; that alone makes the same piece
    // start a new page now.
    flow.cursor.y = 50;
    flow.Open(piece, nullptr, true);
    EXPECT_EQ(flow.cursor.page, 2);
    EXPECT_EQ(flow.cursor.breakMark, 2);
    EXPECT_DOUBLE_EQ(flow.cursor.y, 0);
    EXPECT_DOUBLE_EQ(flow.cursor.pendingMargin, 200);  // a quarter of the page absorbs the next top margin
}

TEST(LayoutCasesTest, NarrowedBlockIsPlacedByTheContainersAlignment)
{
    struct Case {
        int32_t align;
        double left, right;
    };
    // The 200 wide child leaves 400 of the 600 free. Alignment 3 splits that in halves (200 to
    // 400), 2 puts it all on the left (400 to 600), and 1 puts it on the right (0 to 200).
    for (const Case& c : {Case{3, 200, 400}, Case{2, 400, 600}, Case{1, 0, 200}}) {
        Flow flow;
        TestStyle container, child;
        container.Align(c.align);
        child.Size(Px(200), EKLength{});
        const EKPiece outer = PieceWith(container), inner = PieceWith(child);
        BlockBox* parent = flow.Open(outer);
        // The child sets no alignment of its own; its place comes from the parent passed in here.
        BlockBox* block = flow.Open(inner, parent);
        EXPECT_DOUBLE_EQ(block->left, c.left) << c.align;
        EXPECT_DOUBLE_EQ(block->right, c.right) << c.align;
        // The cursor moves with the block, so that content placed next starts at the block's own
        // left edge.
        EXPECT_DOUBLE_EQ(flow.cursor.left, c.left);
        EXPECT_EQ(parent->childCount, 1);
    }
}

TEST(LayoutCasesTest, ClampBoxEdgesKeepsRoom)
{
    // Arguments are the two edges, then the left and right insets: 0 + 10 = 10 and 100 - 20 = 80.
    EXPECT_EQ(ClampBoxEdges(0, 100, 10, 20), std::make_pair(10.0, 80.0));
    // An inset of 150 is more than the whole width, so it is dropped and not cut down.
    EXPECT_EQ(ClampBoxEdges(0, 100, 150, 0), std::make_pair(0.0, 100.0));
    // The left inset of 60 fits and is kept; taking 50 off the right would put that edge at 50,
    // left of 60, so the right inset is dropped.
    EXPECT_EQ(ClampBoxEdges(0, 100, 60, 50), std::make_pair(60.0, 100.0));
    // A span without width has no room for any inset and comes back as it was.
    EXPECT_EQ(ClampBoxEdges(5, 5, 1, 1), std::make_pair(5.0, 5.0));
}

// A floated phrase's cursor and box held between the float cursor's starting
// edges, and its right edge limited to its widest line.
TEST(LayoutCasesTest, ExtendBoundsHoldsCursorAndBox)
{
    struct Case {
        const char* name;
        double cursor[2], box[2];
        // An empty optional means no limit, which is not the same as 0: the first two cases use 0
        // as a real lower limit.
        std::optional<double> upper, lower;
        double cursorAfter[2], boxAfter[2];
    } cases[] = {
        {"inside both limits", {20, 80}, {10, 90}, 100, 0, {20, 80}, {10, 90}},
        {"margins beyond the float's edges", {-5, 130}, {-15, 140}, 100, 0, {0, 100}, {0, 100}},
        {"right edge cut to the widest line", {20, 80}, {10, 90}, 50, std::nullopt, {20, 50}, {10, 50}},
        {"a line narrower than the left edge", {20, 80}, {10, 90}, 15, std::nullopt, {15, 15}, {10, 15}},
        {"lower limit only", {20, 80}, {10, 90}, std::nullopt, 30, {30, 80}, {30, 90}},
        {"no limits", {20, 80}, {10, 90}, std::nullopt, std::nullopt, {20, 80}, {10, 90}},
    };
    for (const Case& c : cases) {
        PageCursor cursor;
        cursor.left = c.cursor[0];
        cursor.right = c.cursor[1];
        BlockBox box;
        box.left = c.box[0];
        box.right = c.box[1];
        // The upper limit holds left edges as well as right ones, so a span never turns inside
        // out: with 15 the cursor's 20 and 80 both become 15, while the box's left edge of 10 is
        // already below the limit and stays.
        ExtendBounds(&cursor, &box, c.upper, c.lower);
        // Exact comparison is enough here, as each expected value is one of the inputs or limits
        // and nothing is rounded.
        EXPECT_EQ(cursor.left, c.cursorAfter[0]) << c.name;
        EXPECT_EQ(cursor.right, c.cursorAfter[1]) << c.name;
        EXPECT_EQ(box.left, c.boxAfter[0]) << c.name;
        EXPECT_EQ(box.right, c.boxAfter[1]) << c.name;
    }
}

TEST(LayoutCasesTest, ImageSizes)
{
    struct Case {
        const char* name;
        EKLength width, height;
        bool known;
        int32_t imageWidth, imageHeight, availableWidth, availableHeight;
        int32_t expectedWidth, expectedHeight;
    };
    // One given side sets the other by the image's ratio: width 200 of 400 x 300 gives 200 * 300 /
    // 400 = 150, and height 60 gives 80. With both given, each is clipped alone and the ratio is
    // lost: 800 x 100 becomes 500 x 100. An image of unknown size becomes 1 x 1.
    const Case cases[] = {
        {"width only", Px(200), EKLength{}, true, 400, 300, 500, 800, 200, 150},
        {"intrinsic fitted", EKLength{}, EKLength{}, true, 2000, 1000, 500, 800, 500, 250},
        {"explicit clipped", Px(800), Px(100), true, 0, 0, 500, 800, 500, 100},
        {"unknown", EKLength{}, EKLength{}, false, 0, 0, 500, 800, 1, 1},
        {"height only", EKLength{}, Px(60), true, 400, 300, 500, 800, 80, 60},
        {"header of 2^31 pixels", EKLength{}, EKLength{}, true, INT_MAX, INT_MAX, 500, 800, 500, 500},
        {"width of a huge header", Px(300), EKLength{}, true, 2, INT_MAX, 500, 800, 0, 800},
    };
    for (const Case& c : cases) {
        FakeCallBack callback;
        callback.known = c.known;
        callback.imageWidth = c.imageWidth;
        callback.imageHeight = c.imageHeight;
        EKLayoutContext context;
        TestStyle style;
        // A unit of 0 stands for a length that is not set. When neither is set the function gets a
        // null record, which also covers images without any style.
        if (c.width.unit || c.height.unit)
            style.Size(c.width, c.height);
        EKImageRef image;
        image.imageId = 7;
        const EKPixelSize size =
            ImageSizeFromHost(context, &callback, &image, c.width.unit || c.height.unit ? &style.record : nullptr,
                              c.availableWidth, c.availableHeight);
        // An expected width of 0 marks a case without exact figures; only the limits below are
        // checked for it. The header of 2 x INT_MAX is such a case, as its ratio would make the
        // height enormous.
        if (c.expectedWidth > 0) {
            EXPECT_EQ(size.width, c.expectedWidth) << c.name;
            EXPECT_EQ(size.height, c.expectedHeight) << c.name;
        }
        EXPECT_LE(size.width, c.availableWidth) << c.name;
        EXPECT_LE(size.height, c.availableHeight) << c.name;
    }
}

TEST(LayoutCasesTest, FitWithinTable)
{
    struct Case {
        // The sides are 64 bits wide because the ratio needs products of two of them: INT_MAX
        // times INT_MAX is about 4.6e18, too large for 32 bits but within 64. The maximum height
        // comes before the maximum width, while the size itself is width first.
        int64_t mh, mw, w, h;
        bool keep;
        int32_t ew, eh;
    };
    // 2000 x 1000 in 500 x 800 shrinks by the tighter side, 500 / 2000, to 500 x 250. A size that
    // fits is not enlarged. Without keep each side is cut alone, so 800 x 300 becomes 500 x 100. A
    // zero limit or a zero side gives 1 x 1, never an empty size.
    for (const Case& c : {Case{800, 500, 2000, 1000, true, 500, 250}, Case{100, 500, 200, 400, true, 50, 100},
                          Case{100, 100, 50, 60, true, 50, 60}, Case{100, 500, 800, 300, false, 500, 100},
                          Case{0, 500, 20, 20, true, 1, 1}, Case{100, 100, 20, 0, true, 1, 1},
                          Case{INT_MAX, INT_MAX, INT_MAX, INT_MAX, true, INT_MAX, INT_MAX}}) {
        const EKPixelSize size = FitWithin(c.mh, c.mw, c.w, c.h, c.keep);
        EXPECT_EQ(size.width, c.ew) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
        EXPECT_EQ(size.height, c.eh) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
    }
}

TEST(LayoutCasesTest, SvgBoxAndViewBoxFit)
{
    EKLayoutContext context;
    EKSvgContext svg;
    svg.viewBox = std::make_unique<EKSvgViewBox>(EKSvgViewBox{0, 0, 100, 50, 2, 2, 0});
    EKPixelSize size = ResolveImageBox(context, &svg, nullptr, 400, 400);
    EXPECT_EQ(size.width, 100);  // not enlarged
    EXPECT_EQ(size.height, 50);
    const double target[4] = {0, 0, 400, 400};
    // The scale is the smaller of 400 / 100 = 4 and 400 / 50 = 8. The drawing is then 400 x 200,
    // and the 200 left over in height is halved into an offset of 100. Unlike the box size above,
    // the fit does enlarge.
    const EKViewBoxFit fit = FitViewBox(&svg, target);
    EXPECT_DOUBLE_EQ(fit.scale, 4);
    EXPECT_DOUBLE_EQ(fit.offsetX, 0);
    EXPECT_DOUBLE_EQ(fit.offsetY, 100);

    EKSvgContext half;
    // Unit 6 is a share of the available space in percent: 50 of 300 gives 150.
    half.width = EKLength{6, 50};
    size = ResolveImageBox(context, &half, nullptr, 300, 300);
    EXPECT_EQ(size.width, 150);
    EXPECT_EQ(size.height, 150);  // the box is the available space: 300 x 300 kept in proportion

    EKSvgContext none;
    // Without any size and without room the box still has one pixel each way, so later divisions
    // by it have no zero to meet.
    size = ResolveImageBox(context, &none, nullptr, 0, 0);
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(size.height, 1);
}

TEST(LayoutCasesTest, NormalizeCursorCountsTheTopMargin)
{
    Flow flow;
    flow.cursor.topMargin = 20;
    flow.cursor.contentHeight = 760;
    // The page ends at 20 + 760 = 780, so 779 is still on it.
    flow.cursor.y = 779;
    flow.processor.NormalizeCursor(&flow.cursor);
    EXPECT_EQ(flow.cursor.page, 1);
    // One past the end: y loses one content height, 781 - 760 = 21, which is the top margin plus
    // the one pixel of overshoot on the next page.
    flow.cursor.y = 781;
    flow.processor.NormalizeCursor(&flow.cursor);
    EXPECT_EQ(flow.cursor.page, 2);
    EXPECT_DOUBLE_EQ(flow.cursor.y, 21);
    // The second page was also requested from the callback and not just counted in the cursor.
    EXPECT_EQ(flow.callback.pages, 2);
}

TEST(LayoutCasesTest, AnchorLookupWithoutRecordsIsTheItemsStart)
{
    EKLayoutContext context;
    CEKLayoutProcessor processor(&context);
    // Nothing has been recorded in this fresh context, so the lookup falls back to a usable
    // position and reports no error: the spine position passed in, page 1 and x 0.
    const AnchorPosition position = processor.FindAnchorPosition(3, 2);
    EXPECT_EQ(position.spinePosition, 2);
    EXPECT_EQ(position.page, 1);
    EXPECT_DOUBLE_EQ(position.x, 0);
}

namespace {

// The piece owns its content but only borrows the style. The kind is a parameter because an image
// piece carries the same sort of content, with empty text.
std::unique_ptr<EKPiece> TextPiece(const char16_t* text, EKStyleRecord* style = nullptr, int32_t kind = EK_PIECE_TEXT)
{
    auto piece = std::make_unique<EKPiece>();
    piece->kind = kind;
    piece->style = style;
    auto content = std::make_unique<EKRunContent>();
    content->text = text;
    piece->payload = std::move(content);
    return piece;
}

// A content source of a processor over the fake callback, fed the pieces as one block.
struct Feed {
    explicit Feed(std::vector<std::unique_ptr<EKPiece>> owned) : pieces(std::move(owned))
    {
        context.callback = &callback;
        source.processor = &processor;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A piece's index is its position in the list, and the block holds plain pointers to
            // the same pieces. Both are complete before BeginBlock receives the block's address,
            // and both are members so that they last as long as the source.
            pieces[i]->index = static_cast<int32_t>(i);
            block.push_back(pieces[i].get());
        }
        BeginBlock(&source, &block, 1, nullptr, 0, 0, 300, 400);
    }
    std::vector<ostral::BlockContentItem> All()
    {
        std::vector<ostral::BlockContentItem> items;
        ostral::BlockContentItem item;
        // The limit of 100 ends the loop if the source never reports its end. The items hold
        // pointers to text, not the text itself, so the feed has to stay alive while a test reads
        // them.
        while (FillContentItem(&source, &item) && items.size() < 100)
            items.push_back(item);
        EXPECT_FALSE(FillContentItem(&source, &item));  // stays at the end
        return items;
    }
    static std::u16string Text(const ostral::BlockContentItem& item)
    {
        // The length is given separately, so the text is not read up to a terminator; an item
        // without text yields an empty string.
        return item.text ? std::u16string(item.text, static_cast<std::size_t>(item.textLength)) : std::u16string();
    }

    FakeCallBack callback;
    EKLayoutContext context;
    CEKLayoutProcessor processor{&context};
    ContentSource source;
    std::vector<std::unique_ptr<EKPiece>> pieces;
    std::vector<const EKPiece*> block;
};

std::vector<std::unique_ptr<EKPiece>> Pieces(std::unique_ptr<EKPiece> a, std::unique_ptr<EKPiece> b = nullptr,
                                             std::unique_ptr<EKPiece> c = nullptr)
{
    std::vector<std::unique_ptr<EKPiece>> out;
    // Goes through pointers because the elements of an initialiser list are const and a unique_ptr
    // could not be moved out of them.
    for (auto* p : {&a, &b, &c})
        if (*p)
            out.push_back(std::move(*p));
    return out;
}

}  // namespace

TEST(ContentFeedTest, TextSplitsIntoRunsOfOneCharset)
{
    Feed feed(Pieces(TextPiece(u"abc漢字def")));
    const auto items = feed.All();
    ASSERT_EQ(items.size(), 3u);
    // Numbers count characters, not items: "abc" takes 1 to 3, the two Chinese characters 4 and 5,
    // and "def" 6 to 8. That leaves 9 as the counter's next number.
    const int32_t numbers[] = {1, 4, 6};
    const int32_t charsets[] = {0, 134, 0};
    const std::u16string texts[] = {u"abc", u"漢字", u"def"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].itemNumber, numbers[i]);
        EXPECT_EQ(Feed::Text(items[i]), texts[i]);
        EXPECT_EQ(items[i].kind, ostral::kContentText);
        const ContentRun* run = feed.source.RunAt(numbers[i]);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->charset, charsets[i]);
        EXPECT_EQ(run->firstCharacter, 1);  // where the piece's text begins
        EXPECT_EQ(run->length, static_cast<int32_t>(texts[i].size()));
    }
    // Numbers start at 1, so 0 has no run, and neither has 9, the first number not yet given out.
    EXPECT_EQ(feed.source.RunAt(0), nullptr);
    EXPECT_EQ(feed.source.RunAt(9), nullptr);
    EXPECT_EQ(feed.source.itemCounter, 9);
}

TEST(ContentFeedTest, TransformsAndSmallCapitals)
{
    EKStyleRecord capitalize;
    EKTextGroup text;
    text.transform = 2;
    capitalize.text = &text;
    Feed feed(Pieces(TextPiece(u"two words, 3rd+word", &capitalize)));
    const auto items = feed.All();
    ASSERT_EQ(items.size(), 1u);
    // Digits separate words; a plus sign does not.
    EXPECT_EQ(Feed::Text(items[0]), u"Two Words, 3Rd+word");
    // The capitals go into a text of the run's own, so the same piece can be laid out again from
    // unchanged source text.
    EXPECT_EQ(std::u16string(static_cast<const EKRunContent*>(feed.pieces[0]->payload.get())->text.GetText()),
              u"two words, 3rd+word");  // the piece keeps its text

    EKStyleRecord smallCaps;
    EKFontGroup font;
    font.variant = 2;
    font.size = EKLength{4, 12};
    smallCaps.font = &font;
    Feed caps(Pieces(TextPiece(u"Hello", &smallCaps)));
    const auto runs = caps.All();
    ASSERT_EQ(runs.size(), 2u);
    // The capital keeps the full size; the small letters become capitals in a run of their own,
    // since a run has one font size.
    EXPECT_EQ(Feed::Text(runs[0]), u"H");
    EXPECT_EQ(Feed::Text(runs[1]), u"ELLO");
    // The second run is smaller by the factor 1.2, as 12 would become 10. The division need not be
    // exact in binary, hence the tolerance.
    EXPECT_NEAR(runs[1].fontSize * 1.2, runs[0].fontSize, 1e-9);
}

TEST(ContentFeedTest, LineBreaksBoxesAndOtherPieces)
{
    auto br = std::make_unique<EKPiece>();
    br->kind = EK_PIECE_BREAK;
    br->tag = 15;
    auto image = TextPiece(u"", nullptr, EK_PIECE_IMAGE);
    static_cast<EKRunContent*>(image->payload.get())->image = std::make_unique<EKImageRef>();
    TestStyle margins;
    margins.margin.left = margins.margin.right = margins.margin.top = margins.margin.bottom = Px(10);
    margins.record.margin = &margins.margin;
    image->style = &margins.record;
    Feed feed(Pieces(TextPiece(u"a"), std::move(br), std::move(image)));
    // Set after the feed was built and still in time: the image's size is asked for when the items
    // are drawn, not when the block begins.
    feed.callback.imageWidth = 1000;
    feed.callback.imageHeight = 1000;
    const auto items = feed.All();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Feed::Text(items[1]), u"\r\n");
    // The break's two characters take numbers 2 and 3, which puts the image at 4. The box itself
    // uses a single number, so the counter ends at 5.
    EXPECT_EQ(items[1].itemNumber, 2);
    EXPECT_EQ(items[2].itemNumber, 4);
    EXPECT_EQ(items[2].kind, ostral::kContentBox);
    EXPECT_EQ(items[2].boxPlacement, 2);
    EXPECT_EQ(items[2].baselineFree, 1);
    // 300 x 400 less 10 on every side: 280 x 380, the square image fits at 280.
    EXPECT_DOUBLE_EQ(items[2].boxRect[2] - items[2].boxRect[0], 280);
    EXPECT_DOUBLE_EQ(items[2].boxRect[3] - items[2].boxRect[1], 280);
    EXPECT_DOUBLE_EQ(items[2].boxMargins[0], 10);
    EXPECT_EQ(feed.source.itemCounter, 5);
}

TEST(ContentFeedTest, RubyGroupIsOneItem)
{
    // The pieces form a flat list in which a start and an end piece enclose the group, and another
    // such pair encloses the annotation. An end piece has the kind of its start plus one, and the
    // part's end repeats the start's tag 111.
    auto ruby = std::make_unique<EKPiece>();
    ruby->kind = EK_PIECE_RUBY;
    auto rt = std::make_unique<EKPiece>();
    rt->kind = EK_PIECE_RUBY_PART;
    rt->tag = 111;
    std::vector<std::unique_ptr<EKPiece>> pieces;
    pieces.push_back(std::move(ruby));
    pieces.push_back(TextPiece(u"漢字"));
    pieces.push_back(std::move(rt));
    pieces.push_back(TextPiece(u"かんじ"));
    auto rtEnd = std::make_unique<EKPiece>();
    rtEnd->kind = EK_PIECE_RUBY_PART + 1;
    rtEnd->tag = 111;
    pieces.push_back(std::move(rtEnd));
    auto end = std::make_unique<EKPiece>();
    end->kind = EK_PIECE_RUBY + 1;
    pieces.push_back(std::move(end));
    pieces.push_back(TextPiece(u"x"));
    Feed feed(std::move(pieces));
    const auto items = feed.All();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].kind, ostral::kContentRubyGroup);
    // The lists are not in document order: the annotation comes first although the base precedes
    // it in the pieces.
    const auto* lists = static_cast<const ostral::RubyRunLists*>(items[0].runGroup);
    ASSERT_EQ(lists->firstCount, 1);   // the annotation
    ASSERT_EQ(lists->secondCount, 1);  // the base
    // No length is used here, so the text of a ruby run must end with a zero character.
    EXPECT_EQ(std::u16string(lists->firstRuns[0].text), u"かんじ");
    EXPECT_EQ(std::u16string(lists->secondRuns[0].text), u"漢字");
    // The group is one item, yet its characters are all numbered: two of the base and three of the
    // annotation take 1 to 5.
    EXPECT_EQ(items[1].itemNumber, 6);
    EXPECT_EQ(Feed::Text(items[1]), u"x");
}
