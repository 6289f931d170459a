// Line filling of the complex processor (its line breaks are in the table of
// LineBreakingTest) over the fake engine (size 10: a wide
// character advances 10, any other 5; full-width punctuation has ink 4).
#include <gtest/gtest.h>

#include "ComplexTestSupport.h"
#include "LayoutTestSupport.h"
#include "hyphen/Hyphenator.h"

namespace ostral::test {
namespace {

constexpr int kSpacing = 1, kSqueeze = 4;

TEST(ComplexSpacing, QuarterSpaceStaysOffALineThatTheLetterLeaves) {
    FakeComplex p(40, 100);
    p.processor->SetFlags(kSpacing);
    ItemList items;
    items.Text("一二三四A");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    EXPECT_EQ(p.LineTexts(), (std::vector<std::string>{"一二三四", "A"}));
    EXPECT_DOUBLE_EQ(p.Lines()[0].right, 40);
}

TEST(ComplexSpacing, LetterAndWordSpacing) {
    FakeComplex p(200, 100);
    ItemList items;
    ComplexLayoutItem& item = items.Text("ab cd");
    item.letterSpacing = 1;
    item.wordSpacing = 3;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_DOUBLE_EQ(g[0].x, 0);  // nothing at the line start
    EXPECT_DOUBLE_EQ(g[1].x, 6);
    EXPECT_DOUBLE_EQ(g[2].x, 12);
    EXPECT_DOUBLE_EQ(g[3].x, 21);  // letter and word spacing after the space
}

TEST(ComplexJustification, RestoresSqueezedPunctuationFirst) {
    // 三 is kept by squeezing the comma by 1; the full stop then forces a
    // break before 三, and justification gives the comma its width back
    // before the stretch point before 二 takes the rest.
    FakeComplex p(39, 100);
    p.processor->SetFlags(kSqueeze);
    ItemList items;
    items.Text("一，二三。").alignment = 3;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    EXPECT_EQ(p.LineTexts(), (std::vector<std::string>{"一，二", "三。"}));
    auto g = p.Glyphs();
    EXPECT_DOUBLE_EQ(g[1].boxRight - g[1].boxLeft, 10);
    EXPECT_DOUBLE_EQ(g[2].x, 29);
    EXPECT_DOUBLE_EQ(g[2].boxRight, 39);
}

TEST(ComplexJustification, StretchPointsShareTheFreeSpace) {
    FakeComplex p(35, 100);
    ItemList items;
    items.Text("ab cd ef").alignment = 3;
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    EXPECT_EQ(p.LineTexts(), (std::vector<std::string>{"ab cd ", "ef"}));
    auto g = p.Glyphs();
    // "ab cd" ends at 25: 10 go to the one stretch point (before c).
    EXPECT_DOUBLE_EQ(g[3].x, 25);
    EXPECT_DOUBLE_EQ(g[6].x, 0);  // the last line stays at the start
}

TEST(ComplexAlignment, EndAndCentre) {
    for (int alignment : {1, 2}) {
        FakeComplex p(40, 100);
        ItemList items;
        items.Text("一二三四五").alignment = alignment;
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        auto lines = p.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_DOUBLE_EQ(lines[0].left, 0);
        EXPECT_DOUBLE_EQ(lines[1].left, alignment == 1 ? 30 : 15);
    }
}

class ComplexHyphenation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OP_Initialize(BinFolder().c_str())); }
    void TearDown() override { OP_Destroy(); }
};

TEST_F(ComplexHyphenation, BreaksLongWordsLeavingTwoLetters) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"a b c hyphenation", 60, {"a b c hy-", "phenation"}},
        {"a b c d e hyphenation", 66, {"a b c d e hy-", "phenation"}},
        {"a b c d e hyphenation", 64, {"a b c d e ", "hyphenation"}},  // "h-" would leave one
        {"a b c d e f tick", 66, {"a b c d e f ", "tick"}},           // under five letters
    };
    for (const auto& c : cases) {
        FakeComplex p(c.width, 1000);
        p.processor->SetHyphenation(kHyphenEnglish);
        ItemList items;
        items.Text(c.text);
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        EXPECT_EQ(p.LineTexts(), c.lines) << c.text;
        EXPECT_EQ(p.Enumerator()->Count(), static_cast<int>(std::string(c.text).size()));
    }
}

TEST_F(ComplexHyphenation, AutomaticModeFollowsEachParagraphsLanguage) {
    FakeComplex p(60, 1000);
    p.processor->SetHyphenation(kHyphenAuto);
    ItemList items;
    items.Text("a b c hyphenation of the words in the text and the rest of it\n"
                "Es gilt Geschwindigkeitsbegrenzung in der Stadt und auf der Strasse und die Regel\n"
                "中文的段落没有连字符的说法");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto lines = p.LineTexts();
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[0], "a b c hy-");
    EXPECT_EQ(lines[6], "Es gilt Ge-");  // the English patterns have no point after "Ge"
}

TEST_F(ComplexHyphenation, AddedHyphenCountsNoCharacter) {
    FakeComplex p(60, 1000);
    p.processor->SetHyphenation(kHyphenEnglish);
    ItemList items;
    items.Text("a b c hyphenation");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto glyphs = p.Glyphs();
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(glyphs[8].added, 1);
    EXPECT_EQ(lines[0].glyphCount, 9);
    EXPECT_EQ(lines[1].firstCharacter, 8);
    EXPECT_EQ(lines[1].firstGlyph, 9);
}

TEST(ComplexBoxes, PictureStaysWithAnOpeningBracketButNotWithALetter) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"一二（", {"一二", "（@"}},
        {"一二a", {"一二a", "@"}},
    };
    for (const auto& c : cases) {
        FakeComplex p(40, 1000);
        ItemList items;
        items.Text(c.text);
        items.Box(20, 10);
        ASSERT_EQ(p.Layout(items), kLayoutDone);
        EXPECT_EQ(p.LineTexts(), c.lines) << c.text;
    }
}

TEST(ComplexCombinedLines, GroupLongerThanTheLineContinuesOnTheNextLine) {
    FakeComplex p(20, 1000);
    ItemList items;
    items.Combined({"一二三四五六七八"}, 2);
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].glyphCount, 4);
    EXPECT_EQ(lines[1].glyphCount, 4);
    auto g = p.Glyphs();
    std::u16string chars;
    for (const auto& glyph : g) {
        chars += static_cast<char16_t>(glyph.character);
        EXPECT_EQ(glyph.item, 0);
    }
    EXPECT_EQ(Narrow(chars), "一二三四五六七八");
    EXPECT_EQ(p.Enumerator()->Count(), 8);
}

TEST(ComplexCombinedLines, GroupStandsBesideTextLikeABox) {
    FakeComplex p(200, 1000);
    ItemList items;
    items.Text("一");
    items.Combined({"ab cd"}, 2);
    items.Text("二");
    ASSERT_EQ(p.Layout(items), kLayoutDone);
    auto g = p.Glyphs();
    ASSERT_EQ(g.size(), 7u);
    EXPECT_DOUBLE_EQ(g[1].boxLeft, 10);  // "ab " on the group's first line
    EXPECT_DOUBLE_EQ(g[4].boxLeft, 10);  // "cd" on its second
    EXPECT_GT(g[4].y, g[1].y);
    EXPECT_DOUBLE_EQ(g[6].x, 25);  // 二 after the group's 15
}

} // namespace
} // namespace ostral::test
