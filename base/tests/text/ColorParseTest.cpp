/*
 * Checks how colour texts turn into typed component values and a packed 32-bit colour with alpha
 * in the top byte. It also covers malformed texts, scaling of single components and offsetting of
 * a whole colour.
 */
#include "base/ValueArray.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    const char16_t* text;
    int32_t type;
    uint32_t packed;
};

TEST(ColorParse, TextForms)
{
    // Brackets are optional. Out-of-range components are clamped, so 300 and -5 pack as FF and 00,
    // and real components are cut down, so 0.5 * 255 = 127.5 packs as 7F.
    const ColorCase cases[] = {
        {u"[R 255 0 0]", CQuirValueArray::kRGB, 0xFFFF0000u},
        {u"[R #ff 0 0]", CQuirValueArray::kRGB, 0xFFFF0000u},
        {u"[AR 128 0 0 255]", CQuirValueArray::kARGB, 0x800000FFu},
        {u"[R 300 -5 0]", CQuirValueArray::kRGB, 0xFFFF0000u},
        {u"[G 128]", CQuirValueArray::kIntegers, 0xFF808080u},
        {u"[S 1 0.5 0 0]", CQuirValueArray::kReals, 0xFFFF7F00u},
        {u"[C 0 0 0 0]", CQuirValueArray::kCMYK, 0xFFFFFFFFu},
        {u"A 1 2 3", CQuirValueArray::kRGB, 0xFF010203u},
    };
    for (const ColorCase& c : cases) {
        CQuirValueArray colour;
        ASSERT_EQ(CQuirValueArray::ParseColor(c.text, colour), 0);
        EXPECT_EQ(colour.GetType(), c.type);
        EXPECT_EQ(colour.GetPacked(), c.packed) << std::hex << colour.GetPacked();
    }
}

TEST(ColorParse, EmptyWordsReadAsZero)
{
    CQuirValueArray colour;
    // The double blank encloses an empty word that counts as a component, giving 1, 0, 2; the
    // final 3 is not taken.
    ASSERT_EQ(CQuirValueArray::ParseColor(u"R 1  2 3", colour), 0);
    ASSERT_EQ(colour.GetCount(), 3);
    EXPECT_EQ(colour.GetIntValues()[0], 1);
    EXPECT_EQ(colour.GetIntValues()[1], 0);
    EXPECT_EQ(colour.GetIntValues()[2], 2);
}

TEST(ColorParse, AlphaCmykTakesAlphaFromTheFirstComponent)
{
    CQuirValueArray colour;
    ASSERT_EQ(CQuirValueArray::ParseColor(u"[AC 0.5 0 0 0 0]", colour), 0);
    EXPECT_EQ(colour.GetType(), CQuirValueArray::kACMYK);
    // Alpha 0.5 packs as 7F, and four zero CMYK components give white.
    EXPECT_EQ(colour.GetPacked(), 0x7FFFFFFFu);
}

TEST(ColorParse, RefusedTextsLeaveTheColour)
{
    CQuirValueArray colour;
    colour.SetRGB(1, 2, 3);
    // An unknown letter still returns 0, so the return value alone does not tell whether the
    // colour was set.
    EXPECT_EQ(CQuirValueArray::ParseColor(u"[X 1 2 3]", colour), 0);
    EXPECT_EQ(colour.GetPacked(), 0xFF010203u);
    EXPECT_EQ(CQuirValueArray::ParseColor(u"[]", colour), 1);
    EXPECT_EQ(CQuirValueArray::ParseColor(u"R", colour), 1);
    EXPECT_EQ(CQuirValueArray::ParseColor(u"[ ]", colour), 0);
    EXPECT_EQ(colour.GetPacked(), 0xFF010203u);
}

TEST(ColorParse, ScaleAndOffset)
{
    // The second argument acts as a bit width: 15 in 4 bits and 1 in 1 bit both reach 255.
    EXPECT_EQ(ScaleColorComponent(15, 4), 255);
    EXPECT_EQ(ScaleColorComponent(1, 1), 255);
    EXPECT_EQ(ScaleColorComponent(300, 8), 255);
    EXPECT_EQ(ScaleColorComponent(-3, 0), 0);
    CQuirValueArray in, out;
    in.SetARGB(250, 10, 20, 30);
    // Offsets go in the order alpha, red, green, blue: red 10 - 20 stops at 0, green 20 + 5 is
    // 0x19 and blue stays 0x1E.
    OffsetColor(out, 10, -20, 5, 0, in);
    EXPECT_EQ(out.GetType(), CQuirValueArray::kRGB);
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_EQ(out.GetPacked(), 0xFF00191Eu);
}

}  // namespace
