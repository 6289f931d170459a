// The page text collector: lines from glyph runs, breaks, duplicates,
// directions, ligatures, nesting, reading order and the merge of fragments.
#include <gtest/gtest.h>

#include <limits>

#include "TextTestSupport.h"

TEST(PdfTextCollector, AStringBecomesOneLineWithItsBoxAndEndPositions)
{
    TestTextPage page;
    page.ShowAcross(u"Hello", 0, 0);
    const auto lines = page.ContentLines();
    ASSERT_EQ(lines.size(), 1u);
    const CSLTextLine* line = lines[0];
    EXPECT_EQ(LineText(line), u"Hello");
    EXPECT_EQ(Positions(line), (std::vector<double>{6, 12, 18, 24, 30}));
    EXPECT_EQ(line->orientation, 0);
    EXPECT_DOUBLE_EQ(line->size, 10);
    EXPECT_DOUBLE_EQ(line->x0, 0);
    EXPECT_DOUBLE_EQ(line->x1, 30);
    EXPECT_DOUBLE_EQ(line->y0, -3.5);
    EXPECT_DOUBLE_EQ(line->y1, 9.5);
    // The reading list holds its own object.
    ASSERT_EQ(page.ReadingLines().size(), 1u);
    EXPECT_NE(page.ReadingLines()[0], line);
    EXPECT_EQ(LineText(page.ReadingLines()[0]), u"Hello");
}

TEST(PdfTextCollector, AGapOfMoreThanATenthOfTheLineHeightBreaksTheLine)
{
    // The line is 13 high: gaps above 1.3 break it.
    const struct {
        double gap;
        size_t lines;
    } cases[] = {{0, 1}, {1.0, 1}, {1.29, 1}, {1.31, 2}, {20, 2}};
    for (const auto& c : cases) {
        TestTextPage page;
        auto glyphs = GlyphsAcross(u"ab", 0, 0, 6);
        auto more = GlyphsAcross(u"cd", 12 + c.gap, 0, 6);
        glyphs.insert(glyphs.end(), more.begin(), more.end());
        page.Show(glyphs);
        EXPECT_EQ(page.ContentLines().size(), c.lines) << "gap " << c.gap;
    }
}

TEST(PdfTextCollector, OverprintedCopiesOfAStringAreKeptOnce)
{
    const struct {
        double dx, dy;
        bool kept;
    } cases[] = {{0, 0, false}, {0.4, 0.2, false}, {3, 0, true}, {0, 30, true}};
    for (const auto& c : cases) {
        TestTextPage page;
        page.ShowAcross(u"Bold", 10, 10);
        page.ShowAcross(u"Bold", 10 + c.dx, 10 + c.dy);
        const auto lines = page.ContentLines();
        EXPECT_EQ(lines.size(), c.kept ? 2u : 1u) << c.dx << "," << c.dy;
        EXPECT_EQ(LineText(lines[0]), u"Bold");
    }
    // A copy more than ten lines back is no longer compared.
    TestTextPage page;
    page.ShowAcross(u"Bold", 10, 10);
    for (int i = 0; i < 10; ++i)
        page.ShowAcross(u"x", 200, 300 + 20 * i);
    page.ShowAcross(u"Bold", 10, 10);
    EXPECT_EQ(page.ContentLines().size(), 12u);
}

TEST(PdfTextCollector, DirectionsOfGlyphAdvances)
{
    // Right to left: end positions at each glyph's origin.
    TestTextPage rtl;
    rtl.Show({{100, 0, -6, 0, {'a'}}, {94, 0, -6, 0, {'b'}}, {88, 0, -6, 0, {'c'}}});
    const CSLTextLine* line = rtl.ContentLines().at(0);
    EXPECT_EQ(line->orientation, 0.5);
    EXPECT_EQ(Positions(line), (std::vector<double>{100, 94, 88}));
    EXPECT_DOUBLE_EQ(line->x0, 88);
    EXPECT_EQ(rtl.ReadingLines().at(0)->reversed, 1);

    // Downwards: orientation 0.75, positions 0.15 of the size below each origin.
    TestTextPage down;
    down.Show({{0, 100, 0, -10, {0x4E2D}}, {0, 90, 0, -10, {0x6587}}, {0, 80, 0, -10, {0x5B57}}});
    line = down.ContentLines().at(0);
    EXPECT_EQ(line->orientation, 0.75);
    EXPECT_EQ(Positions(line), (std::vector<double>{98.5, 88.5, 78.5}));
    EXPECT_DOUBLE_EQ(line->y0, 78.5);

    // Upwards advances whose second glyph lies below the first: the first
    // position is corrected to the box's bottom and the line reads downwards.
    TestTextPage corrected;
    corrected.Show({{0, 100, 0, 10, {'a'}}, {0, 90, 0, 10, {'b'}}});
    line = corrected.ContentLines().at(0);
    EXPECT_EQ(line->orientation, 0.75);
    EXPECT_EQ(Positions(line), (std::vector<double>{100, 90}));

    // Upwards: orientation 0.25, positions at each glyph's top.
    TestTextPage up;
    up.Show({{0, 0, 0, 10, {'a'}}, {0, 10, 0, 10, {'b'}}});
    line = up.ContentLines().at(0);
    EXPECT_EQ(line->orientation, 0.25);
    EXPECT_EQ(Positions(line), (std::vector<double>{10, 20}));
}

