// Ruby groups and horizontal-in-vertical runs in the complex processor, over
// the fake engine (a wide character advances one font size; ascent 0.8,
// descent -0.2 and line height 1 of the size).
#include <gtest/gtest.h>

#include "ComplexTestSupport.h"
#include "LayoutTestSupport.h"

namespace ostral::test {
namespace {

// A three-kana annotation at size 5 (15 wide) over a two-ideograph base at
// size 10 (20 wide), after one ideograph: the group starts at x 10.
struct RubyCase {
    const char* name;
    int alignment;
    std::vector<double> annotationX;
};

const RubyCase kRubyCases[] = {
    {"start", 1, {10, 15, 20}},
    {"centre", 0, {12.5, 17.5, 22.5}},
    {"end", 2, {15, 20, 25}},
    {"spread", 3, {10, 17.5, 25}},
    {"spread with half gaps", 4, {10 + 5.0 / 6, 17.5, 25 - 5.0 / 6}},
};

class RubyAlignmentTable : public ::testing::TestWithParam<RubyCase> {};

TEST_P(RubyAlignmentTable, AnnotationOverTheWiderBase) {
    const RubyCase& c = GetParam();
    FakeComplex p(200, 100);
    ItemList items;
    items.Text("一");
    items.Ruby("あいう", 5, "漢字", 10, c.alignment);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(Narrow(std::u16string{g[1].character, g[2].character, g[3].character, g[4].character,
                                    g[5].character}),
              "あいう漢字");
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(g[1 + k].x, c.annotationX[k], 1e-9) << k;
        // Annotation line: baseline 4 in the group; the base's baseline (13)
        // stands on the line's baseline.
        EXPECT_DOUBLE_EQ(g[1 + k].y, 4);
        EXPECT_EQ(g[1 + k].item, 1);
    }
    EXPECT_DOUBLE_EQ(g[4].x, 10);
    EXPECT_DOUBLE_EQ(g[5].x, 20);
    EXPECT_DOUBLE_EQ(g[4].y, 13);
    EXPECT_DOUBLE_EQ(g[0].y, 13);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].glyphCount, 6);
    EXPECT_DOUBLE_EQ(lines[0].right, 30);
    EXPECT_DOUBLE_EQ(lines[0].ascent, 13);
    EXPECT_EQ(p.Enumerator()->Count(), 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, RubyAlignmentTable, ::testing::ValuesIn(kRubyCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(ComplexRuby, OrderOneSetsTheFirstListBelowTheSecond) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あいう", 5, "漢字", 10, 0, 1);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 5u);
    // The base (second list) is set first: baseline 8; the annotation below
    // it at 8 + 4 + 2. The line's baseline is the base's.
    EXPECT_DOUBLE_EQ(g[3].y, 8);
    EXPECT_DOUBLE_EQ(g[0].y, 14);
    EXPECT_DOUBLE_EQ(p.Lines()[0].baseline, 8);
}

TEST(ComplexRuby, WiderAnnotationCentresTheBase) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あいうえお", 5, "字", 10);  // 25 over 10
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 6u);
    EXPECT_DOUBLE_EQ(g[0].x, 0);
    EXPECT_DOUBLE_EQ(g[5].x, 7.5);
    EXPECT_DOUBLE_EQ(p.Lines()[0].right, 25);
}

TEST(ComplexRuby, GroupThatDoesNotFitGoesToTheNextLine) {
    FakeComplex p(40, 1000);
    ItemList items;
    items.Text("一二三");
    items.Ruby("あいう", 5, "漢字", 10);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].glyphCount, 3);
    EXPECT_EQ(lines[1].glyphCount, 5);
    EXPECT_EQ(p.Enumerator()->Count(), 8);
}

TEST(ComplexRuby, TabInARunTakesNoAdvance) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あ", 5, "漢\t字", 10, 1);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_DOUBLE_EQ(g[2].x, 10);
    EXPECT_DOUBLE_EQ(g[3].x, 10);
    EXPECT_DOUBLE_EQ(p.Lines()[0].right, 20);
}

