// MakeFontRequest: the style flags, italic angle and weight of a Font resource.
#include <gtest/gtest.h>

#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"

namespace {

TEST(FontRequestTest, ItalicAndWeightGiveStyleAngleAndWeight)
{
    // Weight -1 means bold: flag 1 and 700. Weight -2 gives flag 0x10 and 900. A positive weight
    // is cut to whole hundreds within 100 to 900, so 650 gives 600, 50 gives 100 and 1200 gives
    // 900. Italic -1 gives flag 2 and angle 12, and a positive angle stops at 40. A positive value
    // in either field makes the style 0x20 alone, as {-1, 199} shows, and other negatives count as
    // 0.
    const struct {
        int32_t italic, weight;
        int32_t style, angle, requestWeight;
    } cases[] = {
        {-1, -1, 3, 12, 700},  {30, 650, 0x20, 30, 600}, {0, 50, 0x20, 0, 100},    {0, 1200, 0x20, 0, 900},
        {0, -2, 0x10, 0, 900}, {0, 0, 0, 0, 400},        {-1, 0, 2, 12, 400},      {400, 0, 0x20, 40, 400},
        {-5, -7, 0, 0, 400},   {-1, 199, 0x20, 12, 100},
    };
    for (const auto& c : cases) {
        CQuirFont font;
        font.ID = 9;
        font.FontName = u"SimSun";
        font.FamilyName = u"Song";
        font.Italic = c.italic;
        font.Weight = c.weight;
        font.Encoding = 3;
        ZemFontRequest request;
        // Set beforehand to show that MakeFontRequest leaves the size alone.
        request.size = 17;
        MakeFontRequest(request, &font);
        EXPECT_EQ(request.style, c.style) << c.italic << " " << c.weight;
        EXPECT_EQ(request.italicAngle, c.angle) << c.italic << " " << c.weight;
        EXPECT_EQ(request.weight, c.requestWeight) << c.italic << " " << c.weight;
        EXPECT_EQ(request.fontId, 9);
        EXPECT_EQ(request.name, CWideString(u"SimSun"));
        EXPECT_EQ(request.altName, CWideString(u"Song"));
        EXPECT_EQ(request.charmapType, 3);
        EXPECT_EQ(request.size, 17);
        EXPECT_FALSE(request.hasResource);
    }
}

TEST(FontRequestTest, EmbeddedFontsTellWhetherTheyHaveAFileOfTheirOwn)
{
    CQuirFont font;
    font.EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    ZemFontRequest request;
    MakeFontRequest(request, &font);
    EXPECT_TRUE(request.hasResource);
    EXPECT_FALSE(request.resourceHasFileData);
    font.EmbeddedFont->FontFile = u"/Res/font1.ttf";
    // The same request is filled again, so the flag must be written each time, not only when it is
    // false.
    MakeFontRequest(request, &font);
    EXPECT_TRUE(request.resourceHasFileData);
}

}  // namespace
