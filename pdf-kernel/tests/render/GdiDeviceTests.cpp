/*
 * Drives the GDI render device against memory DCs and checks the pixels left in their bitmaps. A
 * drawing test selects a bitmap into a DC, gives CreateContext the address of a pointer to that
 * DC, draws through the returned context and releases it before reading the bitmap. The DC and the
 * bitmap belong to the test and outlive the context. Results are compared with fixed colours, the
 * raster device's output or, when printing, the text a recording DC collected. Colour bytes go in
 * as blue, green, red, while pixels are read back as 0xRRGGBB.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HULGdiDevice.h"
#include "platform/GdiPrinterDc.h"
#include "platform/GdiRaster.h"
#include "render/PrintPathTestSupport.h"
#include "render/RenderTestSupport.h"

namespace {

std::unique_ptr<IHULRenderDevice> NewGdi()
{
    return std::unique_ptr<IHULRenderDevice>(NewHULRenderDevice(HUL_DEVICE_GDI));
}

// A refusal is reported by a null context. The table changes one condition at a time from the
// accepted call at the end, so a failing row points to its own cause.
TEST(PdfGdiDevice, ContextsRefused)
{
    auto device = NewGdi();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetKind(), 2);
    EXPECT_TRUE(device->IsYAxisDown());
    EXPECT_FALSE(device->QueryReserved());
    auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(4, 4, 24));
    CGdiDc withBitmap, without;
    withBitmap.SelectBitmap(bitmap.get());
    // CreateContext takes the address of a variable holding a DC pointer, not the pointer itself,
    // so the null and the bitmapless DC need variables of their own.
    CGdiDc* dc = &withBitmap;
    CGdiDc* none = nullptr;
    CGdiDc* empty = &without;
    double x = 0, y = 0;
    struct Case {
        const char* what;
        int32_t kind;
        void* target;
    };
    const Case refused[] = {
        {"kind 1", HUL_TARGET_BUFFER, &dc}, {"no target", HUL_TARGET_DC, nullptr},
        {"a word holding no DC", HUL_TARGET_DC, &none}, {"a DC without a bitmap", HUL_TARGET_DC, &empty},
    };
    for (const Case& c : refused)
        EXPECT_EQ(device->CreateContext(c.kind, c.target, &x, &y), nullptr) << c.what;
    void* context = device->CreateContext(HUL_TARGET_DC, &dc, &x, &y);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(x, 96);
    device->ReleaseContext(context);
}

// One page buffer is active at a time. Beginning again hands back the running buffer, ending it
// returns the context it was begun on, and ending once more returns that remembered context
// instead of null.
TEST(PdfGdiDevice, PageBuffersNestAndEndWithoutStart)
{
    auto device = NewGdi();
    EXPECT_EQ(device->EndPageBuffer(), nullptr);  // nothing remembered yet
    double rx = 0, ry = 0;
    device->GetPageBufferResolution(&rx, &ry);
    EXPECT_EQ(rx, 72);
    auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(20, 10, 24));
    CGdiDc screen;
    screen.SelectBitmap(bitmap.get());
    CGdiDc* dc = &screen;
    double x = 0, y = 0;
    void* context = device->CreateContext(HUL_TARGET_DC, &dc, &x, &y);
    void* buffer = device->BeginPageBuffer(context, 0, 0, 20, 10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(device->IsPageBufferActive());
    EXPECT_EQ(device->BeginPageBuffer(context, 0, 0, 5, 5), buffer);  // the active one
    device->GetPageBufferResolution(&rx, &ry);
    EXPECT_EQ(rx, 96);  // the DISPLAY DC's
    const uint8_t red[4] = {0, 0, 255, 255};
    IHULRenderBrush* brush = device->CreateSolidBrush(red);
    const double rect[4] = {2, 2, 6, 6};
    device->FillRectangle(buffer, brush, rect, 0, 0, false, nullptr);
    delete brush;
    EXPECT_EQ(device->EndPageBuffer(), context);
    EXPECT_FALSE(device->IsPageBufferActive());
    EXPECT_EQ(device->EndPageBuffer(), context);  // remembered
    device->ReleaseContext(context);
    // Inside the filled rectangle, so ending the buffer has copied its contents to the DC. The DIB
    // section was not whitened beforehand, so the white at (10, 3) below comes from the buffer
    // too.
    EXPECT_EQ(bitmap->GetRgb(3, 3), 0xFF0000u);
    EXPECT_EQ(bitmap->GetRgb(10, 3), 0xFFFFFFu);  // the buffer's white paper
}

// The same drawing on the GDI device over memory DCs and on the raster device.
TEST(PdfGdiDevice, ScreenDcsAgreeWithTheRasterDevice)
{
    // Both devices run this same sequence. The stencil covers y 2 to 4 from x 20 on, while the
    // path's upper edge from (5, 5) to (35, 8) is at y 6.5 there, so the stencil lies on plain
    // white.
    auto draw = [](IHULRenderDevice& device, void* context) {
        const uint8_t blue[4] = {255, 0, 0, 255};
        IHULRenderBrush* brush = device.CreateSolidBrush(blue);
        IHULRenderPath* path = device.CreatePath(nullptr);
        path->MoveTo(5, 5);
        path->LineTo(35, 8);
        path->CubicTo(30, 20, 20, 25, 8, 28);
        path->CloseFigure();
        device.FillPath(context, brush, path, 1, 3, false, nullptr, true, false);
        PdfTestDib stencil = PdfTestDib::Stencil({"##..", "#..#", "..##"});
        const uint8_t ink[3] = {0, 128, 0};
        device.DrawDibAt(context, 20, 2, stencil.Info(), stencil.bits.data(), ink, GDI_STENCIL_ROP, false, nullptr);
        delete path;
        delete brush;
    };
    auto raster = std::unique_ptr<IHULRenderDevice>(NewHULRenderDevice(HUL_DEVICE_RASTER));
    PdfPageBuffer reference(*raster, 40, 30);
    ASSERT_NE(reference.context, nullptr);
    draw(*raster, reference.context);
    struct Case {
        int32_t height;
        uint16_t bits;
    };
    // A positive height stores the rows bottom-up and a negative one top-down. Both must give the
    // same picture, and the loops below run to a fixed 30 because the case's height may be
    // negative.
    for (Case c : {Case{30, 24}, Case{-30, 24}, Case{30, 32}, Case{-30, 32}}) {
        auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(40, c.height, c.bits));
        for (int32_t yy = 0; yy < 30; ++yy)
            for (int32_t xx = 0; xx < 40; ++xx)
                bitmap->SetRgb(xx, yy, 0xFFFFFF);
        CGdiDc screen;
        screen.SelectBitmap(bitmap.get());
        CGdiDc* dc = &screen;
        auto device = NewGdi();
        double x = 0, y = 0;
        void* context = device->CreateContext(HUL_TARGET_DC, &dc, &x, &y);
        ASSERT_NE(context, nullptr);
        draw(*device, context);
        device->ReleaseContext(context);
        // Counts colour channels, not pixels, that differ by more than 2 levels, so a pixel wrong
        // in red and blue adds 2.
        int far = 0;
        for (int32_t yy = 0; yy < 30; ++yy)
            for (int32_t xx = 0; xx < 40; ++xx) {
                const uint32_t a = reference.At(xx, yy) & 0xFFFFFF, b = bitmap->GetRgb(xx, yy);
                for (int shift : {0, 8, 16})
                    far += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2;
            }
        EXPECT_EQ(far, 0) << c.bits << " bits, height " << c.height;
        EXPECT_EQ(bitmap->GetRgb(20, 2), 0x008000u);  // stencil ink
        EXPECT_EQ(bitmap->GetRgb(22, 2), 0xFFFFFFu);  // kept
    }
}

// An alpha within 0.0001 of 1, from either side, is drawn as opaque: 0.99995 is off by 0.00005 and
// 1.00009 by 0.00009, while 0.9998 is off by 0.0002 and counts as translucent. Translucent bitmaps
// lose the fraction of their position, so (2.7, 3.9) draws at (2, 3).
TEST(PdfGdiDevice, BitmapsWithinATenThousandthOfOneAreOpaqueOthersAtWholePixels)
{
    auto device = NewGdi();
    std::unique_ptr<IHULRenderBitmap> red(device->CreateBitmap(2, 2));
    const uint8_t pixel[4] = {0, 0, 255, 255};  // blue, green, red, alpha
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            red->SetPixel(x, y, pixel);
    // The 8 x 8 white target's pixels after one DrawBitmap.
    auto draw = [&](double x, double y, double alpha) {
        auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(8, 8, 24));
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t i = 0; i < 8; ++i)
                bitmap->SetRgb(i, j, 0xFFFFFF);
        CGdiDc screen;
        screen.SelectBitmap(bitmap.get());
        CGdiDc* dc = &screen;
        double dx = 0, dy = 0;
        void* context = device->CreateContext(HUL_TARGET_DC, &dc, &dx, &dy);
        device->DrawBitmap(context, x, y, alpha, red.get(), false, nullptr);
        device->ReleaseContext(context);
        std::vector<uint32_t> pixels;
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t i = 0; i < 8; ++i)
                pixels.push_back(bitmap->GetRgb(i, j));
        return pixels;
    };
    struct Case {
        const char* what;
        double x, y, alpha;
        double sameX, sameY, sameAlpha;
    } cases[] = {
        {"0.99995 is opaque", 2, 3, 0.99995, 2, 3, 1},
        {"1.00009 is opaque", 2, 3, 1.00009, 2, 3, 1},
        {"half alpha at whole pixels", 2.7, 3.9, 0.5, 2, 3, 0.5},
        {"0.9998 at whole pixels", 1.5, 1.5, 0.9998, 1, 1, 0.9998},
    };
    // A case passes when its two drawings match pixel for pixel. That would also hold if nothing
    // were drawn, so fixed colours are checked afterwards.
    for (const Case& c : cases)
        EXPECT_EQ(draw(c.x, c.y, c.alpha), draw(c.sameX, c.sameY, c.sameAlpha)) << c.what;
    const std::vector<uint32_t> opaque = draw(2, 3, 0.99995);
    // Pixels are stored row by row, so (x, y) is at y * 8 + x. The 2 x 2 bitmap at (2, 3) reaches
    // (3, 4), and (4, 5) lies just past its corner.
    EXPECT_EQ(opaque[3 * 8 + 2], 0xFF0000u);
    EXPECT_EQ(opaque[4 * 8 + 3], 0xFF0000u);
    EXPECT_EQ(opaque[5 * 8 + 4], 0xFFFFFFu);
    const std::vector<uint32_t> half = draw(2.7, 3.9, 0.5);
    EXPECT_NE(half[3 * 8 + 2], 0xFF0000u);  // mixed with the white
    EXPECT_NE(half[3 * 8 + 2], 0xFFFFFFu);
}

TEST(PdfGdiDevice, StencilsHonourTheClip)
{
    auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(10, 4, 24));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x)
            bitmap->SetRgb(x, y, 0xFFFFFF);
    CGdiDc screen;
    screen.SelectBitmap(bitmap.get());
    CGdiDc* dc = &screen;
    auto device = NewGdi();
    double x = 0, y = 0;
    void* context = device->CreateContext(HUL_TARGET_DC, &dc, &x, &y);
    const double clip[4] = {0, 0, 3, 4};
    // The stencil is six pixels wide from x 0 and the clip keeps x 0 to 2, so pixel 1 takes the
    // ink and pixel 5 stays white.
    device->ClipRect(context, clip, 1, false, nullptr);
    PdfTestDib stencil = PdfTestDib::Stencil({"######"});
    const uint8_t ink[3] = {0, 0, 0};
    device->DrawDibAt(context, 0, 1, stencil.Info(), stencil.bits.data(), ink, GDI_STENCIL_ROP, false, nullptr);
    device->ReleaseContext(context);
    EXPECT_EQ(bitmap->GetRgb(1, 1), 0u);
    EXPECT_EQ(bitmap->GetRgb(5, 1), 0xFFFFFFu);
    CGdiRegion any;
    EXPECT_FALSE(screen.GetClipRegion(any));  // the DC's own clip is given back
}

// The mask reaches the driver as PostScript when three things hold: output mode 1, method 1 and a
// DC that offers pass-through. The second, third and fourth cases each drop one of them, and GDI
// then paints the ink instead.
TEST(PdfGdiDevice, PrintingSendsImageMasksThroughTheDriver)
{
    struct Case {
        HULPrintOptions options;
        bool offers;
        bool postScript;
    };
    for (Case c : {Case{{1, 1, 0}, true, true}, Case{{0, 1, 0}, true, false}, Case{{1, 1, 0}, false, false},
                   Case{{1, 0, 0}, true, false}}) {
        RecordingDc printer(c.offers);
        auto page = CGdiBitmap::CreateDibSection(GdiDibHeader(8, 2, 24));
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t yy = 0; yy < 2; ++yy)
                page->SetRgb(x, yy, 0xFFFFFF);
        printer.SelectBitmap(page.get());
        printer.SetViewportOrigin(0, 0);
        CGdiDc* dc = &printer;
        CHULGdiDevice device;
        device.SetPrinting(true, &c.options);
        double x = 0, y = 0;
        void* context = device.CreateContext(HUL_TARGET_DC, &dc, &x, &y);
        PdfTestDib stencil = PdfTestDib::Stencil({"##.."});
        const uint8_t ink[3] = {255, 0, 0};
        // Maps the unit square to a 4 x 1 box at (2, 1), one page pixel for each stencil pixel:
        // columns 2 and 3 take ink, columns 4 and 5 do not.
        CFloatMatrix at(4, 0, 0, 1, 2, 1);
        device.DrawDibTransformed(context, &at, stencil.Info(), stencil.bits.data(), ink, GDI_STENCIL_ROP, false,
                                  nullptr, false);
        device.ReleaseContext(context);
        EXPECT_EQ(printer.text.find("DrvPIn imagemask") != std::string::npos, c.postScript);
        if (c.postScript) {
            EXPECT_NE(printer.text.find("2 1 translate 4 1 scale\n"), std::string::npos);  // unscaled, at (e, f)
            // The PostScript is recorded as text and not rendered, so a white pixel here shows
            // that GDI did not paint the mask as well.
            EXPECT_EQ(page->GetRgb(2, 1), 0xFFFFFFu);
        } else {
            EXPECT_EQ(page->GetRgb(2, 1), 0x0000FFu);  // blue ink painted by GDI
            EXPECT_EQ(page->GetRgb(4, 1), 0xFFFFFFu);
        }
    }
}

}  // namespace
