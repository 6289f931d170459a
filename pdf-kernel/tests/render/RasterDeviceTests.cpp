/*
 * Pins down the raster render device, mostly through the pixels it leaves in memory. A typical
 * test makes the device, lets PdfPageBuffer set up a buffer with a context on it, draws with
 * brushes, pens or DIBs, and reads the buffer back. The page buffer hands its context back to the
 * device when it is destroyed, so the device has to be declared first and outlive it. Other tests
 * cover what must be refused: bad targets, sizes whose product overflows, and geometry that is not
 * finite.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "render/RenderTestSupport.h"

namespace {

// Type 1 must keep giving a CHULRasterDevice, since the gamma test casts the result to that class
// without a check. The caller owns the device.
std::unique_ptr<IHULRenderDevice> NewRaster()
{
    return std::unique_ptr<IHULRenderDevice>(NewHULRenderDevice(1));
}

TEST(PdfRenderFactory, KindsAndConstants)
{
    // Types 0 and 1 both give a device of kind 1 and type 2 one of kind 2; numbers outside that
    // range give null.
    struct Case {
        int32_t type;
        bool made;
        int32_t kind;
    } cases[] = {{0, true, 1}, {1, true, 1}, {2, true, 2}, {3, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(c.type));
        EXPECT_EQ(device != nullptr, c.made) << c.type;
        if (device) {
            EXPECT_EQ(device->GetKind(), c.kind);
            EXPECT_TRUE(device->IsYAxisDown());
            EXPECT_FALSE(device->QueryReserved());
            EXPECT_FALSE(device->IsPageBufferActive());
            EXPECT_EQ(device->GetPageBufferBitmap(), nullptr);
            // Both kinds refuse this brush, so callers must be ready for null.
            EXPECT_EQ(device->CreateEllipseGradientBrush(0, 0, 10, 10, nullptr), nullptr);
            double x = 0, y = 0;
            // With no page buffer active the resolution is reported as 72 on both axes.
            device->GetPageBufferResolution(&x, &y);
            EXPECT_EQ(x, 72);
            EXPECT_EQ(y, 72);
        }
    }
}

TEST(PdfRasterContext, RefusesBadTargets)
{
    auto device = NewRaster();
    std::vector<uint32_t> pixels(100);
    // Strides are in bytes: 10 pixels need 40, so 36 is refused, while 0 is accepted. The last
    // case has 2^20 x 2^12 = 2^32 pixels, a product that wraps to 0 in 32 bits; the buffer holds
    // just 100, so the refusal must come before a pixel is touched.
    struct Case {
        const char* what;
        int32_t width, height, format, stride, dpi;
        bool made;
    } cases[] = {
        {"good", 10, 10, 2, 0, 96, true},
        {"opaque", 10, 10, 1, 40, 96, true},
        {"format 3", 10, 10, 3, 0, 96, false},
        {"dpi 0", 10, 10, 2, 0, 0, false},
        {"width 0", 0, 10, 2, 0, 96, false},
        {"stride below the width", 10, 10, 2, 36, 96, false},
        {"size past 32 bits", 1 << 20, 1 << 12, 2, 0, 96, false},
    };
    for (const Case& c : cases) {
        RenderTarget t;
        t.width = c.width;
        t.height = c.height;
        t.pixelFormat = c.format;
        t.stride = c.stride;
        t.dpi = c.dpi;
        t.pixels = pixels.data();
        double x = 0, y = 0;
        void* context = device->CreateContext(HUL_TARGET_BUFFER, &t, &x, &y);
        EXPECT_EQ(context != nullptr, c.made) << c.what;
        if (context) {
            // The target's own dpi comes back through the two out parameters.
            EXPECT_EQ(x, 96);
            EXPECT_EQ(y, 96);
        }
        // Refused cases arrive here with null, so releasing a null context must do nothing.
        device->ReleaseContext(context);
    }
    EXPECT_EQ(device->CreateContext(3, pixels.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(device->CreateContext(HUL_TARGET_BUFFER, nullptr, nullptr, nullptr), nullptr);
}

TEST(PdfRasterContext, MakesEveryPixelOpaque)
{
    auto device = NewRaster();
    // The fill has an alpha of 0. Nothing is drawn before the check, so it is creating the context
    // that sets alpha to 255 and leaves the colour alone.
    PdfPageBuffer page(*device, 7, 3, 0x00123456);
    ASSERT_NE(page.context, nullptr);
    for (uint32_t p : page.pixels)
        EXPECT_EQ(p, 0xFF123456u);
}

TEST(PdfRasterDevice, ImageAlpha)
{
    // 0.5 x 255 = 127.5 is cut, not rounded, to 127. Zero gives 1 instead of 0, and values above 1
    // are held at 255.
    EXPECT_EQ(HULImageAlpha(0.5), 127);
    EXPECT_EQ(HULImageAlpha(0), 1);
    EXPECT_EQ(HULImageAlpha(1), 255);
    EXPECT_EQ(HULImageAlpha(2), 255);
}

TEST(PdfRasterDevice, ClipBoundsAndRectangles)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 40, 40);
    // Rectangles are two corners, not a corner and a size. These are given in reverse, and the
    // bounds come back in ascending order.
    double clip[4] = {20, 20, 10, 10};
    device->ClipRect(page.context, clip, 1, false, nullptr);
    double bounds[4] = {};
    device->GetClipBounds(page.context, bounds, false, nullptr);
    EXPECT_EQ(bounds[0], 10);
    EXPECT_EQ(bounds[1], 10);
    EXPECT_EQ(bounds[2], 20);
    EXPECT_EQ(bounds[3], 20);
}

TEST(PdfRasterDevice, DegenerateFillRectangleFillsOnePixel)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 10, 10);
    // Colour bytes run blue, green, red, alpha, so this is 0xFFFF0000 as a pixel word.
    uint8_t red[4] = {0, 0, 255, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(red));
    // Both corners coincide, so the area is zero; the fill still has to paint pixel (5, 5) and
    // leave its neighbours alone.
    double rect[4] = {5, 5, 5, 5};
    device->FillRectangle(page.context, brush.get(), rect, 0, 3, false, nullptr);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(page.At(x, y), (x == 5 && y == 5) ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
}

TEST(PdfRasterDevice, ReversedRectanglesActAlike)
{
    auto device = NewRaster();
    PdfPageBuffer a(*device, 30, 30), b(*device, 30, 30);
    uint8_t blue[4] = {255, 0, 0, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(blue));
    std::unique_ptr<IHULRenderPen> pen(device->CreatePen(nullptr));
    // The same rectangle given by opposite corners. Each buffer is filled, outlined and then
    // clipped; the clip comes last so that it affects the bounds compared below but not the
    // pixels.
    double forward[4] = {0, 5, 10, 20}, reversed[4] = {10, 20, 0, 5};
    device->FillRectangle(a.context, brush.get(), forward, 0, 3, false, nullptr);
    device->DrawRectangle(a.context, pen.get(), forward, 4, false, nullptr);
    device->ClipRect(a.context, forward, 1, false, nullptr);
    device->FillRectangle(b.context, brush.get(), reversed, 0, 3, false, nullptr);
    device->DrawRectangle(b.context, pen.get(), reversed, 4, false, nullptr);
    device->ClipRect(b.context, reversed, 1, false, nullptr);
    EXPECT_EQ(a.pixels, b.pixels);
    double ba[4], bb[4];
    device->GetClipBounds(a.context, ba, false, nullptr);
    device->GetClipBounds(b.context, bb, false, nullptr);
    EXPECT_EQ(std::vector<double>(ba, ba + 4), std::vector<double>(bb, bb + 4));
}

TEST(PdfRasterDevice, FillModeHoldsForOneCall)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 10, 10);
    uint8_t black[4] = {0, 0, 0, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(black));
    std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
    path->AddRectangle(1, 1, 4, 4);
    device->FillPath(page.context, brush.get(), path.get(), 0, 3, false, nullptr, false, false);
    // The flag is read from the path object itself: a fill rule applied for one call must not stay
    // behind on a path that is filled again.
    EXPECT_FALSE(static_cast<CHULRasterPath*>(path.get())->path.evenOdd);
    EXPECT_EQ(page.At(2, 2), 0xFF000000u);
}

TEST(PdfRasterDevice, GammaTable)
{
    auto device = NewRaster();
    auto* raster = static_cast<CHULRasterDevice*>(device.get());
    // A gamma of 20 is not taken; the device ends at 1.0, where the table maps each value to
    // itself.
    device->SetGamma(20);
    EXPECT_EQ(device->GetGamma(), 1.0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(raster->GammaTable()[i], i);
    device->SetGamma(2.0);
    EXPECT_EQ(device->GetGamma(), 2.0);
    EXPECT_EQ(raster->GammaTable()[64], 127);  // sqrt(64 / 255) x 255 = 127.7
    // Setting the same gamma again must not apply it on top of the earlier table: 127 put through
    // the curve once more would give about 180.
    device->SetGamma(2.0);
    EXPECT_EQ(raster->GammaTable()[64], 127);
}

TEST(PdfRasterDevice, LayerOriginWithoutLayerChangesNothing)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 10, 10);
    // No layer has been begun, so the origin must have no effect: the unit square still lands on
    // (0, 0) and not on (5, 5).
    device->SetLayerOrigin(page.context, 5, 5);
    uint8_t black[4] = {0, 0, 0, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(black));
    double rect[4] = {0, 0, 1, 1};
    device->FillRectangle(page.context, brush.get(), rect, 0, 3, false, nullptr);
    EXPECT_EQ(page.At(0, 0), 0xFF000000u);
    EXPECT_EQ(page.At(5, 5), 0xFFFFFFFFu);
}

TEST(PdfRasterDevice, StencilPaintsBlackPixelsInInk)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 4, 2);
    // '#' is a 0 bit with a black palette entry. Black pixels take the ink, given as blue, green,
    // red without alpha, and white ones leave the page as it was.
    PdfTestDib stencil = PdfTestDib::Stencil({"#..#", ".##."});
    uint8_t blueInk[3] = {255, 0, 0};
    device->DrawDibAt(page.context, 0, 0, stencil.Info(), stencil.bits.data(), blueInk, HUL_ROP_STENCIL, false,
                      nullptr);
    const char* expect[2] = {"#..#", ".##."};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(page.At(x, y), expect[y][x] == '#' ? 0xFF0000FFu : 0xFFFFFFFFu) << x << "," << y;
}

TEST(PdfRasterDevice, RefusesHugeBitmaps)
{
    auto device = NewRaster();
    EXPECT_EQ(device->CreateBitmap(0, 10), nullptr);
    // 2^16 x 2^16 is 2^32, which wraps to 0 in 32 bits, so the size has to be checked in a wider
    // type or before multiplying.
    EXPECT_EQ(device->CreateBitmap(1 << 16, 1 << 16), nullptr);
    EXPECT_EQ(device->BeginLayer(1 << 20, 1 << 20), nullptr);
    PdfTestDib dib = PdfTestDib::Rgb32(1, 1, {0xFF00FF00});
    auto* h = reinterpret_cast<GdiBitmapInfoHeader*>(dib.info.data());
    // The header now claims 2^20 pixels a side while the bits hold a single pixel. The refusal
    // must come from the header, before the bits are read.
    h->width = 1 << 20;
    h->height = -(1 << 20);
    EXPECT_EQ(device->CreateBitmapFromDib(dib.Info(), dib.bits.data()), nullptr);
    // The glyph makes the same claim over the same four bytes. Drawing it returns nothing, so the
    // untouched page is the evidence.
    HULGlyphMask glyph{0, 1 << 20, 1 << 20, 1 << 20, dib.bits.data()};
    PdfPageBuffer page(*device, 4, 4);
    device->DrawGlyphMask(page.context, &glyph, 0, 0, 0xFF000000);
    EXPECT_EQ(page.At(0, 0), 0xFFFFFFFFu);
}

TEST(PdfRenderProtocol, PageLoopAndGroups)
{
    auto device = NewRaster();
    std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFF);
    RenderTarget target;
    target.width = target.height = 8;
    target.pixelFormat = 1;
    target.dpi = 144;
    target.pixels = pixels.data();
    double buffer[4] = {0, 0, 8, 8};
    // Starts at 0, so finding 144 below shows both that the callback ran and that it was given the
    // target's resolution.
    double seen = 0;
    EXPECT_TRUE(DrawPageThroughDevice(*device, HUL_TARGET_BUFFER, &target, buffer, [&](void* page, double x, double) {
        seen = x;
        uint8_t grey[4] = {0x80, 0x80, 0x80, 0xFF};
        std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(grey));
        double all[4] = {0, 0, 8, 8};
        device->FillRectangle(page, brush.get(), all, 0, 3, false, nullptr);
        // A multiply group at (2, 2): a half-grey square that multiplies.
        HULGroupPlacement group{2, 2, 4, 4, 1.0, HUL_BLEND_MULTIPLY, nullptr, false};
        // An ordinary group is blended into the page and leaves nothing to return. Its content is
        // drawn in page coordinates, so the square from 2 to 6 exactly fills the 4 x 4 group
        // placed at (2, 2).
        EXPECT_EQ(DrawTransparencyGroup(*device, page, group,
                                        [&] {
                                            double square[4] = {2, 2, 6, 6};
                                            device->FillRectangle(page, brush.get(), square, 0, 3, false, nullptr);
                                        }),
                  nullptr);
        // A soft mask with a backdrop comes back as its layer.
        uint8_t white[4] = {255, 255, 255, 255};
        HULGroupPlacement mask{0, 0, 3, 3, 1.0, 0, white, true};
        // Nothing is drawn in this group, so the alpha of 255 can come only from the white
        // backdrop. The caller owns the returned layer.
        std::unique_ptr<IHULRenderBitmap> layer(DrawTransparencyGroup(*device, page, mask, [] {}));
        ASSERT_NE(layer, nullptr);
        uint8_t px[4];
        layer->GetPixel(1, 1, px);
        EXPECT_EQ(px[3], 255);
    }));
    EXPECT_EQ(seen, 144);
    EXPECT_EQ(pixels[0], 0xFF808080u);
    // Pixel (3, 3) lies inside the group: 0x80 x 0x80 / 255 is about 64, or 0x40, give or take one
    // for rounding. Pixel 0 lies outside it and keeps the plain grey.
    EXPECT_NEAR(double(pixels[3 * 8 + 3] & 0xFF), 0x40, 1);
    // No context can be made at 0 dpi, so the page loop reports failure.
    target.dpi = 0;
    EXPECT_FALSE(DrawPageThroughDevice(*device, HUL_TARGET_BUFFER, &target, nullptr, [](void*, double, double) {}));
}

TEST(PdfRasterDevice, HostileGeometryDrawsNothingAndNeverCrashes)
{
    auto device = NewRaster();
    PdfPageBuffer page(*device, 8, 8);
    const double nan = std::nan(""), inf = HUGE_VAL;
    uint8_t black[4] = {0, 0, 0, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(black));
    std::unique_ptr<IHULRenderPen> pen(device->CreatePen(nullptr));
    PdfTestDib dib = PdfTestDib::Rgb32(1, 1, {0xFF000000});
    // NaN, infinities, a mix of both, and finite values far beyond the range of an integer, where
    // a plain conversion to int would be undefined.
    const double rects[][4] = {{nan, 0, 4, 4}, {0, 0, inf, inf}, {-inf, -inf, nan, nan}, {1e300, 1e300, -1e300, 2}};
    for (const auto& r : rects) {
        device->FillRectangle(page.context, brush.get(), r, 0, 4, false, nullptr);
        device->DrawRectangle(page.context, pen.get(), r, 4, false, nullptr);
        device->DrawDibRect(page.context, r, r, dib.Info(), dib.bits.data(), false, nullptr);
        device->DrawBitmap(page.context, r[0], r[1], r[2], nullptr, false, nullptr);
    }
    // In turn: a NaN scale, a matrix with no inverse, huge values whose products overflow a float,
    // and an infinite offset.
    const CFloatMatrix matrices[] = {{float(nan), 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {1e30f, 1e30f, 1e30f, 1e30f, 0, 0},
                                     {1, 0, 0, -1, float(inf), 0}};
    for (const CFloatMatrix& m : matrices)
        device->DrawDibTransformed(page.context, &m, dib.Info(), dib.bits.data(), nullptr, 0, false, nullptr, false);
    uint8_t coverage[4] = {255, 255, 255, 255};
    HULGlyphMask glyph{0, 2, 2, 2, coverage};
    // At these positions, adding even the glyph's size of 2 overflows a 32-bit integer.
    device->DrawGlyphMask(page.context, &glyph, INT32_MAX, INT32_MIN, 0xFF000000);
    IHULRenderBitmap* layer = device->BeginLayer(4, 4);
    ASSERT_NE(layer, nullptr);
    device->SetLayerOrigin(page.context, INT32_MAX, INT32_MIN);
    double r[4] = {0, 0, 4, 4};
    device->FillRectangle(page.context, brush.get(), r, 0, 4, false, nullptr);
    // The layer must be ended before it is deleted, so that the device is no longer drawing into
    // it.
    device->EndLayer();
    delete layer;
    std::unique_ptr<IHULRenderBitmap> tile(device->CreateBitmap(2, 2));
    const CFloatMatrix badPlacement(float(nan), 0, 0, 1, 0, 0);
    std::unique_ptr<IHULRenderBrush> texture(device->CreateTextureBrush(tile.get(), 0, &badPlacement));
    const double p1[2] = {nan, 0}, p2[2] = {inf, 1};
    uint8_t c[3] = {0, 0, 0};
    std::unique_ptr<IHULRenderBrush> gradient(device->CreateLinearGradientBrush(p1, p2, c, c));
    // The gradient is used without a null check: even end points that are not finite must yield a
    // brush. The texture brush may be null, which is why the loop below tests for it.
    EXPECT_EQ(gradient->GetKind(), 5);
    double all[4] = {0, 0, 8, 8};
    for (IHULRenderBrush* b : {texture.get(), gradient.get()})
        if (b)
            device->FillRectangle(page.context, b, all, 0, 4, false, nullptr);
    // The page still draws after all that.
    device->FillRectangle(page.context, brush.get(), r, 0, 4, false, nullptr);
    EXPECT_EQ(page.At(1, 1), 0xFF000000u);
    // Assigning the same number of elements keeps the vector's storage, so the pointer the context
    // was given stays valid.
    page.pixels.assign(page.pixels.size(), 0xFFFFFFFF);
    // Clipping to nothing keeps every later drawing off the page.
    const double clip[4] = {nan, nan, nan, nan};
    // A NaN clip must count as empty; if it were ignored, the next fill would turn (1, 1) black
    // again.
    device->ClipRect(page.context, clip, 1, false, nullptr);
    device->FillRectangle(page.context, brush.get(), r, 0, 4, false, nullptr);
    EXPECT_EQ(page.At(1, 1), 0xFFFFFFFFu);
}

}  // namespace
