// Runs built from text codes: kerning items, escapes and glyph transforms,
// with broken transforms refused and oversized ones bounded.
#include <gtest/gtest.h>

#include "TextUnitFixture.h"

namespace {

// Checks how text codes and glyph transforms held by a text unit turn into runs. Each test fills a
// fixture's unit first and then asks for a run, because asking is what builds the runs from the
// unit. Codes give a run its text, position and kerning marks, while transforms give it clusters,
// the glyph groups attached to its characters. Expected values are small enough to work out by
// hand from the input.
TEST(TextRuns, KerningItemsBecomeMarksBetweenThePieces)
{
    TextUnitFixture f;
    CQuirTextCode& code = f.AddCode(u"ab", 5.0, 7.0);
    code.Items.push_back(CQuirTextCodeItem{1, CWideString(u"5")});
    code.Items.push_back(CQuirTextCodeItem{1, CWideString(u"-3")});
    code.Items.push_back(CQuirTextCodeItem{0, CWideString(u"cd")});
    code.Items.push_back(CQuirTextCodeItem{1, CWideString(u"7")});
    CQuirTextCode& second = f.AddCode(u"xy");
    second.Items.insert(second.Items.begin(), CQuirTextCodeItem{1, CWideString(u"4")});
    const TextRun& run = f.Run(0);
    EXPECT_EQ(run.text, u"abcd");
    EXPECT_EQ(run.x, 5.0);
    EXPECT_EQ(run.y, 7.0);
    // Consecutive items add up; one at the end of the text is dropped.
    ASSERT_EQ(run.kernings.size(), 1u);
    EXPECT_EQ(run.kernings[0].position, 2);
    // Both 5 and -3 stand after "ab", so they merge into one mark at position 2 with value 5 - 3 =
    // 2.
    EXPECT_EQ(run.kernings[0].value, 2);
    // One at the start of the text is dropped.
    EXPECT_TRUE(f.Run(1).kernings.empty());
    EXPECT_EQ(f.unit.RunCount, 2);
}

TEST(TextRuns, EscapedPiecesAreUnescaped)
{
    TextUnitFixture f;
    f.AddCode(u"a\\\\b");
    // After C++ escaping the piece holds two backslashes, and the run must hold one.
    EXPECT_EQ(f.Run(0).text, u"a\\b");
}

TEST(TextRuns, GlyphTransformsGiveClusters)
{
    struct Case {
        const char* name;
        int32_t position, codes, glyphs;
        const char16_t* list;
        std::vector<const char16_t*> advanced;
        bool ok;
        std::vector<int32_t> counts;  // cluster count of each of five characters
    };
    // Positions count from 0 in "abcde". Two codes at position 3 with one glyph give d a count of
    // 1 and e a count of 0, as d's cluster covers it. The shorter of stated count and list
    // decides: 3 with [7] gives 1, 2 with four glyphs gives 2.
    const Case cases[] = {
        {"one glyph covers two characters", 3, 2, 1, u"[9]", {}, true, {1, 1, 1, 1, 0}},
        {"three glyphs of one character", 1, 1, 3, u"[7 8 9]", {}, true, {1, 3, 1, 1, 1}},
        {"fewer glyphs than counted", 1, 1, 3, u"[7]", {}, true, {1, 1, 1, 1, 1}},
        {"more glyphs than counted", 0, 1, 2, u"[7 8 9 10]", {}, true, {2, 1, 1, 1, 1}},
        {"no glyph list", 0, 1, 2, nullptr, {}, true, {1, 1, 1, 1, 1}},
        {"codes past the text stop there", 3, 40, 1, u"[9]", {}, true, {1, 1, 1, 1, 0}},
        {"position past the text", 5, 1, 1, u"[9]", {}, false, {}},
        {"negative position", -1, 1, 1, u"[9]", {}, false, {}},
        {"no glyph", 0, 1, 0, u"[9]", {}, false, {}},
        {"no code", 0, 0, 1, u"[9]", {}, false, {}},
        {"glyph count beyond any character", 0, 1, 0x7FFFFFFF, u"[9]", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextUnitFixture f;
        // The transform goes in before the code because the fixture stamps it with the current
        // number of codes, here 0, the index the next code will get.
        f.AddTransform(c.position, c.codes, c.glyphs, c.list);
        f.AddCode(u"abcde");
        const TextRun& run = f.Run(0);
        if (!c.ok) {
            EXPECT_TRUE(run.clusters.empty());
            continue;
        }
        ASSERT_EQ(run.clusters.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(run.ClusterCount(i), c.counts[i]) << i;
    }
}

TEST(TextRuns, GlyphEntriesTakeIndexesAndAtMostThreeAdvancedValues)
{
    TextUnitFixture f;
    // An advanced list starts with a glyph index counted from 0, then advance, along and across
    // values. So [1 5 6 7 8 9] sets 5, 6 and 7 on the second glyph and its 8 and 9 are ignored.
    f.AddTransform(0, 1, 3, u"[7 x 9]", {u"[1 5 6 7 8 9]", u"[2 -4]", u"[3 1 1 1]", u"[0]"});
    f.AddCode(u"ab");
    const TextRun& run = f.Run(0);
    ASSERT_EQ(run.ClusterCount(0), 3);
    const GlyphEntry* e0 = run.ClusterEntry(0, 0);
    const GlyphEntry* e1 = run.ClusterEntry(0, 1);
    const GlyphEntry* e2 = run.ClusterEntry(0, 2);
    EXPECT_EQ(e0->glyph, 7);
    EXPECT_EQ(e1->glyph, 0);  // not a number
    EXPECT_EQ(e2->glyph, 9);
    EXPECT_FLOAT_EQ(e1->advanceDelta, 5.0f);
    EXPECT_FLOAT_EQ(e1->offsetAlong, 6.0f);
    EXPECT_FLOAT_EQ(e1->offsetAcross, 7.0f);
    EXPECT_FLOAT_EQ(e2->advanceDelta, -4.0f);
    EXPECT_FLOAT_EQ(e2->offsetAlong, 0.0f);
    // Glyph 3 is beyond the count and a list of one value sets nothing.
    EXPECT_FLOAT_EQ(e0->advanceDelta, 0.0f);
    EXPECT_EQ(run.ClusterCount(1), 1);
    EXPECT_EQ(run.ClusterEntry(1, 0)->glyph, 0);
}

TEST(TextRuns, TransformsBelongToTheCodeAfterThemAndABrokenOneSparesTheOthers)
{
    TextUnitFixture f;
    f.AddTransform(0, 2, 1, u"[4]");
    f.AddCode(u"ab");
    // Position 9 lies past the two characters of "cd", so this transform is refused and run 1 has
    // no clusters, while run 0 keeps its own.
    f.AddTransform(9, 1, 1, u"[5]");
    f.AddCode(u"cd");
    // Set before the first run is asked for, as building the runs is what resets an odd direction
    // and a negative size to 0 in the unit itself.
    f.unit.ReadDirection = 45;
    f.unit.Size = -2.0;
    EXPECT_EQ(f.Run(0).ClusterCount(1), 0);
    EXPECT_TRUE(f.Run(1).clusters.empty());
    EXPECT_EQ(f.unit.ReadDirection, 0);
    EXPECT_EQ(f.unit.Size, 0.0);
}

}  // namespace
