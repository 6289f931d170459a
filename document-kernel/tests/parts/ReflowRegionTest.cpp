// The many-page reflow story drawn into a 600 x 800 box around anchor
// positions and from start positions: ink only inside the visible lines,
// ink under every visible glyph, whose characters are the text of the
// reported range; screens that follow each other; trimmed drawings; codes
// for hostile requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BlankText.h"
#include "ReflowBooks.h"
#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "render/RenderDevice.h"

namespace {

// Keeps just the characters CheckDrawing can return, so story text and inked text can be compared
// directly. Blanks leave no ink, and U+FFFC, the object replacement character, is no letter to
// look for.
std::u16string Printable(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (!IsBlankCharacter(c) && c != u'\xfffc')
            out += c;
    return out;
}

// A white picture and the buffer target over its pixels.
struct Canvas : InkPicture {
    // Refers to this object's own pixels, so the Canvas has to outlive each request that uses the
    // target.
    RenderTarget target;
    Canvas(int w, int h) : InkPicture(WhitePicture(w, h))
    {
        target = OpaqueBufferTarget(pixels.data(), width, height, 96);
    }
};

// The request keeps a pointer into the canvas and does not own it. Fields not set here keep their
// defaults, which the tests then change one at a time.
StoryDrawRequest RequestFor(const Canvas& canvas, StoryPosition anchor)
{
    StoryDrawRequest request;
    request.target = &canvas.target;
    request.box[2] = canvas.width;
    request.box[3] = canvas.height;
    request.anchor = anchor;
    request.alignment = 2;
    request.renderFlags = RF_ANTIALIAS | RF_FILTER_BITMAPS;
    return request;
}

// Checks a drawing whose layout sits at the canvas origin: ink only inside
// the boxes of lines that lie within the canvas, ink under each visible
// glyph wholly inside it; returns those glyphs' characters.
std::u16string CheckDrawing(const CZemFlowLayout& layout, const Canvas& canvas)
{
    // One flag per pixel, in the same row by row order as the canvas: pixel (x, y) is at y * width
    // + x.
    std::vector<uint8_t> allowed(canvas.pixels.size(), 0);
    // Widens a box by a few pixels, because antialiased edges may spill over it, and clamps it to
    // the canvas. A box from x 10.7 to 20.2 allows columns 8 to 22.
    auto allow = [&](const double* box) {
        for (int y = std::max(0, int(box[1]) - 2); y < std::min(canvas.height, int(box[3]) + 3); ++y)
            for (int x = std::max(0, int(box[0]) - 2); x < std::min(canvas.width, int(box[2]) + 3); ++x)
                allowed[size_t(y) * size_t(canvas.width) + size_t(x)] = 1;
    };
    std::u16string inked;
    int bare = 0;
    for (const ZemFlowLine& line : layout.Lines()) {
        const double lineBox[4] = {line.x0, line.y0, line.x1, line.y1};
        allow(lineBox);
        for (int32_t k = 0; k < line.glyphCount; ++k) {
            const ZemFlowGlyph& glyph = layout.Glyphs()[size_t(line.firstGlyph + k)];
            // Comes before the skips below, so objects, invisible glyphs and lines cut by the
            // canvas edge may leave ink without being required to.
            allow(glyph.box);
            if (glyph.kind != 0 || !glyph.visible || !glyph.character || IsBlankCharacter(char16_t(glyph.character)))
                continue;
            // A line cut by the top or bottom edge may have glyphs with no ink left. The tolerance
            // absorbs rounding: on a canvas 800 high, a bottom at 800.00005 still counts as
            // inside, one at 800.5 does not.
            if (line.y0 < -0.0001 || line.y1 > canvas.height + 0.0001)
                continue;
            inked += char16_t(glyph.character);
            // Adds one for each glyph whose box holds no ink at all.
            bare += canvas.InkIn(glyph.box[0], glyph.box[1], glyph.box[2], glyph.box[3]) == 0;
        }
        if (line.hasLineEnd)
            allow(line.lineEnd.box);
    }
    int total = 0, outside = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.Ink(x, y)) {
                ++total;
                outside += !allowed[size_t(y) * size_t(canvas.width) + size_t(x)];
            }
    // Without this check an empty drawing would pass the outside test. The checks are EXPECT and
    // not ASSERT because gtest's ASSERT macros need a function returning void.
    EXPECT_GT(total, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(bare, 0);
    return inked;
}

class ReflowRegionTest : public ReflowBookTest {};

// Each screen starts at the position where the one before ended, so the joined characters of three
// screens must equal the story text over the whole stretch.
TEST_F(ReflowRegionTest, ScreensFollowEachOtherFromTheStoryStart)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    StoryPosition anchor {0, 0};
    std::u16string shown;
    for (int screen = 0; screen < 3; ++screen) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        Canvas canvas(kWidth, kHeight);
        StoryShowRequest show;
        show.draw = RequestFor(canvas, {});
        // The start position travels here; the anchor inside the draw request stays at its
        // default.
        show.a = anchor;
        StoryDrawResult result;
        ASSERT_EQ(story->ShowPosition(show, &result), 0);
        EXPECT_GT(result.lineCount, 0);
        EXPECT_EQ(result.first, anchor);
        EXPECT_EQ(result.atStart, screen == 0);
        // The book must be longer than three screens for this to hold.
        EXPECT_FALSE(result.atEnd);
        // Stops the test when a screen makes no progress, since the next one would start at the
        // same place again.
        ASSERT_TRUE(anchor < result.last);
        // The anchor's line sits at the top edge, so layout and canvas agree.
        const std::u16string inked = CheckDrawing(*story->GetLayout(), canvas);
        // The end of the range is exclusive: last is the first position not shown, and the next
        // screen begins with it.
        EXPECT_EQ(inked, Printable(std::u16string(story->GetText(result.first, result.last).GetText())));
        shown += inked;

