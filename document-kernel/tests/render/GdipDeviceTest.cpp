/*
 * Checks the GDI+ render device by drawing onto small in-memory bitmaps and reading the pixels
 * back. DcFixture builds the chain the tests lean on: a white bitmap, a DC with that bitmap
 * selected, a target pointing at the DC and a device attached to the target. Drawing goes down
 * that chain, and GetRgb or the raw DIB bytes give the result. Tests that need the GDI+ device
 * choose a 16- or 24-bit DIB section or a compatible bitmap, because a top-down 32-bit section
 * yields the raster device. Two tests draw the same input on a raster device and bound the average
 * difference instead of demanding equal pixels.
 */
#include "render/GdipDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "HostileDrawing.h"
#include "RasterTarget.h"
#include "TilingCases.h"
#include "render/RasterDevice.h"

namespace {

// A DC with a DIB section and a device attached to it.
struct DcFixture {
    // Members are destroyed in reverse order, so the device goes first, then the DC it draws
    // through, and the bitmap selected into that DC last. Reordering these fields would break
    // that.
    std::unique_ptr<CGdiBitmap> bitmap;
    CGdiDc dc{120, 120};
    RenderTarget target;
    std::unique_ptr<IZemRenderDevice> device;

    // A negative height asks for a top-down DIB section. With compatible set, bits plays no part
    // in the bitmap that is made.
    DcFixture(int32_t width, int32_t height, uint16_t bits, bool compatible = false)
    {
        bitmap = compatible ? CGdiBitmap::CreateCompatible(width, height)
                            : CGdiBitmap::CreateDibSection(GdiDibHeader(width, height, bits));
        // White everywhere lets a test tell a painted pixel from an untouched one. The loop relies
        // on Height() being positive even when the header's height was negative.
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x)
                bitmap->SetRgb(x, y, 0xFFFFFF);
        dc.SelectBitmap(bitmap.get());
        target.dc = &dc;
        IZemRenderDevice* made = nullptr;
        if (CreateRenderDevice(ZEM_TARGET_DC, &target, &made) == 0)
            device.reset(made);
        // A device that refuses to attach is dropped, so a test sees one null pointer for both
        // kinds of failure and has to check it before drawing.
        if (device && !device->Attach(ZEM_TARGET_DC, &target, false, 0))
            device.reset();
    }
    // Null when the factory chose another device class or when attaching failed, hence the
    // ASSERT_NE in the callers.
    CZemGdipDevice* Gdip() { return dynamic_cast<CZemGdipDevice*>(device.get()); }
};

TEST(GdipDevice, FactoryPicksByBitmap)
{
    struct Case {
        int32_t height;
        uint16_t bits;
        bool compatible;
        int32_t kind;
    };
    const Case cases[] = {
        {-8, 32, false, ZEM_DEVICE_RASTER},  // a top-down 32-bit DIB section
        {8, 32, false, ZEM_DEVICE_GDIP},     // bottom-up: the raster kit cannot draw it in place
        {8, 24, false, ZEM_DEVICE_GDIP},
        {-8, 16, false, ZEM_DEVICE_GDIP},
        {8, 32, true, ZEM_DEVICE_GDIP},      // not a DIB section
    };
    for (const Case& c : cases) {
        DcFixture f(8, c.height, c.bits, c.compatible);
        ASSERT_NE(f.device, nullptr) << c.bits;
        EXPECT_EQ(f.device->GetKind(), c.kind) << c.bits << " " << c.height;
        double x, y;
        f.device->GetResolution(&x, &y);
        EXPECT_EQ(x, 120);
    }
    // A DC without a selected bitmap still gets a device from the factory; it is Attach that
    // reports the failure. The raw pointer belongs to the caller and is deleted by hand.
    CGdiDc empty;
    RenderTarget t;
    t.dc = &empty;
    IZemRenderDevice* device = nullptr;
    ASSERT_EQ(CreateRenderDevice(ZEM_TARGET_DC, &t, &device), 0);
    EXPECT_FALSE(device->Attach(ZEM_TARGET_DC, &t, false, 0));  // no bitmap to draw on
    delete device;
}

