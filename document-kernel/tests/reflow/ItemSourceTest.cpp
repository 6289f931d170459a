// The item source of the stream block processor: items in order, skipped
// characters, the rest of a partly consumed piece and the end at a page break.
#include <gtest/gtest.h>

#include "model/QuirStructure.h"
#include "ostral/ContentItems.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"

namespace {

TEST(ItemSourceTest, ItemsComeInOrderUntilAPageBreak)
{
    CQuirPieceStyle style;
    style.Text = std::make_unique<CQuirStyleText>();
    style.Text->Align = 2;
    // The list holds plain pointers, which DestroyReflowItems frees at the end of the test. Both
    // contexts only borrow the list, so it must outlive their use.
    CQuirReflowItemList items = {new CQuirTextPiece(CWideString(u"abc"), 0, 0), new CQuirLineBreakItem(1),
                                 new CQuirPictureItem(nullptr, 1), new CQuirPageBreakItem(),
                                 new CQuirTextPiece(CWideString(u"z"), 0, 0)};
    items[0]->paragraphStyle = &style;
    CQuirLayoutContext context(nullptr);
    context.Items = &items;
    context.SkipCharacters = 1;
    ostral::BlockContentItem item;
    ASSERT_TRUE(NextContentItem(&context, &item));
    // One skipped character turns "abc" into "bc". Item numbers count characters from 0, so "bc"
    // has number 1 and the line break after its two characters has number 3.
    EXPECT_EQ(item.kind, ostral::kContentText);
    EXPECT_EQ(std::u16string(item.text, static_cast<size_t>(item.textLength)), u"bc");
    EXPECT_EQ(item.itemNumber, 1);
    EXPECT_EQ(item.alignment, 2);
    ASSERT_TRUE(NextContentItem(&context, &item));
    EXPECT_EQ(item.kind, ostral::kContentLineBreak);
    EXPECT_EQ(item.itemNumber, 3);
    ASSERT_TRUE(NextContentItem(&context, &item));
    EXPECT_EQ(item.kind, ostral::kContentBox);
    // The page break ends the run but is used up by it, so the next call goes on with "z". The
    // last call fails because the list is at its end.
    EXPECT_FALSE(NextContentItem(&context, &item));
    EXPECT_TRUE(NextContentItem(&context, &item));
    EXPECT_FALSE(NextContentItem(&context, &item));

    CQuirLayoutContext skipping(nullptr);
    skipping.Items = &items;
    // The three letters and the line break use up the 4 characters, so the picture comes first.
    skipping.SkipCharacters = 4;
    ASSERT_TRUE(NextContentItem(&skipping, &item));
    EXPECT_EQ(item.kind, ostral::kContentBox);
    // Neither a missing context nor a context without a list is an error: both simply have no
    // items.
    EXPECT_FALSE(NextContentItem(nullptr, &item));
    CQuirLayoutContext empty(nullptr);
    EXPECT_FALSE(NextContentItem(&empty, &item));
    DestroyReflowItems(items);
}

}  // namespace
