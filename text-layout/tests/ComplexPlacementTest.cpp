// Baselines, boxes, scripts, vertical writing, block limits and the
// enumerator of the complex processor, over the fake engine (size 10: ascent
// 8, descent -2, line height 10; a wide character advances 10).
#include <gtest/gtest.h>

#include <array>
#include <new>

#include "ComplexTestSupport.h"
#include "LayoutTestSupport.h"
#include "complex/ComplexBlockProcessor.h"

namespace ostral::test {
namespace {

// A font of em height 14 and ascent 11 at size 14.
class PitchEngine : public FakeFontEngine {
public:
    // Ascent and descent scale with the size and add up to it: at 14 they are 11 and -3.
    double GetAscent() override { return size * 11 / 14; }
    double GetDescent() override { return -size * 3 / 14; }
};

// Collects the baselines in line order, so that a test can compare them as one vector.
std::vector<double> Baselines(FakeComplex& p) {
    std::vector<double> out;
    for (const auto& l : p.Lines())
        out.push_back(l.baseline);
    return out;
}

TEST(ComplexBaselines, ExactPitch) {
    PitchEngine engine;
    // A width of 28 holds two characters of size 14, so the six characters make three lines.
    const double rect[4] = {0, 0, 28, 1000};
    IComplexBlockProcessor* p = CreateComplexBlockProcessor(rect, kUnitPixels, 72, &engine);
    ItemList items;
    ComplexLayoutItem& item = items.Text("一二三四五六", 14);
    // Mode 1 takes lineSpacing as the exact distance between baselines, here 30, instead of a
    // factor on the line height.
    item.lineSpacingMode = 1;
    item.lineSpacing = 30;
    ComplexItemArray array = items.Array();
    ASSERT_EQ(p->LayoutItems(&array, 0, 0), kLayoutDone);
    auto* e = p->GetLayoutEnumerator();
    e->Reset();
    std::vector<double> baselines;
    while (e->NextLine()) {
        LayoutLine l;
        e->GetLine(&l);
        baselines.push_back(l.baseline);
    }
    ASSERT_EQ(baselines.size(), 3u);
    // The first baseline divides the pitch as the font divides its em: 30 * 11 / 14, about 23.57.
    // The following lines then stand 30 apart.
    EXPECT_DOUBLE_EQ(baselines[0], 30.0 * 11 / 14);
    EXPECT_DOUBLE_EQ(baselines[1], baselines[0] + 30);
    EXPECT_DOUBLE_EQ(baselines[2], baselines[1] + 30);
    DestroyComplexBlockProcessor(p);
}

TEST(ComplexBaselines, ProportionalSpacing) {
    struct Case {
        double spacing;
        double second;
    } cases[] = {{1.0, 18}, {1.5, 23}, {0.8, 16}};
    // The spacing factor scales the line height of 10 between the baselines: 8 + 10 = 18, 8 + 15 =
    // 23 and 8 + 8 = 16. The first baseline stays at the ascent of 8 whatever the factor, even
    // below 1.
    for (const auto& c : cases) {
        FakeComplex p(20, 1000);
        ItemList items;
        items.Text("一二三四").lineSpacing = c.spacing;
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        auto b = Baselines(p);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_DOUBLE_EQ(b[0], 8);
        EXPECT_DOUBLE_EQ(b[1], c.second) << c.spacing;
    }
}

TEST(ComplexBaselines, ParagraphSpacingAfterAnLfButNotAfterALineBreakItem) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Text("一\n二").paragraphSpacing = 1;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    // A paragraph spacing of 1 adds one line height after the line feed: 8 + 10 + 10 = 28.
    EXPECT_EQ(Baselines(p), (std::vector<double>{8, 28}));

