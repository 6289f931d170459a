// Bitmap transformation: right-angle rotations, flips and scaling against
// ImageMagick, the choice between steps and inverse mapping, 1-bit scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfDib.h"

namespace {

namespace fs = std::filesystem;

// Owns the header and row blocks that the Dib functions hand out through pointers, and frees both
// with std::free. Freeing null is harmless, so a bitmap whose creation was refused needs no
// special case.
struct Dib {
    PdfDibHeader* header = nullptr;
    uint8_t* rows = nullptr;
    Dib() = default;
    // Not copyable, as two owners would free the same blocks.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib()
    {
        std::free(header);
        std::free(rows);
    }
};

// Top-down RGB bytes of a 24-bit bitmap.
std::string TopDownRgb(const Dib& d)
{
    const int64_t stride = DibStride(d.header->width, 24);
    std::string out;
    // Rows lie bottom-up in memory, so the walk starts at the last one to give the top row first.
    // This needs a positive height.
    for (int32_t y = d.header->height - 1; y >= 0; --y)
        for (int32_t x = 0; x < d.header->width; ++x) {
            const uint8_t* p = d.rows + y * stride + 3 * x;
            // Pixels are stored as blue, green, red; PPM wants red first.
            out += static_cast<char>(p[2]);
            out += static_cast<char>(p[1]);
            out += static_cast<char>(p[0]);
        }
    return out;
}

// Paints one picture twice: bottom-up into the bitmap and top-down as PPM bytes, so that both
// sides of a comparison start from the same pixels. A failed ASSERT leaves this helper alone, not
// the test that called it.
void MakePicture(int32_t w, int32_t h, Dib* d, std::string* ppmPixels)
{
    ASSERT_TRUE(DibCreate(w, h, 24, 0, &d->header, &d->rows));
    const int64_t stride = DibStride(w, 24);
    ppmPixels->clear();
    for (int32_t ty = 0; ty < h; ++ty)
        for (int32_t x = 0; x < w; ++x) {
            // For the 6 x 4 picture no channel passes 255, and no two pixels are equal: green
            // fixes the row, and red then fixes the column. At x 4, ty 3 the colour is 181, 166,
            // 203. A pixel that lands in the wrong place therefore shows.
            const uint8_t r = static_cast<uint8_t>(x * 37 + ty * 11), g = static_cast<uint8_t>(ty * 53 + 7),
                          b = static_cast<uint8_t>((x ^ ty) * 29);
            // The top row, ty 0, goes to the last row in memory.
            uint8_t* p = d->rows + (h - 1 - ty) * stride + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            *ppmPixels += static_cast<char>(r);
            *ppmPixels += static_cast<char>(g);
            *ppmPixels += static_cast<char>(b);
        }
}

// ImageMagick's result for the picture and options: width, height, pixels.
std::string Magick(int32_t w, int32_t h, const std::string& pixels, const std::string& options, int32_t* outW,
                   int32_t* outH)
{
    // Without a folder the sizes are left as the caller set them. Callers start them at 0, so a
    // run that gives no image shows up as a size mismatch.
    const std::string folder = MakeTempFolder("dib");
    if (folder.empty())
        return {};
    const fs::path dir(folder);
    // The stream is a temporary, closed at the end of the statement, so convert reads a complete
    // file.
    std::ofstream(dir / "in.ppm", std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << pixels;
    RunCommand("convert " + (dir / "in.ppm").string() + " " + options + " " + (dir / "out.ppm").string());
    std::ifstream in(dir / "out.ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *outW >> *outH >> maxval;
    // Takes the single whitespace byte that ends the PPM header. Skipping whitespace with >>
    // instead could swallow pixels whose values look like blanks.
    in.get();
    std::stringstream rest;
    rest << in.rdbuf();
    fs::remove_all(dir);
    return rest.str();
}

// Compares channel by channel with an allowed difference; texts of unequal length never match. The
// casts matter where char is signed: 127 and 128 are one level apart, but as signed chars they
// would differ by 255.
bool Close(const std::string& a, const std::string& b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST(DibTransform, RotationsFlipsAndScalingAgreeWithImageMagick)
{
    if (RunCommand("command -v convert").empty())
        GTEST_SKIP() << "ImageMagick is needed";
    Dib picture;
    std::string pixels;
    MakePicture(6, 4, &picture, &pixels);
    // Left, top, right and bottom with the last pixel included: 0 to 11 and 0 to 7 make 12 x 8.
    // The half size, 3 x 2, is given the same way.
    const int32_t fullDouble[4] = {0, 0, 11, 7};
    const int32_t fullHalf[4] = {0, 0, 2, 1};
    // All zeros ask for the whole target instead of a part of it.
    const int32_t whole[4] = {0, 0, 0, 0};
    // ImageMagick turns clockwise for positive angles and DibRotate anticlockwise, hence -90
    // beside 90, and 90 beside 270. These operations just move pixels, so the tolerance is 0.
    const struct {
        const char* name;
        const char* options;
        int tolerance;
        bool (*make)(const Dib&, Dib*);
    } cases[] = {
        {"rotate 90", "-rotate -90", 0, [](const Dib& s, Dib* o) { return DibRotate(s.header, s.rows, 90, &o->header, &o->rows); }},
        {"rotate 180", "-rotate 180", 0, [](const Dib& s, Dib* o) { return DibRotate(s.header, s.rows, 180, &o->header, &o->rows); }},
        {"rotate 270", "-rotate 90", 0, [](const Dib& s, Dib* o) { return DibRotate(s.header, s.rows, 270, &o->header, &o->rows); }},
        {"flip", "-flip", 0, [](const Dib& s, Dib* o) { return DibFlipVertical(s.header, s.rows, &o->header, &o->rows); }},
        {"flop", "-flop", 0, [](const Dib& s, Dib* o) { return DibMirror(s.header, s.rows, true, false, &o->header, &o->rows); }},
    };
    for (const auto& c : cases) {
        Dib out;
        ASSERT_TRUE(c.make(picture, &out)) << c.name;
        int32_t w = 0;
        int32_t h = 0;
        const std::string theirs = Magick(6, 4, pixels, c.options, &w, &h);
        EXPECT_EQ(w, out.header->width) << c.name;
        EXPECT_EQ(h, out.header->height) << c.name;
        EXPECT_TRUE(Close(TopDownRgb(out), theirs, c.tolerance)) << c.name;
    }
    Dib doubled;
    ASSERT_TRUE(DibScale(picture.header, picture.rows, fullDouble, whole, &doubled.header, &doubled.rows));
    int32_t w = 0;
    int32_t h = 0;
    // Sampling at 200% repeats each pixel without blending, so the doubled image must agree byte
    // for byte.
    EXPECT_EQ(Magick(6, 4, pixels, "-sample 200%", &w, &h), TopDownRgb(doubled));
    Dib halved;
    ASSERT_TRUE(DibScale(picture.header, picture.rows, fullHalf, whole, &halved.header, &halved.rows));
    // Halving blends neighbouring pixels, and the two sides may round differently, so one level of
    // difference is allowed.
    EXPECT_TRUE(Close(TopDownRgb(halved), Magick(6, 4, pixels, "-scale 50%", &w, &h), 1));
    // A part of the target: the right half of the doubled image.
    const int32_t rightHalf[4] = {6, 0, 6, 8};
    Dib part;
    // The part is given as left, top, width and height, not as inclusive corners like the target:
    // 6 columns from column 6 on, and all 8 rows.
    ASSERT_TRUE(DibScale(picture.header, picture.rows, fullDouble, rightHalf, &part.header, &part.rows));
    const std::string full = TopDownRgb(doubled);
    std::string expected;
    // A row of the doubled image has 12 pixels of 3 bytes. In row 1 the right half starts at pixel
    // 18, byte 54, and takes 18 bytes for 6 pixels.
    for (int32_t y = 0; y < 8; ++y)
        expected += full.substr((y * 12 + 6) * 3, 18);
    EXPECT_EQ(expected, TopDownRgb(part));
}

TEST(DibTransform, PathChoiceOfTheMatrix)
{
    // Builds a matrix that turns by the given degrees and scales both axes alike, without moving
    // the origin.
    auto rotation = [](double degrees, double scale) {
        const double r = degrees * 3.14159265358979 / 180;
        return PdfMatrix{scale * std::cos(r), scale * std::sin(r), -scale * std::sin(r), scale * std::cos(r), 0, 0};
    };
    // Expects general to be false where the work can be done in steps. A turn of 91 degrees still
    // counts as a right angle when the image shrinks, but 93 degrees does not, and an enlarged
    // turn is general even at exactly 90. The flags gain 2 when the rows are flipped and 8 when
    // the image is turned.
    const struct {
        const char* name;
        PdfMatrix m;
        bool general;
        int32_t flags;
    } cases[] = {
        {"scale only", {2, 0, 0, 3, 0, 0}, false, 16},
        {"flipped rows", {2, 0, 0, -3, 0, 0}, false, 16 | 2},
        {"91 degrees", rotation(91, 0.5), false, 16 | 8},
        {"93 degrees", rotation(93, 0.5), true, 16 | 8},
        {"91 degrees enlarged", rotation(91, 2), true, 16 | 8},
        {"90 degrees enlarged", rotation(90, 2), true, 16 | 8},
        {"90 degrees reduced", rotation(90, 0.5), false, 16 | 8},
        {"shear and rotation", {1, 1, 0.5, 1.5, 0, 0}, true, -1},
    };
    for (const auto& c : cases) {
        const PdfDibPlan plan = PdfPlanTransform(c.m, 1000);
        EXPECT_EQ(c.general, plan.general) << c.name;
        // A negative value marks a case whose flags are not checked.
        if (c.flags >= 0) {
            EXPECT_EQ(c.flags, plan.flags) << c.name;
        }
    }
    // A full turn is given as 360, not 0. The comparison allows just a few units in the last
    // place, so 720.00001 must really be snapped to 360.
    EXPECT_DOUBLE_EQ(360, NormalizeAngle(0));
    EXPECT_DOUBLE_EQ(360, NormalizeAngle(720.00001));
    EXPECT_DOUBLE_EQ(270, NormalizeAngle(-90));
}

TEST(DibTransform, OneBitScalingRotationAndBounds)
{
    Dib mono;
    ASSERT_TRUE(DibCreate(4, 1, 1, 2, &mono.header, &mono.rows));
    uint8_t* palette = DibPalette(mono.header);
    std::memset(palette, 0, 4);        // entry 0 black
    std::memset(palette + 4, 255, 3);  // entry 1 white
    // Four pixels from the high bit down: two of entry 1, white, then two of entry 0, black.
    mono.rows[0] = 0xC0;               // bits 1100
    const int32_t target[4] = {0, 0, 1, 0};
    const int32_t whole[4] = {};
    // The target is 2 x 1, so each output pixel covers two equal source pixels. The white pair
    // gives index 1 in a 1-bit result and 255 in a gray one; the black pair gives 0 in both.
    const struct {
        bool gray;
        uint32_t first;
        uint32_t second;
    } cases[] = {{false, 1, 0}, {true, 255, 0}};
    for (const auto& c : cases) {
        Dib out;
        ASSERT_TRUE(DibScaleMono(mono.header, mono.rows, target, whole, c.gray, &out.header, &out.rows));
        EXPECT_EQ(2, out.header->width);
        EXPECT_EQ(c.gray ? 8 : 1, out.header->bitCount);
        EXPECT_EQ(c.first, DibGetPixel(out.header, out.rows, 0, 0)) << c.gray;
        EXPECT_EQ(c.second, DibGetPixel(out.header, out.rows, 1, 0)) << c.gray;
        if (c.gray) {
            // In a gray result the palette maps an index to its own level, so entry 255 starts
            // with 255.
            EXPECT_EQ(255, DibPalette(out.header)[4 * 255]);
        }
    }
    // 3 x 2 turned by 90 degrees: 2 x 3, an exact transposition.
    Dib small;
    ASSERT_TRUE(DibCreate(3, 2, 8, 256, &small.header, &small.rows));
    const int64_t stride = DibStride(3, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            small.rows[y * stride + x] = static_cast<uint8_t>(10 * y + x);
    Dib turned;
    ASSERT_TRUE(DibRotate(small.header, small.rows, 90, &turned.header, &turned.rows));
    ASSERT_EQ(2, turned.header->width);
    ASSERT_EQ(3, turned.header->height);
    // With y counted from the bottom row, the turn takes (x, y) to (1 - y, x). The value 2 at (2,
    // 0) ends up at (1, 2).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(static_cast<uint32_t>(10 * y + x), DibGetPixel(turned.header, turned.rows, 1 - y, x));
    // Sizes that cannot be held are refused, not wrapped.
    Dib huge;
    // These rows would need about 3 * 2^40 bytes, far more than a 32-bit size can express.
    EXPECT_FALSE(DibCreate(int64_t{1} << 20, int64_t{1} << 20, 24, 0, &huge.header, &huge.rows));
    EXPECT_FALSE(DibCreate(0, 5, 8, 0, &huge.header, &huge.rows));
    // This header claims about 3 * 2^60 bytes of rows, but a single byte stands behind it. The
    // refusal has to come from the header's sizes, before any row is read.
    PdfDibHeader forged;
    forged.width = 1 << 30;
    forged.height = 1 << 30;
    forged.bitCount = 24;
    uint8_t byte = 0;
    Dib none;
    EXPECT_FALSE(DibRotate(&forged, &byte, 90, &none.header, &none.rows));
    // Here the source is small and the target too large, so the size of the result must be checked
    // as well.
    const int32_t enormous[4] = {0, 0, 1 << 30, 1 << 30};
    EXPECT_FALSE(DibScale(small.header, small.rows, enormous, whole, &none.header, &none.rows));
}

TEST(DibTransform, TransformDibTakesStepsOrInverseMapping)
{
    Dib picture;
    std::string pixels;
    MakePicture(6, 4, &picture, &pixels);
    const int32_t target[4] = {0, 0, 11, 7};
    const int32_t whole[4] = {};
    Dib scaled;
    // Starts as true, so the false expected below proves that the call has set it.
    bool general = true;
    ASSERT_TRUE(PdfTransformDib(picture.header, picture.rows, &scaled.header, &scaled.rows,
                                PdfMatrix{12, 0, 0, 8, 0, 0}, target, whole, &general, false, 1000));
    EXPECT_FALSE(general);
    EXPECT_EQ(12, scaled.header->width);
    Dib mapped;
    ASSERT_TRUE(PdfTransformDib(picture.header, picture.rows, &mapped.header, &mapped.rows,
                                PdfMatrix{10, 5, -3, 8, 0, 0}, target, whole, &general, false, 1000));
    EXPECT_TRUE(general);
    EXPECT_EQ(13, mapped.header->width);  // the unit square spans x -3 to 10
    // The corners of the unit square have y 0, 5, 8 and 13, so the height comes from the matrix
    // and not from the 8 rows of the target.
    EXPECT_EQ(13, mapped.header->height);
}

TEST(DibTransform, VerticalFlipsKeepEveryPixelAtEveryDepth)
{
    // Widths that end inside a byte; the rows of the flip are the source's, reversed.
    for (int32_t bits : {1, 4, 8, 24, 32})
        for (int32_t width : {1, 7, 9, 13}) {
            Dib source;
            // Depths up to 8 bits get a full palette of 2, 16 or 256 entries; 24 and 32 bits have
            // none.
            ASSERT_TRUE(DibCreate(width, 3, bits, bits <= 8 ? int64_t{1} << bits : 0, &source.header, &source.rows));
            const int64_t stride = DibStride(width, bits);
            // Fills the padding too, so a flip that copied it along would show in the check for
            // white bytes at the end.
            for (int64_t k = 0; k < 3 * stride; ++k)
                source.rows[k] = static_cast<uint8_t>(k * 37 + 11);
            Dib flipped;
            ASSERT_TRUE(DibFlipVertical(source.header, source.rows, &flipped.header, &flipped.rows));
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < width; ++x)
                    EXPECT_EQ(DibGetPixel(source.header, source.rows, x, y),
                              DibGetPixel(flipped.header, flipped.rows, x, 2 - y))
                        << bits << " bits, width " << width << ", pixel " << x << "," << y;
            // Flipped into the caller's memory: the same header, palette and
            // rows, from bottom-up and top-down sources alike.
            for (int64_t k = 0; k < 4 * DibPaletteCount(source.header); ++k)
                DibPalette(source.header)[k] = static_cast<uint8_t>(k * 13 + 1);
            for (const bool topDown : {false, true}) {
                Dib turned;
                // A negative height marks the rows as top-down. The row bytes stay the same, so
                // both readings are tested on one source.
                source.header->height = topDown ? -3 : 3;
                ASSERT_TRUE(DibFlipVertical(source.header, source.rows, &turned.header, &turned.rows));
                const size_t headerBytes = sizeof(PdfDibHeader) + 4 * size_t(DibPaletteCount(source.header));
                // Filled with a marker value, so that a byte DibFlipVerticalInto fails to write is
                // likely to differ in the comparison.
                std::vector<uint8_t> header(headerBytes, 0xAB), rows(size_t(3 * stride), 0xAB);
                ASSERT_TRUE(DibFlipVerticalInto(source.header, source.rows, reinterpret_cast<PdfDibHeader*>(header.data()),
                                                rows.data()));
                EXPECT_EQ(0, std::memcmp(header.data(), turned.header, headerBytes)) << bits << " bits, width " << width;
                EXPECT_EQ(0, std::memcmp(rows.data(), turned.rows, rows.size())) << bits << " bits, width " << width;
            }
            source.header->height = 3;
            // Whole bytes of pixels move as they are; the bytes past the
            // row's pixels are white, as in a new bitmap.
            const int64_t whole = width * bits / 8, used = (int64_t{width} * bits + 7) / 8;
            for (int64_t y = 0; y < 3; ++y) {
                const uint8_t* from = source.rows + (2 - y) * stride;
                const uint8_t* to = flipped.rows + y * stride;
                for (int64_t k = 0; k < stride; ++k) {
                    // At 1 bit and width 9, byte 0 holds whole pixels, byte 1 is partly used and
                    // bytes 2 and 3 are padding. The partly used byte matches neither branch; its
                    // pixels were compared one by one above.
                    if (k < whole) {
                        EXPECT_EQ(to[k], from[k]) << bits << " bits, width " << width << ", byte " << k;
                    } else if (k >= used) {
                        EXPECT_EQ(to[k], 0xFF) << bits << " bits, width " << width << ", byte " << k;
                    }
                }
            }
        }
}

TEST(DibTransform, PaletteImagesWidenToTheirColoursAtEveryDepth)
{
    // Widths that end inside a byte and rows that pad, palettes shorter than
    // the depth names (indices past them take the last entry), bottom-up and
    // top-down rows (kept in their memory order); read back pixel by pixel.
    const struct {
        // A negative height means top-down rows; colorsUsed 0 means as many entries as the depth
        // allows.
        int32_t bits, width, height;
        uint32_t colorsUsed;
    } cases[] = {{1, 1, 2, 0}, {1, 13, 3, 1}, {4, 7, -3, 0}, {4, 9, 4, 5}, {8, 1, 1, 0}, {8, 33, -2, 200},
                 {8, 6, 5, 1}};
    for (const auto& c : cases) {
        const int64_t height = std::abs(c.height);
        Dib source;
        // Created with the full palette, and the header is changed afterwards. The entries past
        // colorsUsed thus hold real but wrong colours, which would show if an index reached them.
        ASSERT_TRUE(DibCreate(c.width, height, c.bits, int64_t{1} << c.bits, &source.header, &source.rows));
        source.header->height = c.height;
        source.header->colorsUsed = c.colorsUsed;
        uint8_t* palette = DibPalette(source.header);
        for (int64_t k = 0; k < (int64_t{1} << c.bits) * 4; ++k)
            palette[k] = static_cast<uint8_t>(k * 53 + 7);
        const int64_t stride = DibStride(c.width, c.bits);
        for (int64_t k = 0; k < height * stride; ++k)
            source.rows[k] = static_cast<uint8_t>(k * 29 + 3);
        const int64_t count = c.colorsUsed != 0 ? c.colorsUsed : int64_t{1} << c.bits;
        Dib wide;
        ASSERT_TRUE(DibExpandToRGB(source.header, source.rows, &wide.header, &wide.rows));
        EXPECT_EQ(wide.header->bitCount, 24);
        EXPECT_EQ(wide.header->width, c.width);
        // The height comes out positive even for a top-down source.
        EXPECT_EQ(wide.header->height, height);
        EXPECT_EQ(wide.header->colorsUsed, 0u);
        const int64_t wideStride = DibStride(c.width, 24);
        EXPECT_EQ(wide.header->sizeImage, uint32_t(wideStride * height));
        std::vector<uint8_t> into(static_cast<size_t>(wideStride * height));
        ASSERT_TRUE(DibExpandRowsToRGB(source.header, source.rows, into.data()));
        // Both ways of widening must agree on every byte, padding included.
        EXPECT_EQ(0, std::memcmp(into.data(), wide.rows, into.size()));
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = wide.rows + y * wideStride;
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t* in = source.rows + y * stride;
                const int64_t bit = int64_t{x} * c.bits;
                // Leftmost pixels sit in the high bits. At 4 bits, x 2 starts at bit 8 and is
                // shifted down by 4, and x 3 starts at bit 12 and is not shifted; the mask then
                // keeps 4 bits.
                const int64_t index = (in[bit / 8] >> (8 - c.bits - bit % 8)) & ((1 << c.bits) - 1);
                // With 5 colours in use, an index of 9 takes entry 4, the last. Palette entries
                // are 4 bytes wide, and the first 3 are the pixel as it is stored.
                const uint8_t* colour = palette + 4 * std::min(index, count - 1);
                EXPECT_EQ(std::vector<uint8_t>(row + 3 * x, row + 3 * x + 3),
                          std::vector<uint8_t>(colour, colour + 3))
                    << c.bits << " bits, width " << c.width << ", pixel " << x << "," << y;
            }
            // A row of 13 pixels has 39 bytes in a stride of 40, so one white byte follows.
            for (int64_t k = 3 * c.width; k < wideStride; ++k)
                EXPECT_EQ(row[k], 0xFF) << c.bits << " bits, width " << c.width << ", padding byte " << k;
        }
    }
    // Depths without a palette, or one the bitmaps here never hold, are refused.
    for (int32_t bits : {2, 24, 32}) {
        Dib source;
        ASSERT_TRUE(DibCreateUnfilled(3, 2, bits, 0, &source.header, &source.rows));
        std::memset(source.rows, 0, source.header->sizeImage);
        Dib wide;
        EXPECT_FALSE(DibExpandToRGB(source.header, source.rows, &wide.header, &wide.rows)) << bits << " bits";
        // More than the 24 bytes a widened 3 x 2 image takes, two rows of 12, so the buffer's size
        // plays no part in the refusal.
        std::vector<uint8_t> into(64);
        EXPECT_FALSE(DibExpandRowsToRGB(source.header, source.rows, into.data())) << bits << " bits";
    }
}
