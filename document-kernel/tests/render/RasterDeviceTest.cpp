/*
 * Drives the raster device from target to pixels: which targets it accepts, how flags, gamma and
 * clips behave, and what strokes, images, layers and glyphs leave behind. Most tests attach a
 * device to a small buffer through a fixture, draw a few shapes and compare single pixels with
 * values worked out by hand. Clips, layers and flags are state on the device that lasts from call
 * to call, so the order of calls within a test is part of what it checks. Others use a bare device
 * to show what works before attaching and after detaching.
 */
#include "render/RasterDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "HostileDrawing.h"
#include "RasterTarget.h"

namespace {

TEST(RenderFactory, Targets)
{
    std::vector<uint32_t> buffer(16);
    RenderTarget t;
    t.width = 4;
    t.height = 4;
    t.pixelFormat = 1;
    t.dpi = 96;
    t.pixels = buffer.data();
    // A pointer that is deliberately not null, so that the check below proves a failed call clears
    // it. It is not used as a device.
    IZemRenderDevice* device = reinterpret_cast<IZemRenderDevice*>(&t);
    EXPECT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, nullptr, &device), 1);
    EXPECT_EQ(device, nullptr);
    // 0 is success, and the device then belongs to the caller. The failures differ: 1 for
    // something missing, such as the target or its pixels, and 7 for a kind or format that is not
    // supported.
    ASSERT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, &t, &device), 0);
    EXPECT_EQ(device->GetKind(), ZEM_DEVICE_RASTER);
    delete device;
    EXPECT_EQ(CreateRenderDevice(9, &t, &device), 7);
    EXPECT_EQ(CreateRenderDevice(ZEM_TARGET_DC, &t, &device), 1);  // no device context
    t.pixelFormat = 3;
    EXPECT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, &t, &device), 7);
    t.pixelFormat = 2;
    t.pixels = nullptr;
    EXPECT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, &t, &device), 1);
    t.pixels = buffer.data();

    std::unique_ptr<IZemRenderDevice> raster(NewRenderDeviceOfKind(0));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetKind(), 1);
    EXPECT_EQ(NewRenderDeviceOfKind(5), nullptr);
    EXPECT_EQ(NewRenderDevice(1, ZEM_TARGET_BUFFER, nullptr), nullptr);
    // A device never attached still makes paths and regions.
    std::unique_ptr<IZemRenderPath> path(raster->CreatePath(nullptr));
    std::unique_ptr<IZemRenderRegion> region(raster->CreateRegion());
    EXPECT_NE(path, nullptr);
    EXPECT_NE(region, nullptr);
    // There is no canvas yet, so there is no clip to save. Callers must expect null here.
    EXPECT_EQ(raster->SaveClip(), nullptr);
    double x = 0, y = 0;
    raster->GetResolution(&x, &y);
    // Without a target the resolution is 96.
    EXPECT_EQ(x, 96);
    EXPECT_EQ(raster->PassValue(42), 42);
}

// Targets whose rows or size do not fit are refused instead of being drawn
// past their end.
TEST(RenderFactory, RefusesTargetsThatDoNotFit)
{
    struct Case {
        int32_t width, height, stride;
        bool supported;
    };
    // A stride of 0 stands for rows without padding. 20 is fine for 16 bytes of pixels, while 18
    // is long enough but no multiple of 4. INT_MAX / 4 + 1 rows of 4 bytes come to 2^31, one more
    // than a signed 32 bit size can hold.
    const Case cases[] = {
        {4, 4, 0, true},
        {4, 4, 16, true},
        {4, 4, 20, true},
        {4, 4, 12, false},           // rows shorter than the width
        {4, 4, -16, false},
        {4, 4, 18, false},           // not whole pixels
        {65536, 65536, 0, false},    // width x height x 4 past 32 bits
        {1, INT_MAX / 4 + 1, 4, false},
        {0x20000000, 1, 0, false},   // width x 4 past 32 bits
    };
    // One pixel is enough for every case. The accepted ones are only asked about, never drawn to,
    // and the others have to be refused before the memory is touched.
    uint32_t pixel = 0;
    for (const Case& c : cases) {
        RenderTarget t;
        t.width = c.width;
        t.height = c.height;
        t.stride = c.stride;
        t.pixelFormat = 2;
        t.dpi = 72;
        t.pixels = &pixel;
        EXPECT_EQ(SupportsTarget(ZEM_TARGET_BUFFER, &t), c.supported) << c.width << "x" << c.height << " " << c.stride;
        if (c.supported)
            continue;
        // The refusal is checked through the factory and on the device itself, since Attach can
        // also be called directly.
        IZemRenderDevice* device = nullptr;
        EXPECT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, &t, &device), 7);
        CZemRasterDevice raster;
        EXPECT_FALSE(raster.Attach(ZEM_TARGET_BUFFER, &t, false, 0));
    }
}

