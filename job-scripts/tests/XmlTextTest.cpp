// Number forms of element text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "xml/XmlText.h"

namespace jobdeck::test {
namespace {

TEST(XmlText, RealsHaveAtMostThreeDecimals)
{
    // Values are rounded to three decimals, then trailing zeros and a bare point are dropped:
    // 0.2504 gives 0.250 and then 0.25. The sign survives rounding to zero, hence "-0", and 1e30
    // shows the exact value of the nearest double.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"}, {3.0, "3"}, {0.2504, "0.25"}, {-2.5, "-2.5"}, {0.0, "0"}, {0.0005, "0.001"},
        {-0.0004, "-0"}, {1234567.125, "1234567.125"}, {1e17, "100000000000000000"},
        {1e30, "1000000000000000019884624838656"}, {-1e30, "-1000000000000000019884624838656"},
    };
    for (const auto& c : cases) {
        CWideString text;
        FormatRealShort(text, c.value);
        EXPECT_EQ(c.text, U8(text.GetText())) << c.value;
    }
}

TEST(XmlText, IntegersParseLikeTheCLibrary)
{
    // 4294967297 is 2^32 + 1 and gives 1: the low 32 bits are kept rather than clamping to the
    // largest int. A blank between sign and digits stops the parse at 0.
    const struct
    {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"  -42x", -42}, {u"+7", 7}, {u"\t12", 12}, {u"- 5", 0}, {u"abc", 0}, {u"", 0},
        {u"2147483647", 2147483647}, {u"4294967297", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseIntW(c.text)) << U8(c.text);
    EXPECT_EQ(0, ParseIntW(nullptr));
}

TEST(XmlText, DecimalTextOfIntegers)
{
    // The smallest int has no positive counterpart, so negating it as an int would overflow.
    EXPECT_EQ(u"-2147483648", std::u16string(FormatInt(std::numeric_limits<int>::min()).GetText()));
    EXPECT_EQ(u"20001", std::u16string(FormatInt(20001).GetText()));
}

TEST(XmlText, RealTextIgnoresTheProcessLocale)
{
    EXPECT_DOUBLE_EQ(12.5, ParseRealText(" 12.5mm"));
    EXPECT_DOUBLE_EQ(0.0, ParseRealText("x"));
    // 1e400 is already beyond a double, while 1e300 fits a double but not a float; both have to
    // end as infinity.
    EXPECT_TRUE(std::isinf(ToFloat(ParseRealText("1e400"))));
    EXPECT_TRUE(std::isinf(ToFloat(1e300)));
    EXPECT_FLOAT_EQ(-2.5f, ToFloat(-2.5));
}

TEST(XmlText, XmlCharacterRange)
{
    EXPECT_FALSE(HasInvalidXmlChars(u"tab\t cr\r lf\n \uD7FF \uE000 \uFFFD"));
    EXPECT_TRUE(HasInvalidXmlChars(u"\u0001"));
    EXPECT_TRUE(HasInvalidXmlChars(u"\uFFFE"));
    // Each half of a surrogate pair counts as invalid, the same rule by which SetText replaces
    // such characters.
    EXPECT_TRUE(HasInvalidXmlChars(u"\U0001F600"));
    EXPECT_FALSE(HasInvalidXmlChars(nullptr));
    EXPECT_TRUE(IsNotZeroText(CWideString(u"2")));
    // The text is compared, not its numeric value: "00" is not the text "0".
    EXPECT_TRUE(IsNotZeroText(CWideString(u"00")));
    EXPECT_FALSE(IsNotZeroText(CWideString(u"0")));
}

}  // namespace
}  // namespace jobdeck::test
