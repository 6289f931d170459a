// The GDI device's vector side: clips through GDI regions, fills and
// printer strokes on the borrowed DC, and the path geometry under them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "HULGdiDevice.h"
#include "HULGdiPaths.h"
#include "platform/GdiRaster.h"
#include "render/RenderTestSupport.h"

namespace {

// A white 24-bit bitmap in a memory DC with a context of a GDI device.
struct GdiTarget {
    // Declared before the DC and the device, so it is destroyed after both: the DC has this bitmap
    // selected and the device draws on the DC.
    std::unique_ptr<CGdiBitmap> bitmap;
    CGdiDc dc;
    CHULGdiDevice device;
    void* context = nullptr;
    // The page is whitened and printing is set before the context is created; a null printing
    // leaves the device in screen mode.
    explicit GdiTarget(int32_t w = 40, int32_t h = 30, const HULPrintOptions* printing = nullptr)
        : bitmap(CGdiBitmap::CreateDibSection(GdiDibHeader(w, h, 24)))
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bitmap->SetRgb(x, y, 0xFFFFFF);
        dc.SelectBitmap(bitmap.get());
        if (printing)
            device.SetPrinting(true, printing);
        CGdiDc* target = &dc;
        double dx = 0, dy = 0;
        context = device.CreateContext(HUL_TARGET_DC, &target, &dx, &dy);
    }
    ~GdiTarget()
    {
        if (context)
            device.ReleaseContext(context);
    }
    // Ends drawing so that what the device still holds reaches the bitmap. Call it before reading
    // pixels and draw nothing afterwards; clearing context keeps the destructor from releasing it
    // twice.
    void Finish()
    {
        device.ReleaseContext(context);
        context = nullptr;
    }
    // Paints over the whole bitmap, so the pixels that change show the clip in force.
    void FillAll(const uint8_t bgra[4])
    {
        std::unique_ptr<IHULRenderBrush> brush(device.CreateSolidBrush(bgra));
        const double all[4] = {0, 0, double(bitmap->Width()), double(bitmap->Height())};
        device.FillRectangle(context, brush.get(), all, 1, 0, false, nullptr);
    }
    int64_t Count(uint32_t rgb) const
    {
        int64_t n = 0;
        for (int32_t y = 0; y < bitmap->Height(); ++y)
            for (int32_t x = 0; x < bitmap->Width(); ++x)
                n += bitmap->GetRgb(x, y) == rgb ? 1 : 0;
        return n;
    }
    // A page with one ink and hard edges gives two colours, ink and paper; blended edges add more.
    std::set<uint32_t> Colours() const
    {
        std::set<uint32_t> out;
        for (int32_t y = 0; y < bitmap->Height(); ++y)
            for (int32_t x = 0; x < bitmap->Width(); ++x)
                out.insert(bitmap->GetRgb(x, y));
        return out;
    }
};

const uint8_t kRed[4] = {0, 0, 255, 255};

// A clip path with no width or no height is widened to one pixel there, since an empty clip would
// hide the drawing. The long side keeps its length with the end left out: 2 to 30 gives 28 pixels,
// x 2 to 29, in row 5.
TEST(PdfGdiVector, ClipShapesWithoutAreaBecomeOnePixelBands)
{
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        int64_t pixels;
        int32_t insideX, insideY;
    };
    const Case cases[] = {
        {"horizontal line", 2, 5, 30, 5, 28, 10, 5},
        {"vertical line", 7, 3, 7, 20, 17, 7, 10},
        {"a single point", 9, 9, 9, 9, 1, 9, 9},
    };
    for (const Case& c : cases) {
        GdiTarget t;
        std::unique_ptr<IHULRenderPath> path(t.device.CreatePath(nullptr));
        path->MoveTo(c.x0, c.y0);
        path->LineTo(c.x1, c.y1);
        t.device.ClipPath(t.context, path.get(), 1, 1, 0, 1, false, nullptr);
        t.FillAll(kRed);
        t.Finish();
        EXPECT_EQ(t.Count(0xFF0000), c.pixels) << c.what;
        EXPECT_EQ(t.bitmap->GetRgb(c.insideX, c.insideY), 0xFF0000u) << c.what;
    }
    // A path with area clips to its pixels.
    GdiTarget t;
    std::unique_ptr<IHULRenderPath> path(t.device.CreatePath(nullptr));
    // Takes x, y, width and height, hence 10 * 6 = 60 pixels. The clip bounds are edges instead,
    // so their last value is the bottom, 4 + 6 = 10.
    path->AddRectangle(4, 4, 10, 6);
    t.device.ClipPath(t.context, path.get(), 1, 0, 0, 1, false, nullptr);
    double bounds[4];
    t.device.GetClipBounds(t.context, bounds, false, nullptr);
    EXPECT_EQ(bounds[0], 4);
    EXPECT_EQ(bounds[3], 10);
    t.FillAll(kRed);
    t.Finish();
    EXPECT_EQ(t.Count(0xFF0000), 60);
}

