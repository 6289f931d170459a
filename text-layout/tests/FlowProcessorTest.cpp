// The HTML and stream block processors over the fake engine (size 10: a
// wide character advances 10, any other 5; ascent 8, descent -2, line
// height 10): pulling, pictures, floats, spacing, vertical text, measuring.
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "FlowTestSupport.h"
#include "LayoutTestSupport.h"
#include "hyphen/Hyphenator.h"

namespace ostral::test {
namespace {

// The parameter is true for the HTML processor and false for the stream one; the tests hand it to
// FakeFlow as its first argument.
class BothProcessors : public ::testing::TestWithParam<bool> {};

// Gives the suffix gtest appends to each test's name; it has to be unique within the suite and
// free of spaces and dashes.
std::string ProcessorName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Html" : "Stream"; }

// No item was added, so FlowContent::Next returns false at its first call. Empty content thus
// shares its result with a font failure and cannot be told from one by the code alone.
TEST_P(BothProcessors, CallbackThatEndsAtOnceGivesThree) {
    FakeFlow f(GetParam(), 100, 100);
    EXPECT_EQ(f.Layout(), kLayoutFontFailed);
    EXPECT_TRUE(f.Glyphs().empty());
    EXPECT_EQ(f.Count(), 0);
}

TEST_P(BothProcessors, WithoutCallbackGivesFour) {
    const double rect[4] = {0, 0, 100, 100};
    FakeFontEngine engine;
    if (GetParam()) {
        IHTMLBlockProcessor* p = CreateHTMLBlockProcessor(rect, kUnitPixels, 72, nullptr, nullptr, &engine);
        EXPECT_EQ(p->LayoutPulled(), kLayoutBadArguments);
        EXPECT_TRUE(DestroyHTMLBlockProcessor(p));
        EXPECT_FALSE(DestroyHTMLBlockProcessor(nullptr));
    } else {
        FlowContent content;
        // The user pointer is set here and only the callback is null, so the missing callback
        // alone is enough to end the call.
        IStreamBlockProcessor* p = CreateStreamBlockProcessor(rect, kUnitPixels, 72, &content, nullptr, &engine);
        EXPECT_EQ(p->LayoutPulled(), kLayoutBadArguments);
        EXPECT_TRUE(DestroyStreamBlockProcessor(p));
        EXPECT_FALSE(DestroyStreamBlockProcessor(nullptr));
    }
}

TEST_P(BothProcessors, TextThenAPictureOnLinesOfItsOwn) {
    FakeFlow f(GetParam(), 100, 200);
    f.content.Text("一二三");
    f.content.Picture(40, 30, kBoxOwnLines);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g[static_cast<size_t>(k)].number, k);
        // Pen positions are 0, 10 and 20. The y is the baseline, the ascent of 8 below the line's
        // top at 0.
        EXPECT_DOUBLE_EQ(g[static_cast<size_t>(k)].x, 10 * k);
        EXPECT_DOUBLE_EQ(g[static_cast<size_t>(k)].y, 8);
    }
    EXPECT_EQ(g[3].number, 3);
    EXPECT_EQ(g[3].kind, kContentBox);
    EXPECT_EQ(g[3].ink, 1);
    // The text line ends at 10, so the picture, 30 high, spans 10 to 40 on a line of its own. It
    // counts as one character and takes number 3.
    EXPECT_DOUBLE_EQ(g[3].boxLeft, 0);
    EXPECT_DOUBLE_EQ(g[3].boxTop, 10);
    EXPECT_DOUBLE_EQ(g[3].boxRight, 40);
    EXPECT_DOUBLE_EQ(g[3].boxBottom, 40);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].firstNumber, 0);
    EXPECT_EQ(lines[0].glyphCount, 3);
    EXPECT_DOUBLE_EQ(lines[0].top, 0);
    EXPECT_DOUBLE_EQ(lines[0].bottom, 10);
    EXPECT_DOUBLE_EQ(lines[0].end, 30);
    EXPECT_EQ(lines[1].firstNumber, 3);
    EXPECT_EQ(lines[1].glyphCount, 1);
    EXPECT_EQ(f.Count(), 4);
}

