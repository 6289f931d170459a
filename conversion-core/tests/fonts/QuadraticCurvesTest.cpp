// Cubic curves replaced by quadratic ones: every point of each part stays
// within the tolerance of the cubic at the same parameter, with as few
// parts as that needs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fonts/QuadraticCurves.h"

namespace {

using ttf::AppendQuadratics;
using ttf::CurvePoint;

CurvePoint Cubic(const CurvePoint (&p)[4], double t)
{
    double u = 1 - t;
    return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
            u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

CurvePoint Quadratic(CurvePoint a, CurvePoint b, CurvePoint c, double t)
{
    double u = 1 - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
}

// The largest distance between the cubic and its parts, sampled.
double Deviation(const CurvePoint (&p)[4], const std::vector<CurvePoint>& parts)
{
    size_t count = parts.size() / 2;
    double worst = 0;
    CurvePoint start = p[0];
    for (size_t i = 0; i < count; ++i) {
        for (int s = 0; s <= 64; ++s) {
            double local = s / 64.0, t = (double(i) + local) / double(count);
            CurvePoint a = Cubic(p, t), b = Quadratic(start, parts[2 * i], parts[2 * i + 1], local);
            worst = std::max(worst, std::hypot(a.x - b.x, a.y - b.y));
        }
        start = parts[2 * i + 1];
    }
    return worst;
}

struct CurveCase {
    const char* label;
    CurvePoint p[4];
    double tolerance;
};

const CurveCase kCurves[] = {
    {"a quadratic in cubic form", {{0, 0}, {200, 400}, {400, 400}, {600, 0}}, 1},
    {"a gentle bowl", {{0, 0}, {100, -300}, {500, -300}, {600, 0}}, 1},
    {"an S curve", {{0, 0}, {600, 0}, {0, 600}, {600, 600}}, 1},
    {"a loop", {{0, 0}, {800, 600}, {-200, 600}, {600, 0}}, 1},
    {"a cusp", {{0, 0}, {600, 400}, {0, 400}, {600, 0}}, 0.5},
    {"a large S at a fine tolerance", {{-9000, -9000}, {9000, -9000}, {-9000, 9000}, {9000, 9000}}, 0.016},
    {"a point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1},
};

TEST(QuadraticCurves, PartsStayWithinTheToleranceWithTheFewestParts)
{
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.label);
        std::vector<CurvePoint> parts;
        size_t count = AppendQuadratics(c.p[0], c.p[1], c.p[2], c.p[3], c.tolerance, 1000, parts);
        ASSERT_GE(count, 1u);
        ASSERT_EQ(parts.size(), 2 * count);
        EXPECT_EQ(parts.back().x, c.p[3].x);
        EXPECT_EQ(parts.back().y, c.p[3].y);
        EXPECT_LE(Deviation(c.p, parts), c.tolerance * 1.0001);
        if (count > 1) {
            // One part fewer strays beyond the tolerance.
            std::vector<CurvePoint> fewer;
            ASSERT_EQ(AppendQuadratics(c.p[0], c.p[1], c.p[2], c.p[3], c.tolerance, count - 1, fewer), 0u);
        }
    }
    std::vector<CurvePoint> parts;
    EXPECT_EQ(AppendQuadratics({0, 0}, {200, 400}, {400, 400}, {600, 0}, 1, 1, parts), 1u);
}

// Part i of n as its own parameters give it: the ends and slopes of the
// cubic at i / n and (i + 1) / n, the quadratic's control point between them.
void PartOfItsParameters(const CurvePoint (&p)[4], size_t i, size_t n, CurvePoint* control, CurvePoint* end)
{
    auto slope = [&](double t) {
        double u = 1 - t;
        return CurvePoint{3 * (u * u * (p[1].x - p[0].x) + 2 * u * t * (p[2].x - p[1].x) + t * t * (p[3].x - p[2].x)),
                          3 * (u * u * (p[1].y - p[0].y) + 2 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y))};
    };
    double t0 = double(i) / double(n), t1 = double(i + 1) / double(n), h = t1 - t0;
    CurvePoint q0 = Cubic(p, t0), q3 = Cubic(p, t1), s0 = slope(t0), s1 = slope(t1);
    CurvePoint q1{q0.x + s0.x * h / 3, q0.y + s0.y * h / 3};
    CurvePoint q2{q3.x - s1.x * h / 3, q3.y - s1.y * h / 3};
    *control = {(3 * (q1.x + q2.x) - q0.x - q3.x) / 4, (3 * (q1.y + q2.y) - q0.y - q3.y) / 4};
    *end = i + 1 == n ? p[3] : q3;
}

// The parts share their ends: each is still, to the bit, the part its own
// parameters give (converted glyphs, and so books, stay the same).
TEST(QuadraticCurves, EachPartIsThePartOfItsOwnParametersToTheBit)
{
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.label);
        std::vector<CurvePoint> parts;
        size_t count = AppendQuadratics(c.p[0], c.p[1], c.p[2], c.p[3], c.tolerance, 1000, parts);
        ASSERT_EQ(parts.size(), 2 * count);
        for (size_t i = 0; i < count; ++i) {
            CurvePoint control, end;
            PartOfItsParameters(c.p, i, count, &control, &end);
            EXPECT_EQ(parts[2 * i].x, control.x) << "part " << i;
            EXPECT_EQ(parts[2 * i].y, control.y) << "part " << i;
            EXPECT_EQ(parts[2 * i + 1].x, end.x) << "part " << i;
            EXPECT_EQ(parts[2 * i + 1].y, end.y) << "part " << i;
        }
    }
}

// Glyph points are rounded as std::lround rounds them: halves away from
// zero, the doubles next to a half on their side of it.
TEST(QuadraticCurves, CoordinatesRoundAsTheLibraryRoundsThem)
{
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 16383.5, -16383.5, 16383.49,
                                  0.49999999999999994, -0.49999999999999994, 4503599627370495.5, -4503599627370495.5,
                                  1e15 + 0.5, 123.25, -123.75};
    for (double half : {0.5, 1.5, 2.5, 1000.5, -0.5, -1000.5}) {
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, half * 2));
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-40000.0, 40000.0);
    for (int i = 0; i < 100000; ++i)
        values.push_back(spread(random));
    for (int i = -40000; i <= 40000; ++i)
        values.push_back(i / 4.0);
    for (double value : values)
        ASSERT_EQ(ttf::RoundedCoordinate(value), std::lround(value)) << std::hexfloat << value;
}

TEST(QuadraticCurves, UnusableInputGivesNoParts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    std::vector<CurvePoint> parts;
    EXPECT_EQ(AppendQuadratics({0, 0}, {nan, 0}, {1, 1}, {2, 2}, 1, 100, parts), 0u);
    EXPECT_EQ(AppendQuadratics({0, 0}, {huge, 0}, {-huge, 1}, {2, 2}, 1, 100, parts), 0u);
    EXPECT_EQ(AppendQuadratics({0, 0}, {600, 0}, {0, 600}, {600, 600}, 0, 100, parts), 0u);
    EXPECT_EQ(AppendQuadratics({0, 0}, {600, 0}, {0, 600}, {600, 600}, 1, 0, parts), 0u);
    EXPECT_TRUE(parts.empty());
}

}  // namespace
