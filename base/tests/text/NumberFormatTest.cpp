/*
 * Checks the text produced for single numbers, arrays, dash patterns and time values, mostly from
 * tables of expected results. Each decimal row runs through two formatters: one fills a fixed
 * buffer and leaves it empty for values it cannot handle, the other fills a string and still
 * produces text for them. The last test repeats some calls under a locale with a decimal comma,
 * where the output must keep its points.
 */
#include "base/TextFormat.h"

#include "../../../platform/tests/CommaLocale.h"

#include "WideText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::u16string Fixed(int32_t digits, double value)
{
    // Zero filling makes a call that writes nothing read back as an empty text.
    char16_t buffer[kDecimalBufferUnits] = {};
    FormatDecimalFixed(buffer, digits, value);
    return buffer;
}

std::u16string Decimal(int32_t digits, double value)
{
    // The old content shows that FormatDecimal replaces the string instead of appending.
    CWideString s(u"previous");
    FormatDecimal(digits, s, value);
    return Text(s);
}

struct DecimalCase {
    int32_t digits;
    double value;
    const char16_t* fixed;    // FormatDecimalFixed
    const char16_t* decimal;  // FormatDecimal
};

constexpr double kTwoTo64 = 18446744073709551616.0;

// Halves round away from zero, trailing zeros are dropped, and digit counts of 7 and -1 act like
// 6. A small negative that rounds to zero keeps its sign, but -0.0 does not. The fixed form's
// limit depends on the digits: 1e17 with 3 digits, 1e20 once scaled, comes out empty, while the
// largest double below 2^64 fits with 0 digits.
const DecimalCase kDecimalCases[] = {
    {3, 1.5, u"1.5", u"1.5"},
    {3, 2.0, u"2", u"2"},
    {3, 0.0005, u"0.001", u"0.001"},
    {3, -1.23449, u"-1.234", u"-1.234"},
    {0, 2.5, u"3", u"3"},
    {0, -2.5, u"-3", u"-3"},
    {3, 0.0, u"0", u"0"},
    {3, -0.0, u"0", u"0"},
    {3, -0.0001, u"-0", u"-0"},
    {6, 0.000001, u"0.000001", u"0.000001"},
    {7, 0.0000014, u"0.000001", u"0.000001"},
    {7, 1.23456789, u"1.234568", u"1.234568"},
    {-1, 1.23456789, u"1.234568", u"1.234568"},
    {2, 10.0, u"10", u"10"},
    {2, 100.5, u"100.5", u"100.5"},
    {3, 1.0005, u"1.001", u"1.001"},
    {0, 123456789012.0, u"123456789012", u"123456789012"},
    {0, 18446744073709549568.0, u"18446744073709549568", u"18446744073709549568"},
    {0, 1e20, u"", u"100000000000000000000"},
    {0, kTwoTo64, u"", u"18446744073709551616"},
    {3, 1e17, u"", u"100000000000000000"},
    {3, -1e20, u"", u"-100000000000000000000"},
    {3, std::numeric_limits<double>::quiet_NaN(), u"", u"nan"},
    {3, std::numeric_limits<double>::infinity(), u"", u"inf"},
};

class DecimalTest : public testing::TestWithParam<DecimalCase>
{
};

TEST_P(DecimalTest, FixedAndFallback)
{
    const DecimalCase& c = GetParam();
    EXPECT_EQ(Fixed(c.digits, c.value), c.fixed);
    EXPECT_EQ(Decimal(c.digits, c.value), c.decimal);
}

INSTANTIATE_TEST_SUITE_P(NumberFormat, DecimalTest, testing::ValuesIn(kDecimalCases));

TEST(NumberFormatTest, LongestTextFitsTheBuffer)
{
    char16_t buffer[kDecimalBufferUnits];
    // The filler makes it visible which units the formatter touched.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    FormatDecimalFixed(buffer, 6, -12345678901234.567);
    const std::u16string text = buffer;
    // Only the first 18 units are compared, as a double of this size is not exact to six decimals.
    EXPECT_EQ(text.substr(0, 18), u"-12345678901234.56");
    // A sign, 14 digits, the point and 6 decimals make 22.
    EXPECT_EQ(text.size(), 22u);
    EXPECT_EQ(buffer[kDecimalBufferUnits - 1], u'#');
}

