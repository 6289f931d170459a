// The draw parameter on the device's pen and brush, and the colours and
// geometry shadings hand to the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "render/RasterTarget.h"

namespace {

// Keeps the last value each setter received. The fields start at -1, which no test passes in, so a
// setter that was not called shows up as -1 or as an empty dash list.
struct PenRecord final : IZemRenderPen {
    double width = -1, offset = -1;
    uint32_t color = 0;
    int32_t cap = -1, join = -1, dashStyle = -1;
    double miter = -1;
    std::vector<double> dashes;
    void SetWidth(double w) override { width = w; }
    void SetColor(uint32_t argb) override { color = argb; }
    void SetLineCaps(int32_t, int32_t, int32_t) override {}
    void SetLineCap(int32_t c) override { cap = c; }
    void SetMiterLimit(double limit) override { miter = limit; }
    void SetLineJoin(int32_t j) override { join = j; }
    void SetDashPattern(const double* lengths, int32_t count, double phase) override
    {
        // Copied, because the lengths belong to the caller and need not outlive the call.
        dashes.assign(lengths, lengths + count);
        offset = phase;
    }
    void SetDashStyle(int32_t style) override { dashStyle = style; }
    void SetBrush(IZemRenderBrush*) override {}
    void SetTransform(const CFloatMatrix&) override {}
};

struct BrushRecord final : IZemRenderBrush {
    uint32_t color = 0;
    int32_t GetKind() override { return 0; }
    void GetColor(uint8_t bgra[4]) override {}
    void SetColor(uint32_t argb) override { color = argb; }
};

// The result owns its own copy of the lengths, and its count is taken as given, odd or even.
DashPattern Dashes(std::vector<double> lengths, double phase)
{
    DashPattern dash;
    dash.phase = phase;
    dash.count = static_cast<int32_t>(lengths.size());
    dash.lengths.reset(new double[lengths.size()]);
    std::copy(lengths.begin(), lengths.end(), dash.lengths.get());
    return dash;
}

TEST(ApplyDrawParam, AlphaScalesBothColoursUnlessItIsOne)
{
    PenRecord pen;
    BrushRecord brush;
    // The first colour goes to the brush and the second to the pen. Alpha 0xFF times 0.5 is 127.5,
    // cut down to 0x7F; red, green and blue stay as they are.
    ApplyDrawParam(nullptr, &pen, &brush, 0xFF102030u, 0xFFFFFFFFu, 0.5f, 0, 0, 1, 1, 10);
    EXPECT_EQ(pen.color, 0x7FFFFFFFu);
    EXPECT_EQ(brush.color, 0x7F102030u);
    // An alpha this close to one counts as one, so 0x80 reaches the brush unchanged.
    ApplyDrawParam(nullptr, &pen, &brush, 0x80102030u, 0xFFFFFFFFu, 1.00005f, 0, 0, 1, 1, 10);
    EXPECT_EQ(pen.color, 0xFFFFFFFFu);
    EXPECT_EQ(brush.color, 0x80102030u);
    // Without a dash pattern the pen is set to style 1.
    EXPECT_EQ(pen.dashStyle, 1);
}

TEST(ApplyDrawParam, ScaleReachesWidthAndDashes)
{
    struct Case {
        std::vector<double> lengths;
        int32_t style;
        std::vector<double> scaled;
    };
    // Lengths are used in pairs: the odd third length of {4, 2, 3} is dropped, and a lone {4}
    // leaves no pair, so the pen gets style 1 and no pattern.
    const Case cases[] = {{{4, 2}, ZEM_DASH_CUSTOM, {8, 4}},
                          {{4, 2, 3}, ZEM_DASH_CUSTOM, {8, 4}},
                          {{4}, 1, {}}};
    for (const Case& c : cases) {
        PenRecord pen;
        DashPattern dash = Dashes(c.lengths, 1.5);
        // Scales x by 2 and y by 1. The line scale taken from it is 2, which turns width 1.5 into
        // 3, dashes {4, 2} into {8, 4} and phase 1.5 into 3.
        CFloatMatrix m(2, 0, 0, 1, 0, 0);
        ApplyDrawParam(&dash, &pen, nullptr, 0, 0xFF000000u, 1, 2, 1, MatrixLineScale(m), 1.5, 7);
        EXPECT_DOUBLE_EQ(pen.width, 3);
        EXPECT_EQ(pen.join, 2);
        EXPECT_EQ(pen.cap, 1);
        EXPECT_DOUBLE_EQ(pen.miter, 7);
        EXPECT_EQ(pen.dashStyle, c.style);
        EXPECT_EQ(pen.dashes, c.scaled);
        // With no pattern set the recorded offset stays at -1, so the phase is checked only for
        // the custom dashes.
        if (!c.scaled.empty()) {
            EXPECT_DOUBLE_EQ(pen.offset, 3);
        }
    }
}

TEST(ShadingDrawing, RadialUnderUnequalScalesDrawsNothing)
{
    CQuirRadialShd radial;
    // Two circles around the same centre, from radius 0 to 20, both with the default colour value,
    // which draws as black.
    for (double radius : {0.0, 20.0}) {
        auto ellipse = std::make_unique<CQuirShadingEllipse>();
        ellipse->Center = CGeoPoint(25, 25);
        ellipse->Radius = radius;
        ellipse->Color = std::make_unique<CQuirColorRef>();
        ellipse->Color->Value.reset(NewColorValue());
        radial.Ellipse.push_back(std::move(ellipse));
    }
    RasterTargetFixture target(50, 50);
    // Must come before the draw with equal scales: both use the same target, and this one has to
    // leave the centre white.
    DrawShading(radial, target.device.get(), CFloatMatrix(1, 0, 0, 2, 0, 0));
    EXPECT_EQ(target.Rgb(25, 25), 0xFFFFFFu);
    DrawShading(radial, target.device.get(), CFloatMatrix());
    EXPECT_EQ(target.Rgb(25, 25), 0x000000u);
    CGeoRect box;
    ASSERT_TRUE(GetShadingBounds(radial, box));
    // The left edge is the centre minus the larger radius, 25 - 20 = 5.
    EXPECT_DOUBLE_EQ(box.left, 5);
    // A shading without any geometry has no bounds.
    CQuirAxialShd axial;
    EXPECT_FALSE(GetShadingBounds(axial, box));
}

TEST(ShadingDrawing, HalfAlphaHalvesTheTriangleColours)
{
    CQuirTriShd triangle;
    // The corners cover the upper left half of the target, so the pixel sampled at (5, 5) lies
    // well inside.
    for (CGeoPoint p : {CGeoPoint(0, 0), CGeoPoint(50, 0), CGeoPoint(0, 50)}) {
        auto point = std::make_unique<CQuirShadingPoint>();
        point->Pos = p;
        point->Color = std::make_unique<CQuirColorRef>();
        point->Color->Value.reset(NewColorValue());
        triangle.Point.push_back(std::move(point));
    }
    triangle.Alpha = 0.5f;
    RasterTargetFixture target(50, 50);
    DrawShading(triangle, target.device.get(), CFloatMatrix());
    // One channel is enough, as black over white gives equal channels; half alpha should land near
    // 127.5, and the tolerance of 3 allows for rounding.
    uint32_t grey = target.Rgb(5, 5) & 0xFF;
    EXPECT_NEAR(static_cast<double>(grey), 128.0, 3.0);
}

}  // namespace