TEST(RasterDevice, LcdMode)
{
    struct Case {
        int32_t format;
        int32_t flags;
        int32_t mode;
    };
    // Subpixel text needs format 1, the flag 0x08 and one of 0x10 or 0x20. 0x10 gives mode 1 and
    // 0x20 gives mode 2; with both set, as in 0x38, mode 1 wins.
    const Case cases[] = {{2, 0x18, 0}, {1, 0x18, 1}, {1, 0x28, 2}, {1, 0x38, 1}, {1, 0x10, 0}, {1, 0x08, 0}};
    for (const Case& c : cases) {
        RasterTargetFixture f(4, 4, 0xFFFFFFFF, c.format);
        ASSERT_NE(f.device, nullptr);
        f.device->SetRenderFlags(c.flags);
        EXPECT_EQ(f.device->GetLcdMode(), c.mode) << c.format << " " << c.flags;
        EXPECT_EQ(f.device->GetRenderFlags(), c.flags);
    }
    RasterTargetFixture f(8, 8);
    f.device->SetRenderFlags(0x18);
    std::unique_ptr<IZemRenderBitmap> layer(f.device->BeginLayer(4, 4));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(f.device->GetLcdMode(), 1);  // unchanged until the next SetRenderFlags
    // The mode is worked out when the flags are set, and the same flags give 0 while a layer is
    // open. Code that wants the right mode must set the flags again after opening or closing a
    // layer.
    f.device->SetRenderFlags(0x18);
    EXPECT_EQ(f.device->GetLcdMode(), 0);
    f.device->EndLayer();
    f.device->EndLayer();  // none open: nothing happens
    // 0x18 with 0x02 and 0x04 added. The layer is closed by now, so the mode is 1 again.
    f.device->SetRenderFlags(0x1E);
    EXPECT_EQ(f.device->GetLcdMode(), 1);
    EXPECT_EQ(f.device->IsFilteringBitmaps(), 1);
    EXPECT_EQ(f.device->IsAntialiasing(), 1);
    EXPECT_EQ(f.device->IsSmoothingText(), 1);
    f.device->Detach();
    EXPECT_EQ(f.device->GetRenderFlags(), 0);
    EXPECT_EQ(f.device->GetLcdMode(), 0);
}

TEST(RasterDevice, Gamma)
{
    CZemRasterDevice device;
    EXPECT_EQ(device.GetGamma(), 1.0);
    // Values outside the range are ignored, not clamped: 0.05 and 12 both leave the gamma at 1.
    // The upper end, 10, is still allowed.
    device.SetGamma(0.05);
    EXPECT_EQ(device.GetGamma(), 1.0);
    device.SetGamma(12);
    EXPECT_EQ(device.GetGamma(), 1.0);
    device.SetGamma(2);
    EXPECT_EQ(device.GetGamma(), 2.0);
    device.SetGamma(10);
    EXPECT_EQ(device.GetGamma(), 10.0);
}

