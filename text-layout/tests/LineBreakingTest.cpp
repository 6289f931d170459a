// Line breaking of the simple and the complex processor (one table over
// both), and spacing, squeezing, justification and indents of the simple
// processor, over the fake engine: size 10, a wide character advances 10, any
// other 5.
#include <gtest/gtest.h>

#include "ComplexTestSupport.h"
#include "LayoutTestSupport.h"
#include "simple/OstralEnviroment.h"

namespace ostral::test {
namespace {

// Bits that are joined with | and passed to SetFlags. The "flag 3" in the case names further down
// means bit 3, the value 8 here.
constexpr int kSpacing = 1, kHanging = 2, kSqueeze = 4, kSqueezeLeading = 8;

// Selects the branch taken in LayOut; these values are not passed to either processor.
constexpr int kSimple = 1, kComplex = 2;

// One row of the breaking table. The text and the expected lines are UTF-8 and are converted to
// and from UTF-16 around the layout.
struct BreakCase {
    const char* name;
    const char* text;
    double width;
    int flags;
    int alignment;
    // In ems, so 2 means 20 units at size 10.
    double indent;
    // Blanks and line feeds stay at the end of the line they close, so the lines joined together
    // give the text again.
    std::vector<const char*> lines;
};

// Four ideographs fill a width of 40. In the first case the comma would start the second line, so
// 四 goes down with it. In the three cases with six glyphs, 一，二， is 40 wide and 30 with both commas
// narrowed: it fits in 34, does not fit in 29, and stays in 29 once the second comma may hang. An
// indent of 10 ems would be 100 units, yet one character still stands on the first line.
const BreakCase kBreakCases[] = {
    {"closing mark never starts a line", "一二三四，五六", 40, 0, 0, 0, {"一二三", "四，五六"}},
    {"opening mark never ends a line", "一二三（四五", 40, 0, 0, 0, {"一二三", "（四五"}},
    {"closing quote stays with its text", "一二三“四”五", 40, 0, 0, 0, {"一二三", "“四”五"}},
    {"full stop after a full line pulls the last ideograph down", "一二三四。", 40, 0, 0, 0, {"一二三", "四。"}},
    {"comma overflowing by less than half its advance stays", "一二三，", 38, kSqueeze, 0, 0, {"一二三，"}},
    {"comma overflowing without squeezing pulls a character down", "一二三，", 38, 0, 0, 0, {"一二", "三，"}},
    {"squeezing the line keeps a comma", "一，二，三，", 34, kSqueeze, 0, 0, {"一，二，", "三，"}},
    {"comma that does not fit squeezed goes down with its character", "一，二，三，", 29, kSqueeze, 0, 0,
     {"一，", "二，", "三，"}},
    {"comma hangs after squeezing the line", "一，二，三，", 29, kSqueeze | kHanging, 0, 0, {"一，二，", "三，"}},
    {"hanging comma stays past the line end", "一二三四，五", 45, kHanging, 0, 0, {"一二三四，", "五"}},
    {"word longer than the line is cut", "abcdefgh", 20, 0, 0, 0, {"abcd", "efgh"}},
    {"character wider than the line stands alone", "中中", 8, 0, 0, 0, {"中", "中"}},
    {"no break after a slash before a Latin letter", "ab/cd", 20, 0, 0, 0, {"ab/c", "d"}},
    {"break after a slash before an ideograph", "ab/中d", 20, 0, 0, 0, {"ab/", "中d"}},
    {"overflowing space ends the line", "ab cd ef gh", 40, 0, 0, 0, {"ab cd ef ", "gh"}},
    {"10-em indent in a 4-em line", "中文排版", 40, 0, 0, 10, {"中", "文排版"}},
    {"indent never pushes past the last em", "一二三四五", 40, 0, 0, 10, {"一", "二三四五"}},
    {"indent of two ems", "一二三四五", 40, 0, 0, 2, {"一二", "三四五"}},
    {"leading blanks of an indented paragraph take no room", "  一二三四五", 40, 0, 0, 2, {"  一二", "三四五"}},
    {"line feed ends the paragraph line", "一二\n三", 40, 0, 0, 0, {"一二\n", "三"}},
    {"closing mark after a space does not start a line", "一二三 ；四", 40, 0, 0, 0, {"一二", "三 ；四"}},
};

// The lines, the right ends of the inked glyphs and the character count of
// one processor's layout of a case; every case holds for both processors.
struct BreakResult {
    // The code returned by the layout call, compared with kLayoutDone.
    int result = 0;
    std::vector<std::u16string> lines;
    // Glyphs without ink are left out because a space may lie past the line end: "ab cd ef " in a
    // width of 40 has its last space from 40 to 45.
    std::vector<std::pair<char16_t, double>> inkEnds;
    int count = 0;
};

// Runs one case through the chosen processor and brings both outcomes into the same form, so that
// the test body need not know which one it checks. The simple processor takes alignment and indent
// as its own settings, the complex one reads them from the item.
BreakResult LayOut(const BreakCase& c, int processor) {
    BreakResult r;
    const std::u16string text = Wide(c.text);
    if (processor == kSimple) {
        FakeProcessor p(c.width, 1000);
        p.processor->SetFlags(c.flags);
        p.processor->SetAlignment(c.alignment);
        p.processor->SetFirstLineIndent(c.indent);
        r.result = p.processor->LayoutString(text.c_str(), 0);
        r.lines = p.LineTexts();
        for (const auto& g : p.Glyphs())
            if (g.ink)
                r.inkEnds.emplace_back(g.character, g.boxRight);
        r.count = p.Enumerator()->Count();
        return r;
    }
    FakeComplex p(c.width, 1000);
    p.processor->SetFlags(c.flags);
    ItemList items;
    // A reference to the item held by the list, so the alignment and indent set through it are
    // what the layout below sees.
    ComplexLayoutItem& item = items.Text(c.text);
    item.alignment = c.alignment;
    item.firstLineIndent = c.indent;
    r.result = p.Layout(items);
    r.lines = LineTextsOf(p.Glyphs(), p.Lines());
    for (const auto& g : p.Glyphs())
        if (g.ink)
            r.inkEnds.emplace_back(g.character, g.boxRight);
    r.count = p.Enumerator()->Count();
    return r;
}

class BreakTable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakTable, Lines) {
    const BreakCase& c = GetParam();
    // Both processors are held to the same expected lines; the trace tells in a failure message
    // which one broke the rule.
    for (int processor : {kSimple, kComplex}) {
        SCOPED_TRACE(processor == kSimple ? "simple processor" : "complex processor");
        const BreakResult r = LayOut(c, processor);
        EXPECT_EQ(r.result, kLayoutDone);
        std::vector<std::string> got;
        for (const auto& l : r.lines)
            got.push_back(Narrow(l));
        EXPECT_EQ(got, std::vector<std::string>(c.lines.begin(), c.lines.end()));
        // Counted in UTF-16 units, with spaces and line feeds included, so a blank dropped at a
        // line end would show here.
        EXPECT_EQ(r.count, static_cast<int>(Wide(c.text).size()));

        // Nothing drawn passes the line end unless it may hang.
        if (!(c.flags & kHanging) && c.width >= 10) {
            // Hanging cases are left out since their comma may pass the end, and so is the width
            // of 8, where a lone ideograph 10 wide has to pass it. For the comma case at 38 with
            // squeezing this check also means that the comma's box was narrowed, as its natural
            // right end would be 40.
            for (const auto& [ch, right] : r.inkEnds) {
                EXPECT_LE(right, c.width + 1e-9) << Narrow(std::u16string(1, ch));
            }
        }

        // Whatever the case: no line starts with a closing mark or ends with an opening one.
        const std::u16string closing = u"，。、；：？！）》】”’";
        // These two rules are checked on the lines as laid out and not on the expected ones, so
        // they also cover rows added later.
        for (size_t k = 0; k < r.lines.size(); ++k) {
            std::u16string l = r.lines[k];
            // Judges the last visible character: for "一二\n" that is 二, not the line feed.
            while (!l.empty() && (l.back() == u'\n' || l.back() == u' '))
                l.pop_back();
            if (l.empty())
                continue;
            // The first line is exempt because nothing stands before it that could be pulled down
            // to cover a closing mark.
            if (k > 0) {
                EXPECT_EQ(closing.find(l.front()), std::u16string::npos) << Narrow(r.lines[k]);
            }
            // The last line may end with an opening mark, since the text itself ends there.
            if (k + 1 < r.lines.size()) {
                EXPECT_FALSE(COstralEnviroment::IsLineEndForbidden(l.back())) << Narrow(r.lines[k]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BreakTable, ::testing::ValuesIn(kBreakCases),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "indent of two ems" becomes indent_of_two_ems. Two case
                             // names must still differ after this replacement, or the suite cannot
                             // be registered.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Box widths and box left ends of the glyphs of one line.
struct SpacingCase {
    const char* name;
    const char* text;
    int flags;
    std::vector<double> x;        // box left of each glyph
    std::vector<double> advance;  // box width of each glyph
};

// The left ends are the running sums of the advances. A quarter space is 2.5 and is added to the
// glyph before the gap: in 中A中 the first glyph grows to 12.5, A to 5 + 2.5 = 7.5, and the last
// glyph starts at 20. A narrowed mark drops from 10 to 5, so what follows it moves 5 to the left.
const SpacingCase kSpacingCases[] = {
    {"quarter space between an ideograph and a Latin letter", "中A中", kSpacing, {0, 12.5, 20}, {12.5, 7.5, 10}},
    {"no quarter space next to A-ring", "中\u00C5中", kSpacing, {0, 10, 15}, {10, 5, 10}},
    {"quarter space between a digit and an ideograph", "3中", kSpacing, {0, 7.5}, {7.5, 10}},
    {"no spacing without the flag", "中A中", 0, {0, 10, 15}, {10, 5, 10}},
    {"comma before an opening quote is narrowed", "中，“中", kSqueeze, {0, 10, 15, 25}, {10, 5, 10, 10}},
    {"opening quote before a comma narrows nothing", "中“，中", kSqueeze, {0, 10, 20, 30}, {10, 10, 10, 10}},
    {"second of two opening brackets is narrowed", "中（《中", kSqueeze, {0, 10, 20, 25}, {10, 10, 5, 10}},
    {"full stop before a closing bracket is narrowed", "中。）", kSqueeze, {0, 10, 15}, {10, 5, 10}},
    {"leading opening bracket narrowed with flag 3", "（中", kSqueeze | kSqueezeLeading, {0, 5}, {5, 10}},
    {"leading opening bracket kept without flag 3", "（中", kSqueeze, {0, 10}, {10, 10}},
    {"comma before an opening quote gives half", "一，“二", kSqueeze, {0, 10, 15, 25}, {10, 5, 10, 10}},
    {"opening quote before a comma gives nothing", "一“，二", kSqueeze, {0, 10, 20, 30}, {10, 10, 10, 10}},
    {"second opening bracket gives half", "一（《二", kSqueeze, {0, 10, 20, 25}, {10, 10, 5, 10}},
    {"full stop before a comma is narrowed", "一。，二", kSqueeze, {0, 10, 15, 25}, {10, 5, 10, 10}},
    {"bracket that starts the line narrowed with flag 3", "（一", kSqueeze | kSqueezeLeading, {0, 5}, {5, 10}},
    {"bracket that starts the line kept without flag 3", "（一", kSqueeze, {0, 10}, {10, 10}},
    {"no narrowing without the flag", "一，“二", 0, {0, 10, 20, 30}, {10, 10, 10, 10}},
    {"quarter space after an ideograph before a letter", "一A", kSpacing, {0, 12.5}, {12.5, 5}},
    {"quarter space after a letter before an ideograph", "A一", kSpacing, {0, 7.5}, {7.5, 10}},
    {"no quarter space before A-ring", "一Å", kSpacing, {0, 10}, {10, 5}},
    {"no quarter space without the flag", "一A", 0, {0, 10}, {10, 5}},
    {"quarter space before a digit", "一1", kSpacing, {0, 12.5}, {12.5, 5}},
    {"no quarter space after punctuation", "，A", kSpacing, {0, 10}, {10, 5}},
};

class SpacingTable : public ::testing::TestWithParam<SpacingCase> {};

// Box width (and with `left` box left) of each glyph of a one-line layout.
template <class Glyph>
void ExpectCells(const std::vector<Glyph>& glyphs, const SpacingCase& c, bool left) {
    // Stops before the loop would index past the expected values; being fatal, it ends this helper
    // but not the calling test.
    ASSERT_EQ(glyphs.size(), c.x.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        if (left) {
            EXPECT_DOUBLE_EQ(glyphs[k].boxLeft, c.x[k]) << "glyph " << k;
        }
        EXPECT_DOUBLE_EQ(glyphs[k].boxRight - glyphs[k].boxLeft, c.advance[k]) << "glyph " << k;
    }
}

// Every case holds for both processors.
TEST_P(SpacingTable, Cells) {
    const SpacingCase& c = GetParam();
    {
        SCOPED_TRACE("simple processor");
        // The longest row is 40 wide, so a width of 200 keeps each case on one line and no break
        // disturbs the cells.
        FakeProcessor p(200, 100);
        p.processor->SetFlags(c.flags);
        // Alignment 0 starts the line at 0 and shares out no free room, which the expected left
        // ends rely on.
        p.processor->SetAlignment(0);
        std::u16string text = Wide(c.text);
        ASSERT_EQ(p.processor->LayoutString(text.c_str(), 0), kLayoutDone);
        ExpectCells(p.Glyphs(), c, true);
    }
    {
        SCOPED_TRACE("complex processor");
        FakeComplex p(200, 100);
        p.processor->SetFlags(c.flags);
        ItemList items;
        items.Text(c.text);
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        // The complex processor's box of a narrowed mark starts at its origin,
        // moved back to keep the ink in place.
        ExpectCells(p.Glyphs(), c, !(c.flags & kSqueeze));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpacingTable, ::testing::ValuesIn(kSpacingCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(Squeezing, NarrowedGlyphKeepsItsInkInPlace) {
    FakeProcessor p(200, 100);
    p.processor->SetFlags(kSqueeze);
    p.processor->SetAlignment(0);
    // The opening quote is there to make the comma before it, glyph 1, give up half its advance.
    ASSERT_EQ(p.processor->LayoutString(u"中，“", 0), kLayoutDone);
    auto g = p.Glyphs();
    // Advance 10 narrowed to 5; ink 4 wide with 0.5 on its left: the glyph
    // moves back by 5 * 0.5 / (10 - 4).
    EXPECT_DOUBLE_EQ(g[1].boxLeft, 10);
    EXPECT_NEAR(g[1].x, 10 - 5 * 0.5 / 6, 1e-12);
}

TEST(Justification, StretchesBetweenWordsAndLeavesTheLastLine) {
    // "ab cd ef" takes 40 of the 44, and "gh" after the next space would end at 55, so it goes to
    // a second line and 4 units stay free on the first.
    FakeProcessor p(44, 1000);
    p.processor->SetAlignment(3);
    ASSERT_EQ(p.processor->LayoutString(u"ab cd ef gh", 0), kLayoutDone);
    // Spaces have glyphs of their own: c is glyph 3, e is 6, the trailing space is 8 and g, the
    // first of the last line, is 9. With 2 units for each gap, c moves from 15 to 17 and e from 30
    // to 34.
    auto g = p.Glyphs();
    ASSERT_EQ(p.LineTexts().size(), 2u);
    // Free 4 shared by the two word starts after spaces.
    EXPECT_DOUBLE_EQ(g[0].x, 0);
    EXPECT_DOUBLE_EQ(g[3].x, 17);
    EXPECT_DOUBLE_EQ(g[6].x, 34);
    EXPECT_DOUBLE_EQ(g[7].boxRight, 44);
    // The trailing space gets nothing on top of the shift of the word before it.
    EXPECT_DOUBLE_EQ(g[8].x, g[7].boxRight);
    EXPECT_EQ(g[8].ink, 0);
    // The last line keeps its natural spacing.
    EXPECT_DOUBLE_EQ(g[9].x, 0);
    EXPECT_DOUBLE_EQ(g[10].x, 5);
}

TEST(Justification, IdeographLineEndsAtTheLineEnd) {
    // Four ideographs take 40 and a fifth would need 50, so the first line has 5 units to spread
    // between glyphs that have no spaces among them.
    FakeProcessor p(45, 1000);
    p.processor->SetAlignment(3);
    ASSERT_EQ(p.processor->LayoutString(u"一二三四五六七八", 0), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].left, 0);
    EXPECT_DOUBLE_EQ(lines[0].right, 45);
    // The last line also has four ideographs but keeps its natural width of 40.
    EXPECT_DOUBLE_EQ(lines[1].right, 40);
}

TEST(Alignment, EndAndCentre) {
    for (int alignment : {1, 2}) {
        FakeProcessor p(100, 100);
        p.processor->SetAlignment(alignment);
        ASSERT_EQ(p.processor->LayoutString(u"中文", 0), kLayoutDone);
        auto g = p.Glyphs();
        // The text is 20 wide in a block of 100: alignment 1 puts all 80 free units before it,
        // alignment 2 half of them.
        EXPECT_DOUBLE_EQ(g[0].x, alignment == 1 ? 80 : 40) << alignment;
    }
}

TEST(Indent, FirstLineOfEachParagraphButNotTheFirstWhenAsked) {
    FakeProcessor p(100, 1000);
    p.processor->SetAlignment(0);
    p.processor->SetFirstLineIndent(2);
    // Passed by pointer: false takes the indent off the first paragraph, while the second keeps
    // the one set on the processor.
    const bool noIndent = false;
    ASSERT_EQ(p.processor->LayoutStringEx(u"一\n二", &noIndent, 0), kLayoutDone);
    auto g = p.Glyphs();
    EXPECT_DOUBLE_EQ(g[0].x, 0);
    // Glyph 1 is the line feed, so glyph 2 is 二, indented by two ems of 10.
    EXPECT_DOUBLE_EQ(g[2].x, 20);
}

TEST(Baselines, LinesFollowAtTheLineHeightTimesTheSpacing) {
    // Two ideographs fill a line of 20, which gives three lines for six characters.
    FakeProcessor p(20, 1000);
    p.processor->SetAlignment(0);
    ASSERT_EQ(p.processor->LayoutString(u"一二三四五六", 0), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // An ascent of 8 and a descent of -2 make a line height of 10: the first baseline lies one
    // ascent below the top and the next one 10 further down.
    EXPECT_DOUBLE_EQ(lines[0].baseline, 8);
    EXPECT_DOUBLE_EQ(lines[1].baseline, 18);
    EXPECT_DOUBLE_EQ(lines[0].ascent, 8);
    EXPECT_DOUBLE_EQ(lines[0].descent, -2);

    FakeProcessor spaced(20, 1000);
    spaced.processor->SetLineSpacing(1.5);
    ASSERT_EQ(spaced.processor->LayoutString(u"一二三四", 0), kLayoutDone);
    auto l2 = spaced.Lines();
    ASSERT_EQ(l2.size(), 2u);
    // Compares the distance alone, 10 * 1.5, and so leaves open where the first baseline falls
    // when the spacing is not 1.
    EXPECT_DOUBLE_EQ(l2[1].baseline - l2[0].baseline, 15);
}

} // namespace
} // namespace ostral::test
