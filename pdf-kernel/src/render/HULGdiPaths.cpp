/*
 * Turns GDI+ paths into integer polygons and builds the thin region used for a shape without area.
 * FlattenPathToPolygons maps each subpath, runs its curves through FlattenBezier and the recursive
 * Subdivide, and collects the rounded points in one HULPolygonBuffer. Running out of memory is not
 * thrown to the caller but kept in the buffer's failed flag, to be tested after the call.
 * BoundingRegionFallback works apart from this, on plain arrays of points and counts.
 */
#include "HULGdiPaths.h"

#include <cmath>
#include <new>

void HULPolygonBuffer::Append(GdiPoint p)
{
    // Once failed, the buffer stays failed: points added after the clearing would form a polygon
    // that lacks its beginning.
    if (failed)
        return;
    try {
        if (points.size() == points.capacity())
            points.reserve(points.size() + 200);
        points.push_back(p);
    } catch (const std::bad_alloc&) {
        failed = true;
        points.clear();
        points.shrink_to_fit();
    }
}

int32_t HULRoundPixel(double v)
{
    // Both limits are half the int32 range, so the difference of two results still fits:
    // 1073741823 + 1073741824 is exactly INT32_MAX.
    if (!std::isfinite(v))
        return std::isnan(v) ? 0 : v < 0 ? INT32_MIN / 2 : INT32_MAX / 2;
    v = std::round(v);
    return v < INT32_MIN / 2 ? INT32_MIN / 2 : v > INT32_MAX / 2 ? INT32_MAX / 2 : int32_t(v);
}

namespace {

struct BezierPiece {
    double x[4], y[4];
};

bool FlatEnough(const BezierPiece& c, double tolerance2)
{
    const double mx = (c.x[0] + c.x[3]) / 2, my = (c.y[0] + c.y[3]) / 2;
    for (int i = 1; i <= 2; ++i) {
        const double dx = c.x[i] - mx, dy = c.y[i] - my;
        // Written as a negation so that a NaN distance counts as not flat; the step limit in
        // Subdivide then ends the splitting.
        if (!(dx * dx + dy * dy <= tolerance2))
            return false;
    }
    return true;
}

void Subdivide(const BezierPiece& c, int32_t u, int32_t w, double tolerance2, HULPolygonBuffer& out)
{
    // The range 64 halves six times before w - u is 1, which bounds the recursion. Only the
    // piece's end is added, as its start is the end of the piece before. Even a straight curve is
    // split while long: controls at 0, 10, 20, 30 lie 5 from the midpoint 15, and with a squared
    // tolerance of 1 this gives eight points.
    if (w - u < 2 || FlatEnough(c, tolerance2)) {
        out.Append(GdiPoint{HULRoundPixel(c.x[3]), HULRoundPixel(c.y[3])});
        return;
    }
    BezierPiece left, right;
    auto split = [](const double* p, double* l, double* r) {
        const double a = (p[0] + p[1]) / 2, b = (p[1] + p[2]) / 2, cc = (p[2] + p[3]) / 2;
        const double d = (a + b) / 2, e = (b + cc) / 2, m = (d + e) / 2;
        l[0] = p[0], l[1] = a, l[2] = d, l[3] = m;
        r[0] = m, r[1] = e, r[2] = cc, r[3] = p[3];
    };
    split(c.x, left.x, right.x);
    split(c.y, left.y, right.y);
    const int32_t mid = (u + w) / 2;
    Subdivide(left, u, mid, tolerance2, out);
    Subdivide(right, mid, w, tolerance2, out);
}

KitPoint Mapped(const KitPoint& p, const double m[6])
{
    return KitPoint{float(m[0] * p.x + m[2] * p.y + m[4]), float(m[1] * p.x + m[3] * p.y + m[5])};
}

}  // namespace

void FlattenBezier(double tolerance, const KitPoint& p0, const KitPoint& p1, const KitPoint& p2, const KitPoint& p3,
                   HULPolygonBuffer& out)
{
    const double t2 = std::isfinite(tolerance) ? std::max(tolerance * tolerance, 1.0) : 1.0;
    const BezierPiece whole{{p0.x, p1.x, p2.x, p3.x}, {p0.y, p1.y, p2.y, p3.y}};
    Subdivide(whole, 0, 64, t2, out);
}