    // A line-break item ends the line but not the paragraph, so the second baseline stands at 8 +
    // 10 = 18 although the three items ask for paragraph spacing.
    FakeComplex q(200, 1000);
    ItemList broken;
    broken.Text("一").paragraphSpacing = 1;
    broken.LineBreak().paragraphSpacing = 1;
    broken.Text("二").paragraphSpacing = 1;
    ASSERT_EQ(q.Layout(broken), kLayoutDone);
    EXPECT_EQ(Baselines(q), (std::vector<double>{8, 18}));
}

TEST(ComplexBaselines, ParagraphSpacingIsRaisedToTheLineGap) {
    const double rect[4] = {0, 0, 200, 1000};
    for (int mode : {0, 2}) {
        FakeFontEngine engine;
        // The test builds the concrete class to read back the paragraph spacing that the layout
        // has settled on.
        CComplexBlockProcessor p(rect);
        p.SetUpFonts(&engine, kUnitPixels, 72);
        ItemList items;
        ComplexLayoutItem& item = items.Text("一");
        item.paragraphSpacing = 0.2;
        item.lineSpacing = 1.5;
        item.lineSpacingMode = mode;
        ComplexItemArray array = items.Array();
        ASSERT_EQ(p.LayoutItems(&array, 0, 0), kLayoutDone);
        // In mode 0 a line spacing of 1.5 leaves a gap of 1.5 - 1 = 0.5 between lines, and the
        // smaller 0.2 is raised to it. In mode 2 the 0.2 stays.
        EXPECT_DOUBLE_EQ(p.ParagraphSpacing(), mode == 0 ? 0.5 : 0.2);
    }
}

TEST(ComplexBoxes, BaselineRatioSetsThePartAboveTheBaseline) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Text("一");
    // The ratio counts in thousandths of the box height: 800 puts 100 * 800 / 1000 = 80 above the
    // baseline and 20 below.
    items.Box(50, 100).baselineRatio = 800;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 1u);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 2u);
    const double r = lines[0].baseline;
    // The box reaches higher than the text's ascent of 8, so it sets the baseline of the whole
    // line.
    EXPECT_DOUBLE_EQ(r, 80);
    EXPECT_DOUBLE_EQ(g[1].boxTop, r - 80);
    EXPECT_DOUBLE_EQ(g[1].boxBottom, r + 20);
    EXPECT_DOUBLE_EQ(lines[0].descent, -20);
    EXPECT_DOUBLE_EQ(g[1].boxLeft, 12.5);  // after a half space
    // The text ends at 10, the gap adds 2.5 and the box is 50 wide: 62.5.
    EXPECT_DOUBLE_EQ(g[1].boxRight, 62.5);
    EXPECT_EQ(g[1].kind, kContentBox);
}

TEST(ComplexBoxes, CentredBoxAndOtherKinds) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Text("一");
    // baselineFree takes the box off the baseline and centres it on the text. The em box reaches 8
    // above the baseline and 2 below, so its middle lies 3 above.
    items.Box(20, 30).baselineFree = 1;
    // The third argument is the item's kind, which comes back unchanged in the glyph record.
    items.Box(10, 10, 3);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 3u);
    // The middle of the box on the middle of the text's em box.
    EXPECT_DOUBLE_EQ((g[1].boxTop + g[1].boxBottom) / 2, p.Lines()[0].baseline + 2 - 5);
    EXPECT_EQ(g[2].kind, 3);
}

TEST(ComplexBoxes, GetGlyphLeavesTheCallersPositionOfABox) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Box(20, 20);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto* e = p.Enumerator();
    e->Reset();
    ASSERT_TRUE(e->NextGlyph());
    ComplexLayoutGlyph g;
    // Marker values show which fields GetGlyph writes. For a box it fills in the edges but leaves
    // these four alone, so a caller that reuses one record for several glyphs still finds the
    // previous glyph's values in them.
    g.x = -7, g.y = -8, g.verticalGlyph = 9, g.scale = 3;
    e->GetGlyph(&g);
    EXPECT_EQ(g.x, -7);
    EXPECT_EQ(g.y, -8);
    EXPECT_EQ(g.verticalGlyph, 9);
    EXPECT_EQ(g.scale, 3);
    EXPECT_DOUBLE_EQ(g.boxRight - g.boxLeft, 20);
}

TEST(ComplexScripts, SuperscriptAtHalfSizeStandsASixthAboveTheTop) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Text("A");
    ComplexLayoutItem& sup = items.Text("2");
    sup.superscript = 1;
    // The script size of 5 is half the text's 10. The raise is a sixth of the full size, 10 / 6 or
    // about 1.67, not of the script size.
    sup.scriptFontSize = 5;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 2u);
    // A tolerance is used because 10 / 6 has no exact binary value.
    EXPECT_NEAR(g[1].boxTop, g[0].boxTop - 10.0 / 6, 1e-9);
    EXPECT_DOUBLE_EQ(g[1].x, 5);
    EXPECT_DOUBLE_EQ(p.Lines()[0].right, 7.5);  // half the advance of "2"
}