TEST(PdfGdiVector, ClipPolygonsGrowByOnePixel)
{
    GdiTarget t;
    const int32_t square[] = {4, 4, 10, 4, 10, 10, 4, 10};
    const int32_t four = 4;
    t.device.ClipPolygons(t.context, square, &four, 1, 1, false, nullptr);
    t.FillAll(kRed);
    t.Finish();
    // Either square has 36 pixels and they share 25, so together they cover 36 + 36 - 25 = 47. The
    // corners (4, 10) and (10, 4) belong to neither.
    EXPECT_EQ(t.Count(0xFF0000), 7 * 7 - 2);  // the 6 x 6 square and its copy a pixel down and right
    EXPECT_EQ(t.bitmap->GetRgb(10, 10), 0xFF0000u);
    EXPECT_EQ(t.bitmap->GetRgb(4, 10), 0xFFFFFFu);
    EXPECT_EQ(t.bitmap->GetRgb(11, 11), 0xFFFFFFu);
    // Degenerate polygons clip to their band.
    GdiTarget flat;
    // Three points in row 8 enclose nothing, so the clip becomes a band one pixel high from the
    // lowest x, 2, to the highest, 20: 18 pixels.
    const int32_t line[] = {2, 8, 20, 8, 12, 8};
    const int32_t three = 3;
    flat.device.ClipPolygons(flat.context, line, &three, 1, 2, false, nullptr);
    flat.FillAll(kRed);
    flat.Finish();
    EXPECT_EQ(flat.Count(0xFF0000), 18);
}