TEST(GdipDevice, DetachedState)
{
    // Without Attach the getters still answer: unbounded clip limits, a default of 96 dots per
    // inch, no flags and no saved clip.
    CZemGdipDevice device;
    double b[4];
    device.GetClipBounds(b);
    EXPECT_EQ(b[0], INT_MIN);
    EXPECT_EQ(b[2], INT_MAX);
    double x, y;
    device.GetResolution(&x, &y);
    EXPECT_EQ(x, 96);
    device.SetRenderFlags(0x1E);  // ignored without graphics
    EXPECT_EQ(device.GetRenderFlags(), 0);
    EXPECT_EQ(device.SaveClip(), nullptr);
    std::unique_ptr<IZemRenderBitmap> empty(device.CreateBitmapFromFile(u"/nonexistent.png"));
    ASSERT_NE(empty, nullptr);  // handed out even without an image
    EXPECT_EQ(empty->GetWidth(), 0);
}

// The row order comes from the sign of the DIB's height, and the caller's
// pixels are not touched to find it out.
TEST(GdipDevice, OrientationFromTheHeight)
{
    // Three 24-bit pixels take 9 bytes, padded to a row of 12, so the four rows hold the distinct
    // values 0 to 47 and a single altered byte would show in the comparison.
    for (int32_t height : {4, -4}) {
        auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(3, height, 24));
        GdiDibSection dib;
        bitmap->GetDibSection(dib);
        for (int i = 0; i < dib.rowBytes * 4; ++i)
            dib.bits[i] = uint8_t(i);
        // The copy has to be taken before Attach, since Attach is the step that works out the row
        // order.
        std::vector<uint8_t> before(dib.bits, dib.bits + dib.rowBytes * 4);
        CGdiDc dc;
        dc.SelectBitmap(bitmap.get());
        RenderTarget t;
        t.dc = &dc;
        CZemGdipDevice device;
        ASSERT_TRUE(device.Attach(ZEM_TARGET_DC, &t, false, 0));
        EXPECT_EQ(device.DibTopDown(), height < 0);
        EXPECT_EQ(std::vector<uint8_t>(dib.bits, dib.bits + dib.rowBytes * 4), before);
        // A glyph on row 1 lands on the right row in memory.
        device.GetBrush()->SetColor(0xFF000000);
        uint8_t full = 255;
        ZemGlyphImage glyph{0, 1, 1, 1, &full};
        device.DrawGlyphImage(&glyph, 0, 1);
        // Row 1 of 4 is memory row 1 when top-down and 4 - 1 - 1 = 2 when bottom-up. Those rows
        // start with the fill values 12 and 24, so a 0 there can only come from the black glyph.
        int memoryRow = height < 0 ? 1 : 2;
        EXPECT_EQ(dib.bits[memoryRow * dib.rowBytes], 0) << height;
        EXPECT_EQ(bitmap->GetRgb(0, 1), 0u);
    }
}