TEST_P(BothProcessors, PictureTallerThanTheRestOfABlockWithGlyphsGivesTwo) {
    FakeFlow f(GetParam(), 100, 50);
    f.content.Text("一二");
    f.content.Picture(40, 45, kBoxOwnLines);
    // The text uses 10 of the 50, and 10 + 45 = 55 does not fit. The two glyphs already set are
    // kept, and the caller resumes at number 2.
    EXPECT_EQ(f.Layout(), kLayoutBlockFull);
    EXPECT_EQ(f.Glyphs().size(), 2u);
    // Alone in the next block it is placed.
    f.content.StartAt(2);
    // A second call starts the records afresh: the glyphs below are the picture's alone.
    EXPECT_EQ(f.Layout(), kLayoutDone);
    ASSERT_EQ(f.Glyphs().size(), 1u);
    EXPECT_DOUBLE_EQ(f.Glyphs()[0].boxBottom, 45);
}

TEST_P(BothProcessors, PictureLargerThanTheBlockIsScaledDown) {
    FakeFlow f(GetParam(), 100, 50);
    f.content.Picture(200, 20, kBoxOwnLines);
    // Alignment 2 centres the picture. It is 50 by 100 and could only go below the first one,
    // where 40 of the 50 are left.
    f.content.Picture(50, 100, kBoxOwnLines, 2);
    EXPECT_EQ(f.Layout(), kLayoutBlockFull);  // the second one waits for the next block
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 1u);
    // The width is the limit: 200 into 100 halves both sides, so the height of 20 becomes 10.
    EXPECT_DOUBLE_EQ(g[0].boxRight, 100);
    EXPECT_DOUBLE_EQ(g[0].boxBottom, 10);
    f.content.StartAt(1);
    EXPECT_EQ(f.Layout(), kLayoutDone);
    g = f.Glyphs();
    ASSERT_EQ(g.size(), 1u);
    // Height-limited: 25 wide, centred.
    EXPECT_DOUBLE_EQ(g[0].boxBottom, 50);
    // Scaled by 50 / 100, the width of 50 becomes 25; (100 - 25) / 2 = 37.5 is left on either
    // side.
    EXPECT_DOUBLE_EQ(g[0].boxLeft, 37.5);
    EXPECT_DOUBLE_EQ(g[0].boxRight, 62.5);
}

TEST_P(BothProcessors, UnboundedBlockKeepsEveryRecordFinite) {
    // The height is the largest finite double, so arithmetic such as doubling it gives infinity,
    // and infinity minus infinity is not a number. The items mix plain lines, a float, a picture
    // wider than the block, ruby and an inline picture, so that records from each of them are
    // checked.
    FakeFlow f(GetParam(), 300, 1.7976931348623157e308);
    f.content.Text("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    f.content.Picture(40, 30, kBoxFloats, 1);
    f.content.Text("abc def ghi jkl mno pqr stu vwx yz abc def ghi jkl mno pqr stu vwx yz");
    f.content.Picture(400, 30, kBoxOwnLines, 2);
    f.content.Ruby("かんじ", 5, "漢字", 10);
    f.content.Picture(20, 20, kBoxInLine);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto glyphs = f.Glyphs();
    // The content holds 117 characters, so a layout that dropped one of the longer texts would
    // fail here instead of passing with few records to check.
    ASSERT_GT(glyphs.size(), 100u);
    for (const FlowGlyph& g : glyphs)
        for (double v : {g.x, g.y, g.scale, g.boxLeft, g.boxTop, g.boxRight, g.boxBottom})
            ASSERT_TRUE(std::isfinite(v)) << g.number;
    for (const FlowLine& l : f.Lines())
        for (double v : {l.start, l.end, l.top, l.bottom})
            ASSERT_TRUE(std::isfinite(v)) << l.firstNumber;
    const BlockTransform t = f.Summary();
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f})
        EXPECT_TRUE(std::isfinite(v));
    if (f.html) {
        EXPECT_TRUE(std::isfinite(f.html->GetLayoutEnumerator()->GetLastLineBottom()));
    }
}

