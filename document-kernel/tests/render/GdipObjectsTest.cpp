/*
 * Checks the GDI+ versions of path, region, pen, brush and bitmap on their own, without a device
 * or a DC. The path tests build figures through the public calls and then compare the stored
 * points and type bytes, which pins down the exact sequence and not just the shape. The region,
 * pen and bitmap tests go through the getters instead. Several tests change one object step by
 * step, so a later expectation depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/GdipObjects.h"

namespace {

// Lists the points as x, y, x, y in stored order, so one vector comparison covers both count and
// order. The floats are compared exactly.
std::vector<float> Coordinates(const CZemGdipPath& p)
{
    std::vector<float> out;
    for (const KitPoint& q : p.points) {
        out.push_back(q.x);
        out.push_back(q.y);
    }
    return out;
}

TEST(GdipPath, CurrentPointAndQuadratics)
{
    CZemGdipPath p;
    // With no current point the curve starts at the origin. The quadratic becomes a cubic whose
    // control points lie two thirds of the way from each end to (3, 3): from (0, 0) that is (2,
    // 2), and from (6, 0) it is (4, 2).
    p.QuadTo(3, 3, 6, 0);
    EXPECT_EQ(Coordinates(p), (std::vector<float>{0, 0, 2, 2, 4, 2, 6, 0}));
    EXPECT_EQ(p.types, (std::vector<uint8_t>{GDIP_START, GDIP_BEZIER, GDIP_BEZIER, GDIP_BEZIER}));
    CZemGdipPath q;
    q.MoveTo(3, 3);
    q.StartFigure();
    q.LineTo(5, 5);  // from the current point, not from the origin
    EXPECT_EQ(Coordinates(q), (std::vector<float>{3, 3, 5, 5}));
    double x, y;
    CZemGdipPath empty;
    // A move alone already counts as the last point, although no segment follows it.
    empty.MoveTo(7, 8);
    empty.GetLastPoint(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(GdipPath, ArcAngles)
{
    const double circle[4] = {0, 0, 20, 20};
    CZemGdipPath full;
    // The sweep is cut to 360 degrees. Four curves need one start point plus three points each, 13
    // in all, and the end returns to (20, 10) on the circle around (10, 10).
    full.AddArc(circle, 0, 400, nullptr);
    ASSERT_EQ(full.points.size(), 13u);  // four quarter curves: a whole turn
    EXPECT_NEAR(full.points.back().x, 20, 1e-4);
    EXPECT_NEAR(full.points.back().y, 10, 1e-4);
    CZemGdipPath back;
    // With y pointing down, a negative sweep runs toward the top: from (20, 10) to (10, 0), in one
    // curve of four points.
    back.AddArc(circle, 0, -90, nullptr);
    ASSERT_EQ(back.points.size(), 4u);
    EXPECT_NEAR(back.points.back().x, 10, 1e-4);
    EXPECT_NEAR(back.points.back().y, 0, 1e-4);
    // On an ellipse the parameter angle 45 ends where the raster kit's arc ends.
    const double ellipse[4] = {0, 0, 40, 20};
    // Taken as a parameter angle, 45 gives (20 + 20 cos 45, 10 + 10 sin 45), about (34.14, 17.07).
    // A straight ray at 45 degrees would meet the ellipse near (28.94, 18.94), so the two readings
    // are easy to tell apart.
    CZemGdipPath g;
    g.AddArc(ellipse, 0, 45, nullptr);
    CZemKitPath k;
    k.AddArc(ellipse, 0, 45, nullptr);
    double kx, ky;
    k.GetLastPoint(kx, ky);
    EXPECT_NEAR(g.points.back().x, kx, 1e-3);
    EXPECT_NEAR(g.points.back().y, ky, 1e-3);
}

TEST(GdipPath, BoundsFlattenFillMode)
{
    CZemGdipPath p;
    p.AddRectangle(0, 0, 10, 10);
    double b[4];
    // Passing -1 still widens the box by half a unit, which moves the left edge from 0 to -0.5.
    EXPECT_TRUE(p.GetBounds(b, -1));
    EXPECT_EQ(b[0], -0.5);
    std::vector<double> pts;
    std::vector<int32_t> starts;
    // This path type refuses to flatten and leaves both output vectors empty, so callers have to
    // look at the return value.
    EXPECT_FALSE(p.Flatten(0.25, pts, starts));
    EXPECT_TRUE(pts.empty());
    p.SetFillMode(0);
    EXPECT_EQ(p.fillMode, 0);
    // An unknown mode is ignored and the earlier value stays.
    p.SetFillMode(2);
    EXPECT_EQ(p.fillMode, 0);
    std::unique_ptr<IZemRenderPath> copy(p.Clone());
    EXPECT_EQ(GdipPathOf(copy.get())->fillMode, 0);  // GDI+ clones keep the fill mode
    EXPECT_TRUE(p.IsVisible(5, 5));
    EXPECT_FALSE(p.IsVisible(10.5, 5));
    CZemGdipPen pen;
    // A pen of width 4 reaches 2 to each side of the edge at x = 10, so 11.5 is on the outline
    // while the middle of the rectangle is not.
    pen.SetWidth(4);
    EXPECT_TRUE(p.IsOutlineVisible(11.5, 5, &pen));
    EXPECT_FALSE(p.IsOutlineVisible(5, 5, &pen));
}

TEST(GdipPath, SnapRectangle)
{
    CZemGdipPath closed;
    // The far edges are 9.8 and 9.7, and both round to 10.
    closed.AddRectangle(0.2, 0.3, 9.6, 9.4);
    ASSERT_TRUE(closed.SnapRectangle());
    EXPECT_EQ(Coordinates(closed), (std::vector<float>{0, 0, 0, 10, 10, 10, 10, 0}));
    EXPECT_TRUE(closed.types.back() & GDIP_CLOSE);
    CZemGdipPath open;
    open.AddLine(0.2, 0.2, 5.4, 0.2);
    open.AddLine(5.4, 0.2, 5.4, 5.4);
    open.AddLine(5.4, 5.4, 0.2, 5.4);
    open.AddLine(0.2, 5.4, 0.2, 0.2);  // five points, the last on the first
    ASSERT_TRUE(open.SnapRectangle());
    // The points went in along the top edge first but come out down the left side first. Snapping
    // rewrites the corners in a fixed order: top left, bottom left, bottom right, top right.
    EXPECT_EQ(Coordinates(open), (std::vector<float>{0, 0, 0, 5, 5, 5, 5, 0, 0, 0}));
    CZemGdipPath fourOpen;
    fourOpen.AddLine(0, 0, 5, 0);
    fourOpen.AddLine(5, 0, 5, 5);
    fourOpen.AddLine(5, 5, 0, 5);
    EXPECT_FALSE(fourOpen.SnapRectangle());  // four points need the close flag
    CZemGdipPath slanted;
    // The first edge drops from y = 0 to y = 1, so the closed four-point figure is still no
    // upright rectangle.
    slanted.AddLine(0, 0, 5, 1);
    slanted.AddLine(5, 1, 5, 5);
    slanted.AddLine(5, 5, 0, 5);
    slanted.CloseFigure();
    EXPECT_FALSE(slanted.SnapRectangle());
}

TEST(GdipPath, ReverseAndConnect)
{
    CZemGdipPath p;
    p.AddLine(0, 0, 10, 0);
    p.AddBezier(10, 0, 12, 2, 12, 8, 10, 10);
    p.CloseFigure();
    p.Reverse();
    // The curve starts at the line's end, so the shared point (10, 0) is stored once and the path
    // has five points. Reversing them also moves the types: the curve now comes first, and the
    // close flag sits on the new last point, which ends the line.
    EXPECT_EQ(Coordinates(p), (std::vector<float>{10, 10, 12, 8, 12, 2, 10, 0, 0, 0}));
    EXPECT_EQ(p.types, (std::vector<uint8_t>{GDIP_START, GDIP_BEZIER, GDIP_BEZIER, GDIP_BEZIER,
                                             uint8_t(GDIP_LINE | GDIP_CLOSE)}));
    CZemGdipPath a, b;
    a.AddLine(0, 0, 1, 0);
    b.AddLine(5, 5, 6, 5);
    a.AddPath(&b, true);
    // Index 2 is the first point taken from b. Connecting turns its start into a line from (1, 0);
    // otherwise it stays the start of a separate figure.
    EXPECT_EQ(a.types[2], GDIP_LINE);
    CZemGdipPath c;
    c.AddLine(0, 0, 1, 0);
    c.AddPath(&b, false);
    EXPECT_EQ(c.types[2], GDIP_START);
}

TEST(GdipRegion, Bounds)
{
    CZemGdipRegion r;
    double b[4];
    // A new region is unbounded: the -1 at index 2 marks that and is not a real edge, as the far
    // point in the next check is visible.
    r.GetBounds(b);
    EXPECT_EQ(b[2], -1);
    EXPECT_TRUE(r.IsVisiblePoint(-1e6, 1e6));
    r.IntersectRect(0, 0, 10, 10);
    r.GetBounds(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 10);
    EXPECT_TRUE(r.ContainsRect(1, 1, 9, 9));
    EXPECT_FALSE(r.ContainsRect(1, 1, 12, 9));
    EXPECT_TRUE(r.IsVisiblePoint(9.9, 9.9));
    EXPECT_FALSE(r.IsVisiblePoint(10.1, 5));
    r.UnionRect(20, 0, 30, 10);
    r.GetBounds(b);
    EXPECT_EQ(b[2], 30);
    CZemGdipRegion other;
    other.IntersectRect(5, 0, 25, 10);
    // The union covers 0 to 10 and 20 to 30, and the intersection with 5 to 25 leaves 5 to 10 and
    // 20 to 25. The bounds span the gap, so only the point test at 15 can show it.
    r.IntersectRegion(&other);
    r.GetBounds(b);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[2], 25);
    EXPECT_FALSE(r.IsVisiblePoint(15, 5));
}

TEST(GdipPen, DashesInWidths)
{
    CZemGdipPen pen;
    pen.SetWidth(0.5);
    // Lengths and offset are divided by the pen width, or by 1 for thinner pens. The zero entry
    // comes back as 0.00001, so no dash length is exactly zero.
    const double lengths[3] = {4, 0, 2};
    pen.SetDashPattern(lengths, 3, 3);
    EXPECT_EQ(pen.DashOffset(), 3);  // width below 1 divides by 1
    EXPECT_EQ(pen.DashArray(), (std::vector<double>{4, 0.00001, 2}));
    pen.SetWidth(2);
    pen.SetDashPattern(nullptr, 0, 4);
    EXPECT_EQ(pen.DashOffset(), 2);  // the offset changes even without lengths
    pen.SetDashPattern(lengths, 1, 0);
    // 4 divided by the width 2.
    EXPECT_EQ(pen.DashArray(), (std::vector<double>{2}));
    pen.SetLineCap(ZEM_CAP_ROUND);
    EXPECT_EQ(pen.DashCap(), 2);
    pen.SetLineCap(ZEM_CAP_TRIANGLE);
    EXPECT_EQ(pen.DashCap(), 3);
    pen.SetLineCap(ZEM_CAP_SQUARE);
    // GDI+ has flat, round and triangle dash caps but no square one, so square falls back to flat,
    // which is 0.
    EXPECT_EQ(pen.DashCap(), 0);
    CZemGdipBrush brush(0xFF102030);
    pen.SetBrush(&brush);
    EXPECT_EQ(pen.Color(), 0xFF102030u);
}

TEST(GdipBrushAndBitmap, Pixels)
{
    CZemGdipBrush brush(0xFF000000);
    EXPECT_EQ(brush.GetKind(), 0);
    uint8_t c[4];
    brush.GetColor(c);
    const uint8_t black[4] = {0, 0, 0, 0xFF};
    EXPECT_EQ(memcmp(c, black, 4), 0);
    CZemGdipBitmap bitmap(8, 1);
    const uint8_t half[4] = {200, 100, 50, 128};
    for (int x = 0; x < 8; ++x)
        bitmap.SetPixel(x, 0, half);
    bitmap.GetPixel(0, 0, c);
    // Premultiplied storage loses precision: 200 x 128 / 255 is stored as about 100, which comes
    // back as 199.
    EXPECT_NEAR(c[0], 200, 2);  // read back unpremultiplied
    EXPECT_EQ(c[3], 128);
    bitmap.GetPixel(8, 0, c);
    EXPECT_EQ(memcmp(c, black, 4), 0);  // outside: opaque black
    // The highest bit belongs to the leftmost pixel. Pixel 0 keeps its alpha of 128 and the other
    // seven are multiplied by 0.
    const uint8_t oneBit = 0x80;
    bitmap.MultiplyAlphaBySamples(8, 1, 1, &oneBit, 1);
    bitmap.GetPixel(0, 0, c);
    EXPECT_EQ(c[3], 128);
    bitmap.GetPixel(1, 0, c);
    EXPECT_EQ(c[3], 0);
    EXPECT_FALSE(bitmap.IsRasterKit());
}

TEST(GdipBitmap, MaskByLuminosity)
{
    // White has full luminosity and black none, while both masks are opaque, so the result depends
    // on their colour and not on their alpha.
    CZemGdipBitmap picture(4, 2), white(4, 2), black(4, 2);
    const uint8_t px[4] = {10, 20, 30, 200}, w[4] = {255, 255, 255, 255}, k[4] = {0, 0, 0, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            picture.SetPixel(x, y, px);
            white.SetPixel(x, y, w);
            black.SetPixel(x, y, k);
        }
    // The result is a new bitmap that the caller owns.
    std::unique_ptr<IZemRenderBitmap> kept(picture.MaskByLuminosity(&white, nullptr, nullptr, nullptr));
    ASSERT_NE(kept, nullptr);
    uint8_t c[4];
    kept->GetPixel(1, 1, c);
    EXPECT_EQ(c[3], 200);
    std::unique_ptr<IZemRenderBitmap> cleared(picture.MaskByLuminosity(&black, nullptr, nullptr, nullptr));
    cleared->GetPixel(1, 1, c);
    EXPECT_EQ(c[3], 0);
    picture.GetPixel(1, 1, c);
    EXPECT_EQ(c[3], 200);  // the source is unchanged
    // A mask area smaller than the target: outside it the luminosity is 0.
    const double source[4] = {0, 0, 2, 2};
    std::unique_ptr<IZemRenderBitmap> part(picture.MaskByLuminosity(&white, nullptr, source, nullptr));
    part->GetPixel(1, 0, c);
    EXPECT_EQ(c[3], 200);
    part->GetPixel(3, 0, c);
    EXPECT_EQ(c[3], 0);
    // The transfer function maps the white mask's 255 to 127, and 200 x 127 / 255 rounds to 100.
    ZemLuminosityTransfer halve{[](uint32_t v, void*) { return v / 2; }, nullptr};
    std::unique_ptr<IZemRenderBitmap> halved(picture.MaskByLuminosity(&white, nullptr, nullptr, &halve));
    halved->GetPixel(0, 0, c);
    EXPECT_EQ(c[3], 100);
    EXPECT_EQ(picture.MaskByLuminosity(nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