TEST(GdipDevice, GlyphsInGdiMode)
{
    DcFixture f(6, -3, 16);
    CZemGdipDevice* d = f.Gdip();
    ASSERT_NE(d, nullptr);
    GdiDibSection dib;
    f.bitmap->GetDibSection(dib);
    // Reads a 16-bit pixel straight from memory, low byte first. Using y as the memory row holds
    // because the fixture's height is negative. In the 5-5-5 layout white is 0x7FFF and pure red
    // is 0x7C00.
    auto word = [&dib](int x, int y) { return dib.bits[y * dib.rowBytes + x * 2] | dib.bits[y * dib.rowBytes + x * 2 + 1] << 8; };
    uint8_t full = 255;
    ZemGlyphImage glyph{0, 1, 1, 1, &full};
    d->GetBrush()->SetColor(0xFF000000);
    d->DrawGlyphImage(&glyph, 0, 0);
    EXPECT_EQ(word(0, 0), 0x0000);
    EXPECT_EQ(word(1, 0), 0x7FFF);
    d->GetBrush()->SetColor(0xFFFFFFFF);
    d->DrawGlyphImage(&glyph, 0, 0);
    EXPECT_EQ(word(0, 0), 0x7FFF);
    // The brush is black here, so a glyph that did get drawn at (2, 0) would turn the white pixel
    // dark.
    ZemGlyphImage lcd{1, 3, 1, 3, &full};
    d->GetBrush()->SetColor(0xFF000000);
    d->DrawGlyphImage(&lcd, 2, 0);  // sub-pixel images are not drawn here
    EXPECT_EQ(word(2, 0), 0x7FFF);
    EXPECT_EQ(d->GetLcdMode(), 0);
    // In GDI mode the clip bounds are the DC's integer clip box.
    d->ClipRect(1.4, 0.6, 4.6, 2.2, ZEM_CLIP_INTERSECT);
    d->DrawGlyphImage(&glyph, 0, 0);  // outside the clip: nothing
    EXPECT_EQ(word(0, 0), 0x7FFF);
    EXPECT_TRUE(d->InGdiMode());
    double b[4];
    d->GetClipBounds(b);
    // The edges round to the nearest integer: 1.4 to 1, 0.6 to 1, 4.6 to 5 and 2.2 to 2.
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(b[3], 2);
    // Drawing leaves GDI mode, and the surface keeps the glyphs.
    std::unique_ptr<IZemRenderPath> p(d->CreatePath(nullptr));
    // Pixel (4, 1) is the last column inside the clip of 1 to 5 by 1 to 2, so the fill also shows
    // that the clip survives the change of mode.
    p->AddRectangle(4, 1, 1, 1);
    d->GetBrush()->SetColor(0xFFFF0000);
    d->FillPath(p.get());
    EXPECT_FALSE(d->InGdiMode());
    EXPECT_EQ(word(4, 1), 0x7C00);
    CGdiRegion none;
    EXPECT_FALSE(f.dc.GetClipRegion(none));  // the DC's own clip is back
}

TEST(GdipDevice, BlendDcGrows)
{
    DcFixture f(200, 200, 32, true);  // no DIB bits: glyphs go through AlphaBlend
    CZemGdipDevice* d = f.Gdip();
    ASSERT_NE(d, nullptr);
    d->GetBrush()->SetColor(0xFF000000);
    // One buffer serves both glyphs: the first reads 150 x 10 bytes, the second 120 x 130, and
    // both fit in 150 x 130.
    std::vector<uint8_t> mask(150 * 130, 255);
    ZemGlyphImage wide{0, 150, 10, 150, mask.data()};
    d->DrawGlyphImage(&wide, 0, 0);
    int32_t w, h;
    d->GetBlendSize(w, h);
    EXPECT_EQ(w, 150);
    // A glyph of 10 rows still gives a height of 100, so the blend surface does not shrink to the
    // glyph.
    EXPECT_EQ(h, 100);
    ZemGlyphImage tall{0, 120, 130, 120, mask.data()};
    d->DrawGlyphImage(&tall, 0, 0);
    d->GetBlendSize(w, h);
    // The two sides grow separately: the narrower glyph leaves the width at 150 while its 130 rows
    // raise the height. The result is the larger value of each side, not the size of the last
    // glyph.
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 130);
    EXPECT_EQ(f.bitmap->GetRgb(5, 5), 0u);
    EXPECT_EQ(f.bitmap->GetRgb(160, 5), 0xFFFFFFu);
}

TEST(GdipDevice, SavedClips)
{
    DcFixture f(10, -10, 24);
    IZemRenderDevice& d = *f.device;
    d.ClipRect(0, 0, 5, 5, ZEM_CLIP_INTERSECT);
    // The first saved clip is 0 to 5 and the second 0 to 2. Discarding the second must leave both
    // the current clip and the first one alone, and restoring the first must override the later
    // replacement with 8 to 9. Each handle is given back exactly once, through either RestoreClip
    // or DiscardClip.
    void* first = d.SaveClip();
    d.ClipRect(0, 0, 2, 2, ZEM_CLIP_INTERSECT);
    void* second = d.SaveClip();
    d.ClipRect(8, 8, 9, 9, ZEM_CLIP_REPLACE);
    d.DiscardClip(second);
    d.RestoreClip(first);
    double b[4];
    d.GetClipBounds(b);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(b[3], 5);
    void* kept = d.SaveClip();
    d.Detach();
    d.DiscardClip(kept);  // freed after Detach as well (the leak check would tell)
}

