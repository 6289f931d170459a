/*
 * Checks CWideString::Format, a printf-style formatter for UTF-16 text. Accepted formats are
 * compared with their exact output, while refused formats and results that are too long must leave
 * an empty string. Numbers must come out the same whatever decimal separator the C locale uses.
 */
#include "base/WideString.h"

#include "../../../platform/tests/CommaLocale.h"

#include "WideText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Formats over a string that already has text, so leftovers of "previous" would be seen. The
// arguments are passed on by value and get the usual variadic promotions.
template <typename... Args>
std::u16string Formatted(const char16_t* format, Args... args)
{
    CWideString s(u"previous");
    s.Format(format, args...);
    return Text(s);
}

TEST(WideFormatTest, Conversions)
{
    const char16_t* nullText = nullptr;
    EXPECT_EQ(Formatted(u"plain 中文"), u"plain 中文");
    EXPECT_EQ(Formatted(u"%d|%5d|%-5d|%05d|%+d", -7, 42, 42, 42, 3), u"-7|   42|42   |00042|+3");
    EXPECT_EQ(Formatted(u"%u %x %X %o %#x", 4000000000u, 255u, 255u, 8u, 255u), u"4000000000 ff FF 10 0xff");
    // The h and hh lengths narrow the promoted int: 70000 - 65536 is 4464, and 257 - 256 is 1.
    EXPECT_EQ(Formatted(u"%ld %lld %zu %jd %hd %hhu", -5L, LLONG_MIN, std::size_t(7), intmax_t(9), 70000, 257),
              u"-5 -9223372036854775808 7 9 4464 1");
    // With %.0f, 2.5 is an exact tie and goes to the even digit, 2.
    EXPECT_EQ(Formatted(u"%f %.3f %.0f %e %g %G", 1.5, 2.0005, 2.5, 12345.678, 0.0001, 1e-10),
              u"1.500000 2.001 2 1.234568e+04 0.0001 1E-10");
    EXPECT_EQ(Formatted(u"%Lf", 1.25L), u"1.250000");
    EXPECT_EQ(Formatted(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159), u"   1|2  |3.14");
    // A negative width taken from an argument means left alignment with its absolute value, so -3
    // pads 5 on the right to three units.
    EXPECT_EQ(Formatted(u"%*d", -3, 5), u"5  ");
    EXPECT_EQ(Formatted(u"%s|%ls|%5s|%-5s|%.2s", u"中文", u"b", u"ab", u"ab", u"abc"), u"中文|b|   ab|ab   |ab");
    EXPECT_EQ(Formatted(u"%s", nullText), u"(null)");
    // %hs reads narrow UTF-8 bytes, while %s and %ls read UTF-16 text.
    EXPECT_EQ(Formatted(u"%hs", "caf\xC3\xA9"), u"café");
    EXPECT_EQ(Formatted(u"%c%lc%3c", int(u'中'), int(u'x'), int(u'y')), u"中x  y");
    EXPECT_EQ(Formatted(u"100%%"), u"100%");
    EXPECT_EQ(Formatted(u"%p", static_cast<void*>(nullptr)), u"(nil)");
}

// A refused format leaves the string empty rather than guessing.
TEST(WideFormatTest, RefusedFormatsLeaveTheStringEmpty)
{
    int count = 0;
    const char16_t* refused[] = {u"%n", u"%q", u"abc%", u"%Ld", u"%hf", u"%lls", u"%99999999d"};
    for (const char16_t* format : refused) {
        CWideString s(u"previous");
        // Each format gets a real int pointer, so a %n that was carried out would change count,
        // which is checked at the end.
        s.Format(format, &count);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetText(), CWideString::EmptyBuffer());
    }
    CWideString s(u"previous");
    s.Format(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(count, 0);
}

TEST(WideFormatTest, ResultIsLimitedTo1023Units)
{
    const std::u16string exact(1023, u'x');
    EXPECT_EQ(Formatted(u"%s", exact.c_str()), exact);
    EXPECT_EQ(Formatted(u"%1023d", 1).size(), 1023u);
    const std::u16string over(1024, u'x');
    // An overlong result is dropped whole, not cut to 1023 units. The next two reach the limit in
    // other ways: 1023 + 1 units from two conversions, and 2002 units from a single number.
    EXPECT_EQ(Formatted(u"%s", over.c_str()), u"");
    EXPECT_EQ(Formatted(u"%s%d", exact.c_str(), 1), u"");
    EXPECT_EQ(Formatted(u"%.2000f", 1.0), u"");
}

TEST(WideFormatTest, FormatsWithPointUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    EXPECT_EQ(Formatted(u"%.2f %g %e", 1.5, 0.25, 1.5), u"1.50 0.25 1.500000e+00");
    // The grouping flag is accepted but must add no separators, even in a locale that has them.
    EXPECT_EQ(Formatted(u"%'d", 1234567), u"1234567");
}

}  // namespace