// A shape narrower than a pixel is painted as a rectangle grown around its bounds, so it cannot
// vanish between pixel centres: 10 to 10.5 then also covers column 9. Precise or anti-aliased
// drawing switches this off. Column 5 is out of reach either way.
TEST(PdfGdiVector, ThinFillsAreDrawnAsTheirGrownBounds)
{
    struct Case {
        const char* what;
        double x, y, w, h;
        bool precise;
        int32_t smoothing;
        uint32_t atX9;  // left of the shape, inside the grown rectangle
    };
    const Case cases[] = {
        {"half a pixel wide", 10, 5, 0.5, 10, false, 0, 0xFF0000},
        {"precise: the shape only", 10, 5, 0.5, 10, true, 0, 0xFFFFFF},
        {"anti-aliased: the shape only", 10, 5, 0.5, 10, false, HUL_SMOOTH_ANTIALIAS, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        GdiTarget t;
        std::unique_ptr<IHULRenderBrush> brush(t.device.CreateSolidBrush(kRed));
        std::unique_ptr<IHULRenderPath> path(t.device.CreatePath(nullptr));
        path->AddRectangle(c.x, c.y, c.w, c.h);
        t.device.FillPath(t.context, brush.get(), path.get(), 1, c.smoothing, false, nullptr, c.precise, false);
        t.Finish();
        EXPECT_EQ(t.bitmap->GetRgb(9, 8), c.atX9) << c.what;
        EXPECT_EQ(t.bitmap->GetRgb(5, 8), 0xFFFFFFu) << c.what;
    }
}

// Printing overrides the anti-aliasing asked for, so the page holds ink and paper and nothing
// between; the same ellipse on screen has blended edges.
TEST(PdfGdiVector, PrintingFillsAndStrokesAreAliased)
{
    auto circle = [](IHULRenderDevice& device) {
        std::unique_ptr<IHULRenderPath> path(device.CreatePath(nullptr));
        path->AddEllipse(5, 5, 20, 16);
        return path;
    };
    const HULPrintOptions printing{1, 1, 0};
    struct Case {
        bool print;
        bool aliased;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        GdiTarget t(40, 30, c.print ? &printing : nullptr);
        std::unique_ptr<IHULRenderBrush> brush(t.device.CreateSolidBrush(kRed));
        auto path = circle(t.device);
        t.device.FillPath(t.context, brush.get(), path.get(), 1, HUL_SMOOTH_ANTIALIAS, false, nullptr, false, false);
        t.Finish();
        const std::set<uint32_t> colours = t.Colours();
        EXPECT_EQ(colours.size() == 2, c.aliased) << "printing " << c.print;
        // An ellipse of 20 x 16 has an area of pi * 10 * 8, about 251, which leaves room for edge
        // pixels that are not full red.
        EXPECT_GT(t.Count(0xFF0000), 200);
        EXPECT_EQ(t.bitmap->GetRgb(15, 13), 0xFF0000u);
    }
    // A printer stroke: a GDI pen of the pen's width.
    GdiTarget t(40, 30, &printing);
    std::unique_ptr<IHULRenderPen> pen(t.device.CreatePen(t.context));
    pen->SetWidth(3);
    pen->SetColor(0xFF0000FF);
    std::unique_ptr<IHULRenderPath> line(t.device.CreatePath(nullptr));
    line->MoveTo(5, 10);
    line->LineTo(35, 10);
    t.device.StrokePath(t.context, pen.get(), line.get(), HUL_SMOOTH_ANTIALIAS, false, nullptr);
    t.Finish();
    EXPECT_EQ(t.Colours().size(), 2u);
    // The line is 30 pixels long and 3 wide, so 90 pixels mean that the default caps add nothing
    // beyond its ends.
    EXPECT_EQ(t.Count(0x0000FF), 30 * 3);
}

TEST(PdfGdiVector, QuadraticCurvesAreKept)
{
    // Glyph outlines are quadratic: the curve bulges above the chord.
    GdiTarget t;
    std::unique_ptr<IHULRenderBrush> brush(t.device.CreateSolidBrush(kRed));
    std::unique_ptr<IHULRenderPath> path(t.device.CreatePath(nullptr));
    path->MoveTo(5, 25);
    // At its middle the curve is at y 0.25 * 25 + 0.5 * -5 + 0.25 * 25 = 10. Pixel (20, 14) lies
    // below that and is filled, while (20, 5) is outside, although the control point reaches up to
    // -5.
    path->QuadTo(20, -5, 35, 25);
    path->CloseFigure();
    for (bool print : {false, true}) {
        t.device.FillPath(t.context, brush.get(), path.get(), 1, HUL_SMOOTH_ANTIALIAS, print, nullptr, true, false);
        t.device.ReleaseDc(t.context);
    }
    // The points are counted on a copy, so copying must keep the curve as well. The quadratic
    // becomes one cubic with three points after the start, and closing adds none.
    std::unique_ptr<IHULRenderPath> copy(t.device.CreatePath(path.get()));
    auto* gdip = GdipPathOf(copy.get());
    ASSERT_NE(gdip, nullptr);
    EXPECT_EQ(gdip->points.size(), 4u);  // start and one cubic
    t.Finish();
    EXPECT_EQ(t.bitmap->GetRgb(20, 14), 0xFF0000u);
    EXPECT_EQ(t.bitmap->GetRgb(20, 5), 0xFFFFFFu);
}

// FlattenBezier writes the points after the start, ending with the rounded end point, so a curve
// reduced to one segment gives one point. The straight 900-pixel curve still gives 64, so the
// count does not depend on curvature alone.
TEST(PdfGdiVector, BezierFlatteningAndTheBand)
{
    struct Case {
        const char* what;
        KitPoint p[4];
        double tolerance;
        size_t least, most;
    };
    const Case cases[] = {
        {"tiny", {{0, 0}, {0.5f, 0.5f}, {1, 0.5f}, {1, 1}}, 1, 1, 1},
        {"a long straight curve", {{0, 0}, {300, 0}, {600, 0}, {900, 0}}, 1, 64, 64},
        {"a loose tolerance", {{0, 0}, {10, 20}, {20, 20}, {30, 0}}, 50, 1, 1},
        {"a tight one", {{0, 0}, {10, 20}, {20, 20}, {30, 0}}, 0.25, 8, 16},
    };
    for (const Case& c : cases) {
        HULPolygonBuffer out;
        FlattenBezier(c.tolerance, c.p[0], c.p[1], c.p[2], c.p[3], out);
        EXPECT_GE(out.points.size(), c.least) << c.what;
        EXPECT_LE(out.points.size(), c.most) << c.what;
        ASSERT_FALSE(out.points.empty());
        EXPECT_EQ(out.points.back().x, HULRoundPixel(c.p[3].x)) << c.what;
        EXPECT_EQ(out.points.back().y, HULRoundPixel(c.p[3].y)) << c.what;
    }
    // Halves go away from zero, and NaN becomes 0 rather than an arbitrary coordinate.
    EXPECT_EQ(HULRoundPixel(2.5), 3);
    EXPECT_EQ(HULRoundPixel(-2.5), -3);
    EXPECT_EQ(HULRoundPixel(std::nan("")), 0);
    // Subpaths: a closed one ends at its start again when asked.
    CZemGdipPath path;
    path.AddRectangle(1, 1, 4, 4);
    path.MoveTo(10, 10);
    path.LineTo(12, 10);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    HULPolygonBuffer polygons;
    FlattenPathToPolygons(path, identity, 1, true, 2, polygons);
    ASSERT_EQ(polygons.counts.size(), 2u);
    // Four corners and the start repeated give 5. The open line after the rectangle keeps its 2
    // points, so closing leaves it alone.
    EXPECT_EQ(polygons.counts[0], 5);
    EXPECT_EQ(polygons.counts[1], 2);
    // Two equal points still give a region of one pixel, from 3 up to but not including 4.
    const GdiPoint same[] = {{3, 3}, {3, 3}};
    const int32_t two = 2;
    auto dot = BoundingRegionFallback(same, &two, 1, GDI_WINDING);
    ASSERT_NE(dot, nullptr);
    int32_t box[4];
    dot->GetBox(box);
    EXPECT_EQ(box[0], 3);
    EXPECT_EQ(box[2], 4);
    EXPECT_EQ(box[3], 4);
    // The points lie on one line and enclose nothing, although their bounds are 10 x 10. Those
    // bounds would contain (5, 5); the band does not.
    const GdiPoint diagonal[] = {{0, 0}, {10, 10}, {5, 5}};
    const int32_t three = 3;
    auto band = BoundingRegionFallback(diagonal, &three, 1, GDI_WINDING);
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(band->IsEmpty());
    EXPECT_TRUE(band->Contains(4, 5));  // one pixel per row along the diagonal
    EXPECT_FALSE(band->Contains(5, 5));
    EXPECT_EQ(BoundingRegionFallback(nullptr, &three, 1, GDI_WINDING), nullptr);
}

// Drawing through the surface and GDI drawing on the borrowed DC, in either
// order, with the surface not yet read or read: every piece survives.
TEST(PdfGdiVector, SurfaceAndGdiDrawingKeepEachOther)
{
    const uint8_t blue[4] = {255, 0, 0, 255};
    PdfTestDib stencil = PdfTestDib::Stencil({"##", "##"});
    const uint8_t ink[3] = {0, 255, 0};
    const HULPrintOptions printing{1, 1, 0};
    // Fills and stamps alternate, with the first kind drawn again at the end, so a run switches
    // between them in both directions. The shapes do not overlap, so a missing one was lost when
    // the other kind was drawn.
    for (bool print : {false, true})
        for (bool gdiFirst : {true, false}) {
            GdiTarget t(20, 10, print ? &printing : nullptr);
            std::unique_ptr<IHULRenderBrush> brush(t.device.CreateSolidBrush(blue));
            auto fill = [&](double x) {
                const double rect[4] = {x, 0, x + 3, 3};
                t.device.FillRectangle(t.context, brush.get(), rect, 0, 0, false, nullptr);
            };
            auto stamp = [&](double x) {
                t.device.DrawDibAt(t.context, x, 5, stencil.Info(), stencil.bits.data(), ink, GDI_STENCIL_ROP, false,
                                   nullptr);
            };
            if (gdiFirst) {
                stamp(1);
                fill(10);
                stamp(15);
            } else {
                fill(1);
                stamp(10);
                fill(15);
            }
            const double clip[4] = {0, 0, 20, 10};
            t.device.ClipRect(t.context, clip, 1, false, nullptr);  // state only
            t.Finish();
            // Fills are blue and checked in row 1, stamps are green and checked in row 5.
            const uint32_t first = gdiFirst ? 0x00FF00 : 0x0000FF, second = gdiFirst ? 0x0000FF : 0x00FF00;
            EXPECT_EQ(t.bitmap->GetRgb(gdiFirst ? 1 : 1, gdiFirst ? 5 : 1), first) << print << gdiFirst;
            EXPECT_EQ(t.bitmap->GetRgb(10, gdiFirst ? 1 : 5), second) << print << gdiFirst;
            EXPECT_EQ(t.bitmap->GetRgb(15, gdiFirst ? 5 : 1), first) << print << gdiFirst;
            EXPECT_EQ(t.bitmap->GetRgb(5, 8), 0xFFFFFFu) << print << gdiFirst;
        }
}

// What was drawn under a wider clip reaches the DC when the clip has since
// narrowed.
TEST(PdfGdiVector, DrawingUnderAnEarlierClipIsWrittenBack)
{
    GdiTarget t(20, 10);
    const uint8_t blue[4] = {255, 0, 0, 255};
    std::unique_ptr<IHULRenderBrush> brush(t.device.CreateSolidBrush(blue));
    const double left[4] = {1, 1, 4, 4}, right[4] = {12, 1, 15, 4}, narrow[4] = {10, 0, 20, 10};
    t.device.FillRectangle(t.context, brush.get(), left, 0, 0, false, nullptr);
    const int32_t saved = t.device.SaveState(t.context);
    // The narrower clip starts at x 10 and excludes the first rectangle. If pending pixels were
    // written back through the clip in force at that time, the blue at (2, 2) would be lost.
    t.device.ClipRect(t.context, narrow, 1, false, nullptr);
    t.device.FillRectangle(t.context, brush.get(), right, 0, 0, false, nullptr);
    PdfTestDib stencil = PdfTestDib::Stencil({"##"});
    const uint8_t ink[3] = {0, 255, 0};
    t.device.DrawDibAt(t.context, 16, 6, stencil.Info(), stencil.bits.data(), ink, GDI_STENCIL_ROP, false, nullptr);
    t.device.RestoreState(t.context, saved, false, nullptr);
    t.Finish();
    EXPECT_EQ(t.bitmap->GetRgb(2, 2), 0x0000FFu);
    EXPECT_EQ(t.bitmap->GetRgb(13, 2), 0x0000FFu);
    EXPECT_EQ(t.bitmap->GetRgb(16, 6), 0x00FF00u);
    EXPECT_EQ(t.bitmap->GetRgb(8, 8), 0xFFFFFFu);
}

TEST(PdfGdiVector, MaskedImagesGlyphMasksAndBlits)
{
    GdiTarget t(12, 6);
    // The page is greyed after the context was created, so the device must not have taken its
    // pixels before the first drawing. On grey, mask pixels painted as black or white would show.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x)
            t.bitmap->SetRgb(x, y, 0x808080);
    // Where the mask is black the image shows; where it is white the page stays.
    PdfTestDib image = PdfTestDib::Rgb32(4, 1, {0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00});
    // The first and third mask pixels are black, so the image shows at x 1 in blue and at x 3 in
    // green.
    PdfTestDib mask = PdfTestDib::Stencil({"#.#."});
    t.device.DrawDibMasked(t.context, 1, 1, image.Info(), image.bits.data(), 1, 1, mask.Info(), mask.bits.data(), 0,
                           false, nullptr);
    // A glyph: full coverage takes the colour, none keeps the page.
    const uint8_t coverage[3] = {255, 0, 255};
    const HULGlyphMask glyph{0, 3, 1, 3, coverage};
    t.device.DrawGlyphMask(t.context, &glyph, 6, 3, 0xFFFF0000);
    const HULGlyphMask empty{0, 0, 1, 3, coverage};
    t.device.DrawGlyphMask(t.context, &empty, 0, 0, 0xFFFF0000);
    // A bitmap blitted as it is.
    auto tile = CGdiBitmap::CreateCompatible(2, 1);
    tile->SetRgb(0, 0, 0x00FFFF);
    tile->SetRgb(1, 0, 0x000000);
    t.device.BlitBitmap(t.context, 9, 5, tile.get(), 2, 1, GDI_SRCCOPY);
    t.Finish();
    // Besides the painted pixels the table holds untouched neighbours such as (0, 1) and (11, 5),
    // to catch drawing that runs over its bounds.
    const struct {
        int32_t x, y;
        uint32_t rgb;
    } expected[] = {
        {1, 1, 0x0000FF}, {2, 1, 0x808080}, {3, 1, 0x00FF00}, {4, 1, 0x808080}, {0, 1, 0x808080},
        {6, 3, 0xFF0000}, {7, 3, 0x808080}, {8, 3, 0xFF0000}, {9, 5, 0x00FFFF}, {10, 5, 0x000000},
        {11, 5, 0x808080},
    };
    for (const auto& e : expected)
        EXPECT_EQ(t.bitmap->GetRgb(e.x, e.y), e.rgb) << e.x << "," << e.y;
}

}  // namespace
