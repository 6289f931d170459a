// The raster kit's decoders on pictures made by ImageMagick from one 16 x 8
// picture: green 2 x 2 at the top left, red left half, blue right half.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/EosMemoryStream.h"
#include "render/GdipDevice.h"
#include "render/KitImages.h"
#include "render/RasterDevice.h"

namespace {

// DRAVO_TEST_DATA has to be a string defined by the build; it names the directory that holds the
// images folder.
std::string ImagePath(const char* name)
{
    return std::string(DRAVO_TEST_DATA) + "/images/" + name;
}

// Widens byte by byte, which is right for ASCII paths only; a multi-byte character would come out
// as several wrong units.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The expected colour is 0xRRGGBB while the pixel is stored blue, green, red, alpha. The tolerance
// covers the colours only; alpha must be exactly 255.
void ExpectNear(IZemRenderBitmap& b, int x, int y, uint32_t rgb, int tolerance, const char* name)
{
    uint8_t px[4];
    b.GetPixel(x, y, px);
    EXPECT_EQ(px[3], 255) << name;
    EXPECT_NEAR(px[2], int((rgb >> 16) & 0xFF), tolerance) << name << " red at " << x << "," << y;
    EXPECT_NEAR(px[1], int((rgb >> 8) & 0xFF), tolerance) << name << " green at " << x << "," << y;
    EXPECT_NEAR(px[0], int(rgb & 0xFF), tolerance) << name << " blue at " << x << "," << y;
}

TEST(ImageDecode, EveryFormat)
{
    struct Case {
        const char* name;
        int tolerance;
    };
    // JPEG is lossy, hence its wide tolerance; the entries with 0 must match exactly.
    const Case cases[] = {{"seed.png", 0}, {"seed.jpg", 40}, {"seed.gif", 0}, {"seed.tif", 0}, {"seed.bmp", 0},
                          {"seed8.bmp", 12}};
    CZemRasterDevice device;
    for (const Case& c : cases) {
        std::unique_ptr<IZemRenderBitmap> b(device.CreateBitmapFromFile(Wide(ImagePath(c.name)).c_str()));
        ASSERT_NE(b, nullptr) << c.name;
        ASSERT_EQ(b->GetWidth(), 16) << c.name;
        ASSERT_EQ(b->GetHeight(), 8) << c.name;
        // One sample from each area of the picture: the green corner, the red half and the blue
        // half. A flipped or mirrored result would fail at least one of them.
        ExpectNear(*b, 0, 0, 0x00C800, c.tolerance, c.name);
        ExpectNear(*b, 5, 5, 0xDC1E1E, c.tolerance, c.name);
        ExpectNear(*b, 12, 5, 0x1E1EDC, c.tolerance, c.name);
    }
    std::unique_ptr<IZemRenderBitmap> g4(device.CreateBitmapFromFile(Wide(ImagePath("seed_g4.tif")).c_str()));
    ASSERT_NE(g4, nullptr);
    EXPECT_EQ(g4->GetWidth(), 16);
    uint8_t px[4];
    g4->GetPixel(3, 3, px);
    // Any grey or colour fails here: the three channels must agree on pure black or pure white.
    EXPECT_TRUE(px[0] == px[1] && px[1] == px[2] && (px[0] == 0 || px[0] == 255));
}

TEST(ImageDecode, StreamsAndDibs)
{
    std::vector<uint8_t> png = ReadBytes(ImagePath("seed.png"));
    CEosMemoryStream stream(png.data(), int64_t(png.size()), int64_t(png.size()));
    CZemRasterDevice device;
    std::unique_ptr<IZemRenderBitmap> b(device.CreateBitmapFromStream(&stream));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 16);
    // A DIB: 2 x 2, 8 bits with a palette, bottom-up.
    struct {
        // The palette has to follow the header directly, because the decoder gets a single pointer
        // to both.
        GdiBitmapInfoHeader header;
        uint32_t colors[2];
    } info{};
    info.header.size = 40;
    info.header.width = 2;
    // A positive height means that the rows are stored bottom-up.
    info.header.height = 2;
    info.header.planes = 1;
    info.header.bitCount = 8;
    info.header.colorsUsed = 2;
    // Palette entries are 0x00RRGGBB, so index 0 is red and index 1 is blue.
    info.colors[0] = 0x00FF0000;
    info.colors[1] = 0x000000FF;
    // Rows are padded to 4 bytes. The first row, 0 and 1, is the bottom one, red then blue; the
    // second, 1 and 1, is the top one, all blue.
    const uint8_t bits[8] = {0, 1, 0, 0, 1, 1, 0, 0};
    std::unique_ptr<IZemRenderBitmap> dib(device.CreateBitmapFromDib(reinterpret_cast<const ZemBitmapInfo*>(&info), bits));
    ASSERT_NE(dib, nullptr);
    ExpectNear(*dib, 0, 0, 0x0000FF, 0, "dib");  // the last row in memory is the top
    ExpectNear(*dib, 0, 1, 0xFF0000, 0, "dib");
    ExpectNear(*dib, 1, 1, 0x0000FF, 0, "dib");
    // Any value but 0 declares compressed or specially laid out pixels, and this one is refused
    // with a null result.
    info.header.compression = 1;
    EXPECT_EQ(device.CreateBitmapFromDib(reinterpret_cast<const ZemBitmapInfo*>(&info), bits), nullptr);
    // The device is never attached, so decoding a file needs no drawing surface.
    CZemGdipDevice gdip;
    std::unique_ptr<IZemRenderBitmap> g(gdip.CreateBitmapFromFile(Wide(ImagePath("seed.gif")).c_str()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetWidth(), 16);
    EXPECT_FALSE(g->IsRasterKit());
}

TEST(ImageDecode, DamagedInputIsRefused)
{
    CZemRasterDevice device;
    for (const char* name : {"seed.png", "seed.jpg", "seed.gif", "seed.tif", "seed.bmp", "seed_g4.tif"}) {
        std::vector<uint8_t> bytes = ReadBytes(ImagePath(name));
        // The cuts range from a few bytes of signature to a file that lacks just its last byte, so
        // the decoder can stop in the header, in the pixel data or at the very end.
        for (size_t cut : {size_t(5), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
            CEosMemoryStream stream(part.data(), int64_t(part.size()), int64_t(part.size()));
            // Damaged pictures decode to nothing or to a picture of the right size.
            std::unique_ptr<IZemRenderBitmap> b(device.CreateBitmapFromStream(&stream));
            if (b) {
                EXPECT_EQ(b->GetWidth(), 16) << name << " cut at " << cut;
            }
        }
    }
    // A PNG header claiming a picture past the size limit.
    std::vector<uint8_t> png = ReadBytes(ImagePath("seed.png"));
    // The width in a PNG starts at byte 16, after 8 bytes of signature, 4 of chunk length and 4 of
    // chunk type, highest byte first. The change turns 16 into 0x7F000010, more than two billion
    // pixels.
    png[16] = 0x7F;
    CEosMemoryStream huge(png.data(), int64_t(png.size()), int64_t(png.size()));
    EXPECT_EQ(device.CreateBitmapFromStream(&huge), nullptr);
    EXPECT_EQ(device.CreateBitmapFromFile(u"/nonexistent/picture.png"), nullptr);
    EXPECT_EQ(device.CreateBitmapFromStream(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(ImageDecode, SizeWithoutPixels)
{
    for (const char* name : {"seed.png", "seed.jpg", "seed.gif", "seed.tif", "seed.bmp", "seed8.bmp", "seed_g4.tif"}) {
        std::vector<uint8_t> bytes = ReadBytes(ImagePath(name));
        // Each file gets a stream of its own, since reading the size closes the stream.
        CEosMemoryStream stream(bytes.data(), int64_t(bytes.size()), int64_t(bytes.size()));
        int32_t w = 0, h = 0;
        ASSERT_TRUE(ImageSizeOfStream(&stream, w, h)) << name;
        EXPECT_EQ(w, 16) << name;
        EXPECT_EQ(h, 8) << name;
        EXPECT_FALSE(stream.IsOpen()) << name;  // closed after reading
    }
    // The remaining 13 bytes are zero, and the start matches none of the image formats used here.
    const uint8_t junk[16] = {1, 2, 3};
    int32_t w = 0, h = 0;
    EXPECT_FALSE(ImageSizeOfBytes(junk, sizeof junk, w, h));
    EXPECT_FALSE(ImageSizeOfStream(nullptr, w, h));
}

}  // namespace
