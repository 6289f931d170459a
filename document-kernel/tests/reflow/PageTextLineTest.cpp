// Lines of page text as story units: entries on pages, hit tests by
// rectangle and corner distance, character positions and the line feed that
// ends a line.
#include <gtest/gtest.h>

#include <cfloat>

#include "reflow/PageTextLine.h"

namespace {

// Three entries: "abcd" and "ef" on page 7, "ghi" on page 8.
class PageTextLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The boxes are left, top, right, bottom. The entries cover character offsets 0 to 3, 4 to
        // 5 and 6 to 8, the numbers the tests below rely on.
        const double first[4] = {0, 0, 10, 10}, second[4] = {20, 0, 30, 10}, third[4] = {0, 50, 10, 60};
        line.AddEntry(new CQuirTextPiece(CWideString(u"abcd"), 0, 0), 7, first);
        line.AddEntry(new CQuirTextPiece(CWideString(u"ef"), 0, 0), 7, second);
        line.AddEntry(new CQuirTextPiece(CWideString(u"ghi"), 0, 0), 8, third);
    }
    CQuirPageTextLine line;
};

TEST_F(PageTextLineTest, CountsPagesAndFinishesWithALineFeed)
{
    EXPECT_EQ(line.GetCharCount(), 9);
    line.FinishLine();
    EXPECT_EQ(line.GetCharCount(), 10);
    ASSERT_NE(line.GetItems(), nullptr);
    // The line feed joins the text of the last piece, so the count grows by one without a new
    // item.
    EXPECT_EQ(std::u16string(static_cast<CQuirTextPiece*>(line.GetItems()->back())->text.GetText()), u"ghi\n");
    std::set<int32_t> pages;
    line.CollectPageIds(pages);
    EXPECT_EQ(pages, (std::set<int32_t>{7, 8}));
    for (int32_t page : {7, 8})
        EXPECT_TRUE(line.ContainsPage(page) && line.StartsOnPage(page));
    // The negated ID of a page that is present, -7, does not match either.
    for (int32_t page : {0, -7, 9})
        EXPECT_FALSE(line.ContainsPage(page));
    int32_t offset = -1;
    EXPECT_TRUE(line.GetPageCharOffset(8, &offset));
    // The offset counts from the page's own first entry: 0 for page 8, although "ghi" starts at 6
    // within the whole line.
    EXPECT_EQ(offset, 0);
    offset = -1;
    EXPECT_FALSE(line.GetPageCharOffset(9, &offset));
    EXPECT_EQ(offset, -1);
    EXPECT_FALSE(line.EndsWithPageBreak());
    EXPECT_EQ(line.GetCharItemPosition(nullptr, 0, nullptr, nullptr), 3);
    line.Clear();
    // Clear drops the list itself, so GetItems returns null here, not an empty list.
    EXPECT_EQ(line.GetItems(), nullptr);
    EXPECT_EQ(line.GetCharCount(), 0);
}

TEST_F(PageTextLineTest, HitTests)
{
    // The fourth point, (5, 15), is 5 across and 15 down from the corner (0, 0), which gives the
    // square root of 250. A page without entries fails but still writes DBL_MAX and offset 0.
    const struct {
        int32_t page;
        double x, y;
        bool hit;
        double distance;
        int32_t offset;
    } cases[] = {
        {7, 10, 10, true, 0, 0},          // the border of the first rectangle
        {7, 25, 5, true, 0, 4},           // inside the second
        {7, 18, 0, true, 2, 4},           // nearest corner: the second's
        {7, 5, 15, true, std::sqrt(25.0 + 225.0), 0},
        {8, 0, 40, true, 10, 6},          // offsets count the entries of page 7
        {9, 0, 0, false, DBL_MAX, 0},
    };
    for (const auto& c : cases) {
        double distance = -1;
        int32_t offset = -1;
        EXPECT_EQ(line.HitTest(c.page, c.x, c.y, &distance, &offset), c.hit) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(distance, c.distance);
        EXPECT_EQ(offset, c.offset);
    }
    double distance = -1;
    // Page 0 with a null offset returns false and leaves the distance as it was, unlike page 9
    // above.
    EXPECT_FALSE(line.HitTest(0, 0, 0, &distance, nullptr));
    EXPECT_EQ(distance, -1);
}

TEST_F(PageTextLineTest, CharacterPositions)
{
    const struct {
        // Within an entry, y grows by the height divided by the length, beginning with the second
        // step: index 2 gives 1 * 10 / 4 = 2.5, and index 8, two into "ghi", gives 50 + 10 / 3.
        // Index 9 is past the end and gives page 0.
        int32_t index, page;
        double x, y;
    } cases[] = {{0, 7, 0, 0}, {1, 7, 0, 0}, {2, 7, 0, 2.5}, {4, 7, 20, 0}, {8, 8, 0, 50 + 10.0 / 3}, {9, 0, 0, 0}};
    for (const auto& c : cases) {
        int32_t page = -1;
        double point[2] = {-1, -1};
        EXPECT_EQ(line.GetCharPosition(c.index, &page, point), 0);
        EXPECT_EQ(page, c.page) << c.index;
        EXPECT_DOUBLE_EQ(point[0], c.x) << c.index;
        EXPECT_DOUBLE_EQ(point[1], c.y) << c.index;
    }
}

TEST(PageTextLine, EmptyPiecesAreNeverChosenAndNullAddsNothing)
{
    CQuirPageTextLine line;
    const double box[4] = {5, 5, 6, 6};
    line.AddEntry(nullptr, 3, box);
    ASSERT_NE(line.GetItems(), nullptr);
    // Adding null creates the list but puts nothing in it.
    EXPECT_TRUE(line.GetItems()->empty());
    line.AddEntry(new CQuirTextPiece(CWideString(u""), 0, 0), 3, box);
    int32_t page = -1;
    double point[2] = {-1, -1};
    EXPECT_EQ(line.GetCharPosition(0, &page, point), 0);
    // The empty piece covers no index, so even index 0 counts as past the end and page 3 is not
    // reported.
    EXPECT_EQ(page, 0);
    line.FinishLine();
    // The line feed goes into the empty piece and becomes the line's single character.
    EXPECT_EQ(line.GetCharCount(), 1);
}

}  // namespace
