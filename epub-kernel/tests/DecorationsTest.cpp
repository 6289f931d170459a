// Case tables of list markers, border and background collection and the
// figures that border segments become.
#include "layout/Decorations.h"
#include "kernel/LayoutContext.h"
#include "style/StyleRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Width word 1 makes the numeric width count: BorderSideStyles shows word 1 with width 3 giving 3,
// while words 2, 3 and 4 give 1, 1.5 and 2 whatever the number says. Callers vary only the style,
// the red part and the width.
EKBorderSide Side(int32_t style, int32_t red = 0, double width = 2)
{
    EKBorderSide side;
    side.widthWord = 1;
    side.width = EKLength{4, width};
    side.style = style;
    side.color = EKColor{2, 255, red, 0, 0};
    return side;
}

// The record points at the groups inside the same object, so a copy would still refer to the first
// object's groups. Keep an instance in place for as long as its record is in use. A group is
// linked only by its setter, which lets a test leave it out.
struct Decorated {
    EKStyleRecord record;
    EKBorderGroup border;
    EKBackgroundGroup background;

    Decorated& Border(const EKBorderSide& side)
    {
        // The record is linked to the group rather than given a copy, so a test may replace one
        // side after this call and the record sees it, as KeysAndLayers does with the top and left
        // sides.
        border.left = border.top = border.right = border.bottom = side;
        record.border = &border;
        return *this;
    }
    Decorated& Background(EKColor colour)
    {
        background.color = colour;
        record.background = &background;
        return *this;
    }
};

// The page's content starts at 20 and is 700 high, so a box that continues on the next page is cut
// at 720.
const DecorationPage kPage{20, 700};

// A missing edge is written as a dash, so the text always has four places in the order left, top,
// right, bottom. The line-through flag is not shown.
std::string Edges(const BorderSegment& s)
{
    return std::string{s.left ? 'L' : '-', s.top ? 'T' : '-', s.right ? 'R' : '-', s.bottom ? 'B' : '-'};
}

}  // namespace