TEST(ComplexRuby, BoxInTheBaseWithFullBaselineRatioStandsOnTheBaseline) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あいう", 5, "x", 10);
    LayoutRun& box = items.runs.back()[0];  // the base
    box.kind = kContentBox;
    box.boxRect[2] = 20;
    box.boxRect[3] = 30;
    box.baselineRatio = 1000;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 4u);
    const double baseline = p.Lines()[0].baseline;
    EXPECT_EQ(g[3].kind, kContentBox);
    EXPECT_DOUBLE_EQ(g[3].boxBottom, baseline);
    EXPECT_DOUBLE_EQ(g[3].boxTop, baseline - 30);
    // The annotation stands above the box.
    EXPECT_LE(g[0].boxBottom, g[3].boxTop + 1e-9);
}

TEST(ComplexRuby, VerticalAnnotationStandsRightOfItsBase) {
    FakeComplex p(100, 200);
    p.processor->SetWritingMode(1);
    ItemList items;
    items.Text("一");
    items.Ruby("かんじ", 5, "漢字", 10);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 6u);
    BlockTransform t;
    p.Enumerator()->GetBlockSummary(&t);
    // Across the lines the annotation comes first: on the page, to the right.
    for (size_t a = 1; a <= 3; ++a)
        for (size_t b = 4; b <= 5; ++b) {
            EXPECT_LE(g[a].boxBottom, g[b].boxTop + 1e-9);
            EXPECT_GT(t.c * g[a].y + t.e, t.c * g[b].y + t.e);
        }
    // Along the line the base follows the ideograph before it.
    EXPECT_DOUBLE_EQ(g[4].boxLeft, g[0].boxRight);
}

TEST(ComplexRuby, RefusedFontEndsWithThree) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あ", 5, "字", 10);
    p.engine.refuse = u"fake";  // the runs' font
    EXPECT_EQ(p.Layout(items), kLayoutFontFailed);
}

TEST(ComplexRuby, MeasureOnlyCountsEveryGlyph) {
    FakeComplex p(200, 100);
    ItemList items;
    items.Ruby("あいう", 5, "漢字", 10);
    ASSERT_EQ(p.Layout(items, true), kLayoutDone);
    EXPECT_EQ(p.Glyphs().size(), 5u);
    EXPECT_EQ(p.Enumerator()->Count(), 5);
}

// Four digits (20 long at size 10) set across a vertical line of thickness 10.
TEST(ComplexHorizontalInVertical, FitLineRunIsScaledToTheThicknessAndCentred) {
    for (bool fit : {true, false}) {
        FakeComplex p(200, 200);
        p.processor->SetWritingMode(1);
        ItemList items;
        items.Text("一");
        items.Inline("2024", fit);
        items.Text("二");
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        auto g = p.Glyphs();
        ASSERT_EQ(g.size(), 6u);
        const double scale = fit ? 0.5 : 1.0;
        for (size_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(g[k].orientation, 3);
            EXPECT_EQ(g[k].followsLine, 0);
            EXPECT_DOUBLE_EQ(g[k].scale, scale);
            EXPECT_EQ(g[k].item, 1);
            // Read left to right on the page: across the lines each digit
            // stands one scaled advance before the one before it.
            EXPECT_NEAR(g[k].boxBottom - g[k].boxTop, 5 * scale, 1e-9);
            if (k > 1) {
                EXPECT_NEAR(g[k].boxBottom, g[k - 1].boxTop, 1e-9);
            }
        }
        const double extent = g[1].boxBottom - g[4].boxTop;
        EXPECT_NEAR(extent, fit ? 10 : 20, 1e-9);
        // Centred on the middle of the text's em box.
        const double middle = (g[1].boxBottom + g[4].boxTop) / 2;
        EXPECT_NEAR(middle, (g[0].boxTop + g[0].boxBottom) / 2, 1e-9) << fit;
        // Along the line the run takes its line height after the ideograph.
        EXPECT_DOUBLE_EQ(g[5].boxLeft - g[0].boxLeft, 20);
        EXPECT_EQ(p.Enumerator()->Count(), 6);
    }
}

} // namespace
} // namespace ostral::test