void FlattenPathToPolygons(const CZemGdipPath& path, const double matrix[6], double tolerance, bool closeAgain,
                           int32_t minimum, HULPolygonBuffer& out)
{
    const size_t n = std::min(path.points.size(), path.types.size());
    size_t i = 0;
    while (i < n && !out.failed) {
        const size_t start = out.points.size();
        // Kept unrounded, so that a following curve starts at the exact mapped point and not at
        // its pixel.
        KitPoint previous = Mapped(path.points[i], matrix);
        out.Append(GdiPoint{HULRoundPixel(previous.x), HULRoundPixel(previous.y)});
        bool closed = (path.types[i] & GDIP_CLOSE) != 0;
        size_t k = i + 1;
        for (; k < n && (path.types[k] & GDIP_TYPE_MASK) != GDIP_START && !closed; ++k) {
            const uint8_t type = path.types[k] & GDIP_TYPE_MASK;
            // A curve takes three points; a cut-off one at the end of the path falls to the other
            // branch and its points become line ends. After k += 2 the close flag is read from the
            // curve's last point.
            if (type == GDIP_BEZIER && k + 2 < n) {
                const KitPoint c1 = Mapped(path.points[k], matrix), c2 = Mapped(path.points[k + 1], matrix),
                               end = Mapped(path.points[k + 2], matrix);
                FlattenBezier(tolerance, previous, c1, c2, end, out);
                previous = end;
                k += 2;
            } else {
                previous = Mapped(path.points[k], matrix);
                out.Append(GdiPoint{HULRoundPixel(previous.x), HULRoundPixel(previous.y)});
            }
            closed = (path.types[k] & GDIP_CLOSE) != 0;
        }
        // A failed append has emptied the points, so start no longer marks a place in them.
        if (out.failed)
            break;
        if (closeAgain && closed && out.points.size() > start)
            out.Append(out.points[start]);
        const size_t count = out.points.size() - start;
        // The repeated first point counts too: a closed triangle has 4 points with closeAgain, 3
        // without.
        if (int64_t(count) < minimum)
            out.points.resize(start);
        else
            out.counts.push_back(int32_t(count));
        i = k;
    }
    if (out.failed)
        out.counts.clear();
}

std::unique_ptr<CGdiRegion> BoundingRegionFallback(const GdiPoint* points, const int32_t* counts, int32_t polygons,
                                                   int mode)
{
    if (!points || !counts || polygons <= 0)
        return nullptr;
    int64_t total = 0;
    for (int32_t i = 0; i < polygons; ++i)
        total += std::max(counts[i], 0);
    if (total == 0)
        return nullptr;
    // The two extreme points along the longer side of the points' box: the
    // band runs between them.
    GdiPoint minX = points[0], maxX = points[0], minY = points[0], maxY = points[0];
    // Ties are broken by the other coordinate, so a box from (0,0) to (10,4) gives its diagonal
    // and the band (0,0), (10,4), (10,5), (0,1), (0,0).
    for (int64_t i = 1; i < total; ++i) {
        const GdiPoint& p = points[i];
        if (p.x < minX.x || (p.x == minX.x && p.y < minX.y))
            minX = p;
        if (p.x > maxX.x || (p.x == maxX.x && p.y > maxX.y))
            maxX = p;
        if (p.y < minY.y || (p.y == minY.y && p.x < minY.x))
            minY = p;
        if (p.y > maxY.y || (p.y == maxY.y && p.x > maxY.x))
            maxY = p;
    }
    // Widened to 64 bits because the difference of two int32 coordinates can overflow.
    const bool wide = int64_t(maxX.x) - minX.x >= int64_t(maxY.y) - minY.y;
    const GdiPoint a = wide ? minX : minY, b = wide ? maxX : maxY;
    GdiPoint band[5];
    if (a.x == b.x && a.y == b.y)
        band[0] = a, band[1] = {a.x + 1, a.y}, band[2] = {a.x + 1, a.y + 1}, band[3] = {a.x, a.y + 1}, band[4] = a;
    else {
        // One pixel across the band: down for a wide shape, right for a tall one.
        const int32_t ox = wide ? 0 : 1, oy = wide ? 1 : 0;
        band[0] = a, band[1] = b, band[2] = {b.x + ox, b.y + oy}, band[3] = {a.x + ox, a.y + oy}, band[4] = a;
    }
    const int32_t five = 5;
    return GdiCreatePolyPolygonRgn(band, &five, 1, mode == GDI_ALTERNATE ? GDI_ALTERNATE : GDI_WINDING);
}