TEST(DecorationsTest, MarkerTexts)
{
    struct Case {
        int32_t number, type;
        std::u16string text;
    };
    // Every marker is five characters wide, also when nothing is drawn. A number outside a type's
    // range gives five blanks rather than an error: type 5 covers 1 to 99, type 7 ends at 10, type
    // 8 at 12 and type 10 at 26.
    const Case cases[] = {
        {3, 5, u"  3. "},        {12, 5, u" 12. "},       {99, 5, u" 99. "},       {100, 5, u"     "},
        {0, 5, u"     "},        {3, 6, u" 03. "},        {12, 6, u" 12. "},       {2, 2, u"  \u2022  "},
        {7, 3, u"  \u25E6  "},   {1, 4, u"  \u25AA  "},   {10, 7, u"  \u2179. "},  {11, 7, u"     "},
        {11, 8, u"  \u216A. "},  {12, 8, u"  \u216B. "},  {13, 8, u"     "},       {3, 9, u"  \u03B3. "},
        {26, 10, u"  z. "},      {27, 10, u"     "},      {2, 11, u"  B. "},       {5, 1, u"     "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerText(c.number, c.type), c.text) << c.number << " type " << c.type;
}

TEST(DecorationsTest, BorderSideStyles)
{
    EKLayoutContext context;
    struct Case {
        int32_t style, widthWord, code;
        double width;
    };
    // Columns are style, width word, expected code, expected width. Code 0 means no line, but the
    // width is still worked out: style 1 with word 2 has code 0 and width 1. Whether a side is
    // drawn must therefore be judged by the code.
    const Case cases[] = {{3, 2, 2, 1}, {4, 3, 3, 1.5}, {6, 4, 4, 2}, {5, 1, 1, 3}, {7, 2, 1, 1},
                          {10, 2, 1, 1}, {1, 2, 0, 1},  {2, 0, 0, 0}, {11, 4, 0, 2}};
    for (const Case& c : cases) {
        // Each case gets the numeric width 3, so a word that wrongly fell back to it would show up
        // against the expected 0, 1, 1.5 or 2.
        EKBorderSide side = Side(c.style, 0, 3);
        side.widthWord = c.widthWord;
        const BorderLine line = BorderSideStyle(context, side);
        EXPECT_EQ(line.code, c.code) << c.style;
        EXPECT_DOUBLE_EQ(line.width, c.width) << c.style << " word " << c.widthWord;
    }
}

TEST(DecorationsTest, BoxOverThreePagesLeavesOutItsInnerEdges)
{
    DecorationMaps maps;
    Decorated style;
    style.Border(Side(5)).Background(EKColor{2, 255, 0, 200, 0});
    // The box spans x 10 to 300 and runs from y 400 on page 2 to y 100 on page 4. Its bottom may
    // be smaller than its top because each belongs to its own page.
    EmitBoxDecorations(&maps, DecorationBox{10, 300, 2, 4, 400, 100}, kPage, &style.record, 0);
    ASSERT_EQ(maps.borders[0].size(), 1u);  // four equal sides, one key
    const auto& pages = maps.borders[0].begin()->second;
    ASSERT_EQ(pages.size(), 3u);
    // Only the first page has the top edge and only the last has the bottom one; the page between
    // keeps just the two sides.
    const char* edges[] = {"LTR-", "L-R-", "L-RB"};
    // Page 2 runs from the box's top to the page's end, 20 + 700 = 720. Page 3 is filled from 20
    // to 720, and page 4 goes from 20 to the box's bottom at 100.
    const double tops[] = {400, 20, 20}, bottoms[] = {720, 720, 100};
    for (int32_t page = 2; page <= 4; ++page) {
        ASSERT_EQ(pages.at(page).size(), 1u);
        const BorderSegment& s = pages.at(page)[0];
        EXPECT_EQ(Edges(s), edges[page - 2]) << page;
        EXPECT_DOUBLE_EQ(s.y0, tops[page - 2]);
        EXPECT_DOUBLE_EQ(s.y1, bottoms[page - 2]);
        EXPECT_DOUBLE_EQ(s.x0, 10);
        EXPECT_DOUBLE_EQ(s.x1, 300);
        // The background is cut into the same page slices as the border.
        ASSERT_EQ(maps.backgrounds[0].at(page).size(), 1u);
        EXPECT_DOUBLE_EQ(maps.backgrounds[0].at(page)[0].y0, tops[page - 2]);
    }
    EXPECT_TRUE(maps.borders[1].empty());
    EXPECT_TRUE(maps.backgrounds[1].empty());
}

TEST(DecorationsTest, KeysAndLayers)
{
    DecorationMaps maps;
    Decorated black, also, red, transparent, none;
    black.Border(Side(5));
    // A second record with equal values: both boxes must land under one key, so keys are compared
    // by value and not by the record they came from.
    also.Border(Side(5));
    red.Border(Side(5, 255));
    red.border.top = Side(4, 255);  // one dashed side: a key of its own
    transparent.Background(EKColor{3, 0, 0, 0, 0});
    // Styles 1 and 2 both have code 0, so this border has four sides and nothing to draw.
    none.Border(Side(1));
    none.border.left = Side(2);
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 0, 50}, kPage, &black.record, 0);
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 50, 90}, kPage, &also.record, 0);
    EXPECT_EQ(maps.borders[0].size(), 1u);
    EXPECT_EQ(maps.borders[0].begin()->second.at(1).size(), 2u);  // one segment per box
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 90, 99}, kPage, &red.record, 1);
    ASSERT_EQ(maps.borders[1].size(), 2u);
    std::string edges;
    // The three solid sides share one key and one segment, and the dashed top gets a segment of
    // its own, so the two texts together cover each side once.
    for (const auto& [key, pages] : maps.borders[1])
        edges += Edges(pages.at(1).at(0)) + " ";
    EXPECT_EQ(edges, "-T-- L-RB ");  // keys in style-code order: dashed, then solid
    // None of the next four calls may add anything: a transparent colour, sides without a line, a
    // first page of 0 and a null record.
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 0, 9}, kPage, &transparent.record, 0);
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 0, 9}, kPage, &none.record, 0);
    // Page 1 is valid, yet the first page 0 drops the whole box. A slice kept for page 1 would
    // join black's key and raise the count of 2 below.
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 0, 1, 0, 9}, kPage, &black.record, 0);
    EmitBoxDecorations(&maps, DecorationBox{0, 100, 1, 1, 0, 9}, kPage, nullptr, 0);
    EXPECT_TRUE(maps.backgrounds[0].empty());
    EXPECT_EQ(maps.borders[0].size(), 1u);
    EXPECT_EQ(maps.borders[0].begin()->second.at(1).size(), 2u);
    maps.Clear();
    EXPECT_TRUE(maps.borders[0].empty() && maps.borders[1].empty());
}

