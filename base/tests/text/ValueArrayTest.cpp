/*
 * Checks the colour record that keeps integer or real components as given and derives a packed
 * 32-bit ARGB value and a bracketed text from them. The tests set a colour, then compare the
 * stored numbers with the packed and text forms. Clamping belongs to the derived forms, so the
 * stored numbers may lie outside the byte range. The free functions CmykToArgb and ClampToByte are
 * also tested on their own.
 */
#include "base/ValueArray.h"

#include "../../../platform/tests/CommaLocale.h"

#include "WideText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The string starts as "old", so a FormatColor that appended, or left it alone for an unset value,
// would show up in the result.
std::u16string Color(const CQuirValueArray& value)
{
    CWideString s(u"old");
    value.FormatColor(s);
    return Text(s);
}

TEST(ValueArrayTest, RgbKeepsValuesAndClampsThePackedForm)
{
    CQuirValueArray value;
    value.SetRGB(300, -5, 128);
    EXPECT_EQ(value.GetType(), CQuirValueArray::kRGB);
    ASSERT_EQ(value.GetCount(), 3);
    ASSERT_NE(value.GetIntValues(), nullptr);
    EXPECT_EQ(value.GetIntValues()[0], 300);
    EXPECT_EQ(value.GetIntValues()[1], -5);
    EXPECT_EQ(value.GetIntValues()[2], 128);
    EXPECT_EQ(value.GetRealValues(), nullptr);
    // Alpha is FF because RGB carries none; 300 clamps to FF, -5 to 00, and 128 is 80.
    EXPECT_EQ(value.GetPacked(), 0xFFFF0080u);
    EXPECT_EQ(Color(value), u"[R 255 0 128]");
}

TEST(ValueArrayTest, ArgbClampsAllFour)
{
    CQuirValueArray value;
    value.SetARGB(256, 255, 0, -1);
    EXPECT_EQ(value.GetType(), CQuirValueArray::kARGB);
    EXPECT_EQ(value.GetCount(), 4);
    EXPECT_EQ(value.GetPacked(), 0xFFFF0000u);
    EXPECT_EQ(Color(value), u"[AR 255 255 0 0]");
    value.SetARGB(16, 1, 2, 3);
    EXPECT_EQ(Color(value), u"[AR 16 1 2 3]");
}

struct CmykCase {
    double c, m, y, k;
    uint32_t packed;
};

// Expected bytes are the corner values times 255, truncated; mixes follow the interpolation.
TEST(ValueArrayTest, CmykToArgb)
{
    // Tiny inks count as zero: interpolating k = 0.00009 would give about 254.98, which truncates
    // to 254, yet white is expected. Inks above 1 or below 0 are clamped, so {2, -1, 5, 3} reads
    // as {1, 0, 1, 1}. With k = 0.5, red is halfway between 255 and 35, which is 145 or 0x91.
    const CmykCase cases[] = {
        {0, 0, 0, 0, 0xFFFFFFFFu},
        {0.00005, -0.00005, 0, 0.00009, 0xFFFFFFFFu},
        {0, 0, 0, 1, 0xFF231F20u},
        {1, 0, 0, 0, 0xFF00ACEFu},
        {0, 1, 0, 0, 0xFFEC008Bu},
        {0, 0, 1, 0, 0xFFFFF100u},
        {1, 1, 1, 1, 0xFF000000u},
        {2, -1, 5, 3, 0xFF001200u},
        {0, 0, 0, 0.5, 0xFF918F8Fu},
    };
    for (const CmykCase& c : cases) {
        uint32_t packed = 0;
        CmykToArgb(c.c, c.m, c.y, c.k, packed);
        EXPECT_EQ(packed, c.packed) << c.c << ' ' << c.m << ' ' << c.y << ' ' << c.k;
    }
}

TEST(ValueArrayTest, CmykAndAlphaCmyk)
{
    CQuirValueArray value;
    value.SetCMYK(0, 1, 0.5, 0);
    EXPECT_EQ(value.GetType(), CQuirValueArray::kCMYK);
    EXPECT_EQ(value.GetCount(), 4);
    EXPECT_EQ(value.GetIntValues(), nullptr);
    EXPECT_EQ(value.GetPacked() >> 24, 255u);
    EXPECT_EQ(Color(value), u"[C 0.000000 1.000000 0.500000 0.000000]");

    value.SetACMYK(0.5, 0, 0, 0, 1);
    EXPECT_EQ(value.GetType(), CQuirValueArray::kACMYK);
    ASSERT_EQ(value.GetCount(), 5);
    EXPECT_EQ(value.GetRealValues()[0], 0.5);
    // Alpha 0.5 times 255 is 127.5, truncated to 7F; the rest is the black corner from the table
    // above.
    EXPECT_EQ(value.GetPacked(), 0x7F231F20u);
    EXPECT_EQ(Color(value), u"[AC 0.500000 0.000000 0.000000 0.000000 1.000000]");

    value.SetACMYK(2.0, 0, 0, 0, 0);
    EXPECT_EQ(value.GetPacked(), 0xFFFFFFFFu);
    value.SetACMYK(-1.0, 0, 0, 0, 0);
    EXPECT_EQ(value.GetPacked(), 0x00FFFFFFu);
}

TEST(ValueArrayTest, SettersReplaceTheWholeRecord)
{
    CQuirValueArray value;
    EXPECT_EQ(Color(value), u"");
    value.SetCMYK(0.1, 0.2, 0.3, 0.4);
    value.SetRGB(1, 2, 3);
    // The real values must go when integers are set, because callers can tell the two forms apart
    // by which pointer is null.
    EXPECT_EQ(value.GetRealValues(), nullptr);
    EXPECT_EQ(Color(value), u"[R 1 2 3]");
    const CQuirValueArray copy = value;
    value.SetARGB(0, 0, 0, 0);
    EXPECT_EQ(Color(copy), u"[R 1 2 3]");
}

TEST(ValueArrayTest, ClampToByte)
{
    // The range check has to come before the conversion to int, since converting 1e300 or NaN is
    // undefined in C++. NaN is expected to give 0.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {{254.99, 254}, {255.5, 255}, {-0.1, 0}, {0.0, 0}, {127.5, 127}, {1e300, 255}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampToByte(c.value), c.expected) << c.value;
}

TEST(ValueArrayTest, ColourTextIgnoresLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    CQuirValueArray value;
    value.SetCMYK(0.25, 0, 0, 1);
    EXPECT_EQ(Color(value), u"[C 0.250000 0.000000 0.000000 1.000000]");
}

}  // namespace