TEST(ComplexVertical, QuotesWithoutVerticalFormsBecomeCornerBrackets) {
    FakeComplex p(100, 200);
    p.processor->SetWritingMode(1);
    ItemList items;
    items.Text("“中”（");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 4u);
    // The record carries the replacement, not the quotation mark of the source text, so a caller
    // draws the corner bracket directly.
    EXPECT_EQ(g[0].character, u'『');
    EXPECT_EQ(g[2].character, u'』');
    EXPECT_EQ(g[1].orientation, 3);  // upright
    EXPECT_EQ(g[1].followsLine, 0);
    // The orientation goes by the replacement: IsUprightChar holds for “ but not for 『.
    EXPECT_EQ(g[0].followsLine, 1);  // corner brackets are set turned
    EXPECT_EQ(g[3].followsLine, 1);  // （ without a vertical form follows the line
    BlockTransform t;
    p.Enumerator()->GetBlockSummary(&t);
    EXPECT_EQ(t.a, 0);
    EXPECT_EQ(t.b, 1);
    EXPECT_EQ(t.c, -1);
    EXPECT_EQ(t.d, 0);
    EXPECT_EQ(t.e, 100);
}

TEST(ComplexVertical, LinesRunAlongTheBlockHeight) {
    // In vertical writing the height of 30 is the line length, so three characters fit, while the
    // width of 100 takes the stack of lines.
    FakeComplex p(100, 30);
    p.processor->SetWritingMode(1);
    ItemList items;
    items.Text("一二三四五");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    EXPECT_EQ(p.LineTexts(), (std::vector<std::string>{"一二三", "四五"}));
}

TEST(ComplexBlock, BlockFullAndOverflow) {
    // Three lines in a block of two and a half.
    for (bool overflow : {false, true}) {
        // The lines end at 10, 20 and 30. Without overflow the layout stops at 20 and reports a
        // full block; with it the third line is placed beyond the limit of 25 and the text is
        // finished.
        FakeComplex p(20, 25);
        ItemList items;
        items.Text("一二三四五六");
        EXPECT_EQ(p.Layout(items, false, overflow), overflow ? kLayoutDone : kLayoutBlockFull);
        EXPECT_EQ(p.Lines().size(), overflow ? 3u : 2u);
        EXPECT_EQ(p.Enumerator()->Count(), overflow ? 6 : 4);
    }
}

TEST(ComplexBlock, BlockLowerThanOneLine) {
    FakeComplex p(200, 5);
    ItemList items;
    items.Text("一二");
    // A first line of 10 does not fit into 5. Here the layout takes nothing and reports an
    // oversize, where the simple processor would still place the line.
    EXPECT_EQ(p.Layout(items), kLayoutBoxTooLarge);
    EXPECT_EQ(p.Enumerator()->Count(), 0);

    const double rect[4] = {0, 0, 200, 5};
    FakeFontEngine engine;
    CComplexBlockProcessor first(rect);
    first.SetUpFonts(&engine, kUnitPixels, 72);
    // Marked as the first block, the processor places the line in spite of the height, and both
    // characters are counted.
    first.SetFirstBlock(true);
    ComplexItemArray array = items.Array();
    EXPECT_EQ(first.LayoutItems(&array, 0, 0), kLayoutDone);
    EXPECT_EQ(first.GetLayoutEnumerator()->Count(), 2);
}

TEST(ComplexBlock, EmbeddingOperationsLayPulledItemsOut) {
    const double rect[4] = {0, 0, 20, 1000};
    FakeFontEngine engine;
    CComplexBlockProcessor p(rect);
    p.SetUpFonts(&engine, kUnitPixels, 72);
    std::vector<BlockContentItem> blocks(2);
    blocks[0].text = u"一二三四五";
    // The length limits the text: three of the five characters are laid out.
    blocks[0].textLength = 3;
    blocks[0].fontSource = 1;
    blocks[0].fontName = u"fake";
    blocks[0].fontSize = 10;
    blocks[0].lineSpacing = 1;
    blocks[1] = blocks[0];
    // The copied item still has its text and length, but its kind makes it a line break, which
    // counts as a single character: 3 + 1 = 4.
    blocks[1].kind = kContentLineBreak;
    // These steps stand in for a call of LayoutItems: the state is reset, the items and both modes
    // are set, and LayoutContent runs last because it works on what the others have stored.
    p.ResetLayoutState();
    p.TakeItems(blocks);
    p.SetMeasureOnly(false);
    p.SetOverflow(false);
    ASSERT_EQ(p.LayoutContent(true), kLayoutDone);
    EXPECT_EQ(p.GetLayoutEnumerator()->Count(), 4);
    EXPECT_EQ(ReadLines(p.GetLayoutEnumerator()).size(), 2u);
    // The second line runs from 10 to 20 with its baseline at 10 + 8 = 18.
    EXPECT_DOUBLE_EQ(p.LastBaseline(), 18);
    EXPECT_DOUBLE_EQ(p.LastBottom(), 20);
    EXPECT_DOUBLE_EQ(p.LastLineExtent(), 10);
}