// The clip combine codes on a 10 x 1 strip: the old clip covers x 0..6, the
// new rectangle x 4..10.
TEST(RasterDevice, ClipCombineCodes)
{
    struct Case {
        int32_t code;
        const char* painted;  // one character per pixel: '#' painted
    };
    const Case cases[] = {
        {0, "....######"},  // replace
        {1, "....##...."},  // intersect
        {2, "##########"},  // union
        {3, "####..####"},  // exclusive or
        {4, "####......"},  // exclude: old minus new
        {5, "......####"},  // complement: new minus old
        {7, "....##...."},  // unknown codes intersect
    };
    for (const Case& c : cases) {
        // A new target for each case, because clips add up on a device.
        RasterTargetFixture f(10, 1, 0xFFFFFFFF);
        ASSERT_NE(f.device, nullptr);
        f.device->ClipRect(0, 0, 6, 1, ZEM_CLIP_INTERSECT);
        f.device->ClipRect(4, 0, 10, 1, c.code);
        // The fill reaches past the strip on all sides, so the clip alone decides which pixels
        // turn black.
        f.FillRect(-5, -5, 20, 20, 0xFF000000);
        std::string got;
        for (int x = 0; x < 10; ++x)
            got += f.Rgb(x, 0) == 0 ? '#' : '.';
        EXPECT_EQ(got, c.painted) << c.code;
    }
    // The same through paths and regions.
    RasterTargetFixture f(10, 1);
    std::unique_ptr<IZemRenderPath> path(f.device->CreatePath(nullptr));
    // A path rectangle takes a position and a size, while ClipRect takes edges: 4 with width 6 is
    // the same 4..10 as above. The exclusive or with 0..6 leaves 0..4 and 6..10, and the region up
    // to 9 then takes off the last pixel.
    path->AddRectangle(4, 0, 6, 1);
    f.device->ClipRect(0, 0, 6, 1, ZEM_CLIP_INTERSECT);
    f.device->ClipPath(path.get(), ZEM_CLIP_XOR);
    std::unique_ptr<IZemRenderRegion> region(f.device->CreateRegion());
    region->IntersectRect(0, 0, 9, 1);
    f.device->ClipRegion(region.get(), ZEM_CLIP_INTERSECT);
    f.FillRect(-5, -5, 20, 20, 0xFF000000);
    std::string got;
    for (int x = 0; x < 10; ++x)
        got += f.Rgb(x, 0) == 0 ? '#' : '.';
    EXPECT_EQ(got, "####..###.");
}

TEST(RasterDevice, SaveRestoreAndBounds)
{
    RasterTargetFixture f(20, 10);
    double b[4];
    // The bounds are one pixel larger on each side than the clip: a 20 x 10 target gives -1..21
    // and -1..11, and a clip of 2..5 gives 1..6.
    f.device->GetClipBounds(b);
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(b[1], -1);
    EXPECT_EQ(b[2], 21);
    EXPECT_EQ(b[3], 11);
    void* saved = f.device->SaveClip();
    ASSERT_NE(saved, nullptr);
    f.device->ClipRect(2, 2, 5, 5, ZEM_CLIP_INTERSECT);
    void* inner = f.device->SaveClip();
    f.device->GetClipBounds(b);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[2], 6);
    // This lies outside the clip, so nothing is left. An empty clip reports 0 and is not enlarged.
    f.device->ClipRect(50, 50, 60, 60, ZEM_CLIP_INTERSECT);
    f.device->GetClipBounds(b);
    EXPECT_EQ(b[2], 0);  // empty
    // Each saved clip is handed back once, either discarded or restored. The outer one can be
    // restored although an inner one was saved after it.
    f.device->DiscardClip(inner);
    f.device->RestoreClip(saved);
    f.device->GetClipBounds(b);
    EXPECT_EQ(b[2], 21);
}