// An EPUB-shaped ruby item: kind 6, annotation first (three kana), base second.
TEST_P(BothProcessors, RubyAnnotationStandsAboveItsBaseInsideTheGroupsLine) {
    FakeFlow f(GetParam(), 200, 100);
    f.content.Text("一");
    f.content.Ruby("かんじ", 5, "漢字", 10);
    f.content.Text("二");
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 7u);
    EXPECT_EQ(Narrow(std::u16string{g[1].character, g[2].character, g[3].character}), "かんじ");
    // Numbers run through the annotation first and then the base, 1 to 3 and 4 to 5, the order in
    // which FlowContent::Characters counts the two lists.
    for (size_t k = 0; k < g.size(); ++k)
        EXPECT_EQ(g[k].number, static_cast<int>(k));
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The group is as wide as its wider part: the base takes 2 x 10 = 20, the kana 3 x 5 = 15.
    // After the first character it spans 10 to 30, so the kana must lie within that and the last
    // character starts at 30.
    for (size_t a = 1; a <= 3; ++a) {
        for (size_t b = 4; b <= 5; ++b)
            EXPECT_LE(g[a].boxBottom, g[b].boxTop + 1e-9);
        EXPECT_GE(g[a].boxLeft, 10);
        EXPECT_LE(g[a].boxRight, 30);
    }
    for (const FlowGlyph& glyph : g) {
        // The line has to grow to hold the annotation as well as the base; the 1e-9 only allows
        // for rounding.
        EXPECT_GE(glyph.boxTop, lines[0].top - 1e-9);
        EXPECT_LE(glyph.boxBottom, lines[0].bottom + 1e-9);
    }
    EXPECT_DOUBLE_EQ(g[6].x, 30);
    EXPECT_EQ(f.Count(), 7);
}

TEST_P(BothProcessors, MeasureOnlyKeepsPlaceholdersAndNoTextLines) {
    FakeFlow f(GetParam(), 100, 200);
    f.content.Text("一二三四五六七八九十一二");
    // A measuring call leaves one placeholder record per character, all numbered 0. NextStart over
    // them would give 1, so the glyphs of such a call cannot tell where to resume; Count still
    // gives the 12 characters.
    ASSERT_EQ(f.Layout(true, true), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 12u);
    for (const FlowGlyph& glyph : g) {
        EXPECT_EQ(glyph.number, 0);
        EXPECT_EQ(glyph.ink, 1);
        EXPECT_DOUBLE_EQ(glyph.scale, 1.0);
    }
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(f.Count(), 12);
}

TEST_P(BothProcessors, EnumeratorWalksLinesByTheirGlyphCounts) {
    // At 30 wide a line holds three characters, so seven give lines of 3, 3 and 1 that start at
    // numbers 0, 3 and 6.
    FakeFlow f(GetParam(), 30, 200);
    f.content.Text("一二三四五六七");
    ASSERT_EQ(f.Layout(), kLayoutDone);
    IHTMLBlockLayoutEnumerator* he = f.html ? f.html->GetLayoutEnumerator() : nullptr;
    IStreamBlockLayoutEnumerator* se = f.stream ? f.stream->GetLayoutEnumerator() : nullptr;
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].firstNumber, 3);
    EXPECT_EQ(lines[2].glyphCount, 1);
    EXPECT_EQ(he ? he->GetLineCount() : se->GetLineCount(), 3);
    // After the walk the current glyph is the last line's: its line stays.
    FlowLine l;
    he ? he->GetLine(&l) : se->GetLine(&l);
    EXPECT_EQ(l.firstNumber, 6);
}

// An engine whose measuring fails with an allocation error.
class ExhaustedFlowEngine : public FakeFontEngine {
public:
    double GetAdvance(char16_t) override { throw std::bad_alloc(); }
};

