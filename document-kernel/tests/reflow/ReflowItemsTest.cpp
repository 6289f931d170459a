// The reflow items' identities: kinds, piece types and lengths, and groups
// that copy the pointers of their lists.
#include <gtest/gtest.h>

#include "reflow/ReflowItems.h"

namespace {

TEST(ReflowItemsTest, ItemsAnswerTheirKindsAndLengths)
{
    CQuirTextPiece text(CWideString(u"abc"), 1, 9);
    CQuirLineBreakItem lineBreak(1);
    CQuirPageBreakItem pageBreak;
    CQuirPictureItem picture(nullptr, 4);
    const struct {
        const CQuirReflowItem* item;
        int32_t kind, length;
    } cases[] = {{&text, 3, 3}, {&lineBreak, 1, 1}, {&pageBreak, 2, 0}, {&picture, 4, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.item->GetKind(), c.kind);
        EXPECT_EQ(c.item->GetLength(), c.length);
        EXPECT_EQ(c.item->placement, 1);
        EXPECT_EQ(c.item->layoutValue, 1000);
    }
    EXPECT_EQ(text.GetPieceType(), 9);
    EXPECT_EQ(text.flag, 1);
    EXPECT_EQ(text.scale, 1.0f);
    EXPECT_EQ(picture.pageId, 4);
    EXPECT_FALSE(pageBreak.MergeWith(&lineBreak));
}

TEST(ReflowItemsTest, GroupsCopyThePointersOfTheirLists)
{
    CQuirLineBreakItem first(0);
    CQuirTextPiece second(CWideString(u"x"), 0, 0);
    const CQuirReflowItemList items = {&first, &second};
    CQuirFlagGroupItem flagged(items, 2);
    CQuirIntGroupItem counted(items, 5);
    CQuirRubyItem ruby(3, items, {}, 1);
    EXPECT_EQ(flagged.children, items);
    EXPECT_EQ(counted.children, items);
    EXPECT_EQ(ruby.base, items);
    EXPECT_TRUE(ruby.annotation.empty());
    EXPECT_EQ(flagged.GetKind(), 5);
    EXPECT_EQ(counted.GetKind(), 6);
    EXPECT_EQ(ruby.GetKind(), 7);
    EXPECT_EQ(flagged.groupFlag, 2);
    EXPECT_EQ(counted.groupValue, 5);
    EXPECT_EQ(ruby.rubyAlignment, 3);
}

}  // namespace
