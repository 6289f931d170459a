// Queries of the page text: page text, text in a rectangle, hit tests and
// selections by drag and by rectangle; the text page's probes.
#include <gtest/gtest.h>

#include <cstring>

#include "TextTestSupport.h"

namespace {

// Three lines of 6-unit glyphs, size 10, baselines 100, 80 and 60.
class ThreeLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.ShowAcross(u"Hello world", 0, 100);
        page.ShowAcross(u"Second line", 0, 80);
        page.ShowAcross(u"Third", 0, 60);
        page.collector.Finish();
    }
    std::vector<std::u16string> Texts(const CHULTextRects* rects)
    {
        std::vector<std::u16string> texts;
        for (int32_t i = 0; rects != nullptr && i < rects->GetCount(); ++i)
            texts.push_back(rects->GetAt(i)->text);
        return texts;
    }
    TestTextPage page;
};

}  // namespace

TEST_F(ThreeLines, PageTextBreaksBetweenBands)
{
    EXPECT_EQ(page.collector.GetPageText(true), u"Hello world\r\nSecond line\r\nThird");
    EXPECT_EQ(page.collector.GetPageText(false), u"Hello worldSecond lineThird");
}

TEST(PdfTextQueries, PageTextKeepsFragmentsOfOneBandTogether)
{
    TestTextPage page;
    page.ShowAcross(u"left", 0, 100);
    page.ShowAcross(u"right", 300, 100);
    page.ShowAcross(u"sub", 330, 98);  // the same band, a little lower
    page.ShowAcross(u"next", 0, 50);
    page.collector.Finish();
    EXPECT_EQ(page.collector.GetPageText(true), u"leftrightsub\r\nnext");
}

TEST(PdfTextQueries, TextInRectSeparatesPiecesOfABandWithFourSpaces)
{
    TestTextPage page;
    page.ShowAcross(u"ab", 0, 100);
    page.ShowAcross(u"cd", 100, 100);
    page.ShowAcross(u"below", 0, 60);
    page.ShowAcross(u"far", 0, 0);
    page.collector.Finish();
    EXPECT_EQ(page.collector.GetTextInRect(-1, 90, 200, 120), u"ab    cd");
    EXPECT_EQ(page.collector.GetTextInRect(-1, 50, 200, 120), u"ab    cd\r\nbelow\r\n");
    // Characters whose middle lies outside the rectangle are left out.
    EXPECT_EQ(page.collector.GetTextInRect(4, 50, 22, 70), u"elo");
    EXPECT_EQ(page.collector.GetTextInRect(-1, 200, 200, 300), u"");
}

TEST_F(ThreeLines, HitTests)
{
    EXPECT_TRUE(page.collector.HitTestPoint(10, 100));
    EXPECT_FALSE(page.collector.HitTestPoint(0, 100));  // the line's left edge
    EXPECT_FALSE(page.collector.HitTestPoint(10, 109.5));
    EXPECT_FALSE(page.collector.HitTestPoint(200, 100));
    const struct {
        double x, y;
        bool hit;
    } cases[] = {{10, 100, true},   // on a character
                 {-3, 100, true},   // before the start, within a cell
                 {-30, 100, false},
                 {10, 113, true},   // above, within half the height
                 {10, 130, false},
                 {-5, 113, true},   // near the corner
                 {-20, 130, false}};
    for (const auto& c : cases)
        EXPECT_EQ(page.collector.HitTestRect(c.x, c.y, c.x + 50, c.y - 50), c.hit) << c.x << "," << c.y;
}

TEST_F(ThreeLines, ADragSelectsFromTheStartToTheEndCharacter)
{
    // From the end of the first line into the third line's "h".
    const CHULTextRects* rects = page.collector.Select(65, 100, 11, 60, 1);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(Texts(rects), (std::vector<std::u16string>{u"d", u"Second line", u"Th"}));
    const CHULTextRect* first = rects->GetAt(0);
    EXPECT_DOUBLE_EQ(first->x0, 60);
    EXPECT_DOUBLE_EQ(first->x1, 66);
    const CHULTextRect* middle = rects->GetAt(1);
    EXPECT_DOUBLE_EQ(middle->x0, 0);
    EXPECT_DOUBLE_EQ(middle->x1, 66);
    EXPECT_DOUBLE_EQ(middle->y0, 76.5);
    EXPECT_DOUBLE_EQ(middle->y1, 89.5);
    const CHULTextRect* last = rects->GetAt(2);
    EXPECT_DOUBLE_EQ(last->x0, 0);
    EXPECT_DOUBLE_EQ(last->x1, 12);
    // The reversed drag selects the same text.
    EXPECT_EQ(Texts(page.collector.Select(11, 60, 65, 100, 1)), (std::vector<std::u16string>{u"d", u"Second line", u"Th"}));
    // Within one line, backwards.
    EXPECT_EQ(Texts(page.collector.Select(40, 100, 13, 100, 1)), (std::vector<std::u16string>{u"llo w"}));
}

