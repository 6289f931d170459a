// Cubic curves replaced by quadratic ones: every point of each part stays
// within the tolerance of the cubic at the same parameter, with as few
// parts as that needs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
