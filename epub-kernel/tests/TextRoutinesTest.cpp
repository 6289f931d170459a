/*
 * Checks the text helpers that sort and gather UTF-16 text: null-terminated comparison, range
 * comparison, resource key order and the chunked accumulator. The comparisons are pinned by sign,
 * and the two families use opposite signs for "sorts first", which the cases below fix.
 */
#include "text/TextAccumulator.h"
#include "text/TextCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The range points into the string's own buffer, so the argument must be a named string that
// outlives the range.
EKCharRange Range(const std::u16string& text)
{
    return {text.data(), text.data() + text.size()};
}

TEST(TextRoutinesTest, CompareWide)
{
    const char16_t* same = u"x";
    EXPECT_EQ(CompareWide(same, same, false), 0);
    EXPECT_EQ(CompareWide(nullptr, u"a", false), -1);
    EXPECT_EQ(CompareWide(u"a", nullptr, false), 1);
    EXPECT_LT(CompareWide(u"abc", u"abd", false), 0);
    EXPECT_EQ(CompareWide(u"ABC", u"abc", true), 0);
    EXPECT_NE(CompareWide(u"ABC", u"abc", false), 0);
    EXPECT_GT(CompareWide(u"\uFFFF", u"a", false), 0);  // unsigned units
    EXPECT_LT(CompareWide(u"ab", u"abc", false), 0);
    EXPECT_TRUE(WideLessNoCase(u"Apple", u"banana"));
    EXPECT_FALSE(WideLessNoCase(u"a", nullptr));
    // Case counts here: B is 0x42 and a is 0x61, so the capital sorts first.
    EXPECT_TRUE(WideLess(u"B", u"a"));
    EXPECT_TRUE(WideLess(nullptr, u"a"));
    EXPECT_FALSE(WideLess(u"a", nullptr));
}

TEST(TextRoutinesTest, CompareRangeNoCase)
{
    const std::u16string table = u"Table", upper = u"TABLE", row = u"table-row", underscore = u"table_row",
                         prefix = u"tab";
    EXPECT_EQ(CompareRangeNoCase(Range(table), Range(upper)), 0);
    EXPECT_NE(CompareRangeNoCase(Range(row), Range(underscore)), 0);
    // A positive result means that the first argument sorts first, the reverse of CompareWide,
    // where "ab" against "abc" is negative.
    EXPECT_GT(CompareRangeNoCase(Range(prefix), Range(table)), 0);  // a proper prefix sorts first
    EXPECT_LT(CompareRangeNoCase(Range(table), Range(prefix)), 0);
    EXPECT_GT(CompareRangeNoCase(EKCharRange{}, Range(table)), 0);
    EXPECT_LT(CompareRangeNoCase(Range(table), EKCharRange{}), 0);
    EXPECT_EQ(CompareRangeNoCase(Range(table), Range(table)), 0);
    const std::u16string a = u"a", b = u"B";
    EXPECT_GT(CompareRangeNoCase(Range(a), Range(b)), 0);
}

TEST(TextRoutinesTest, ResourceKeyOrder)
{
    const EKResourceKey a{u"Sans", 1, 2}, b{u"Serif", 1, 2}, c{u"Aa", 2, 2}, d{u"Zz", 9, 1};
    // 1 is below 2 in the second number, so d leads although its 9 and its name Zz are the larger.
    EXPECT_TRUE(ResourceKeyLess(d, a));  // second number first
    EXPECT_TRUE(ResourceKeyLess(a, c));  // then the first number
    EXPECT_TRUE(ResourceKeyLess(a, b));  // then the name
    EXPECT_FALSE(ResourceKeyLess(a, a));
}

TEST(TextRoutinesTest, Accumulator)
{
    EKTextAccumulator text;
    text.Append(2, u"ab");
    // A null chunk counts as a chunk but adds no length: three chunks, 2 + 0 + 2 units.
    text.Append(5, nullptr);
    text.Append(2, u"cdef");
    EXPECT_EQ(text.ChunkCount(), 3);
    EXPECT_EQ(text.TotalLength(), 4);
    CWideString joined(u"old");
    text.Join(joined);
    EXPECT_EQ(std::u16string(joined.GetText()), u"abcd");
    text.Clear();
    EXPECT_EQ(text.ChunkCount(), 0);
    text.Join(joined);
    EXPECT_TRUE(joined.IsEmpty());
}

}  // namespace
