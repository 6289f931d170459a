/*
 * Pins down the exact pixel arithmetic of the raster device: luminosity masks, glyph colour
 * tables, stencil recolouring, colour keys, opacity, blend modes, brushes and gamma. Most tests
 * fill small bitmaps or DIBs with known colours, run one operation and compare single pixels,
 * while the rule tests call the table and pixel functions directly on arrays. Pixels are 32-bit
 * words, 0xAARRGGBB, whose bytes lie in memory as blue, green, red, alpha. Bitmaps hold
 * premultiplied colours, so a change of alpha has to scale the colour channels too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/RenderTestSupport.h"

namespace {

std::unique_ptr<IHULRenderDevice> NewRaster()
{
    return std::unique_ptr<IHULRenderDevice>(NewHULRenderDevice(1));
}

// Takes an already premultiplied colour and passes the word's own bytes to SetPixel, so the result
// depends on little-endian order. The caller owns the bitmap.
std::unique_ptr<IHULRenderBitmap> Filled(IHULRenderDevice& device, int32_t w, int32_t h, uint32_t premultiplied)
{
    std::unique_ptr<IHULRenderBitmap> bitmap(device.CreateBitmap(w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap->SetPixel(x, y, reinterpret_cast<const uint8_t*>(&premultiplied));
    return bitmap;
}

uint32_t PixelOf(IHULRenderBitmap& bitmap, int32_t x, int32_t y)
{
    // Starting from 0 keeps the result defined even if GetPixel writes nothing.
    uint32_t v = 0;
    bitmap.GetPixel(x, y, reinterpret_cast<uint8_t*>(&v));
    return v;
}

TEST(PdfRasterBitmap, MaskByLuminosity)
{
    auto device = NewRaster();
    // Alpha 0xC0 with channels no larger than it, as a premultiplied colour requires.
    auto image = Filled(*device, 4, 4, 0xC0806040);
    struct Case {
        const char* what;
        uint32_t mask;
        uint32_t expect;
    } cases[] = {
        {"white keeps", 0xFFFFFFFF, 0xC0806040},
        {"black clears", 0xFF000000, 0x00000000},
        // luminance (604 x 0x80 + 307 x 0x80 + 113 x 0x80) >> 10 = 128: bytes x 129 >> 8
        {"grey halves", 0xFF808080, 0x60403020},
    };
    for (const Case& c : cases) {
        auto mask = Filled(*device, 4, 4, c.mask);
        std::unique_ptr<IHULRenderBitmap> out(image->MaskByLuminosity(mask.get(), nullptr, nullptr, nullptr));
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(PixelOf(*out, 2, 2), c.expect) << c.what;
        // The result is a new bitmap; the source must stay as it was, since the next case masks it
        // again.
        EXPECT_EQ(PixelOf(*image, 2, 2), 0xC0806040u) << c.what;
    }
    // A smaller mask clears the target pixels it does not reach; a transfer maps the luminance.
    auto small = Filled(*device, 2, 2, 0xFFFFFFFF);
    std::unique_ptr<IHULRenderBitmap> cut(image->MaskByLuminosity(small.get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(PixelOf(*cut, 1, 1), 0xC0806040u);
    EXPECT_EQ(PixelOf(*cut, 3, 1), 0u);
    EXPECT_EQ(PixelOf(*cut, 1, 3), 0u);
    // White has luminance 255, which the transfer turns into 0, so a pixel the mask would keep is
    // cleared.
    ZemLuminosityTransfer invert{[](uint32_t l, void*) { return 255 - l; }, nullptr};
    std::unique_ptr<IHULRenderBitmap> inverted(image->MaskByLuminosity(small.get(), nullptr, nullptr, &invert));
    EXPECT_EQ(PixelOf(*inverted, 0, 0), 0u);
    // Destination rectangle: only its pixels change.
    auto black = Filled(*device, 4, 4, 0xFF000000);
    // Covers columns 0 and 1 over the full height. Column 2 lies outside, so even a black mask
    // leaves it alone.
    double dest[4] = {0, 0, 2, 4};
    std::unique_ptr<IHULRenderBitmap> half(image->MaskByLuminosity(black.get(), dest, nullptr, nullptr));
    EXPECT_EQ(PixelOf(*half, 1, 0), 0u);
    EXPECT_EQ(PixelOf(*half, 2, 0), 0xC0806040u);
    // No mask: an unchanged copy.
    std::unique_ptr<IHULRenderBitmap> copy(image->MaskByLuminosity(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(PixelOf(*copy, 3, 3), 0xC0806040u);
}

TEST(PdfRasterRules, GlyphColourTable)
{
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    uint32_t table[256];
    BuildGlyphColourTable(0xFF3366CC, identity, table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[255], 0xFF3366CCu);
    for (int k = 0; k < 255; ++k) {
        // Opaque alpha 255 gives the factor 256, so a equals k. The entries are premultiplied: for
        // k = 100 the channels 0x33, 0x66 and 0xCC become 20, 40 and 80.
        uint32_t a = (uint32_t(k) * 256) >> 8;
        auto ch = [&](uint32_t c) { return uint32_t(std::lround(c * a / 255.0)); };
        ASSERT_EQ(table[k], a << 24 | ch(0x33) << 16 | ch(0x66) << 8 | ch(0xCC)) << k;
    }
    BuildGlyphColourTable(0x80FFFFFF, identity, table);
    // Alpha 0x80 enters as 0x80 + 1 = 129, which is why full coverage gives back exactly 0x80.
    EXPECT_EQ(table[255] >> 24, 0x80u);  // (255 x 129) >> 8
}

TEST(PdfRasterRules, StencilAndKeys)
{
    uint32_t px[3] = {0xFF000000, 0xFFFFFFFF, 0xFF808080};
    uint8_t ink[3] = {0x20, 0x40, 0xFF};  // blue, green, red
    // Dark stencil pixels take the ink and light ones turn transparent, so coverage is 255 minus
    // luminance. The stride is 3 pixels x 4 bytes = 12.
    RecolourStencil(reinterpret_cast<uint8_t*>(px), 3, 1, 12, ink);
    EXPECT_EQ(px[0], 0xFFFF4020u);
    EXPECT_EQ(px[1], 0x00000000u);
    // luminance 128: coverage 127, each channel (c x 127 + 128 + ((c x 127 + 128) >> 8)) >> 8
    auto ch = [](uint32_t c) { uint32_t v = c * 127 + 128; return (v + (v >> 8)) >> 8; };
    // The two shifts divide by 255 with rounding. With coverage 127 the red, green and blue inks
    // 255, 64 and 32 become 127, 32 and 16.
    EXPECT_EQ(px[2], 127u << 24 | ch(0xFF) << 16 | ch(0x40) << 8 | ch(0x20));

    uint32_t keyed[4] = {0xFF102030, 0xFF102031, 0x80081018, 0x00000000};
    // Equal bounds make the key a single colour, given as blue, green, red. A blue of 0x31 is
    // already outside it.
    uint8_t low[3] = {0x30, 0x20, 0x10}, high[3] = {0x30, 0x20, 0x10};
    ClearKeyedPixels(reinterpret_cast<uint8_t*>(keyed), 4, 1, 16, low, high);
    EXPECT_EQ(keyed[0], 0u);
    EXPECT_EQ(keyed[1], 0xFF102031u);
    // Alpha 0x80 turns blue 0x18 into 24 x 255 / 128 = 47.8, so it has to be rounded up to 48 =
    // 0x30 to meet the key; cutting it to 47 would miss.
    EXPECT_EQ(keyed[2], 0u);  // un-premultiplied (0x30, 0x20, 0x10) lies in the key
}

TEST(PdfRasterDevice, DrawBitmapOpacity)
{
    auto device = NewRaster();
    auto red = Filled(*device, 2, 2, 0xFFFF0000);
    struct Case {
        double alpha;
        uint32_t expect;
    } cases[] = {{1, 0xFFFF0000}, {0.5, 0xFFFF8080}, {0, 0xFFFFFEFE}};
    for (const Case& c : cases) {
        PdfPageBuffer page(*device, 4, 4);
        device->DrawBitmap(page.context, 1, 1, c.alpha, red.get(), false, nullptr);
        // Blue is 0 in the bitmap and 255 on the page, so it shows how much page remains: about
        // 255 x (1 - alpha), or 128 at one half. One step of rounding is allowed.
        EXPECT_NEAR(double(page.At(1, 1) & 0xFF), double(c.expect & 0xFF), 1) << c.alpha;
        EXPECT_EQ(page.At(0, 0), 0xFFFFFFFFu);
    }
}

TEST(PdfRasterDevice, MultiplyIsNotDarken)
{
    auto device = NewRaster();
    uint8_t half[4] = {0x80, 0x80, 0x80, 0xFF};
    double rect[4] = {0, 0, 2, 2};
    // The page is 0xFF8080FF and the brush mid grey. Both modes give blue 0x80, so red tells them
    // apart: multiply takes it down to 0x40, while darken keeps the smaller value, 0x80.
    uint32_t results[2];
    int32_t modes[2] = {HUL_BLEND_MULTIPLY, HUL_BLEND_DARKEN};
    for (int i = 0; i < 2; ++i) {
        PdfPageBuffer page(*device, 2, 2, 0xFF8080FF);
        std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(half));
        device->SetBlendMode(page.context, modes[i]);
        device->FillRectangle(page.context, brush.get(), rect, 0, 3, false, nullptr);
        // Puts the blend mode back before the page is read and its buffer goes away.
        device->SetBlendMode(page.context, 0);
        results[i] = page.At(0, 0);
    }
    EXPECT_EQ(results[0] & 0xFF, 0x80u);        // 0xFF x 0x80 / 255
    EXPECT_NEAR(double((results[0] >> 16) & 0xFF), 0x40, 1);  // 0x80 x 0x80 / 255
    EXPECT_EQ(results[1], 0xFF808080u);
    // DrawBitmapDarken composites with multiply too.
    PdfPageBuffer page(*device, 2, 2, 0xFF8080FF);
    auto grey = Filled(*device, 2, 2, 0xFF808080);
    device->DrawBitmapDarken(page.context, 0, 0, 1, grey.get(), false, nullptr);
    EXPECT_EQ(page.At(0, 0), results[0]);
}

TEST(PdfRasterDevice, TextureRectBrushRoundsItsTile)
{
    auto device = NewRaster();
    auto source = Filled(*device, 20, 20, 0xFF00FF00);
    std::unique_ptr<IHULRenderBrush> brush(device->CreateTextureRectBrush(source.get(), 0, 0, 0, 10.5, 4));
    ASSERT_NE(brush, nullptr);
    // The tile size is not visible through the brush interface, so the test reaches for the cairo
    // pattern behind it. The surface cairo returns is borrowed and must not be destroyed here.
    auto* raster = static_cast<CHULRasterBrush*>(brush.get());
    cairo_surface_t* tile = nullptr;
    ASSERT_EQ(cairo_pattern_get_surface(raster->Shader(), &tile), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(tile), 11);
    EXPECT_EQ(cairo_image_surface_get_height(tile), 4);
    EXPECT_EQ(device->CreateTextureRectBrush(nullptr, 0, 0, 0, 4, 4), nullptr);
    // A tile of 1e9 by 1e9 is far beyond what a cairo image surface can hold; the answer is null,
    // as it is for a missing source.
    EXPECT_EQ(device->CreateTextureRectBrush(source.get(), 0, 0, 0, 1e9, 1e9), nullptr);
}

TEST(PdfRasterDevice, BrushKindsAndColours)
{
    auto device = NewRaster();
    uint8_t bgra[4] = {0x10, 0x20, 0x30, 0xFF};
    std::unique_ptr<IHULRenderBrush> solid(device->CreateSolidBrush(bgra));
    EXPECT_EQ(solid->GetKind(), 0);
    uint8_t got[4];
    solid->GetColor(got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(bgra, bgra + 4));
    double p1[2] = {0, 0}, p2[2] = {10, 0};
    uint8_t c1[3] = {0, 0, 0}, c2[3] = {255, 255, 255};
    std::unique_ptr<IHULRenderBrush> gradient(device->CreateLinearGradientBrush(p1, p2, c1, c2));
    EXPECT_EQ(gradient->GetKind(), 4);
    PdfPageBuffer page(*device, 10, 1);
    double rect[4] = {0, 0, 10, 1};
    device->FillRectangle(page.context, gradient.get(), rect, 0, 3, false, nullptr);
    // Pixel centres decide the colour: x = 0.5 is 5% of the way from black to white, about 13, and
    // x = 9.5 is 95%, about 242.
    EXPECT_LT(page.At(0, 0) & 0xFF, 0x20u);
    EXPECT_GT(page.At(9, 0) & 0xFF, 0xE0u);
}

TEST(PdfRasterDevice, MaskedAndKeyedDibs)
{
    auto device = NewRaster();
    PdfTestDib image = PdfTestDib::Rgb32(2, 1, {0xFF0000FF, 0xFF0000FF});
    // The sense is opposite to MaskByLuminosity: black lets the image through here, and mid grey
    // already hides it completely instead of blending.
    PdfTestDib mask = PdfTestDib::Rgb32(2, 1, {0xFF000000, 0xFF808080});
    PdfPageBuffer page(*device, 2, 1);
    device->DrawDibMasked(page.context, 0, 0, image.Info(), image.bits.data(), 0, 0, mask.Info(), mask.bits.data(),
                          0, false, nullptr);
    EXPECT_EQ(page.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(page.At(1, 0), 0xFFFFFFFFu);  // luminance 128: transparent

    PdfTestDib keyed = PdfTestDib::Rgb32(2, 1, {0xFF102030, 0xFF00FF00});
    PdfPageBuffer target(*device, 2, 1);
    uint8_t low[3] = {0x30, 0x20, 0x10}, high[3] = {0x30, 0x20, 0x10};
    double rect[4] = {0, 0, 2, 1}, source[4] = {0, 0, 2, 1};
    device->DrawDibKeyed(target.context, low, high, rect, source, keyed.Info(), keyed.bits.data(), false, nullptr);
    // The first pixel equals the key and is skipped, so the white page stays; the green one is
    // copied.
    EXPECT_EQ(target.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target.At(1, 0), 0xFF00FF00u);
}

TEST(PdfRasterDevice, GlyphMaskThroughGamma)
{
    auto device = NewRaster();
    // Coverages 0 and 255 stay the same under any gamma, so the first drawing does not depend on
    // the device's starting value.
    uint8_t coverage[4] = {0, 255, 64, 0};
    HULGlyphMask glyph{0, 2, 1, 4, coverage};
    PdfPageBuffer page(*device, 4, 2, 0xFFFFFFFF);
    device->DrawGlyphMask(page.context, &glyph, 1, 1, 0xFF000000);
    EXPECT_EQ(page.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(page.At(2, 1), 0xFF000000u);
    device->SetGamma(2.0);
    // Moves the glyph one byte on, so its two pixels are now 255 and 64 and the partial one lands
    // at x = 1.
    glyph.coverage = coverage + 1;
    PdfPageBuffer second(*device, 4, 2, 0xFFFFFFFF);
    device->DrawGlyphMask(second.context, &glyph, 0, 0, 0xFF000000);
    // coverage 64 through gamma 2 is 127: white under half-opaque black.
    EXPECT_NEAR(double(second.At(1, 0) & 0xFF), 128, 1);
}

}  // namespace
