/*
 * Checks how a colour reference turns into a packed colour, either through a palette index or
 * through a value of its own, and that a failed lookup leaves the output as it was.
 */
#include <gtest/gtest.h>

#include "base/ValueArray.h"
#include "model/QuirGraphics.h"
#include "serializers/ColorResolution.h"

namespace {

TEST(ColorResolutionTest, InlineValuesPaletteIndexesAndBitsPerComponent)
{
    CQuirColorSpace space;
    space.Type = 2;
    for (int32_t i = 0; i < 3; ++i) {
        space.Palette.CV.emplace_back(new CQuirValueArray);
        space.Palette.CV.back()->SetRGB(10 * i, 0, 0);
    }
    space.Palette.Count = 3;
    CQuirValueArray out;
    out.SetRGB(1, 2, 3);
    const uint32_t before = out.GetPacked();

    CQuirColorRef reference;
    reference.Index = 2;
    EXPECT_TRUE(ResolveColorValue(&space, out, &reference));
    // Entry 2 was set with red 10 * 2 = 20, which is 0x14 in the red byte; the mask drops the top
    // byte from the comparison.
    EXPECT_EQ(out.GetPacked() & 0xffffff, 0x140000u);
    // Outside the palette: false, and the colour stays what it was.
    out.SetRGB(1, 2, 3);
    for (int32_t index : {3, -1, 1000}) {
        reference.Index = index;
        EXPECT_FALSE(ResolveColorValue(&space, out, &reference)) << index;
        EXPECT_EQ(out.GetPacked(), before);
        EXPECT_EQ(GetPaletteColor(&space, index, out), 1);
    }
    EXPECT_FALSE(ResolveColorValue(nullptr, out, &reference));
    EXPECT_FALSE(ResolveColorValue(&space, out, nullptr));

    // An inline value wins over the index; one bit per component maps 1 to 255.
    reference.Index = 0;
    reference.Value.reset(new CQuirValueArray);
    reference.Value->SetRGB(1, 0, 1);
    // With one bit the inline 1, 0, 1 becomes 255, 0, 255, while palette entry 0 would have given
    // black.
    space.BitsPerComponent = 1;
    EXPECT_TRUE(ResolveColorValue(&space, out, &reference));
    EXPECT_EQ(out.GetPacked() & 0xffffff, 0xff00ffu);
    // An inline value needs no colour space, whereas the index lookup above failed without one.
    EXPECT_TRUE(ResolveColorValue(nullptr, out, &reference));
}

}  // namespace
