// Combined-lines groups set by the line-layout context over the fake engine
// (size 10: a wide character advances 10, any other 5, line height 10).
#include <gtest/gtest.h>

#include "ComplexTestSupport.h"
#include "LayoutTestSupport.h"
#include "complex/LineLayoutContext.h"

namespace ostral::test {
namespace {

// One combined-lines group and the lines expected from it. The runs are broken as one joined text,
// and the expected lines may be fewer than lineCount when the text offers too few break
// opportunities.
struct CombinedCase {
    const char* name;
    std::vector<std::string> runs;
    int lineCount;
    // With 0 the lines are balanced against each other; a positive value is the width that they
    // are broken to.
    double available;
    // Counts characters over the joined runs: 2 in 一二三四五六 leaves 三四五六 to be set.
    int startIndex;
    std::vector<std::string> lines;
    // The width of the longest line. A trailing space counts, so "ab " gives 15, while a tab adds
    // nothing.
    double length;
};

// In the case with room for 20, two lines hold four of the eight ideographs; the other four are
// missing from the output although the layout still reports kLayoutDone.
const CombinedCase kCombinedCases[] = {
    {"two words on two lines", {"ab cd"}, 2, 0, 0, {"ab ", "cd"}, 15},
    {"no opportunity keeps one line", {"abcd"}, 2, 0, 0, {"abcd"}, 20},
    {"two opportunities give three lines", {"ab cd ef"}, 3, 0, 0, {"ab ", "cd ", "ef"}, 15},
    {"balanced among several", {"一二三四五六"}, 2, 0, 0, {"一二三", "四五六"}, 30},
    {"three balanced lines", {"一二三四五六"}, 3, 0, 0, {"一二", "三四", "五六"}, 20},
    {"runs joined into one text", {"一二", "三四"}, 2, 0, 0, {"一二", "三四"}, 20},
    {"narrow room breaks to width and drops the rest", {"一二三四五六七八"}, 2, 20, 0, {"一二", "三四"}, 20},
    {"continued from its first glyph still to set", {"一二三四五六"}, 2, 0, 2, {"三四", "五六"}, 20},
    {"a tab takes no room", {"a\tb"}, 2, 0, 0, {"a\t", "b"}, 5},
};

class CombinedLines : public ::testing::TestWithParam<CombinedCase> {};

TEST_P(CombinedLines, LinesAndLength) {
    const CombinedCase& c = GetParam();
    FakeFontEngine engine;
    // The engine and the decorator are declared before the context that works through their
    // pointers, so they are destroyed after it.
    COPFontEngineDecorator decorator(&engine, true);
    CLineLayoutContext context;
    context.SetDecorator(&decorator);
    ItemList items;
    ComplexLayoutItem& item = items.Combined(c.runs, c.lineCount);
    // Starts with values that no case expects, so an entry the layout leaves unset fails below.
    double box[4] = {-1, -1, -1, -1};
    ASSERT_EQ(context.LayoutCombineLines(&item, box, "zh", c.available, false, 0, c.startIndex), kLayoutDone);
    std::vector<std::string> lines;
    std::u16string line;
    double baseline = -1;
    for (const LayoutGlyph& g : context.Output()) {
        // The output is one flat list of glyphs, so the lines are recovered from it: a change of y
        // closes the line collected so far. For the first glyph the line is still empty and
        // nothing is stored.
        if (g.y != baseline && !line.empty()) {
            lines.push_back(Narrow(line));
            line.clear();
        }
        baseline = g.y;
        line += static_cast<char16_t>(g.character);
    }
    // No change of y follows the last line, so it is stored here.
    if (!line.empty())
        lines.push_back(Narrow(line));
    EXPECT_EQ(lines, c.lines);
    EXPECT_DOUBLE_EQ(box[0], 0);
    EXPECT_DOUBLE_EQ(box[1], 0);
    EXPECT_DOUBLE_EQ(box[2], c.length);
    // Uses the number of lines really set: "abcd" asked for on two lines stays on one and is 10
    // high, not 20.
    EXPECT_DOUBLE_EQ(box[3], 10.0 * static_cast<double>(c.lines.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CombinedLines, ::testing::ValuesIn(kCombinedCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(CombinedLinesContext, OtherKindsAndRefusedFonts) {
    FakeFontEngine engine;
    // Makes the engine turn down this font name, so that a group of the right kind fails at its
    // font.
    engine.refuse = u"fake";
    COPFontEngineDecorator decorator(&engine, true);
    CLineLayoutContext context;
    context.SetDecorator(&decorator);
    ItemList items;
    ComplexLayoutItem& text = items.Text("a");
    double box[4];
    // A plain text item is the wrong kind for this call and gets its own error code, distinct from
    // the font failure below.
    EXPECT_EQ(context.LayoutCombineLines(&text, box, "zh", 0, false, 0, 0), kLayoutBadArguments);
    ComplexLayoutItem& combined = items.Combined({"ab"}, 2);
    EXPECT_EQ(context.LayoutCombineLines(&combined, box, "zh", 0, false, 0, 0), kLayoutFontFailed);
}

TEST(CombinedLinesContext, SqueezingAndQuarterSpace) {
    FakeFontEngine engine;
    COPFontEngineDecorator decorator(&engine, true);
    CLineLayoutContext context;
    context.SetDecorator(&decorator);
    // Quarter space (1) together with squeezing (4).
    context.SetFlags(1 | 4);
    ItemList items;
    // The ten ideographs at the end are 100 wide and outweigh the six glyphs before them, so the
    // balanced break falls among them and the marks measured below share the first line.
    ComplexLayoutItem& item = items.Combined({"（（一A。，一二三四五六七八九十"}, 2);
    double box[4];
    ASSERT_EQ(context.LayoutCombineLines(&item, box, "zh", 0, false, 0, 0), kLayoutDone);
    const auto& g = context.Output();
    ASSERT_EQ(g.size(), 16u);
    // The quarter space depends on the ideograph and the letter being neighbours on one line.
    ASSERT_EQ(g[2].y, g[3].y);
    // The second opening bracket takes its ink (4) against half its advance (5).
    EXPECT_DOUBLE_EQ(g[1].advance, 5);
    EXPECT_DOUBLE_EQ(g[1].squeeze, -1);
    // A quarter of the ideograph's size before the Latin letter.
    EXPECT_DOUBLE_EQ(g[2].advance, 12.5);
    // The full stop before the comma loses half its advance.
    EXPECT_DOUBLE_EQ(g[4].advance, 5);
    // The advance before squeezing is kept beside the narrowed one.
    EXPECT_DOUBLE_EQ(g[4].fullAdvance, 10);
}

} // namespace
} // namespace ostral::test
