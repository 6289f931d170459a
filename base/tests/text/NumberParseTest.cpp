/*
 * Checks the number readers for wide and narrow text: they skip leading blanks, stop at the first
 * character that does not fit, and give 0 when there is no number or the text is null.
 */
#include "base/NumberParse.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberParse, Doubles)
{
    // An exponent without digits is ignored, so 3e reads as 3, and a value too large is held at
    // 1e308.
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"  -1.25e2", -125.0}, {u"3e", 3.0},  {u"1e400", 1e308}, {u"5e-3", 0.005}, {u"abc", 0.0},
        {u"\t+.5x", 0.5},       {u"12]", 12.0}, {u"", 0.0},       {u"-0.125", -0.125},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseDoubleW(c.text), c.value);
    EXPECT_DOUBLE_EQ(ParseDoubleW(nullptr), 0.0);
}

TEST(NumberParse, Integers)
{
    EXPECT_EQ(ParseIntW(u"\t+42x"), 42);
    EXPECT_EQ(ParseIntW(u"-"), 0);
    EXPECT_EQ(ParseIntW(u" -17"), -17);
    EXPECT_EQ(ParseIntW(u"4294967297"), 1);  // wraps in 32 bits
    EXPECT_EQ(ParseIntW(nullptr), 0);
}

TEST(NumberParse, NarrowReaderReportsWhereItStopped)
{
    int32_t end = -1;
    EXPECT_DOUBLE_EQ(ParseDoubleA(" 2.5e1 rest", &end), 25.0);
    // The blank is index 0 and the number fills 1 to 5, so reading stops at 6.
    EXPECT_EQ(end, 6);
    EXPECT_DOUBLE_EQ(ParseDoubleA("1e309", &end), 1e308);
    EXPECT_DOUBLE_EQ(ParseDoubleA("7e+", &end), 7.0);
    // The incomplete exponent is given back: the stop is at the e, not after the plus.
    EXPECT_EQ(end, 1);
    EXPECT_EQ(SkipBlanksA("   x", 0), 3);
    EXPECT_EQ(SkipBlanksA("   ", 0), -1);
    EXPECT_EQ(SkipBlanksA(nullptr, 0), -1);
}

TEST(NumberParse, BaseZeroReadsLikeTheCLibrary)
{
    // 0x selects hex and a leading 0 octal, so 018 stops at the 8 and gives 1. Fourteen nines are
    // still below 2^47, so a fifteenth is taken, and then growth stops.
    const struct {
        const char16_t* text;
        int64_t value;
    } cases[] = {
        {u"42", 42},      {u" \t-42x", -42}, {u"+0x1F", 31},  {u"0X", 0},     {u"0xg", 0},
        {u"017", 15},     {u"018", 1},       {u"09", 0},      {u"", 0},       {u"abc", 0},
        {u"99999999999999999999", 999999999999999},  // stops growing past 2^47
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIntBaseZeroW(c.text), c.value) << std::u16string(c.text).size();
    EXPECT_EQ(ParseIntBaseZeroW(nullptr), 0);
}

}  // namespace
