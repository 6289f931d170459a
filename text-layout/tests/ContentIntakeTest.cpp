// The two intakes of the complex processor's content: ranges, defaults,
// copies, clamps and the quarter turn of boxes in vertical writing.
#include <gtest/gtest.h>

#include <memory>

#include "complex/PreparedContent.h"

namespace ostral::test {
namespace {

// A half-open stretch of the prepared string: "ab" at its front is {0, 2}, and the next item
// starts at 2. The equality operator lets whole vectors of ranges be compared.
struct Range {
    int start, end;
    bool operator==(const Range& o) const { return start == o.start && end == o.end; }
};

// Reduces the prepared ranges to start and end, so an expected list needs only those two numbers.
std::vector<Range> RangesOf(const CPreparedContent& c) {
    std::vector<Range> out;
    for (const auto& r : c.Ranges())
        out.push_back({r.start, r.end});
    return out;
}

TEST(ContentIntake, TextLineBreakAndBoxGiveOneStringWithRanges) {
    ComplexLayoutItem items[3];
    items[0].kind = kContentText;
    items[0].text = u"ab";
    items[1].kind = kContentLineBreak;
    items[2].kind = kContentBox;
    ComplexItemArray array{items, 3};
    CPreparedContent c;
    c.Take(&array, false);
    // The text gives its own characters, the break a newline and the box the placeholder '@', so
    // every item here has a stretch of the string: 0 to 2, 2 to 3 and 3 to 4.
    EXPECT_EQ(c.Text(), u"ab\n@");
    EXPECT_EQ(RangesOf(c), (std::vector<Range>{{0, 2}, {2, 3}, {3, 4}}));
    ASSERT_EQ(c.Items().size(), 3u);
    // Compares addresses, not characters.
    EXPECT_NE(c.Items()[0].text, items[0].text);  // the prepared item owns a copy
}

TEST(ContentIntake, EmptyArraysAndTextsContributeNothing) {
    CPreparedContent c;
    c.Take(static_cast<const ComplexItemArray*>(nullptr), false);
    EXPECT_TRUE(c.Text().empty());
    ComplexLayoutItem item;
    // The count is negative although the pointer is good; the intake has to treat this as no items
    // rather than read the one behind it.
    ComplexItemArray negative{&item, -1};
    c.Take(&negative, false);
    EXPECT_TRUE(c.Items().empty());
    ComplexItemArray one{&item, 1};  // a text item without text
    c.Take(&one, false);
    // The item keeps its slot in Items() though it adds no range, so the two lists can differ in
    // length.
    EXPECT_EQ(c.Items().size(), 1u);
    EXPECT_TRUE(c.Ranges().empty());
    EXPECT_TRUE(c.Text().empty());
}

// No Take runs here: these are the values of a default-constructed item, from which the other
// tests start for each field they leave unset.
TEST(ContentIntake, DefaultsOfThePreparedItem) {
    ComplexLayoutItem item;
    EXPECT_DOUBLE_EQ(item.lineSpacing, 1.0);
    EXPECT_EQ(item.fontParam1, 1);
    EXPECT_EQ(item.fontParam2, 1);
    EXPECT_EQ(item.baselineRatio, 1000);
    EXPECT_EQ(item.rotateWithLine, 1);
    EXPECT_EQ(item.fitLine, 1);
    EXPECT_EQ(item.lineCount, 2);
    EXPECT_EQ(item.firstGlyph, 0);
    EXPECT_EQ(item.totalCharacters, 0);
}

TEST(ContentIntake, BlockItemTextLengthLimitsTheText) {
    std::vector<BlockContentItem> items(1);
    items[0].text = u"abcdef";
    items[0].textLength = 3;
    CPreparedContent c;
    c.Take(items, false);
    EXPECT_EQ(c.Text(), u"abc");
    EXPECT_EQ(RangesOf(c), (std::vector<Range>{{0, 3}}));
    // Zero and negative lengths stand for the whole text, and 99 stops at its six characters. The
    // same object is reused, so each Take must also replace the earlier content: appending would
    // give "abcabcdef".
    for (int length : {0, -4, 99}) {
        items[0].textLength = length;
        c.Take(items, false);
        EXPECT_EQ(c.Text(), u"abcdef") << length;
    }
}

TEST(ContentIntake, ScriptFlagsAreClearedOnlyOnTheBlockItemRoad) {
    std::vector<BlockContentItem> blocks(1);
    blocks[0].text = u"x";
    blocks[0].fontSize = 10;
    // A script size of 12 over a font size of 10 clears both flags in the prepared copy. With 5
    // over 10, further down, the superscript flag survives; that also needs the first Take to have
    // left the caller's block unchanged.
    blocks[0].scriptFontSize = 12;
    blocks[0].subscript = blocks[0].superscript = 1;
    CPreparedContent c;
    c.Take(blocks, false);
    EXPECT_EQ(c.Items()[0].subscript, 0);
    EXPECT_EQ(c.Items()[0].superscript, 0);
    blocks[0].scriptFontSize = 5;
    c.Take(blocks, false);
    EXPECT_EQ(c.Items()[0].superscript, 1);

    // The same sizes, 12 over 10, through the item array: here the flag is kept.
    ComplexLayoutItem item;
    item.text = u"x";
    item.fontSize = 10;
    item.scriptFontSize = 12;
    item.superscript = 1;
    ComplexItemArray array{&item, 1};
    c.Take(&array, false);
    EXPECT_EQ(c.Items()[0].superscript, 1);
}

// One box with its rectangle and margins before and after intake. The turn depends on two inputs
// together: vertical writing, and a box that does not rotate with the line.
struct BoxCase {
    const char* name;
    bool vertical;
    uint8_t rotateWithLine;
    double rect[4];
    double margins[4];
    double wantRect[4];
    double wantMargins[4];
};

// In the turned case 40 by 10 becomes 10 by 40, and margins {1, 2, 3, 4} become {3, 4, 2, 1}: the
// new entries come from old positions 2, 3, 1 and 0. Four distinct margins make a wrong
// permutation show up.
const BoxCase kBoxCases[] = {
    {"horizontal box as given", false, 0, {5, 5, 45, 15}, {1, 2, 3, 4}, {5, 5, 45, 15}, {1, 2, 3, 4}},
    {"vertical box turned upright", true, 0, {0, 0, 40, 10}, {1, 2, 3, 4}, {0, 0, 10, 40}, {3, 4, 2, 1}},
    {"vertical box turning with the line", true, 1, {0, 0, 40, 10}, {1, 2, 3, 4}, {0, 0, 40, 10}, {1, 2, 3, 4}},
};

class BoxTurn : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTurn, RectangleAndMargins) {
    const BoxCase& b = GetParam();
    // Each case goes through both intakes, which must agree. The suffix in the failure messages
    // tells which of them differed.
    for (bool blockRoad : {false, true}) {
        CPreparedContent c;
        if (blockRoad) {
            std::vector<BlockContentItem> items(1);
            items[0].kind = kContentBox;
            items[0].rotateWithLine = b.rotateWithLine;
            std::copy(b.rect, b.rect + 4, items[0].boxRect);
            std::copy(b.margins, b.margins + 4, items[0].boxMargins);
            c.Take(items, b.vertical);
        } else {
            ComplexLayoutItem item;
            item.kind = kContentBox;
            item.rotateWithLine = b.rotateWithLine;
            std::copy(b.rect, b.rect + 4, item.boxRect);
            std::copy(b.margins, b.margins + 4, item.boxMargins);
            ComplexItemArray array{&item, 1};
            c.Take(&array, b.vertical);
        }
        const ComplexLayoutItem& p = c.Items()[0];
        for (int k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(p.boxRect[k], b.wantRect[k]) << k << (blockRoad ? " block" : " array");
            EXPECT_DOUBLE_EQ(p.boxMargins[k], b.wantMargins[k]) << k << (blockRoad ? " block" : " array");
        }
        EXPECT_EQ(c.Text(), u"@");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxTurn, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) {
                             // GoogleTest does not accept spaces in a parameterised test's name,
                             // so "horizontal box as given" becomes "horizontal_box_as_given". The
                             // results must also stay distinct from one another.
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(ContentIntake, BaselineRatioIsClampedToAThousand) {
    ComplexLayoutItem item;
    item.kind = kContentBox;
    item.baselineRatio = 1500;
    ComplexItemArray array{&item, 1};
    CPreparedContent c;
    c.Take(&array, false);
    EXPECT_EQ(c.Items()[0].baselineRatio, 1000);
}

TEST(ContentIntake, RunGroupsAreCopiedAndCounted) {
    LayoutRun runs[3];
    runs[0].text = u"ab";
    runs[0].fontName = u"face";
    runs[1].kind = kContentBox;
    runs[1].boxRect[2] = 40;
    runs[1].boxRect[3] = 10;
    runs[2].text = u"cde";
    runs[2].superscript = 1;
    runs[2].rotateWithLine = 1;
    InlineRunList list;
    list.runs = runs;
    list.count = 3;
    list.lineCount = 3;
    list.firstGlyph = 1;
    std::vector<BlockContentItem> blocks(2);
    // Both blocks share one list, so each prepared item needs its own copy of the runs: the second
    // kind changes flags that must not reach the caller's records.
    blocks[0].kind = kContentCombinedLines;
    blocks[0].runGroup = &list;
    blocks[1].kind = kContentHorizontalInVertical;
    blocks[1].runGroup = &list;
    CPreparedContent c;
    c.Take(blocks, true);
    EXPECT_EQ(c.Text(), u"@@");
    const ComplexLayoutItem& combined = c.Items()[0];
    // Two characters for "ab", one for the box and three for "cde".
    EXPECT_EQ(combined.totalCharacters, 6);
    EXPECT_EQ(combined.lineCount, 3);
    EXPECT_EQ(combined.firstGlyph, 1);
    ASSERT_EQ(combined.runCount, 3);
    // The copy goes down through the run array, the texts and the font names; all three checks
    // compare addresses.
    EXPECT_NE(combined.runs, runs);
    EXPECT_NE(combined.runs[0].text, runs[0].text);
    EXPECT_NE(combined.runs[0].fontName, runs[0].fontName);
    EXPECT_DOUBLE_EQ(combined.runs[1].boxRect[2], 10);  // a box run turned in vertical writing
    EXPECT_DOUBLE_EQ(combined.runs[1].boxRect[3], 40);
    const ComplexLayoutItem& hiv = c.Items()[1];
    // A horizontal-in-vertical item clears the script flag and the rotation of its runs, although
    // both were set to 1 above.
    EXPECT_EQ(hiv.runs[2].superscript, 0);
    EXPECT_EQ(hiv.runs[2].rotateWithLine, 0);
    EXPECT_EQ(runs[2].superscript, 1);  // the caller's records stay as they were
}

// Compound items that were given no run list add neither a placeholder nor a range, yet still hold
// their slots: four items, one range. A position in Ranges() is therefore not an item number.
TEST(ContentIntake, CompoundBlockItemsWithoutRunListsContributeNothing) {
    std::vector<BlockContentItem> blocks(4);
    blocks[0].text = u"a";
    blocks[1].kind = kContentRubyGroup;
    blocks[2].kind = kContentHorizontalInVertical;
    blocks[3].kind = kContentCombinedLines;
    CPreparedContent c;
    c.Take(blocks, false);
    EXPECT_EQ(c.Text(), u"a");
    EXPECT_EQ(c.Ranges().size(), 1u);
    EXPECT_EQ(c.Items().size(), 4u);
}

TEST(ContentIntake, MemoryFontsStayTheCallersAndEmptyNamesStayNull) {
    static const char data[] = "font";
    ComplexLayoutItem items[2];
    items[0].text = u"a";
    items[0].fontSource = 2;
    items[0].fontName = data;
    items[1].text = u"b";
    items[1].fontSource = 0;
    items[1].fontName = u"";
    ComplexItemArray array{items, 2};
    CPreparedContent c;
    c.Take(&array, false);
    // For font source 2 the pointer itself is passed on uncopied, so the caller's font data has to
    // live as long as the prepared content is used.
    EXPECT_EQ(c.Items()[0].fontName, data);
    EXPECT_EQ(c.Items()[1].fontName, nullptr);
}

} // namespace
} // namespace ostral::test