// Both the ruby path and the plain text path have to catch the exception inside the processor and
// turn it into a result code, so that it does not travel out to the caller.
TEST_P(BothProcessors, AllocationErrorsEndTheCallWithFour) {
    ExhaustedFlowEngine engine;
    for (bool ruby : {true, false}) {
        FakeFlow f(GetParam(), 200, 100, &engine);
        if (ruby)
            f.content.Ruby("かんじ", 5, "漢字", 10);  // through the ruby layouter
        else
            f.content.Text("一二");
        int result = 0;
        EXPECT_NO_THROW(result = f.Layout());
        EXPECT_EQ(result, kLayoutBadArguments);
        if (f.html) {
            double minWidth = 0, maxWidth = 0;
            // Rewinds the content: items the failed layout already pulled would not be served
            // again, and measuring could then end without asking the engine for an advance.
            f.content.StartAt(0);
            EXPECT_NO_THROW(result = f.html->MeasurePulled(nullptr, &minWidth, &maxWidth));
            EXPECT_EQ(result, kLayoutBadArguments);
        }
    }
}

// An item without characters takes no number and leaves no glyph, so the picture is the only
// record.
TEST_P(BothProcessors, EmptyTextItemsSetNothing) {
    FakeFlow f(GetParam(), 100, 100);
    f.content.Text("");
    f.content.Picture(20, 20, kBoxOwnLines);
    EXPECT_EQ(f.Layout(), kLayoutDone);
    EXPECT_EQ(f.Glyphs().size(), 1u);
}

// A hyphen added at a break repeats the number of the character before it;
// a line's first number is that of its first character.
TEST_P(BothProcessors, AddedHyphenTakesNoNumberOfItsOwn) {
    ASSERT_TRUE(OP_Initialize(BinFolder().c_str()));
    {
        // The inner scope destroys the flow and its processor before OP_Destroy is called.
        FakeFlow f(GetParam(), 60, 100);
        f.Part()->SetHyphenation(kHyphenEnglish);
        f.content.Text("a b c hyphenation");
        ASSERT_EQ(f.Layout(), kLayoutDone);
        auto g = f.Glyphs();
        // At 5 a character a line of 60 holds twelve. \"a b c \" takes six, and \"hyphen-\" would
        // make thirteen, so the break falls after \"hy\", with the hyphen as the ninth glyph. The
        // 17 characters thus give 18 glyphs, while Count leaves the hyphen out.
        ASSERT_EQ(g.size(), 18u);
        EXPECT_EQ(g[8].character, u'-');
        EXPECT_EQ(g[8].number, 7);
        EXPECT_EQ(g[9].number, 8);
        auto lines = f.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].firstNumber, 8);
        EXPECT_EQ(f.Count(), 17);
    }
    OP_Destroy();
}

// Bool() runs the suite with false and true, once for each processor.
INSTANTIATE_TEST_SUITE_P(Flow, BothProcessors, ::testing::Bool(), ProcessorName);

TEST(HtmlFlow, TallInlinePictureTakesALineOfItsOwn) {
    FakeFlow f(true, 200, 200);
    f.content.Text("一二三", 12);
    // The whole content is 36 + 20 + 24 = 80 wide in a block of 200, so only the picture's height
    // can force the breaks. Beside text of size 12 a height of 40 does so, while the 30 of the
    // next test does not.
    f.content.Picture(20, 40, kBoxInLine);
    f.content.Text("四五", 12);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 6u);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].glyphCount, 1);
    EXPECT_EQ(g[3].kind, kContentBox);
    EXPECT_DOUBLE_EQ(g[3].boxTop, lines[0].bottom);
    EXPECT_DOUBLE_EQ(g[3].boxBottom, lines[0].bottom + 40);
    EXPECT_GE(lines[2].top, g[3].boxBottom);
    EXPECT_EQ(g[4].number, 4);
}

TEST(HtmlFlow, SmallInlinePictureStaysInTheLine) {
    FakeFlow f(true, 200, 200);
    f.content.Text("一二三", 12);
    f.content.Picture(20, 30, kBoxInLine);
    f.content.Text("四五", 12);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    EXPECT_EQ(f.Lines().size(), 1u);
    EXPECT_EQ(f.Glyphs().size(), 6u);
}