TEST(PdfTextCollector, TheCtmTurnsAdvancesAndScalesTheSize)
{
    TestTextPage page;
    page.state.ConcatCTM(0, 2, -2, 0, 0, 0);  // a quarter turn, doubled
    page.Show({{0, 0, 6, 0, {'a'}}, {0, 12, 6, 0, {'b'}}});
    const CSLTextLine* line = page.ContentLines().at(0);
    EXPECT_DOUBLE_EQ(line->size, 20);
    EXPECT_EQ(line->orientation, 0.25);
    EXPECT_EQ(Positions(line), (std::vector<double>{12, 24}));
}

TEST(PdfTextCollector, ALigatureBecomesEqualCharacters)
{
    TestTextPage page;
    page.Show({{0, 0, 12, 0, {'f', 'i'}}, {12, 0, 18, 0, {'f', 'f', 'l'}}});
    const CSLTextLine* line = page.ContentLines().at(0);
    EXPECT_EQ(LineText(line), u"fiffl");
    EXPECT_EQ(Positions(line), (std::vector<double>{6, 12, 18, 24, 30}));
}

TEST(PdfTextCollector, ANestedRunDoesNotSplitTheLine)
{
    TestTextPage page;
    const int32_t a = 'A', b = 'B', c = 'C';
    page.collector.BeginRun(&page.state, nullptr);
    page.collector.AddGlyphs(&page.state, 0, 0, 6, 0, 0, 0, &a, 1);
    page.collector.BeginRun(&page.state, nullptr);
    page.collector.AddGlyphs(&page.state, 6, 0, 6, 0, 0, 0, &b, 1);
    page.collector.EndRun();
    page.collector.AddGlyphs(&page.state, 12, 0, 6, 0, 0, 0, &c, 1);
    page.collector.EndRun();
    ASSERT_EQ(page.ContentLines().size(), 1u);
    EXPECT_EQ(LineText(page.ContentLines()[0]), u"ABC");
    EXPECT_EQ(page.collector.current, nullptr);
}

TEST(PdfTextCollector, EmptyRunsAndStrayCallsKeepNothing)
{
    TestTextPage page;
    page.Show({});
    page.collector.AddGlyphs(&page.state, 0, 0, 6, 0, 0, 0, nullptr, 3);  // no run open
    page.collector.EndRun();
    page.Show({{0, 0, 6, 0, {}}});
    EXPECT_TRUE(page.ContentLines().empty());
    EXPECT_TRUE(page.ReadingLines().empty());
    page.collector.Finish();
    EXPECT_EQ(page.collector.GetPageText(true), u"");
}

TEST(PdfTextCollector, LinesGrowPastTheirFirstCapacity)
{
    TestTextPage page;
    std::u16string text(100, u'x');
    page.ShowAcross(text, 0, 0, 1);
    const CSLTextLine* line = page.ContentLines().at(0);
    EXPECT_EQ(line->count, 100);
    EXPECT_EQ(line->capacity, 112);
    EXPECT_EQ(line->positions[99], 100);
}

TEST(PdfTextCollector, ReadingOrderRunsTopDownAndLeftToRight)
{
    TestTextPage page;
    page.ShowAcross(u"bottom", 0, 0);
    page.ShowAcross(u"right", 200, 100);
    page.ShowAcross(u"top", 0, 100);
    page.ShowAcross(u"middle", 0, 50);
    std::vector<std::u16string> reading, content;
    for (const CSLTextLine* line : page.ReadingLines())
        reading.push_back(LineText(line));
    for (const CSLTextLine* line : page.ContentLines())
        content.push_back(LineText(line));
    EXPECT_EQ(reading, (std::vector<std::u16string>{u"top", u"right", u"middle", u"bottom"}));
    EXPECT_EQ(content, (std::vector<std::u16string>{u"bottom", u"right", u"top", u"middle"}));
}

TEST(PdfTextCollector, FinishJoinsFragmentsOfOneLine)
{
    const struct {
        const char* what;
        double gap;
        double secondSize;
        std::u16string reading;
        size_t readingLines;
    } cases[] = {
        {"touching", 0, 10, u"HelloWorld", 1},
        {"a small gap", 2, 10, u"HelloWorld", 1},
        {"a word gap", 4, 10, u"Hello World", 1},
        {"a column gap", 20, 10, u"Hello", 2},
        {"sizes apart", 4, 30, u"Hello", 2},
    };
    for (const auto& c : cases) {
        TestTextPage page;
        page.ShowAcross(u"Hello", 0, 0);
        page.state.fontSize = c.secondSize;
        page.ShowAcross(u"World", 30 + c.gap, 0, 6 * c.secondSize / 10);
        page.collector.Finish();
        const auto reading = page.ReadingLines();
        ASSERT_EQ(reading.size(), c.readingLines) << c.what;
        EXPECT_EQ(LineText(reading[0]), c.reading) << c.what;
    }
    // The joined line's space starts where the second fragment does, and the
    // box covers both.
    TestTextPage page;
    page.ShowAcross(u"ab", 0, 0);
    page.ShowAcross(u"cd", 16, 0);
    page.collector.Finish();
    for (const CSLTextLine* line : {page.ReadingLines().at(0), page.ContentLines().at(0)}) {
        EXPECT_EQ(LineText(line), u"ab cd");
        EXPECT_EQ(Positions(line), (std::vector<double>{6, 12, 16, 22, 28}));
        EXPECT_DOUBLE_EQ(line->x0, 0);
        EXPECT_DOUBLE_EQ(line->x1, 28);
    }
    EXPECT_EQ(page.collector.contentTail, page.collector.contentHead);
}