TEST(GdipDevice, LayersWantOutlines)
{
    DcFixture f(10, -10, 24);
    EXPECT_FALSE(f.device->WantsOutlineText());
    // The caller owns the layer, but the device draws into it until EndLayer, so it has to live at
    // least that long.
    std::unique_ptr<IZemRenderBitmap> layer(f.device->BeginLayer(4, 4));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(f.device->WantsOutlineText());
    std::unique_ptr<IZemRenderPath> p(f.device->CreatePath(nullptr));
    p->AddRectangle(0, 0, 2, 2);
    f.device->GetBrush()->SetColor(0xFF00FF00);
    f.device->FillPath(p.get());
    f.device->EndLayer();
    uint8_t px[4];
    layer->GetPixel(1, 1, px);
    // Pixels are stored blue, green, red, alpha, so index 1 is the green channel.
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(f.bitmap->GetRgb(1, 1), 0xFFFFFFu);  // the layer, not the DC
    // Placed at (3, 3), the layer's filled pixel (1, 1) lands on (4, 4) of the DC.
    const double at[2] = {3, 3};
    f.device->DrawImageAt(layer.get(), at, 1, nullptr);
    EXPECT_EQ(f.bitmap->GetRgb(4, 4), 0x00FF00u);
}

// One scene on the GDI+ device over 24- and 16-bit DIBs and on the raster
// device: they agree within a mean difference of 4 per channel and 2% of the
// pixels off by more than 64.
void DrawScene(IZemRenderDevice& d)
{
    // The steps share one device and leave state behind, such as pen, brush and clip, so their
    // order is part of the scene.
    d.SetRenderFlags(RF_ANTIALIAS);
    std::unique_ptr<IZemRenderPath> p(d.CreatePath(nullptr));
    p->AddEllipse(10, 10, 60, 40);
    d.GetBrush()->SetColor(0xFF3060C0);
    d.FillPath(p.get());
    p->Reset();
    p->MoveTo(5, 90);
    p->LineTo(60, 60);
    p->LineTo(115, 90);
    d.GetPen()->SetColor(0xFFC00000);
    d.GetPen()->SetWidth(5);
    d.GetPen()->SetLineJoin(ZEM_JOIN_ROUND);
    d.StrokePath(p.get());
    // Confines the shading to the top right corner; without it the gradient could paint over the
    // ellipse. The clip is replaced by the full 120 x 100 surface right after, or the later shapes
    // would be cut away.
    d.ClipRect(80, 0, 120, 50, ZEM_CLIP_INTERSECT);
    d.DrawAxialShading(0, 0, 3, 80, 0, 0xFF00FF00, 120, 0, 0xFF0000FF);
    d.ClipRect(0, 0, 120, 100, ZEM_CLIP_REPLACE);
    ShadingVertex a{10, 60, {0, 0, 255, 255}}, b{50, 60, {0, 255, 0, 255}}, c{10, 99, {255, 0, 0, 255}};
    d.DrawGouraudTriangle(&a, &b, &c);
    std::unique_ptr<IZemRenderBitmap> tile(d.CreateBitmap(4, 4));
    // Blue, green, red, alpha order: the left two columns of the tile are red and the right two
    // white, which gives vertical stripes that reveal a shifted or mirrored tile.
    const uint8_t red[4] = {0, 0, 255, 255}, white[4] = {255, 255, 255, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tile->SetPixel(x, y, x < 2 ? red : white);
    const double origin[2] = {0, 0}, box[4] = {70, 60, 118, 98};
    const CFloatMatrix identity;
    d.DrawTilingPattern(tile.get(), 0, 0, origin, box, 1, &identity);
}

TEST(GdipDevice, MatchesTheRasterDevice)
{
    RasterTargetFixture raster(120, 100);
    DrawScene(*raster.device);
    // The positive height makes both DIBs bottom-up, and rows are compared through GetRgb, so
    // memory order does not matter here.
    for (uint16_t bits : {24, 16}) {
        DcFixture f(120, 100, bits);
        ASSERT_EQ(f.device->GetKind(), ZEM_DEVICE_GDIP);
        DrawScene(*f.device);
        double sum = 0;
        int far = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                // 16-bit pixels keep five bits a channel.
                uint32_t theirs = raster.Rgb(x, y) & (bits == 16 ? 0xF8F8F8u : 0xFFFFFFu);
                uint32_t ours = f.bitmap->GetRgb(x, y);
                int worst = 0;
                // Visits blue, green and red at bits 0, 8 and 16. The sum takes in every channel,
                // while worst keeps the largest of the three.
                for (int s = 0; s < 24; s += 8) {
                    int diff = std::abs(int((theirs >> s) & 0xFF) - int((ours >> s) & 0xFF));
                    sum += diff;
                    worst = std::max(worst, diff);
                }
                // Adds 1 per pixel at most, however many of its channels are off.
                far += worst > 64;
            }
        EXPECT_LE(sum / (3 * 120 * 100), 4.0) << bits;
        // 12000 pixels / 50 allows 240 outliers, enough for edges that the two devices smooth
        // differently.
        EXPECT_LE(far, 120 * 100 / 50) << bits;
    }
}