TEST(NumberFormatTest, IntArray)
{
    CWideString s(u"old");
    FormatIntArray({5}, s);
    EXPECT_EQ(Text(s), u"[5]");
    FormatIntArray({}, s);
    EXPECT_EQ(Text(s), u"[]");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    FormatIntArray({-1, 0, 2147483647, -2147483647 - 1}, s);
    EXPECT_EQ(Text(s), u"[-1 0 2147483647 -2147483648]");
}

TEST(NumberFormatTest, RealArrayAppends)
{
    const double values[] = {1.0, 2.25, 3.1239};
    CWideString s(u"x=");
    FormatRealArray(s, 3, values);
    EXPECT_EQ(Text(s), u"x=[1 2.25 3.124]");
    // A count of zero or less, or null values, adds nothing, not even empty brackets.
    FormatRealArray(s, 0, values);
    FormatRealArray(s, -1, values);
    FormatRealArray(s, 2, nullptr);
    EXPECT_EQ(Text(s), u"x=[1 2.25 3.124]");
}

struct DashCase {
    std::vector<double> values;
    int32_t count;
    double phase;
    const char16_t* expected;
};

TEST(NumberFormatTest, DashArray)
{
    // A nonzero phase is written first, with the array nested after it. 0.00005 counts as no
    // phase, while 0.0001 is kept although it prints as 0.000. Fewer than two values or null data
    // give empty brackets. Here 1.0005 becomes 1.000, whereas FormatDecimalFixed gives 1.001.
    const DashCase cases[] = {
        {{1.0, 2.0}, 2, 0.0, u"[1.000 2.000]"},
        {{1.0, 2.0}, 2, 0.5, u"[0.500 [1.000 2.000]]"},
        {{1.0, 2.0}, 2, -0.25, u"[-0.250 [1.000 2.000]]"},
        {{1.0, 2.0}, 2, 0.00005, u"[1.000 2.000]"},
        {{1.0, 2.0}, 2, 0.0001, u"[0.000 [1.000 2.000]]"},
        {{1.0}, 1, 0.5, u"[]"},
        {{3.0, 1.0005, 2.0}, 3, 0.0, u"[3.000 1.000 2.000]"},
        {{}, 2, 0.0, u"[]"},
    };
    for (const DashCase& c : cases) {
        CWideString s(u"old");
        // data() of an empty vector need not be null, so null is passed explicitly.
        FormatDashArray(s, c.values.empty() ? nullptr : c.values.data(), c.count, c.phase);
        EXPECT_EQ(Text(s), c.expected);
    }
}

struct TimeCase {
    TimeValue time;
    const char16_t* duration;
    const char16_t* plain;
};

TEST(NumberFormatTest, DurationAndTimeValue)
{
    // Durations below 100 keep the ms unit; from 100 on they are divided by 1000 and carry no
    // unit. The unrounded value decides, so 99.9999 prints as 100ms.
    const TimeCase cases[] = {
        {{50.0, false}, u"50ms", u"50"},
        {{12.5, false}, u"12.5ms", u"12.5"},
        {{99.9999, false}, u"100ms", u"100"},
        {{100.0, false}, u"0.1", u"100"},
        {{1500.0, false}, u"1.5", u"1500"},
        {{2000.0, false}, u"2", u"2000"},
        {{-50.0, false}, u"-50ms", u"-50"},
        {{0.0, false}, u"0ms", u"0"},
        {{3.0, true}, u"indefinite", u"indefinite"},
    };
    for (const TimeCase& c : cases) {
        CWideString duration, plain;
        FormatDuration(c.time, duration);
        FormatTimeValue(c.time, plain);
        EXPECT_EQ(Text(duration), c.duration) << c.time.value;
        EXPECT_EQ(Text(plain), c.plain) << c.time.value;
    }
}

TEST(NumberFormatTest, LocaleDoesNotChangeNumbers)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    EXPECT_EQ(Decimal(3, 1.5), u"1.5");
    EXPECT_EQ(Decimal(3, 1e20), u"100000000000000000000");
    // Doubles near 1e19 are 2048 apart, so the added 0.25 is lost before formatting.
    EXPECT_EQ(Decimal(2, 1e19 + 0.25), u"10000000000000000000");
    const double dash[] = {1.5, 2.0};
    CWideString s;
    FormatDashArray(s, dash, 2, 0.5);
    EXPECT_EQ(Text(s), u"[0.500 [1.500 2.000]]");
    // FormatRealArray appends, so its brackets follow the dash text directly.
    FormatRealArray(s, 2, dash);
    EXPECT_EQ(Text(s), u"[0.500 [1.500 2.000]][1.5 2]");
}

}  // namespace