        // The same pixels again.
        Canvas again(kWidth, kHeight);
        show.draw.target = &again.target;
        StoryDrawResult second;
        ASSERT_EQ(story->ShowPosition(show, &second), 0);
        EXPECT_TRUE(again.pixels == canvas.pixels);
        EXPECT_EQ(second.last, result.last);

        // Half the box: the lines wholly in its upper half, nothing below.
        Canvas half(kWidth, kHeight);
        show.draw.target = &half.target;
        // Half of the 800 high box ends at 400. Rows 0 to 359 must match the full drawing and rows
        // from 404 on must be blank. The band between is left unchecked, because a line crossing
        // the middle appears in the full drawing only.
        show.fraction = 0.5;
        ASSERT_EQ(story->ShowPosition(show, &second), 0);
        show.fraction = 0.0;
        int differing = 0, below = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (y < kHeight / 2 - 40)
                    differing += half.pixels[size_t(y) * kWidth + size_t(x)] != canvas.pixels[size_t(y) * kWidth + size_t(x)];
                if (y > kHeight / 2 + 3)
                    below += half.Ink(x, y);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(below, 0);
        anchor = result.last;
    }
    // A gap between screens would lose characters here and an overlap would repeat some.
    EXPECT_EQ(shown, Printable(std::u16string(story->GetText({0, 0}, anchor).GetText())));

    // What precedes the third screen's start, up to the end edge: it ends
    // there and begins a screen earlier.
    Canvas before(kWidth, kHeight);
    StoryShowRequest show;
    show.draw = RequestFor(before, {});
    // After the loop the anchor holds the end of the third screen, where a fourth would start.
    show.a = anchor;
    show.mode = 1;
    StoryDrawResult result;
    ASSERT_EQ(story->ShowPosition(show, &result), 0);
    EXPECT_GT(result.lineCount, 0);
    // The range may end at the anchor or before it, but not beyond.
    EXPECT_FALSE(anchor < result.last);
    EXPECT_TRUE(result.first < anchor);
    EXPECT_GT(before.InkIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(ReflowRegionTest, AnchorInsideTheBoxCoversItBothWays)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    const std::vector<ZemPageRange> pages = Pages(*story->GetPaginator());
    // Page index 3 needs text on both sides of it, so at least one more page has to follow.
    ASSERT_GT(pages.size(), 4u);
    Canvas canvas(kWidth, kHeight);
    StoryDrawRequest request = RequestFor(canvas, pages[3].start);
    // The middle of the 800 high box, which leaves room for text before the anchor as well as
    // after it.
    request.anchorCoordinate = 400;
    request.alignment = 0;
    StoryDrawResult result;
    ASSERT_EQ(story->DrawRegion(request, &result), 0);
    EXPECT_TRUE(result.first < pages[3].start);
    EXPECT_TRUE(pages[3].start < result.last);
    EXPECT_FALSE(result.atStart);
    // Both searches stay 20 rows away from the anchor coordinate, so ink right beside it satisfies
    // neither.
    EXPECT_GT(canvas.InkIn(0, 0, kWidth, 380), 0);
    EXPECT_GT(canvas.InkIn(0, 420, kWidth, kHeight), 0);
    // Measuring only reports the same range and draws nothing.
    StoryDrawRequest measure = request;
    // A null target is accepted because measureOnly is set; without that flag the same request
    // gives code 5, as HostileRequestsGiveCodes checks.
    measure.target = nullptr;
    measure.measureOnly = true;
    StoryDrawResult measured;
    ASSERT_EQ(story->DrawRegion(measure, &measured), 0);
    EXPECT_EQ(measured.first, result.first);
    EXPECT_EQ(measured.last, result.last);
    EXPECT_EQ(measured.lineCount, result.lineCount);
}

