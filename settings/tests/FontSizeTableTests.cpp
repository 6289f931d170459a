/*
 * Checks three helpers of the settings code: the search for a point size, the sorted list of names
 * and the copying of text into fixed-size fields.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "settings/FontSizeTable.h"
#include "settings/NameOrder.h"
#include "settings/TemplateRecords.h"

namespace {

TEST(FontSizeTableTest, LookupStartsAtTheGivenEntry)
{
    // `start` is the first index searched, so 9.0 is found at 11 from 0 but at 21 from 16, and
    // 42.0, at index 0, is missed from 16. A difference of 0.000001 still matches, 0.00002 does
    // not.
    struct Case { double points; int start; int expected; } cases[] = {
        {9.0, 0, 11}, {9.0, 16, 21}, {13.0, 0, -1}, {42.0, 0, 0}, {72.0, 16, 36}, {42.0, 16, -1},
        {10.5, 0, 10}, {10.5, 16, 23}, {5.0, 0, 15}, {10.500001, 0, 10}, {10.50002, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindFontSizeIndex(c.points, c.start), c.expected) << c.points << " from " << c.start;
}

TEST(NameOrderTest, SortedListWithoutDuplicates)
{
    std::vector<std::u16string> list;
    for (const char16_t* name : {u"b", u"A", u"a", u"B", u"Arial", u"a", u"宋体", u"Times New Roman"})
        InsertSortedName(list, name);
    // Case is ignored at first and only breaks ties, lower case first. The second "a" is not
    // added.
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"A", u"Arial", u"b", u"B", u"Times New Roman", u"宋体"}));
    EXPECT_EQ(FindSortedName(list, u"B"), 4);
    EXPECT_EQ(FindSortedName(list, u"c"), -1);
    EXPECT_FALSE(InsertSortedName(list, u"Arial"));
}

TEST(TemplateRecordsTest, CopyTextCutsAtTheFieldAndKeepsPairs)
{
    // Room for four units and the closing zero.
    char16_t field[5];
    EXPECT_TRUE(CopyText(field, u"abcd"));
    EXPECT_EQ(FieldText(field), u"abcd");
    EXPECT_FALSE(CopyText(field, u"abcdef"));
    EXPECT_EQ(FieldText(field), u"abcd");
    // The last character takes two units and only one is free, so both are dropped.
    EXPECT_FALSE(CopyText(field, u"abc\U0001F600"));
    EXPECT_EQ(FieldText(field), u"abc");
}

}  // namespace