TEST(RasterDevice, StrokesAndFills)
{
    RasterTargetFixture f(20, 20);
    // The pen belongs to the device and is changed in place; the strokes below pick up its colour
    // and width.
    IZemRenderPen* pen = f.device->GetPen();
    pen->SetColor(0xFFFF0000);
    std::unique_ptr<IZemRenderPath> line(f.device->CreatePath(nullptr));
    // 5.5 is the middle of row 5, so a line one pixel wide covers that row exactly and leaves rows
    // 4 and 6 alone.
    line->MoveTo(0, 5.5);
    line->LineTo(20, 5.5);
    f.device->StrokePath(line.get());  // a hairline: one pixel row
    EXPECT_EQ(f.Rgb(10, 5), 0xFF0000u);
    EXPECT_EQ(f.Rgb(10, 4), 0xFFFFFFu);
    EXPECT_EQ(f.Rgb(10, 6), 0xFFFFFFu);
    pen->SetWidth(4);
    // The new path starts with the segments of the first. Moved down by 8 its centre is at 13.5,
    // and width 4 covers 11.5 to 15.5. Only rows 12 to 14 are covered in full, so only they are
    // checked.
    std::unique_ptr<IZemRenderPath> wide(f.device->CreatePath(line.get()));
    wide->Transform(CFloatMatrix(1, 0, 0, 1, 0, 8));
    f.device->StrokePath(wide.get());
    for (int y = 12; y < 15; ++y)
        EXPECT_EQ(f.Rgb(10, y), 0xFF0000u) << y;
    // A null path is accepted and draws nothing.
    f.device->FillPath(nullptr);
    f.device->StrokePath(nullptr);
    // Half-transparent fill over white on an opaque target.
    f.FillRect(0, 0, 2, 2, 0x80000000);
    // Alpha 0x80 is 128 of 255, so white drops to 255 - 128 = 127. The tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(double(f.Rgb(0, 0) & 0xFF), 127, 1);
}

