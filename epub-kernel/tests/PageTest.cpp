/*
 * Checks the cursor and lookup of a page without any book or layout: hand-made text, image and
 * path items go in through AddItem and come back through First, Next, Current and Find. First
 * stands before the first item, so Next must succeed before Current gives one; past the end Next
 * keeps returning false and Current null. Find goes by the payload's id and gives null for an
 * unknown one.
 */
#include "page/JOVPage.h"

#include <gtest/gtest.h>

namespace {

EKPageItem* TextItem(int32_t id, const char16_t* characters)
{
    auto* run = new EKTextRun{};
    run->id = id;
    run->characters = characters;
    run->glyphCount = 2;
    run->capacity = 2;
    run->origins = new double[2][2]{{1, 2}, {3, 4}};
    return new EKPageItem{EK_ITEM_TEXT, run, nullptr, nullptr, 0};
}

EKPageItem* ImageItem(int32_t id)
{
    auto* box = new EKImageBox{};
    box->id = id;
    return new EKPageItem{EK_ITEM_IMAGE, box, nullptr, nullptr, 0};
}

EKPageItem* PathItem(int32_t id)
{
    auto* shape = new EKPathShape{};
    shape->id = id;
    shape->points = new EKPathPoint[2]{{EK_PATH_MOVE, 0, 0}, {EK_PATH_LINE, 1, 1}};
    shape->pointCount = 2;
    return new EKPageItem{EK_ITEM_PATH, shape, nullptr, nullptr, 0};
}

TEST(PageTest, EmptyPage)
{
    CJOVPage page;
    page.First();
    EXPECT_FALSE(page.Next());
    EXPECT_EQ(page.Current(), nullptr);
    EXPECT_FALSE(page.Next());
    EXPECT_EQ(page.Find(1), nullptr);
}

TEST(PageTest, WalksItemsInOrderAndRestarts)
{
    CJOVPage page;
    {
        // The run's characters belong to content that is gone before the page.
        const std::u16string content = u"ab";
        // The characters pointer dangles once this block ends, so the checks below may read item
        // kinds but no text.
        page.AddItem(TextItem(1, content.c_str()));
    }
    page.AddItem(ImageItem(2));
    page.AddItem(PathItem(3));
    EXPECT_EQ(page.CountItems(), 3);
    for (int pass = 0; pass < 2; ++pass) {
        page.First();
        std::vector<int32_t> kinds;
        while (page.Next())
            kinds.push_back(page.Current()->kind);
        EXPECT_EQ(kinds, (std::vector<int32_t>{EK_ITEM_TEXT, EK_ITEM_IMAGE, EK_ITEM_PATH}));
        EXPECT_FALSE(page.Next());
        EXPECT_EQ(page.Current(), nullptr);
    }
    ASSERT_NE(page.Find(3), nullptr);
    EXPECT_EQ(page.Find(3)->kind, EK_ITEM_PATH);
    EXPECT_EQ(page.Find(2)->kind, EK_ITEM_IMAGE);
    EXPECT_EQ(page.Find(99), nullptr);
}

}  // namespace