TEST(StreamFlow, InlinePictureOfAnySizeStaysInTheLine) {
    FakeFlow f(false, 200, 200);
    f.content.Text("一二三", 12);
    // Ten times the text size, and still no break: the stream processor does not share the HTML
    // one's rule for tall inline pictures.
    f.content.Picture(20, 120, kBoxInLine);
    f.content.Text("四五", 12);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    EXPECT_EQ(f.Lines().size(), 1u);
}

TEST(HtmlFlow, TextBesideALeftFloatThenBelowIt) {
    FakeFlow f(true, 100, 200);
    f.content.Picture(30, 25, kBoxFloats, 0);
    f.content.Text("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 31u);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 5u);
    // The picture's line counts the three lines of seven beside it.
    EXPECT_EQ(lines[0].glyphCount, 1);
    EXPECT_EQ(lines[0].linesBeside, 3);
    // The float leaves 70 of the 100, seven characters a line. Its height of 25 needs three lines
    // of 10, since the third starts at 20, still beside the picture.
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(lines[k].start, 30);
        EXPECT_EQ(lines[k].glyphCount, 7);
    }
    // The rest runs the full width from the last line beside the float on.
    EXPECT_DOUBLE_EQ(lines[4].start, 0);
    EXPECT_DOUBLE_EQ(lines[4].top, 30);
    EXPECT_EQ(lines[4].glyphCount, 9);
    // The picture is number 0 and the three lines beside it hold 1 to 21, so the first character
    // below is number 22 and 9 of the 30 remain.
    EXPECT_EQ(lines[4].firstNumber, 22);
    for (size_t k = 1; k < g.size(); ++k)
        EXPECT_EQ(g[k].number, static_cast<int>(k));
}

TEST(HtmlFlow, TextBesideARightFloat) {
    FakeFlow f(true, 100, 200);
    f.content.Picture(30, 25, kBoxFloats, 1);
    f.content.Text("一二三四五六七八");
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    // Placement 1 sets the float against the right edge, 100 - 30 = 70. Text still starts at 0,
    // and its seventh character, g[7], ends where the picture begins.
    EXPECT_DOUBLE_EQ(g[0].boxLeft, 70);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Eight characters at seven a line need a second line; it starts at 10, above the picture's
    // bottom at 25, so both count as beside it.
    EXPECT_EQ(lines[0].linesBeside, 2);
    EXPECT_DOUBLE_EQ(lines[1].start, 0);
    EXPECT_DOUBLE_EQ(g[7].boxRight, 70);
}

TEST(HtmlFlow, MeasurePulledGivesTheWidestStretchAndTheWidestLine) {
    FakeFlow f(true, 30, 30);
    f.content.Text("ab abcdefgh");
    // Starts at -1 so that an output left unwritten cannot pass for a measured width.
    double minWidth = -1, maxWidth = -1;
    ASSERT_EQ(f.html->MeasurePulled(nullptr, &minWidth, &maxWidth), kLayoutDone);
    EXPECT_DOUBLE_EQ(minWidth, 40);
    EXPECT_DOUBLE_EQ(maxWidth, 55);
    // A picture with its margins is one more unbreakable stretch; measuring
    // leaves the block as it was.
    f.content.Picture(60, 10, kBoxOwnLines).boxMargins[1] = 5;
    f.content.Text("一二");
    // The content is not rewound, so this call measures just the items added since: the picture at
    // 60 + 5 = 65 and two characters at 20.
    ASSERT_EQ(f.html->MeasurePulled(nullptr, &minWidth, &maxWidth), kLayoutDone);
    EXPECT_DOUBLE_EQ(minWidth, 65);
    EXPECT_DOUBLE_EQ(maxWidth, 65);
    f.content.StartAt(0);
    // A real layout still works within the 30 by 30 block and runs out of room, although measuring
    // reported wider content.
    EXPECT_EQ(f.Layout(), kLayoutBlockFull);
}

// Text whose over margin leaves it no room even in an empty block: a caller
// that went on to the next block would never end.
TEST(HtmlFlow, TextThatFitsNoBlockGivesFive) {
    FakeFlow f(true, 100, 100);
    // The margin of 200 exceeds the block's height of 100. No glyph is set, so NextStart would
    // hand back the same start for each further block; hence a result other than kLayoutBlockFull.
    f.content.Text("一二").boxMargins[2] = 200;
    EXPECT_EQ(f.Layout(), kLayoutBoxTooLarge);
    EXPECT_TRUE(f.Glyphs().empty());
}

