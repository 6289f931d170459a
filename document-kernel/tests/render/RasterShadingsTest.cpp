#include <gtest/gtest.h>

#include <memory>

#include "RasterTarget.h"
#include "TilingCases.h"
#include "render/RenderMath.h"
#include "render/ShadingMath.h"

namespace {

int CountNotWhite(const RasterTargetFixture& f)
{
    int n = 0;
    for (int y = 0; y < f.target.height; ++y)
        for (int x = 0; x < f.target.width; ++x)
            n += f.Rgb(x, y) != 0xFFFFFFu;
    return n;
}

TEST(RasterShadings, AxialDegenerateAndExtend)
{
    RasterTargetFixture none(20, 20);
    none.device->DrawAxialShading(0, 0, 3, 0, 0, 0xFFFF0000, 0, 0.00005, 0xFF0000FF);
    EXPECT_EQ(CountNotWhite(none), 0);

    // From x 5 to x 15, black to black: extend 0 paints only the band.
    RasterTargetFixture band(20, 4);
    band.device->DrawAxialShading(0, 0, 0, 5, 2, 0xFF000000, 15, 2, 0xFF000000);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(band.Rgb(x, 1) == 0, x >= 5 && x < 15) << x;
    RasterTargetFixture before(20, 4);
    before.device->DrawAxialShading(0, 0, 1, 5, 2, 0xFF000000, 15, 2, 0xFF000000);
    EXPECT_EQ(before.Rgb(0, 0), 0u);
    EXPECT_EQ(before.Rgb(17, 0), 0xFFFFFFu);
    RasterTargetFixture all(20, 4);
    all.device->DrawAxialShading(0, 0, 3, 5, 2, 0xFF000000, 15, 2, 0xFF000000);
    EXPECT_EQ(CountNotWhite(all), 80);

    // A vertical axis, red at the top to blue at the bottom.
    RasterTargetFixture down(4, 100);
    down.device->DrawAxialShading(0, 0, 3, 2, 0, 0xFFFF0000, 2, 100, 0xFF0000FF);
    EXPECT_GT(down.Rgb(1, 5) >> 16, 0xE0u);
    EXPECT_GT(down.Rgb(1, 95) & 0xFF, 0xE0u);
    EXPECT_NEAR(double(down.Rgb(1, 50) >> 16), 127, 4);
    // Repeat with a period of 10: the cycle restarts every 10 pixels.
    RasterTargetFixture cycle(100, 2);
    cycle.device->DrawAxialShading(1, 10, 3, 0, 1, 0xFF000000, 100, 1, 0xFFFFFFFF);
    EXPECT_NEAR(double(cycle.Rgb(5, 0) & 0xFF), double(cycle.Rgb(55, 0) & 0xFF), 3);
    EXPECT_LT(cycle.Rgb(1, 0) & 0xFF, 40u);
    EXPECT_GT(cycle.Rgb(9, 0) & 0xFF, 200u);
}

TEST(RasterShadings, Radial)
{
    ShadingCircle a{10, 10, 5, 1, {0, 0, 0, 255}};
    ShadingCircle b = a;
    RasterTargetFixture same(20, 20);
    same.device->DrawRadialShading(0, 0, 0, 0, &a, &b);
    EXPECT_EQ(CountNotWhite(same), 0);
    same.device->DrawRadialShading(0, 0, 0, 0, nullptr, &b);
    EXPECT_EQ(CountNotWhite(same), 0);

    // Concentric, black centre to blue edge, not extended: nothing outside.
    ShadingCircle inner{20, 20, 0, 0, {0, 0, 0, 255}};
    ShadingCircle outer{20, 20, 10, 0, {255, 0, 0, 255}};
    RasterTargetFixture f(40, 40);
    f.device->DrawRadialShading(0, 0, 0, 0, &inner, &outer);
    EXPECT_LT(f.Rgb(20, 20) & 0xFF, 25u);  // the pixel centre lies 0.7 from the centre
    EXPECT_NEAR(double(f.Rgb(25, 20) & 0xFF), 140, 20);
    EXPECT_EQ(f.Rgb(35, 20), 0xFFFFFFu);
    // Extended end: the end colour beyond it.
    outer.extend = 1;
    RasterTargetFixture g(40, 40);
    g.device->DrawRadialShading(0, 0, 0, 0, &inner, &outer);
    EXPECT_EQ(g.Rgb(35, 20), 0x0000FFu);
    EXPECT_EQ(g.Rgb(0, 0), 0x0000FFu);
    // Eccentricity 1/3 halves the vertical radius (w = 0.5).
    outer.extend = 0;
    RasterTargetFixture e(40, 40);
    e.device->DrawRadialShading(0, 0, 1.0 / 3, 0, &inner, &outer);
    EXPECT_NE(e.Rgb(28, 20), 0xFFFFFFu);
    EXPECT_EQ(e.Rgb(20, 28), 0xFFFFFFu);
    RasterTargetFixture turned(40, 40);
    turned.device->DrawRadialShading(0, 0, 1.0 / 3, 90, &inner, &outer);
    EXPECT_EQ(turned.Rgb(28, 20), 0xFFFFFFu);
    EXPECT_NE(turned.Rgb(20, 28), 0xFFFFFFu);
}

TEST(RasterShadings, RadialStops)
{
    // Pad: two stops; repeat with a cycle of a third: a saw of three teeth.
    auto pad = RadialShadingStops(30, 30, 0, 0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(pad.size(), 2u);
    EXPECT_EQ(pad[1].position, 1);
    auto repeat = RadialShadingStops(30, 10, 1, 0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(repeat.size(), 7u);
    EXPECT_DOUBLE_EQ(repeat[1].position, 1.0 / 3);
    EXPECT_DOUBLE_EQ(repeat[2].position, 1.0 / 3);
    EXPECT_EQ(repeat[2].color, 0xFF000000u);
    EXPECT_EQ(ColorAtStops(repeat, 0.5), InterpolateArgb(0xFF000000, 0xFFFFFFFF, 0.5));
    auto reflect = RadialShadingStops(25, 10, 2, 0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(reflect.size(), 4u);
    EXPECT_EQ(reflect[3].position, 1);
    EXPECT_EQ(reflect[3].color, InterpolateArgb(0xFFFFFFFF, 0xFF000000, 0.5));
    EXPECT_EQ(RadialCycleLength(30, 30, 1, 10), 30.0);  // d equals I: no period
    EXPECT_EQ(RadialCycleLength(40, 30, 1, 10), 40.0 * 10 / 30);
}

TEST(RasterShadings, Gouraud)
{
    RasterTargetFixture f(20, 20);
    ShadingVertex v0{2, 2, {0, 128, 0, 255}};
    ShadingVertex v1{18, 2, {0, 128, 0, 255}};
    ShadingVertex v2{2, 18, {0, 128, 0, 255}};
    f.device->DrawGouraudTriangle(&v0, &v1, &v2);
    EXPECT_EQ(f.Rgb(4, 4), 0x008000u);
    EXPECT_EQ(f.Rgb(15, 15), 0xFFFFFFu);
    EXPECT_EQ(f.Rgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(f.Rgb(19, 2), 0xFFFFFFu);
    // Interpolated: red at v0, blue along the far edge.
    RasterTargetFixture g(20, 20);
    ShadingVertex r0{0, 0, {0, 0, 255, 255}};
    ShadingVertex r1{20, 0, {255, 0, 0, 255}};
    ShadingVertex r2{0, 20, {255, 0, 0, 255}};
    g.device->DrawGouraudTriangle(&r0, &r1, &r2);
    EXPECT_EQ(g.Rgb(0, 0), 0xFF0000u);
    EXPECT_NEAR(double(g.Rgb(5, 5) >> 16), 127, 2);
    g.device->DrawGouraudTriangle(&r0, &r0, &r2);  // degenerate: nothing
    g.device->DrawGouraudTriangle(&r0, nullptr, &r2);
}

std::string Row(const RasterTargetFixture& f, int y)
{
    return ColourRow(f.target.width, [&f, y](int x) { return f.Rgb(x, y); });
}

TEST(RasterShadings, TilingModes)
{
    for (const TilingCase& c : kTilingCases) {
        RasterTargetFixture f(16, 4);
        DrawTilingCase(*f.device, c.mode);
        EXPECT_EQ(Row(f, 0), c.row0) << c.mode;
        EXPECT_EQ(Row(f, 2), c.row2) << c.mode;
    }
    const CFloatMatrix identity;
    // A box that starts off the origin keeps the grid of the origin.
    RasterTargetFixture shifted(16, 2);
    auto tile = RedBlueTile(*shifted.device, 255);
    const double origin[2] = {-2, 0}, box[4] = {3, 0, 13, 2};
    shifted.device->DrawTilingPattern(tile.get(), 4, 2, origin, box, 0, &identity);
    EXPECT_EQ(Row(shifted, 0), "...RBBRRBBRRB...");
    // Steps larger than the tile leave gaps.
    RasterTargetFixture gaps(12, 2);
    const double o0[2] = {0, 0}, wide[4] = {0, 0, 12, 2};
    gaps.device->DrawTilingPattern(tile.get(), 6, 2, o0, wide, 0, &identity);
    EXPECT_EQ(Row(gaps, 0), "RRBB..RRBB..");
}

// Each cell gets the tile once: a translucent tile is as light in the first
// cell as in the others.
TEST(RasterShadings, TranslucentTilePaintedOncePerCell)
{
    RasterTargetFixture f(16, 2);
    auto tile = RedBlueTile(*f.device, 128);
    const double origin[2] = {0, 0}, box[4] = {0, 0, 16, 2};
    const CFloatMatrix identity;
    f.device->DrawTilingPattern(tile.get(), 0, 0, origin, box, 0, &identity);
    EXPECT_EQ(f.Rgb(0, 0), f.Rgb(4, 0));
    EXPECT_EQ(f.Rgb(0, 1), f.Rgb(8, 1));
}

}  // namespace
