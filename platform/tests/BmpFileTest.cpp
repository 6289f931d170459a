/*
 * Checks ParseBmpFile, BmpRowBytes and BmpColorCount. OnePixelBmp builds a small file in memory,
 * and its two arguments let a test set the real start of the rows and the start the header
 * declares apart from each other.
 */
#include "platform/BmpFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 1 x 1 24-bit BMP whose rows start `gap` bytes after the header.
std::vector<uint8_t> OnePixelBmp(uint32_t gap, uint32_t declaredOffset)
{
    // 54 is the 14-byte file header plus the 40-byte info header; the 3 pixel bytes are padded to
    // a row of 4.
    std::vector<uint8_t> b(54 + gap + 4, 0);
    b[0] = 'B';
    b[1] = 'M';
    std::memcpy(&b[10], &declaredOffset, 4);
    GdiBitmapInfoHeader h{};
    h.size = 40;
    h.width = 1;
    h.height = 1;
    h.planes = 1;
    h.bitCount = 24;
    std::memcpy(&b[14], &h, 40);
    b[54 + gap] = 0x11;  // blue
    b[54 + gap + 2] = 0x33;  // red
    return b;
}

TEST(BmpFile, RowsStartAtTheDataOffset)
{
    BmpFileView view;
    std::vector<uint8_t> plain = OnePixelBmp(0, 54);
    ASSERT_TRUE(ParseBmpFile(plain.data(), plain.size(), view));
    EXPECT_EQ(view.pixels[0], 0x11);
    EXPECT_EQ(view.rowBytes, 4);
    std::vector<uint8_t> gap = OnePixelBmp(8, 62);
    ASSERT_TRUE(ParseBmpFile(gap.data(), gap.size(), view));
    EXPECT_EQ(view.pixels[0], 0x11);
    EXPECT_EQ(view.pixels[2], 0x33);
    // An offset past the end or inside the header is not followed.
    std::vector<uint8_t> past = OnePixelBmp(0, 4000);
    ASSERT_TRUE(ParseBmpFile(past.data(), past.size(), view));
    EXPECT_EQ(view.pixels[0], 0x11);
    // One byte short, the row at 62 has only 3 of its 4 bytes, and the parse must fail.
    std::vector<uint8_t> cut = OnePixelBmp(8, 62);
    cut.pop_back();
    EXPECT_FALSE(ParseBmpFile(cut.data(), cut.size(), view));
    EXPECT_EQ(view.pixels, nullptr);
}

TEST(BmpFile, RowsAndColours)
{
    EXPECT_EQ(BmpRowBytes(1, 1), 4);
    // 33 bits take 5 bytes, rounded up to a multiple of four: 8. Likewise 3 pixels of 24 bits take
    // 9, giving 12.
    EXPECT_EQ(BmpRowBytes(33, 1), 8);
    EXPECT_EQ(BmpRowBytes(3, 24), 12);
    EXPECT_EQ(BmpRowBytes(0, 24), -1);
    EXPECT_EQ(BmpRowBytes(4, 12), -1);
    EXPECT_EQ(BmpRowBytes((1 << 20) + 1, 8), -1);
    GdiBitmapInfoHeader h{};
    h.bitCount = 8;
    EXPECT_EQ(BmpColorCount(h), 256);
    h.colorsUsed = 3;
    EXPECT_EQ(BmpColorCount(h), 3);
    h.bitCount = 24;
    EXPECT_EQ(BmpColorCount(h), 0);
}

}  // namespace