TEST(ComplexBlock, CharacterWiderThanTheLineWithoutAcceptOversize) {
    const double rect[4] = {0, 0, 8, 100};
    FakeFontEngine engine;
    CComplexBlockProcessor p(rect);
    p.SetUpFonts(&engine, kUnitPixels, 72);
    // The character needs 10 in a line of 8. With this switch off the layout reports the oversize
    // instead of placing the character anyway.
    p.SetAcceptOversize(false);
    ItemList items;
    items.Text("中");
    ComplexItemArray array = items.Array();
    EXPECT_EQ(p.LayoutItems(&array, 0, 0), kLayoutBoxTooLarge);
}

TEST(ComplexBlock, EmptyContentAndRefusedFonts) {
    FakeComplex p(200, 100);
    ItemList none;
    // A list without items, an item with empty text and a null array give the same error, and the
    // enumerator exists and is empty after the first of them.
    EXPECT_EQ(p.Layout(none), kLayoutBadArguments);
    EXPECT_EQ(p.Enumerator()->Count(), 0);
    ItemList empty;
    empty.Text("");
    EXPECT_EQ(p.Layout(empty), kLayoutBadArguments);
    EXPECT_EQ(p.processor->LayoutItems(nullptr, 0, 0), kLayoutBadArguments);

    // The font is refused while the layout is running, so the content is valid and the result
    // names the font instead.
    p.engine.refuse = u"fake";
    ItemList text;
    text.Text("一");
    EXPECT_EQ(p.Layout(text), kLayoutFontFailed);
}