TEST(HtmlFlow, OrientationTransformTurnsByQuarters) {
    FakeFlow f(true, 100, 100);
    f.content.Text("一");
    ASSERT_EQ(f.Layout(), kLayoutDone);
    IHTMLBlockLayoutEnumerator* e = f.html->GetLayoutEnumerator();
    BlockTransform t;
    // Orientation 7 lies outside the three turns and has to give a default BlockTransform.
    const struct {
        int orientation;
        BlockTransform expected;
    } cases[] = {{1, {0, 1, -1, 0, 0, 0}}, {2, {-1, 0, 0, -1, 0, 0}}, {3, {0, -1, 1, 0, 0, 0}}, {7, {}}};
    for (const auto& c : cases) {
        // The same t is passed for each case, so a field the call left unwritten would still hold
        // the previous case's value.
        e->GetOrientationTransform(&t, c.orientation);
        EXPECT_EQ(std::vector<double>({t.a, t.b, t.c, t.d, t.e, t.f}),
                  std::vector<double>({c.expected.a, c.expected.b, c.expected.c, c.expected.d, 0, 0}))
            << c.orientation;
    }
    EXPECT_DOUBLE_EQ(e->GetLastLineBottom(), 10);
}

TEST(StreamFlow, VerticalTextTurnsTheBlock) {
    FakeFlow f(false, 300, 400);
    f.stream->SetWritingMode(1);
    std::string text;
    for (int k = 0; k < 50; ++k)
        text += "一";
    f.content.Text(text);
    f.content.Picture(20, 40, kBoxOwnLines);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    const BlockTransform t = f.Summary();
    // Read as x' = a x + c y + e and y' = b x + d y + f, a point (x, y) goes to (300 - y, x):
    // lines run down the block, and the first one lies at its right edge. The glyph records
    // themselves stay in line coordinates, as the 390 below shows.
    EXPECT_EQ(std::vector<double>({t.a, t.b, t.c, t.d, t.e, t.f}), std::vector<double>({0, 1, -1, 0, 300, 0}));
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 51u);
    // Lines 400 long: forty characters, then the next line across.
    EXPECT_DOUBLE_EQ(g[39].boxLeft, 390);
    EXPECT_DOUBLE_EQ(g[40].boxLeft, 0);
    EXPECT_GT(g[40].y, g[39].y);
    EXPECT_EQ(g[0].orientation, 3);
    // The picture is turned to stand upright: 40 along the lines, 20 across.
    EXPECT_EQ(g[50].orientation, 3);
    EXPECT_DOUBLE_EQ(g[50].boxRight - g[50].boxLeft, 40);
    EXPECT_DOUBLE_EQ(g[50].boxBottom - g[50].boxTop, 20);
}

TEST(StreamFlow, EmptyTextAreaGivesFour) {
    FakeFlow f(false, 0, 400);
    // There is text to set, so the result comes from the area's width of 0 and not from empty
    // content.
    f.content.Text("一");
    EXPECT_EQ(f.Layout(), kLayoutBadArguments);
}

// Text, an item that ends the collection, then text whose first item asks
// for two lines of space before it.
struct SpaceCase {
    double paragraphSpacing;  // of the text before: the space it asks after itself
    double expectedTop;
};

class StreamSpaceBefore : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(StreamSpaceBefore, LaterCollectionStartsLower) {
    FakeFlow f(false, 100, 200);
    BlockContentItem& first = f.content.Text("一二");
    first.spaceBefore = 2;  // none at the top of the block
    first.paragraphSpacing = GetParam().paragraphSpacing;
    // The copy goes straight into items and not through Add, so it repeats the first item's number
    // and leaves total alone. Growing the vector can also invalidate the reference first, which is
    // why its fields are set beforehand.
    f.content.items.push_back(f.content.items.back());
    f.content.items.back().kind = 2;  // passed over
    f.content.Text("三").spaceBefore = 2;
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].top, 0);
    EXPECT_DOUBLE_EQ(lines[1].top, GetParam().expectedTop);
}

