// The simple block processor over the fake engine: paragraphs, line-feed modes,
// full blocks, fonts, measure-only layouts and the enumerator.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"

namespace ostral::test {
namespace {

TEST(BlockProcessor, ArgumentsAndStateErrors) {
    const double rect[4] = {0, 0, 100, 100};
    FakeFontEngine engine;
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(rect, kUnitPixels, 72, &engine);
    // The enumerator does not exist until the first layout call. Even a call that fails creates
    // it, as the next check but one shows.
    EXPECT_EQ(p->GetLayoutEnumerator(), nullptr);
    EXPECT_EQ(p->LayoutString(u"中", 0), kLayoutBadArguments);  // fonts not set
    EXPECT_NE(p->GetLayoutEnumerator(), nullptr);
    EXPECT_FALSE(p->SetFontFile(2, u"x", 10));
    EXPECT_FALSE(p->SetFontFile(0, nullptr, 10));
    // The fake engine rejects the font name held in refuse. SetFontFile passes that failure on,
    // and the processor is left without a font, so the layout below still ends with bad arguments.
    engine.refuse = u"broken";
    EXPECT_FALSE(p->SetFontFile(1, u"broken", 10));
    EXPECT_EQ(p->LayoutString(u"中", 0), kLayoutBadArguments);
    ASSERT_TRUE(p->SetFontFile(1, u"wide", 10));  // the other font follows
    EXPECT_EQ(p->LayoutString(u"中a", 0), kLayoutDone);
    EXPECT_EQ(p->LayoutString(nullptr, 0), kLayoutBadArguments);
    EXPECT_EQ(p->LayoutString(u"", 0), kLayoutBadArguments);
    // A block of zero height is an argument error, not a full block.
    const double flat[4] = {0, 0, 100, 0};
    p->SetBlockRect(flat);
    EXPECT_EQ(p->LayoutString(u"中", 0), kLayoutBadArguments);
    EXPECT_TRUE(DestroySimpleBlockProcessor(p));
    EXPECT_FALSE(DestroySimpleBlockProcessor(nullptr));
}

// The name is refused after SetFontFile has been called, so the failure shows up during the
// layout, when the letter a needs the Latin font. That gives a result of its own, distinct from
// the bad arguments of a missing font.
TEST(BlockProcessor, FontOfACharacterThatCannotBeSelectedEndsWithThree) {
    FakeProcessor p(100, 100);
    p.processor->SetFontFile(0, u"latin", 10);
    p.engine.refuse = u"latin";
    EXPECT_EQ(p.processor->LayoutString(u"中中a", 0), kLayoutFontFailed);
}

TEST(BlockProcessor, RectangleKeepsOnlyItsSize) {
    // The corners come in reverse order, and the size is taken from their distances: |40 - 100| =
    // 60 wide and |50 - 200| = 150 high. The position 100, 200 must not show up in the results.
    const double rect[4] = {100, 200, 40, 50};
    FakeFontEngine engine;
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(rect, kUnitPixels, 0, &engine);
    p->SetFontFile(1, u"wide", 10);
    p->SetWritingMode(1);
    ASSERT_EQ(p->LayoutString(u"中", 0), kLayoutDone);
    BlockTransform t;
    p->GetLayoutEnumerator()->GetBlockSummary(&t);
    EXPECT_DOUBLE_EQ(t.a, 0);
    EXPECT_DOUBLE_EQ(t.b, 1);
    EXPECT_DOUBLE_EQ(t.c, -1);
    EXPECT_DOUBLE_EQ(t.d, 0);
    EXPECT_DOUBLE_EQ(t.e, 60);  // block width
    EXPECT_DOUBLE_EQ(t.f, 0);
    // Lines run over the block's height of 150: fifteen ideographs on one line.
    p->GetLayoutEnumerator()->Clear();
    // Sixteen ideographs of 10 need 160, so one goes over to a second line. The enumerator was
    // cleared before this call because layouts append; otherwise the first line read below would
    // be that of the earlier text.
    ASSERT_EQ(p->LayoutString(u"一二三四五六七八九十一二三四五六", 0), kLayoutDone);
    LayoutLine first;
    p->GetLayoutEnumerator()->Reset();
    p->GetLayoutEnumerator()->NextLine();
    p->GetLayoutEnumerator()->GetLine(&first);
    EXPECT_EQ(first.glyphCount, 15);
    p->SetWritingMode(0);
    p->GetLayoutEnumerator()->Clear();
    ASSERT_EQ(p->LayoutString(u"中", 0), kLayoutDone);
    p->GetLayoutEnumerator()->GetBlockSummary(&t);
    EXPECT_DOUBLE_EQ(t.a, 1);
    EXPECT_DOUBLE_EQ(t.e, 0);
    DestroySimpleBlockProcessor(p);
}

TEST(BlockProcessor, FullBlockStopsBeforeTheLineThatDoesNotFit) {
    // A width of 20 holds two ideographs of 10, so the eight characters would need four lines.
    FakeProcessor p(20, 25);
    ASSERT_EQ(p.processor->LayoutString(u"一二三四五六七八", 0), kLayoutBlockFull);
    EXPECT_EQ(p.Enumerator()->Count(), 4);  // two lines: bottoms 10 and 20, the third would end at 30
    EXPECT_EQ(p.Lines().size(), 2u);
}

// A block lower than one line still takes its first line, so a caller that
// lays the rest out block by block always gets on; an empty block is an error.
TEST(BlockProcessor, BlockLowerThanOneLine) {
    FakeProcessor p(20, 5);
    std::u16string text = u"一二三四五六七";
    size_t done = 0;
    // The result starts as a full block so that the loop is entered, and the limit of 100 calls
    // ends the test if a layout makes no headway.
    int calls = 0, result = kLayoutBlockFull;
    while (result == kLayoutBlockFull && calls < 100) {
        // There is no enumerator before the first layout. Later calls append to the existing one,
        // so it is cleared to make Count the number of characters taken by this call alone, which
        // is what moves the text pointer on.
        if (auto* e = p.Enumerator())
            e->Clear();
        result = p.processor->LayoutString(text.c_str() + done, 0);
        ASSERT_GT(p.Enumerator()->Count(), 0) << "no progress in call " << calls;
        done += p.Enumerator()->Count();
        ++calls;
    }
    EXPECT_EQ(result, kLayoutDone);
    EXPECT_EQ(done, text.size());
    // One line of two characters goes into each block: after the calls 2, 4, 6 and 7 characters
    // are done, and the fourth call reports the end of the text.
    EXPECT_EQ(calls, 4);

    FakeProcessor flat(20, 0);
    EXPECT_EQ(flat.processor->LayoutString(u"一", 0), kLayoutBadArguments);
    EXPECT_EQ(flat.Enumerator()->Count(), 0);
}

TEST(BlockProcessor, TextEndingInALineFeedHasNoEmptyParagraphAfterIt) {
    FakeProcessor p(100, 100);
    ASSERT_EQ(p.processor->LayoutString(u"一\n", 0), kLayoutDone);
    EXPECT_EQ(p.Lines().size(), 1u);
    // The line feed is counted on the line it ends: 一 and the feed make 2.
    EXPECT_EQ(p.Enumerator()->Count(), 2);
}

TEST(BlockProcessor, LineFeedModes) {
    struct Case {
        int mode;
        size_t lines;
        int firstLineGlyphs;  // glyphs of the line that takes absorbed blank lines
        // Index of the line whose glyph count is compared with firstLineGlyphs. It is not the
        // first line in mode 1, where the blank lines gather in a line of their own.
        size_t absorbedInto;
    };
    // The six characters are a, four line feeds and b. Mode 0 gives five lines of 2, 1, 1, 1 and 1
    // glyphs. Mode 1 merges the three blank lines into one: 2, 3 and 1. Mode 2 adds them to the
    // line of a: 5 and 1.
    for (Case c : {Case{0, 5, 2, 0}, Case{1, 3, 3, 1}, Case{2, 2, 5, 0}}) {
        FakeProcessor p(100, 1000);
        p.processor->SetLineFeedMode(c.mode);
        ASSERT_EQ(p.processor->LayoutString(u"a\n\n\n\nb", 0), kLayoutDone) << c.mode;
        auto lines = p.Lines();
        ASSERT_EQ(lines.size(), c.lines) << c.mode;
        EXPECT_EQ(lines[c.absorbedInto].glyphCount, c.firstLineGlyphs) << c.mode;
        // Merging lines must not lose characters, since a caller uses the count to find its place
        // in the text.
        EXPECT_EQ(p.Enumerator()->Count(), 6) << c.mode;
        EXPECT_EQ(p.Glyphs().size(), 6u) << c.mode;
    }
}

TEST(BlockProcessor, ParagraphGap) {
    FakeProcessor p(100, 1000);
    p.processor->SetParagraphSpacing(0.5);
    ASSERT_EQ(p.processor->LayoutString(u"a\nb", 0), kLayoutDone);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The line height of 10 plus a gap of 0.5 * 10 makes 15.
    EXPECT_DOUBLE_EQ(lines[1].baseline - lines[0].baseline, 15);
}

TEST(BlockProcessor, ScriptHint) {
    FakeProcessor p(100, 100);
    for (auto [text, hint] : {std::pair{u"abc", 1}, std::pair{u"中文", 2}, std::pair{u"中a", 3}}) {
        // Hints of the previous text are dropped, so the last one recorded must come from this
        // layout.
        p.engine.scriptHints.clear();
        p.processor->LayoutString(text, 0);
        ASSERT_FALSE(p.engine.scriptHints.empty());
        EXPECT_EQ(p.engine.scriptHints.back(), hint);
    }
}

TEST(BlockProcessor, OneFontModeNeverSwitchesAndTwoFontsDo) {
    const double rect[4] = {0, 0, 100, 100};
    FakeFontEngine engine;
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(rect, kUnitPixels, 72, &engine);
    p->SetFontFile(1, u"same", 10);
    // Setting a font may select it as well. Clearing the list leaves the selections made by the
    // layout itself.
    engine.selected.clear();
    p->LayoutString(u"中a中a", 0);
    EXPECT_TRUE(engine.selected.empty());
    p->SetFontFile(0, u"latin", 10);
    engine.selected.clear();
    p->LayoutString(u"中a中a", 0);
    // The text changes between wide and Latin at each character, so four characters take four
    // selections, the first one included.
    EXPECT_EQ(engine.selected, (std::vector<std::u16string>{u"same", u"latin", u"same", u"latin"}));
    DestroySimpleBlockProcessor(p);
}

TEST(BlockProcessor, NegativeSizeKeepsTheSizeLastGiven) {
    FakeProcessor p(100, 100, 10);
    p.processor->SetFontFile(0, u"latin", -1);
    EXPECT_DOUBLE_EQ(p.engine.size, 10);
    p.processor->SetFontFile(0, u"latin", 20);
    // The size is remembered across both font slots: slot 0 was given 20, and -1 for slot 1 takes
    // over that 20.
    p.processor->SetFontFile(1, u"wide", -1);
    EXPECT_DOUBLE_EQ(p.engine.size, 20);
}

TEST(BlockProcessor, MeasureOnlyWritesPlaceholdersAndNoLines) {
    FakeProcessor p(20, 15);
    // The block's height limits a measuring run too. The first line ends at 10 and the second
    // would end at 20, beyond 15, so two characters are counted.
    ASSERT_EQ(p.processor->LayoutString(u"一二三四五六", 1), kLayoutBlockFull);
    EXPECT_EQ(p.Enumerator()->Count(), 2);
    EXPECT_TRUE(p.Lines().empty());
    for (const auto& g : p.Glyphs()) {
        EXPECT_EQ(g.character, 0);
        EXPECT_EQ(g.ink, 1);
        EXPECT_EQ(g.x, 0);
    }
}

TEST(Enumerator, ResetNextGlyphAndLines) {
    FakeProcessor p(20, 1000);
    ASSERT_EQ(p.processor->LayoutString(u"a", 0), kLayoutDone);
    auto* e = p.Enumerator();
    // Reset puts the cursor before the first glyph, so NextGlyph has to be called once before a
    // glyph can be read. With one glyph the second call returns false.
    e->Reset();
    EXPECT_TRUE(e->NextGlyph());
    EXPECT_FALSE(e->NextGlyph());
    e->Clear();
    e->Reset();
    EXPECT_FALSE(e->NextGlyph());
    EXPECT_EQ(e->Count(), 0);
    LayoutLine untouched;
    // 42 is a marker: with no line to read, GetLine must leave the caller's record as it is.
    untouched.baseline = 42;
    e->GetLine(&untouched);
    EXPECT_EQ(untouched.baseline, 42);

    ASSERT_EQ(p.processor->LayoutString(u"一二三四五", 0), kLayoutDone);
    e->Reset();
    std::vector<int> firsts;
    // NextLine moves the glyph cursor along with the line, so GetGlyph reads the line's first
    // glyph without a call of NextGlyph. Lines of two characters begin at 0, 2 and 4.
    while (e->NextLine()) {
        LayoutLine l;
        e->GetLine(&l);
        SimpleLayoutGlyph g;
        e->GetGlyph(&g);
        EXPECT_EQ(g.character, u"一二三四五"[l.firstCharacter]);
        firsts.push_back(l.firstCharacter);
    }
    EXPECT_EQ(firsts, (std::vector<int>{0, 2, 4}));
}

TEST(Enumerator, LayoutCallsAppend) {
    FakeProcessor p(100, 1000);
    ASSERT_EQ(p.processor->LayoutString(u"一", 0), kLayoutDone);
    ASSERT_EQ(p.processor->LayoutString(u"二", 0), kLayoutDone);
    EXPECT_EQ(p.Enumerator()->Count(), 2);
    auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Indices run on over the calls: the second text's line starts at character 1 and glyph 1 of
    // the whole collection, not at 0 of its own text.
    EXPECT_EQ(lines[1].firstCharacter, 1);
    EXPECT_EQ(lines[1].firstGlyph, 1);
}

} // namespace
} // namespace ostral::test

namespace ostral::test {
namespace {

// U+FFFF ends the line breaker's input early; the layout must still see the
// whole paragraph and not stop the process.
TEST(BlockProcessor, NonCharacterFFFFInTheText) {
    FakeProcessor p(30, 1000);
    std::u16string text = u"中文\uFFFF\uFFFF中文字\n中";
    ASSERT_EQ(p.processor->LayoutString(text.c_str(), 0), kLayoutDone);
    // Nine code units go in and nine are counted, with both U+FFFF and the line feed among them.
    EXPECT_EQ(p.Enumerator()->Count(), static_cast<int>(text.size()));
}

} // namespace
} // namespace ostral::test