TEST(ComplexBlock, IndentFirstFalseSkipsOnlyTheFirstParagraphsIndent) {
    FakeComplex p(200, 1000);
    ItemList items;
    // The indent counts in character sizes: 2 * 10 = 20.
    items.Text("一\n二").firstLineIndent = 2;
    ComplexItemArray array = items.Array();
    // The flag is passed by address, and a zero behind it drops the indent of the first paragraph.
    // Glyph 1 is the line feed, so glyph 2 is 二, which starts the second paragraph with its full
    // indent.
    const uint8_t indent = 0;
    ASSERT_EQ(p.processor->LayoutItemsEx(&array, &indent, 0, 0), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_DOUBLE_EQ(g[0].x, 0);
    EXPECT_DOUBLE_EQ(g[2].x, 20);
}

TEST(ComplexBlock, MeasureOnlyWritesPlaceholdersAndNoLines) {
    FakeComplex p(20, 1000);
    ItemList items;
    items.Text("一二三");
    // The second argument asks for measuring only. Placeholders still stand for the characters, so
    // the count is right while the line list stays empty.
    ASSERT_EQ(p.Layout(items, true), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 3u);
    for (const auto& glyph : g) {
        EXPECT_EQ(glyph.character, 0);
        EXPECT_EQ(glyph.ink, 1);
    }
    EXPECT_TRUE(p.Lines().empty());
    EXPECT_EQ(p.Enumerator()->Count(), 3);
}

// An engine whose measuring fails with an allocation error.
class ExhaustedEngine : public FakeFontEngine {
public:
    // The exception is raised from within the layout, at the first character it measures.
    double GetAdvance(char16_t) override { throw std::bad_alloc(); }
};

TEST(ComplexBlock, AllocationErrorsEndTheLayoutWithFour) {
    ExhaustedEngine engine;
    const double rect[4] = {0, 0, 200, 100};
    IComplexBlockProcessor* p = CreateComplexBlockProcessor(rect, kUnitPixels, 72, &engine);
    ItemList items;
    items.Text("一二");
    ComplexItemArray array = items.Array();
    int result = 0;
    // The exception must not reach the caller. It becomes kLayoutBadArguments, so this code does
    // not prove that the input was wrong.
    EXPECT_NO_THROW(result = p->LayoutItems(&array, 0, 0));
    EXPECT_EQ(result, kLayoutBadArguments);
    DestroyComplexBlockProcessor(p);
}

TEST(ComplexBlock, MeasureModeKeepsTheWidestUnbreakableStretch) {
    const double rect[4] = {0, 0, 20, 1000};
    FakeFontEngine engine;
    CComplexBlockProcessor p(rect);
    p.SetUpFonts(&engine, kUnitPixels, 72);
    p.SetMeasureMode(true);
    ItemList items;
    items.Text("ab abcdefgh");
    ComplexItemArray array = items.Array();
    ASSERT_EQ(p.LayoutItems(&array, 0, 0), kLayoutDone);
    // The eight letters need 40 and the line has 20, so the word is cut and the widest piece is 4
    // * 5 = 20.
    EXPECT_DOUBLE_EQ(p.WidestStretch(), 20);  // the word is cut into lines of four letters
    EXPECT_DOUBLE_EQ(p.WidestLine(), 20);
    // With a width of 200 nothing has to be cut: eleven characters of 5 make a line of 55, and the
    // uncut word measures 8 * 5 = 40.
    p.SetBlockRect(std::array<double, 4>{0, 0, 200, 1000}.data());
    ASSERT_EQ(p.LayoutItems(&array, 0, 0), kLayoutDone);
    EXPECT_DOUBLE_EQ(p.WidestLine(), 55);  // one line: its right end
    EXPECT_DOUBLE_EQ(p.WidestStretch(), 40);  // the word
}

TEST(ComplexVertical, PunctuationStyleTwoSetsTheFullStopInTheCorner) {
    // Results by style: style / 2 turns the styles 0 and 2 into the indices 0 and 1.
    double fullStop[2], question[2];
    for (int style : {0, 2}) {
        FakeComplex p(100, 200);
        p.processor->SetWritingMode(1);
        p.processor->SetPunctuationStyle(style);
        ItemList items;
        items.Text("中。？");
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        auto g = p.Glyphs();
        ASSERT_EQ(g.size(), 3u);
        EXPECT_EQ(g[1].orientation, 3);
        // The offset from the top of the glyph's own box is compared, so the glyph's place along
        // the line does not matter.
        fullStop[style / 2] = g[1].y - g[1].boxTop;
        question[style / 2] = g[2].y - g[2].boxTop;
    }
    EXPECT_DOUBLE_EQ(fullStop[0], fullStop[1]);  // the corner in both styles
    EXPECT_NE(question[0], question[1]);         // style 2 centres the question mark
}

TEST(ComplexEnumerator, FreshAndClearedEnumerators) {
    FakeComplex p(200, 1000);
    // A processor has no enumerator before its first layout, so callers must check for null.
    EXPECT_EQ(p.Enumerator(), nullptr);
    ItemList items;
    items.Text("一二");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto* e = p.Enumerator();
    e->Clear();
    EXPECT_FALSE(e->NextGlyph());
    EXPECT_FALSE(e->NextLine());
    EXPECT_EQ(e->Count(), 0);
    LayoutLine l;
    // -5 is a marker: on a cleared enumerator GetLine must not write to the record.
    l.glyphCount = -5;
    e->GetLine(&l);
    EXPECT_EQ(l.glyphCount, -5);
}

TEST(ComplexEnumerator, NextLineWalksTheLines) {
    FakeComplex p(20, 1000);
    ItemList items;
    items.Text("一二三四五六");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto* e = p.Enumerator();
    e->Reset();
    std::vector<int> first;
    while (e->NextLine()) {
        LayoutLine l;
        e->GetLine(&l);
        first.push_back(l.firstCharacter);
        ComplexLayoutGlyph g;
        e->GetGlyph(&g);
        // The push_back above has already counted this line, so size() - 1 is its index. The lines
        // begin with 一, 三 and 五, and GetGlyph finds them without a call of NextGlyph.
        EXPECT_EQ(g.character, u"一三五"[first.size() - 1]);
    }
    EXPECT_EQ(first, (std::vector<int>{0, 2, 4}));
}

} // namespace
} // namespace ostral::test