TEST(GdipDevice, ShadingEdgeCases)
{
    DcFixture f(20, -20, 24);
    IZemRenderDevice& d = *f.device;
    // An axis only 0.00005 long gives no usable direction, and two identical circles leave nothing
    // to blend between. Both calls must leave the surface white.
    d.DrawAxialShading(0, 0, 3, 0, 0, 0xFFFF0000, 0, 0.00005, 0xFF0000FF);
    ShadingCircle s{10, 10, 5, 1, {0, 0, 0, 255}};
    d.DrawRadialShading(0, 0, 0, 0, &s, &s);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(f.bitmap->GetRgb(x, y), 0xFFFFFFu);
    // The circles share the centre (10, 10) and grow from radius 0 to 8. Pixel (12, 10) is well
    // inside, while (1, 1) is about 12 away and stays white.
    ShadingCircle inner{10, 10, 0, 0, {0, 0, 0, 255}}, outer{10, 10, 8, 0, {255, 0, 0, 255}};
    d.DrawRadialShading(0, 0, 0, 0, &inner, &outer);
    EXPECT_NE(f.bitmap->GetRgb(12, 10), 0xFFFFFFu);
    EXPECT_EQ(f.bitmap->GetRgb(1, 1), 0xFFFFFFu);
    // The slanted side runs along x + y = 20, so (4, 4) with sum 8 is inside and (15, 15) with sum
    // 30 is outside. Equal colours at the corners make the interpolated value exact.
    ShadingVertex a{2, 2, {0, 128, 0, 255}}, b{18, 2, {0, 128, 0, 255}}, c{2, 18, {0, 128, 0, 255}};
    // A second fixture is needed because the radial shading has already painted on the first.
    DcFixture g(20, -20, 24);
    g.device->DrawGouraudTriangle(&a, &b, &c);
    EXPECT_EQ(g.bitmap->GetRgb(4, 4), 0x008000u);
    EXPECT_EQ(g.bitmap->GetRgb(15, 15), 0xFFFFFFu);
}

}  // namespace