TEST(RasterDevice, DrawImageAlphaAndSnapping)
{
    RasterTargetFixture f(10, 10, 0xFFFFFFFF);
    std::unique_ptr<IZemRenderBitmap> red(f.device->CreateBitmap(2, 2));
    ASSERT_NE(red, nullptr);
    // The bytes are blue, green, red, alpha, so this is opaque red.
    const uint8_t px[4] = {0, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            red->SetPixel(x, y, px);
    const double rect[4] = {1.2, 1.2, 3.4, 3.4};  // snaps to 1..3
    // An opacity above 1 draws as fully opaque, and one below 0 draws nothing. The snapped
    // rectangle is 2 x 2 like the bitmap, so the edges are not blended.
    f.device->DrawImage(red.get(), rect, 1.5f, nullptr);
    EXPECT_EQ(f.Rgb(1, 1), 0xFF0000u);
    EXPECT_EQ(f.Rgb(2, 2), 0xFF0000u);
    EXPECT_EQ(f.Rgb(3, 3), 0xFFFFFFu);
    const double skip[4] = {5, 5, 7, 7};
    f.device->DrawImage(red.get(), skip, -0.1f, nullptr);
    EXPECT_EQ(f.Rgb(5, 5), 0xFFFFFFu);
    f.device->DrawImage(red.get(), skip, 0.5f, nullptr);
    // Half red over white leaves about 128 in green and blue.
    EXPECT_NEAR(double(f.Rgb(5, 5) & 0xFF), 128, 2);
    const double again[4] = {7, 7, 9, 9};
    f.device->DrawImage(red.get(), again, 1.0f, nullptr);
    EXPECT_EQ(f.Rgb(7, 7), 0xFF0000u);  // opaque again after the half-transparent one
    // A plain scale maps the corners, then snaps.
    const CFloatMatrix half(0.5f, 0, 0, 0.5f, 0, 0);
    // Left, top, right and bottom are halved to 0, 5, 2, 7. The image covers columns 0 and 1 and
    // rows 5 and 6, and (2, 7) is just outside.
    const double big[4] = {0, 10, 4, 14};
    f.device->DrawImage(red.get(), big, 1, &half);
    EXPECT_EQ(f.Rgb(1, 6), 0xFF0000u);
    EXPECT_EQ(f.Rgb(2, 7), 0xFFFFFFu);
    // DrawImageAt uses the bitmap's size.
    RasterTargetFixture g(10, 10, 0xFFFFFFFF);
    const double at[2] = {8, 0};
    g.device->DrawImageAt(red.get(), at, 1, nullptr);
    EXPECT_EQ(g.Rgb(9, 1), 0xFF0000u);
    EXPECT_EQ(g.Rgb(7, 1), 0xFFFFFFu);
}

TEST(RasterDevice, LayersStartClearAndUnclipped)
{
    RasterTargetFixture f(10, 10);
    // Set before the layer so that the test can tell two things apart: the layer must ignore this
    // clip, and it must be in force again after EndLayer.
    f.device->ClipRect(0, 0, 2, 2, ZEM_CLIP_INTERSECT);
    std::unique_ptr<IZemRenderBitmap> layer(f.device->BeginLayer(6, 6));
    ASSERT_NE(layer, nullptr);
    uint8_t px[4];
    layer->GetPixel(3, 3, px);
    EXPECT_EQ(px[3], 0);
    f.FillRect(0, 0, 6, 6, 0xFF0000FF);
    layer->GetPixel(5, 5, px);
    EXPECT_EQ(px[0], 255);  // the clip set before does not apply inside
    f.device->EndLayer();
    const double at[2] = {0, 0};
    // The layer's bitmap belongs to the caller and stays usable after EndLayer, here as an image
    // to draw.
    f.device->DrawImageAt(layer.get(), at, 1, nullptr);
    EXPECT_EQ(f.Rgb(1, 1), 0x0000FFu);
    EXPECT_EQ(f.Rgb(3, 3), 0xFFFFFFu);  // the target's clip holds again
    // A layer without an area is not opened and gives null.
    EXPECT_EQ(f.device->BeginLayer(0, 5), nullptr);
}

TEST(RasterDevice, GlyphCoverage)
{
    RasterTargetFixture f(10, 3, 0xFFFFFFFF);
    f.device->GetBrush()->SetColor(0xFF000000);
    std::vector<uint8_t> mask(10 * 2, 255);
    // Mode 0 has one coverage byte per pixel. At x = -3 the first three columns fall off the left,
    // so mask columns 3 to 9 land on pixels 0 to 6; the two rows leave row 2 white.
    ZemGlyphImage glyph{0, 10, 2, 10, mask.data()};
    f.device->DrawGlyphImage(&glyph, -3, 0);  // columns 0..6 only
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(f.Rgb(x, 0), x <= 6 ? 0u : 0xFFFFFFu) << x;
    EXPECT_EQ(f.Rgb(0, 2), 0xFFFFFFu);
    // Half coverage blends; a clip of spans limits it.
    RasterTargetFixture g(4, 1, 0xFFFFFFFF);
    g.device->GetBrush()->SetColor(0xFF000000);
    g.device->ClipRect(0, 0, 1, 1, ZEM_CLIP_INTERSECT);
    // The union leaves a gap at pixel 1, so the clip is no longer one rectangle and the glyph has
    // to be cut into separate spans.
    g.device->ClipRect(2, 0, 3, 1, ZEM_CLIP_UNION);
    std::vector<uint8_t> halfMask(4, 128);
    ZemGlyphImage half{0, 4, 1, 4, halfMask.data()};
    g.device->DrawGlyphImage(&half, 0, 0);
    EXPECT_NEAR(double(g.Rgb(0, 0) & 0xFF), 127, 1);
    EXPECT_EQ(g.Rgb(1, 0), 0xFFFFFFu);
    EXPECT_NEAR(double(g.Rgb(2, 0) & 0xFF), 127, 1);
    // Gamma 2 raises coverage 64 to 127 before the blend.
    RasterTargetFixture h(1, 1, 0xFFFFFFFF);
    h.device->GetBrush()->SetColor(0xFF000000);
    h.device->SetGamma(2);
    uint8_t c64 = 64;
    ZemGlyphImage one{0, 1, 1, 1, &c64};
    h.device->DrawGlyphImage(&one, 0, 0);
    // 64 / 255 is about 0.251 and its square root about 0.501, so the coverage doubles to about
    // 128 and white drops to about 127.
    EXPECT_NEAR(double(h.Rgb(0, 0) & 0xFF), 255 - 128, 1);
    // A new gamma with the same brush colour takes effect at once.
    RasterTargetFixture k(2, 1, 0xFFFFFFFF);
    k.device->GetBrush()->SetColor(0xFF000000);
    k.device->DrawGlyphImage(&one, 0, 0);
    k.device->SetGamma(2);
    // The glyph and colour are those of pixel 0, so the difference between the two pixels comes
    // from the gamma alone. Anything kept per colour has to be renewed when the gamma changes.
    k.device->DrawGlyphImage(&one, 1, 0);
    EXPECT_NEAR(double(k.Rgb(0, 0) & 0xFF), 255 - 65, 1);
    EXPECT_NEAR(double(k.Rgb(1, 0) & 0xFF), 255 - 128, 1);
    ZemGlyphImage other{5, 1, 1, 1, &c64};
    h.device->DrawGlyphImage(&other, 0, 0);  // unknown modes draw nothing
    ZemGlyphImage empty{0, 0, 1, 1, &c64};
    h.device->DrawGlyphImage(&empty, 0, 0);
}

TEST(RasterDevice, GlyphSubpixel)
{
    RasterTargetFixture f(4, 1, 0xFF000000u | 0xFFFFFF);
    f.device->GetBrush()->SetColor(0xFF000000);
    // Red sample full, green none, blue full: mode 1 darkens red and blue.
    const uint8_t samples[3] = {255, 0, 255};
    // The width counts samples, three to a pixel, so this glyph is one pixel wide.
    ZemGlyphImage glyph{1, 3, 1, 3, samples};
    f.device->DrawGlyphImage(&glyph, 1, 0);
    // Each channel is blended with its own sample: red and blue go to 0, green stays at 255 and
    // the pixel stays opaque.
    EXPECT_EQ(f.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(f.Rgb(0, 0), 0xFFFFFFu);
    const uint8_t redOnly[3] = {255, 0, 0};
    ZemGlyphImage bgr{2, 3, 1, 3, redOnly};
    f.device->DrawGlyphImage(&bgr, 2, 0);  // mode 2: the first sample is blue
    // Full coverage in the first sample takes blue to 0 here and leaves red and green.
    EXPECT_EQ(f.At(2, 0), 0xFFFFFF00u);
}

TEST(RasterDevice, GlyphPathUsesSmoothText)
{
    RasterTargetFixture f(10, 10);
    // General smoothing is on but text smoothing is not. Glyph paths follow the text flag, so the
    // edge at 4.6 must not be blended: pixel 4 has its centre at 4.5, inside, and turns fully
    // black.
    f.device->SetRenderFlags(RF_ANTIALIAS);
    std::unique_ptr<IZemRenderPath> path(f.device->CreatePath(nullptr));
    path->AddRectangle(0, 0, 4.6, 4);
    f.device->GetBrush()->SetColor(0xFF000000);
    f.device->DrawGlyphPath(path.get(), true, false);
    EXPECT_EQ(f.Rgb(4, 1), 0u);  // no smooth text: whole pixels
    // Five rows down, onto pixels the first drawing did not touch.
    path->Transform(CFloatMatrix(1, 0, 0, 1, 0, 5));
    f.device->SetRenderFlags(RF_SMOOTH_TEXT);
    f.device->DrawGlyphPath(path.get(), true, false);
    // The edge at 4.6 covers 0.6 of pixel 4, which leaves 0.4 * 255 = 102 of the white.
    EXPECT_NEAR(double(f.Rgb(4, 6) & 0xFF), 102, 3);
}

}  // namespace

namespace {

TEST(RenderFactory, AddTransformedRect)
{
    CZemRasterDevice device;
    std::unique_ptr<IZemRenderPath> path(device.CreatePath(nullptr));
    path->AddLine(50, 50, 60, 60);
    const double rect[4] = {0, 0, 10, 20};
    // The matrix takes (x, y) to (100 - y, x), so the rectangle lands on x 80..100 and y 0..10.
    // That puts (90, 5) inside and (79, 5) just outside.
    AddTransformedRect(CFloatMatrix(0, 1, -1, 0, 100, 0), rect, path.get());  // a quarter turn, then 100 right
    double b[4];
    path->GetBounds(b, 0);  // the raster kit's StartFigure leaves a move to the origin
    EXPECT_NEAR(b[2], 100, 1e-4);
    EXPECT_NEAR(b[3], 10, 1e-4);
    EXPECT_TRUE(path->IsVisible(90, 5));
    EXPECT_FALSE(path->IsVisible(79, 5));
    EXPECT_FALSE(path->IsVisible(55, 55));  // the earlier line is gone
    // A null path is accepted; there is nothing to add to.
    AddTransformedRect(CFloatMatrix(), rect, nullptr);
}

TEST(RasterDevice, DrawImageRotated)
{
    RasterTargetFixture f(10, 10);
    std::unique_ptr<IZemRenderBitmap> red(f.device->CreateBitmap(2, 2));
    const uint8_t px[4] = {0, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            red->SetPixel(x, y, px);
    // Takes (x, y) to (9 - y, x), so the 2 x 2 image covers columns 7 and 8 of rows 0 and 1. Its
    // edges fall on whole pixels, so the colours are exact and column 6 stays white.
    const CFloatMatrix turn(0, 1, -1, 0, 9, 0);
    const double unit[4] = {0, 0, 2, 2};
    f.device->DrawImage(red.get(), unit, 1, &turn);
    EXPECT_EQ(f.Rgb(8, 0), 0xFF0000u);
    EXPECT_EQ(f.Rgb(7, 1), 0xFF0000u);
    EXPECT_EQ(f.Rgb(6, 1), 0xFFFFFFu);
}

}  // namespace

namespace {

TEST(RasterDevice, HostileGeometry)
{
    RasterTargetFixture f(20, 20);
    // No pixel it leaves is checked. The calls have to return, and the fill that follows has to
    // reach the middle of the target.
    DrawHostileGeometry(*f.device);
    // The device still draws afterwards.
    f.FillRect(0, 0, 20, 20, 0xFF000000);
    EXPECT_EQ(f.Rgb(10, 10), 0u);
}

}  // namespace

namespace {

TEST(RasterDevice, SubpixelGlyphInALayerIsOpaque)
{
    RasterTargetFixture f(8, 8);
    // Set before the layer opens, because setting the flags inside it would turn subpixel text
    // off.
    f.device->SetRenderFlags(0x18);
    std::unique_ptr<IZemRenderBitmap> layer(f.device->BeginLayer(4, 1));
    f.device->GetBrush()->SetColor(0xFF000000);
    const uint8_t samples[3] = {255, 255, 255};
    ZemGlyphImage glyph{1, 3, 1, 3, samples};
    f.device->DrawGlyphImage(&glyph, 1, 0);
    uint8_t px[4];
    layer->GetPixel(1, 0, px);
    // The layer starts with alpha 0, so the glyph has to raise alpha along with the colours or the
    // text would be lost when the layer is drawn. On an opaque target that would not show.
    EXPECT_EQ(px[3], 255);
    layer->GetPixel(0, 0, px);
    EXPECT_EQ(px[3], 0);
    f.device->EndLayer();
}

TEST(RasterDevice, OutlineTextAndDetach)
{
    std::vector<uint32_t> buffer(4);
    RenderTarget t;
    t.width = t.height = 2;
    t.pixelFormat = 2;
    t.dpi = 300;
    t.pixels = buffer.data();
    CZemRasterDevice device;
    // Fetched before attaching, to show that the pen belongs to the device and not to the target.
    IZemRenderPen* pen = device.GetPen();
    // The third argument turns outline text on, and the resolution comes from the target's dpi.
    // Detach takes both back, to off and 96.
    ASSERT_TRUE(device.Attach(ZEM_TARGET_BUFFER, &t, true, 0));
    EXPECT_TRUE(device.GetOutlineText());
    EXPECT_TRUE(device.WantsOutlineText());
    double x, y;
    device.GetResolution(&x, &y);
    EXPECT_EQ(y, 300);
    device.Detach();
    EXPECT_FALSE(device.GetOutlineText());
    EXPECT_EQ(device.GetPen(), pen);  // the pen outlives Detach
    device.GetResolution(&x, &y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(device.SaveClip(), nullptr);
}

}  // namespace