TEST(PdfTextCollector, FinishJoinsVerticalFragments)
{
    TestTextPage page;
    page.Show({{0, 100, 0, -10, {0x4E2D}}, {0, 90, 0, -10, {0x6587}}});
    page.Show({{0, 80, 0, -10, {0x5B57}}});
    page.collector.Finish();
    ASSERT_EQ(page.ContentLines().size(), 1u);
    EXPECT_EQ(LineText(page.ContentLines()[0]), u"中文字");
    EXPECT_EQ(LineText(page.ReadingLines().at(0)), u"中文字");
}

TEST(PdfTextCollector, LinesShownAfterFinishAreKeptInReadingOrder)
{
    TestTextPage page;
    page.ShowAcross(u"ab", 0, 100);
    page.ShowAcross(u"cd", 14, 100);
    page.collector.Finish();
    page.ShowAcross(u"top", 0, 200);
    page.ShowAcross(u"low", 0, 0);
    std::vector<std::u16string> reading;
    for (const CSLTextLine* line : page.ReadingLines())
        reading.push_back(LineText(line));
    EXPECT_EQ(reading, (std::vector<std::u16string>{u"top", u"abcd", u"low"}));
}

TEST(PdfTextCollector, ClearDropsEverything)
{
    TestTextPage page;
    page.ShowAcross(u"Hello", 0, 0);
    page.collector.BeginRun(&page.state, nullptr);
    page.collector.SelectRect(-100, -100, 100, 100);
    ASSERT_NE(page.collector.GetResults(), nullptr);
    page.collector.Clear();
    EXPECT_EQ(page.collector.current, nullptr);
    EXPECT_EQ(page.collector.readingHead, nullptr);
    EXPECT_EQ(page.collector.contentHead, nullptr);
    EXPECT_EQ(page.collector.contentTail, nullptr);
    EXPECT_EQ(page.collector.lastInserted, nullptr);
    EXPECT_EQ(page.collector.GetResults(), nullptr);
    page.ShowAcross(u"again", 0, 0);
    EXPECT_EQ(LineText(page.ContentLines().at(0)), u"again");
}

TEST(PdfTextCollector, ColumnsReadBandByBandAndKeepTheirContentOrder)
{
    TestTextPage page;
    page.ShowAcross(u"left one", 0, 100);
    page.ShowAcross(u"left two", 0, 80);
    page.ShowAcross(u"right one", 300, 100);
    page.ShowAcross(u"right two", 300, 80);
    page.collector.Finish();
    std::vector<std::u16string> reading;
    for (const CSLTextLine* line : page.ReadingLines())
        reading.push_back(LineText(line));
    EXPECT_EQ(reading, (std::vector<std::u16string>{u"left one", u"right one", u"left two", u"right two"}));
    EXPECT_EQ(page.collector.GetPageText(true), u"left one\r\nleft two\r\nright one\r\nright two");
}

TEST(PdfTextCollector, HostileCoordinatesAndCodesKeepTheCollectorUsable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    TestTextPage page;
    page.Show({{nan, 0, 6, 0, {'a'}}, {0, nan, 6, 0, {'b'}}, {inf, -inf, nan, inf, {'c'}}, {1e308, 1e308, 1e308, 0, {-5}}});
    page.Show({{0, 0, 6, 0, {0x7FFFFFFF, 0x110000}}});
    const int32_t many[12] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    page.collector.BeginRun(&page.state, nullptr);
    page.collector.AddGlyphs(&page.state, 0, 50, 12, 0, 0, 0, many, 12);  // at most 8 values
    page.collector.EndRun();
    page.collector.Finish();
    page.collector.GetPageText(true);
    page.collector.GetTextInRect(-inf, -inf, inf, inf);
    page.collector.Select(nan, nan, 10, 10, 1);
    page.collector.Select(-inf, inf, inf, -inf, 0);
    page.collector.HitTestRect(nan, 0, 0, nan);
    const int32_t pattern[] = {'x', 'x'};
    page.collector.FindText(pattern, 2, false, true, true, -3, -7, -1, 1);
    page.collector.FindTextInRegion(pattern, 2, false, false, true, false, false, nan, nan, nan, nan, -5, 2);
    const CSLTextLine* eight = page.ContentLines().back();
    EXPECT_EQ(LineText(eight), u"xxxxxxxx");
}