TEST(DecorationsTest, SegmentFiguresOpenAndCloseAsTheirEdgesSay)
{
    struct Case {
        uint8_t left, top, right, bottom, lineThrough;
        double offset;
        std::string ops;  // operators, a close record with its x
    };
    // Sides that meet are drawn in one stroke and opposite sides become separate figures. Each
    // figure ends with a close record, but only the full box is really closed: left, top and right
    // give a move, three lines and a close marked 0.
    const Case cases[] = {
        {1, 1, 1, 1, 0, 0, "m l l l l c1"},
        {1, 1, 1, 0, 0, 0, "m l l l c0"},
        {1, 0, 1, 0, 0, 0, "m l c0 m l c0"},
        {0, 1, 1, 1, 0, 0, "m l l l c0"},
        {1, 0, 1, 1, 0, 0, "m l l l c0"},
        {0, 0, 0, 1, 0, 0, "m l c0"},
        {0, 0, 0, 0, 1, 0, "m l c0"},
        {0, 1, 0, 1, 1, 2, "m l c0 m l c0 m l c0"},
    };
    for (const Case& c : cases) {
        BorderSegment s{10, 20, 110, 70, c.left, c.top, c.right, c.bottom, c.lineThrough};
        std::vector<EKPathPoint> points;
        AppendSegmentPath(&points, s, c.offset, 1);
        std::string ops;
        for (const EKPathPoint& p : points) {
            ops += ops.empty() ? "" : " ";
            ops += p.op == EK_PATH_MOVE ? "m" : p.op == EK_PATH_LINE ? "l" : p.op == EK_PATH_CLOSE ? "c" : "?";
            // On a close record x is no coordinate but a flag: 1 joins the end to the start, 0
            // leaves the figure open.
            if (p.op == EK_PATH_CLOSE)
                ops += p.x == 1 ? "1" : "0";
        }
        EXPECT_EQ(ops, c.ops) << Edges(s);
    }
    // A right-left-bottom figure starts at the right edge's top, runs down,
    // along the bottom and up the left edge; a pass is inset by its offset.
    std::vector<EKPathPoint> points;
    // With offset 2 and scale 0.5 the right edge is (110 - 2) * 0.5 = 54, the top (20 + 2) * 0.5 =
    // 11, the bottom (70 - 2) * 0.5 = 34 and the left (10 + 2) * 0.5 = 6. The top is inset
    // although this segment has no top edge.
    AppendSegmentPath(&points, BorderSegment{10, 20, 110, 70, 1, 0, 1, 1, 0}, 2, 0.5);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points[0].x, 54);
    EXPECT_DOUBLE_EQ(points[0].y, 11);
    EXPECT_DOUBLE_EQ(points[1].y, 34);
    EXPECT_DOUBLE_EQ(points[2].x, 6);
    EXPECT_DOUBLE_EQ(points[3].y, 11);
}

TEST(DecorationsTest, InlineDecorations)
{
    EKLayoutContext context;
    Decorated style;
    EXPECT_EQ(DecorationFlags(nullptr), 0);
    EXPECT_EQ(DecorationFlags(&style.record), 0);
    EKTextGroup text;
    text.decoration = 1 | 8;  // underline, line-through
    style.record.text = &text;
    EXPECT_EQ(DecorationFlags(&style.record), 4);
    text.decoration = 1 | 16;  // none wins
    EXPECT_EQ(DecorationFlags(&style.record), 0);
    text.decoration = 4;
    style.Background(EKColor{2, 255, 1, 2, 3}).Border(Side(5));
    // The text line accounts for 4 of the 7, as seen above; the background and border add the
    // other 3.
    EXPECT_EQ(DecorationFlags(&style.record), 7);

    // Overline: the top edge under a thin solid key of the font colour; a
    // negative padding widens the box of the border and background.
    EKFontGroup font;
    font.color = EKColor{2, 255, 9, 9, 9};
    style.record.font = &font;
    EKBoxEdges padding;
    // Only the negative side moves the box: x0 becomes 10 - 3 = 7, while the bottom padding of 5
    // leaves y1 at 40.
    padding.left = EKLength{4, -3};
    padding.bottom = EKLength{4, 5};
    style.record.padding = &padding;
    DecorationMaps maps;
    const double rect[4] = {10, 20, 50, 40};
    EmitInlineDecoration(&maps, context, &style.record, 7, rect, 2, 300);
    ASSERT_EQ(maps.borders[1].size(), 2u);
    bool sawLine = false;
    for (const auto& [key, pages] : maps.borders[1]) {
        const BorderSegment& s = pages.at(2).at(0);
        // The border made by Side has width word 1, so word 2 picks out the overline's key. The
        // overline keeps the text's own x0 of 10 and ignores the padding.
        if (key.widthWord == 2) {
            sawLine = true;
            EXPECT_EQ(key.color.red, 9);
            EXPECT_EQ(Edges(s), "-T--");
            EXPECT_DOUBLE_EQ(s.x0, 10);
        } else {
            EXPECT_EQ(Edges(s), "LTRB");
            EXPECT_DOUBLE_EQ(s.x0, 7);
            EXPECT_DOUBLE_EQ(s.y1, 40);
        }
    }
    // The loop alone would not prove that the overline branch was ever entered.
    EXPECT_TRUE(sawLine);
    ASSERT_EQ(maps.backgrounds[1].at(2).size(), 1u);
    EXPECT_DOUBLE_EQ(maps.backgrounds[1].at(2)[0].x0, 7);
    EXPECT_TRUE(maps.borders[0].empty() && maps.backgrounds[0].empty());
}