// The larger of the two spaces counts, not their sum. The first line ends at 10, and each line of
// space is 10: after 0 or 1 the 2 asked before wins, 10 + 20 = 30; after 3 it is 10 + 30 = 40.
INSTANTIATE_TEST_SUITE_P(Cases, StreamSpaceBefore,
                         ::testing::Values(SpaceCase{0, 30}, SpaceCase{1, 30}, SpaceCase{3, 40}));

TEST(StreamFlow, CombinedLinesGroupContinuesFromItsFifthGlyphBelowAFloat) {
    FakeFlow f(false, 100, 200);
    // The float takes 80 of the 100 and leaves 20 beside it, room for four of the group's six
    // glyphs. The group is split there, and its numbers run on across the split.
    f.content.Picture(80, 20, kBoxFloats, 0);
    f.content.Combined("一二三四五六", 2);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 7u);
    std::u16string chars;
    for (size_t k = 1; k < g.size(); ++k) {
        chars += static_cast<char16_t>(g[k].character);
        EXPECT_EQ(g[k].number, static_cast<int>(k));
    }
    EXPECT_EQ(Narrow(chars), "一二三四五六");
    // Four glyphs beside the float, the rest below it at the full width.
    EXPECT_GE(g[1].boxLeft, 80);
    EXPECT_LT(g[5].boxLeft, 80);
    EXPECT_GE(g[5].boxTop, 20);
    EXPECT_EQ(f.Lines()[0].linesBeside, 1);
}

TEST(StreamFlow, CallerContinuesACombinedLinesGroupFromItsFourthGlyph) {
    FakeFlow f(false, 200, 200);
    f.content.Combined("一二三四五六", 2);
    // The group holds 0 to 5, so StartAt stays on it, and Next serves a copy with firstGlyph and
    // the item's number both moved on by 3.
    f.content.StartAt(3);
    ASSERT_EQ(f.Layout(), kLayoutDone);
    auto g = f.Glyphs();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(Narrow(std::u16string{g[0].character, g[1].character, g[2].character}), "四五六");
    EXPECT_EQ(g[0].number, 3);
}

TEST(FlowBlocks, BlockAfterBlockGivesEveryCharacterOnceAndInOrder) {
    for (bool html : {true, false}) {
        // At a line height of 10 these hold two, four and six plain lines, 25 and 65 with 5 to
        // spare, so blocks end at different places in the content.
        for (double height : {25.0, 40.0, 65.0}) {
            SCOPED_TRACE(std::string(html ? "html " : "stream ") + std::to_string(height));
            // Both flows are filled by the same function, so item numbers agree and the characters
            // can be compared by number.
            auto fill = [](FlowContent& c) {
                c.Text("一二三四五六七八九十，一二三四五六七八九十。\nab cd ef gh ij kl mn op");
                c.Picture(30, 20, kBoxOwnLines, 2);
                c.Text("一二三");
                c.Ruby("かんじ", 5, "漢字", 10);
                c.Text("四五六七八九十一二三四五六七八九十");
                c.LineBreak();
                c.Picture(30, 15, kBoxFloats, 0);
                c.Text("一二三四五六七八九十一二三四五六七八九十");
                c.Combined("甲乙丙丁戊己", 2);
                c.Text("end of it");
            };
            FakeFlow tall(html, 100, 1e6);
            fill(tall.content);
            ASSERT_EQ(tall.Layout(), kLayoutDone);
            const auto all = NumberedCharacters(tall.Glyphs());
            FakeFlow paged(html, 100, height);
            fill(paged.content);
            int blocks = 0;
            const auto pieces = paged.BlockAfterBlock(&blocks);
            // Makes sure the content really was split; in a single block the comparison would
            // prove nothing about resuming.
            EXPECT_GT(blocks, 2);
            EXPECT_EQ(pieces, all);
        }
    }
}

} // namespace
} // namespace ostral::test