TEST_F(ReflowRegionTest, BlocksDrawFromTheirStart)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    int32_t block = 1;
    // Looks for a block with text but stops early enough that block + 1 still exists. With 10
    // blocks the search ends at 8 at the latest, and the last block drawn is then 9.
    while (block + 2 < story->GetBlockCount() && story->GetBlockLength(block) == 0)
        ++block;
    // Three times the usual height gives both blocks room; characters of lines past the bottom
    // edge would be missing from the comparison.
    Canvas canvas(kWidth, 3 * kHeight);
    StoryDrawRequest request = RequestFor(canvas, {block, 0});
    // The last block is included, which is why the expected text runs up to the start of block +
    // 2.
    request.lastBlock = block + 1;
    ASSERT_EQ(story->DrawBlocks(request), 0);
    const std::u16string inked = CheckDrawing(*story->GetLayout(), canvas);
    EXPECT_EQ(inked, Printable(std::u16string(story->GetText({block, 0}, {block + 2, 0}).GetText())));
}

TEST_F(ReflowRegionTest, HostileRequestsGiveCodes)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    Canvas canvas(40, 40);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StoryDrawResult result;
    // Every case below starts from a copy of this valid request, so a refusal comes from the one
    // thing the case changes.
    const StoryDrawRequest good = RequestFor(canvas, {0, 0});
    EXPECT_EQ(story->DrawRegion(good, nullptr), 5);
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the NaN case builds its
        // own value instead of using the local one.
        void (*change)(StoryDrawRequest&);
    };
    const Case cases[] = {
        {"no target", [](StoryDrawRequest& r) { r.target = nullptr; }},
        {"zoom 0", [](StoryDrawRequest& r) { r.zoom = 0; }},
        {"resolution 0", [](StoryDrawRequest& r) { r.resolution = 0; }},
        {"empty box", [](StoryDrawRequest& r) { r.box[3] = r.box[1]; }},
        {"upside-down box", [](StoryDrawRequest& r) { r.box[1] = 50; }},
        {"huge box", [](StoryDrawRequest& r) { r.box[3] = 1e300; }},
        {"nan anchor", [](StoryDrawRequest& r) { r.anchorCoordinate = std::numeric_limits<double>::quiet_NaN(); }},
        {"alignment 3", [](StoryDrawRequest& r) { r.alignment = 3; }},
        {"offset past the block", [](StoryDrawRequest& r) { r.anchor.offset = 1 << 30; }},
        {"negative offset", [](StoryDrawRequest& r) { r.anchor = {0, -2}; }},
    };
    for (const Case& c : cases) {
        StoryDrawRequest request = good;
        c.change(request);
        EXPECT_EQ(story->DrawRegion(request, &result), 5) << c.name;
        EXPECT_EQ(story->DrawBlocks(request), 5) << c.name;
    }
    StoryDrawRequest request = good;
    request.box[0] = nan;
    EXPECT_EQ(story->DrawRegion(request, &result), 5);
    // An anchor past the blocks shows nothing and reports the end.
    request = good;
    // The two calls differ here: DrawRegion succeeds with no lines and hands the anchor back
    // unchanged, while DrawBlocks refuses a first block that does not exist.
    request.anchor = {1 << 30, 0};
    ASSERT_EQ(story->DrawRegion(request, &result), 0);
    EXPECT_EQ(result.lineCount, 0);
    EXPECT_TRUE(result.atEnd);
    EXPECT_EQ(result.first, request.anchor);
    EXPECT_EQ(story->DrawBlocks(request), 5);
    // A last block past the story is cut to it.
    request = good;
    request.lastBlock = 1 << 30;
    request.measureOnly = true;
    EXPECT_EQ(story->DrawBlocks(request), 0);
    // A target without pixels is refused by the device.
    RenderTarget empty;
    request = good;
    request.target = &empty;
    EXPECT_EQ(story->DrawRegion(request, &result), 1);
    EXPECT_EQ(story->DrawBlocks(request), 1);
    StoryShowRequest show;
    show.draw = good;
    show.a = {0, 0};
    show.mode = 3;
    EXPECT_EQ(story->ShowPosition(show, &result), 5);
    // Back to a mode accepted above, so that only the fraction can cause the refusal.
    show.mode = 0;
    show.fraction = nan;
    EXPECT_EQ(story->ShowPosition(show, &result), 5);

    // A story without blocks draws nothing and is at both ends.
    CQuirReflowStory blank(nullptr);
    // With no blocks even the anchor {0, 0} lies past the end, yet the call succeeds and reports
    // an empty range.
    ASSERT_EQ(blank.DrawRegion(good, &result), 0);
    EXPECT_EQ(result.lineCount, 0);
    EXPECT_TRUE(result.atStart && result.atEnd);
}

}  // namespace