TEST_F(ThreeLines, ADragFromOutsideTheTextStartsAtTheNearestEnd)
{
    // From above the text to below the end of its last line: everything.
    EXPECT_EQ(Texts(page.collector.Select(-50, 300, 29, -100, 1)),
              (std::vector<std::u16string>{u"Hello world", u"Second line", u"Third"}));
    // From just above the second line to just past the end of the third.
    EXPECT_EQ(Texts(page.collector.Select(13, 90.5, 33, 60, 1)),
              (std::vector<std::u16string>{u"cond line", u"Third"}));
}

TEST_F(ThreeLines, ARectangleSelectsEachLineItCrosses)
{
    const CHULTextRects* rects = page.collector.SelectRect(13, 95, 40, 65);
    EXPECT_EQ(Texts(rects), (std::vector<std::u16string>{u"cond ", u"ird"}));
    const CHULTextRects* wide = page.collector.Select(-10, 120, 200, 70, 0);
    ASSERT_EQ(wide->GetCount(), 2);
    EXPECT_EQ(wide->GetAt(0)->text, u"Hello world");
    EXPECT_DOUBLE_EQ(wide->GetAt(0)->x0, 0);
    EXPECT_DOUBLE_EQ(wide->GetAt(0)->x1, 66);
    EXPECT_DOUBLE_EQ(wide->GetAt(0)->y0, 96.5);
    EXPECT_DOUBLE_EQ(wide->GetAt(0)->y1, 109.5);
    EXPECT_EQ(wide->GetAt(0)->orientation, 0);
    EXPECT_EQ(page.collector.SelectRect(300, 300, 400, 400)->GetCount(), 0);
}

TEST(PdfTextQueries, QueriesOnAnEmptyPageAnswerNothing)
{
    CHULTextPage text(nullptr);
    text.GetCollector()->Finish();
    EXPECT_EQ(text.GetCollector()->GetPageText(true), u"");
    EXPECT_EQ(text.GetCollector()->Select(0, 0, 10, 10, 1)->GetCount(), 0);
    EXPECT_EQ(text.SelectionOrientation(0, 0, 10, 10), 0);
    EXPECT_EQ(text.HitTestRect(0, 0, 10, 10), 0);
    EXPECT_EQ(text.HasImageAt(0, 0), 0);
    HULTextPageImage image;
    EXPECT_EQ(text.GetImageAt(0, 0, &image), 0);
    HULTextPageLink link;
    EXPECT_EQ(text.GetLinkAt(0, 0, &link), 0);
    EXPECT_EQ(text.Cast(0), &text);
    EXPECT_EQ(text.Cast(4), &text);
    EXPECT_EQ(text.Cast(1), nullptr);
}

TEST(PdfTextQueries, SelectionOrientationOfVerticalText)
{
    CHULTextPage text(nullptr);
    CSLState state;
    state.fontSize = 10;
    CSLTextCollector* c = text.GetCollector();
    c->BeginRun(&state, nullptr);
    for (int i = 0; i < 4; ++i) {
        const int32_t code = 0x4E00 + i;
        c->AddGlyphs(&state, 0, 100 - 10 * i, 0, -10, 0, 0, &code, 1);
    }
    c->EndRun();
    c->Finish();
    EXPECT_EQ(text.SelectionOrientation(5, 95, 5, 75), 0.75);
    EXPECT_EQ(text.HitTestPoint(5, 90), 1);
}

TEST(PdfTextQueries, UpsideDownImageRowsAreReversedInACopyOnce)
{
    // 3 x 2 pixels of 8 bits: rows of 4 bytes.
    const uint8_t rows[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    CPdfReversedRowsCache cache;
    const uint8_t* first = cache.Get(rows, rows, 3, 2, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::memcmp(first, "\4\5\6\0\1\2\3\0", 8), 0);
    EXPECT_EQ(cache.Get(rows, rows, 3, 2, 8), first);
    EXPECT_EQ(std::memcmp(first, "\4\5\6\0\1\2\3\0", 8), 0);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(cache.Get(&rows[4], rows, 0, 2, 8), nullptr);
    EXPECT_EQ(cache.Get(&rows[5], rows, 1 << 30, 1 << 30, 32), nullptr);
}
