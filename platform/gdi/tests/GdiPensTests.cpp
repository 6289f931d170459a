/*
 * Checks which arguments the pen creators accept and what the made objects hold. Each table row is
 * one GdiExtCreatePen call, where refusal shows as a null pointer; the direct calls after the loop
 * cover stored colours and a null pattern.
 */
#include <gtest/gtest.h>

#include "platform/GdiPens.h"

namespace {

TEST(GdiPens, ExtCreatePenChecksItsArguments)
{
    // The seventeen-lengths row passes the two-entry dashes with a count of 17, so that count must
    // be refused before the entries are read.
    const uint32_t dashes[2] = {3, 2}, zeros[2] = {0, 0};
    GdiLogBrush solid{GDI_BS_SOLID, 0x123456, 0};
    struct Case {
        const char* what;
        uint32_t style;
        int32_t width;
        uint32_t brushStyle;
        uint32_t count;
        const uint32_t* lengths;
        bool made;
    } cases[] = {
        {"solid", GDI_PS_GEOMETRIC | GDI_PS_SOLID, 3, GDI_BS_SOLID, 0, nullptr, true},
        {"user style", GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE, 3, GDI_BS_SOLID, 2, dashes, true},
        {"user style without lengths", GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE, 3, GDI_BS_SOLID, 0, nullptr, false},
        {"lengths without user style", GDI_PS_GEOMETRIC | GDI_PS_DASH, 3, GDI_BS_SOLID, 2, dashes, false},
        {"only zero lengths", GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE, 3, GDI_BS_SOLID, 2, zeros, false},
        {"seventeen lengths", GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE, 3, GDI_BS_SOLID, 17, dashes, false},
        {"negative width", GDI_PS_GEOMETRIC, -1, GDI_BS_SOLID, 0, nullptr, false},
        {"hatched brush", GDI_PS_GEOMETRIC, 1, 2, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        GdiLogBrush brush = solid;
        brush.style = c.brushStyle;
        auto pen = GdiExtCreatePen(c.style, c.width, brush, c.count, c.lengths);
        EXPECT_EQ(pen != nullptr, c.made) << c.what;
        // Refused rows stop here, which also keeps the count of 17 from reading past dashes.
        if (pen && c.count) {
            EXPECT_EQ(pen->lengths, std::vector<uint32_t>(c.lengths, c.lengths + c.count)) << c.what;
        }
    }
    auto plain = GdiCreatePen(GDI_PS_SOLID, 1, 0xFF123456);
    ASSERT_NE(plain, nullptr);
    // The top byte is dropped: 0xFF123456 is kept as 0x123456.
    EXPECT_EQ(plain->brush.color, 0x123456u);
    EXPECT_EQ(GdiCreateSolidBrush(0xAA010203)->color, 0x010203u);
    EXPECT_EQ(GdiCreatePatternBrush(nullptr), nullptr);
}

}  // namespace