namespace {

TEST(GdipDevice, TilingModes)
{
    for (const TilingCase& c : kTilingCases) {
        DcFixture f(16, -4, 24);
        DrawTilingCase(*f.device, c.mode);
        // Returns a reader for one row. The inner lambda copies y, because that parameter is gone
        // once the outer call returns; f is held by reference and outlives both.
        auto rgb = [&f](int y) { return [&f, y](int x) { return f.bitmap->GetRgb(x, y); }; };
        EXPECT_EQ(ColourRow(16, rgb(0)), c.row0) << c.mode;
        EXPECT_EQ(ColourRow(16, rgb(2)), c.row2) << c.mode;
    }
}

TEST(GdipDevice, DrawImage)
{
    DcFixture f(10, -10, 24);
    std::unique_ptr<IZemRenderBitmap> red(f.device->CreateBitmap(2, 2));
    const uint8_t px[4] = {0, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            red->SetPixel(x, y, px);
    // The edges snap to whole pixels, 1.2 to 1 and 3.4 to 3, so the image covers columns and rows
    // 1 and 2 and leaves (3, 3) white.
    const double rect[4] = {1.2, 1.2, 3.4, 3.4};
    f.device->DrawImage(red.get(), rect, 1, nullptr);
    EXPECT_EQ(f.bitmap->GetRgb(1, 1), 0xFF0000u);
    EXPECT_EQ(f.bitmap->GetRgb(3, 3), 0xFFFFFFu);
    const double half[4] = {5, 5, 7, 7};
    f.device->DrawImage(red.get(), half, 0.5f, nullptr);
    // Half-opaque red over white keeps red at 255, so the blend shows in blue: 255 x 0.5 is about
    // 128.
    EXPECT_NEAR(double(f.bitmap->GetRgb(5, 5) & 0xFF), 128, 2);
    f.device->DrawImage(red.get(), half, -1, nullptr);
    // A quarter turn maps the corners through the matrix.
    const CFloatMatrix turn(0, 1, -1, 0, 9, 0);
    // The matrix sends (x, y) to (9 - y, x), so the square 0 to 2 lands on x 7 to 9 and y 0 to 2.
    // Pixels (8, 0) and (7, 1) are covered and (6, 1) is just outside.
    const double unit[4] = {0, 0, 2, 2};
    f.device->DrawImage(red.get(), unit, 1, &turn);
    EXPECT_EQ(f.bitmap->GetRgb(8, 0), 0xFF0000u);
    EXPECT_EQ(f.bitmap->GetRgb(7, 1), 0xFF0000u);
    EXPECT_EQ(f.bitmap->GetRgb(6, 1), 0xFFFFFFu);
}

// The ellipse sequence and the raster kit's per-pixel shading paint the same
// geometry: a radial shading agrees within a mean of 6 per channel.
TEST(GdipDevice, RadialMatchesTheRasterDevice)
{
    // The centres are 5 apart and the radii 0 and 25, so the start circle lies wholly inside the
    // end circle.
    ShadingCircle inner{40, 30, 0, 1, {0, 0, 255, 255}}, outer{45, 30, 25, 1, {255, 0, 0, 255}};
    RasterTargetFixture raster(80, 60);
    raster.device->DrawRadialShading(0, 0, 0.2, 30, &inner, &outer);
    DcFixture f(80, 60, 24);
    f.device->DrawRadialShading(0, 0, 0.2, 30, &inner, &outer);
    double sum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            for (int s = 0; s < 24; s += 8)
                sum += std::abs(int((raster.Rgb(x, y) >> s) & 0xFF) - int((f.bitmap->GetRgb(x, y) >> s) & 0xFF));
    // The average runs over 3 x 80 x 60 = 14400 channel values, so the summed difference may reach
    // 86400.
    EXPECT_LE(sum / (3 * 80 * 60), 6.0);
}

}  // namespace

namespace {

TEST(GdipDevice, HostileGeometry)
{
    DcFixture f(20, -20, 24);
    DrawHostileGeometry(*f.device);
    // The helper resets the clip and the pen but not the brush, so the colour is set here. The
    // fill covers the whole surface and proves that the device still draws after the bad input.
    std::unique_ptr<IZemRenderPath> p(f.device->CreatePath(nullptr));
    p->AddRectangle(0, 0, 20, 20);
    f.device->GetBrush()->SetColor(0xFF000000);
    f.device->FillPath(p.get());
    EXPECT_EQ(f.bitmap->GetRgb(10, 10), 0u);
}

}  // namespace
