/*
 * Stores a path as a list of verbs beside a flat list of float points, and replays, measures,
 * flattens and hit-tests it. Readers step through both lists together, taking one point for a move
 * or line, two for a quadratic, three for a cubic and none for a close, so the lists must be
 * changed together. Drawing verbs first insert a missing move at the start of a figure. Flattening
 * runs on the segment walk, and the point test runs on a flattened copy; cairo gets the curves
 * themselves.
 */
#include "render/KitPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "base/GeoVector.h"

namespace {

constexpr double kKappa = 0.5522847498307936;

KitPoint At(double x, double y)
{
    return KitPoint{static_cast<float>(x), static_cast<float>(y)};
}

// Cubic approximating the unit-circle arc from a to b (radians, |b - a| <= 90 degrees).
void UnitArcControls(double a, double b, double out[6])
{
    // For a 90 degree arc this is 4/3 * tan(22.5 degrees) = 0.5523, the same as kKappa. It is
    // negative when b < a, which turns the tangents for an arc running backwards.
    double k = 4.0 / 3.0 * std::tan((b - a) / 4);
    double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    out[0] = ca - k * sa;
    out[1] = sa + k * ca;
    out[2] = cb + k * sb;
    out[3] = sb - k * cb;
    out[4] = cb;
    out[5] = sb;
}

void FlattenCubic(CKitPath& out, KitPoint p0, KitPoint p1, KitPoint p2, KitPoint p3, double tolerance, int depth)
{
    // Each cross product divided by the chord length is a control point's distance from the chord.
    // With chord (0,0) to (10,0) and controls (3,1) and (7,1) the sum is 2, so a tolerance of 0.25
    // splits the curve.
    double d1 = std::fabs((p1.x - p0.x) * (p3.y - p0.y) - (p1.y - p0.y) * (p3.x - p0.x));
    double d2 = std::fabs((p2.x - p0.x) * (p3.y - p0.y) - (p2.y - p0.y) * (p3.x - p0.x));
    double len = std::hypot(p3.x - p0.x, p3.y - p0.y);
    // When start and end coincide there is no chord to measure from or divide by, so the controls'
    // distances from the start decide.
    bool flat = len > 1e-9 ? (d1 + d2) / len <= tolerance
                           : std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p0.x, p2.y - p0.y) <= tolerance;
    // Ten halvings keep curves across a whole surface (32767 pixels) within a
    // tenth of a pixel; larger ones are not drawn finer.
    if (flat || depth >= 10) {
        out.LineTo(p3.x, p3.y);
        return;
    }
    auto mid = [](KitPoint a, KitPoint b) { return KitPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // De Casteljau split at the middle: m lies on the curve, and the halves are p0, a, d, m and m,
    // e, c, p3. The first half goes first so that the lines come out in order.
    KitPoint a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    KitPoint d = mid(a, b), e = mid(b, c), m = mid(d, e);
    FlattenCubic(out, p0, a, d, m, tolerance, depth + 1);
    FlattenCubic(out, m, e, c, p3, tolerance, depth + 1);
}

KitPoint QuadControl1(KitPoint p0, KitPoint c)
{
    // A cubic control lies two thirds of the way from an end point to the quadratic's control;
    // passing the far end gives the second one.
    return KitPoint{p0.x + 2.0f / 3.0f * (c.x - p0.x), p0.y + 2.0f / 3.0f * (c.y - p0.y)};
}

}  // namespace

bool CKitPath::GetLastPoint(KitPoint& p) const
{
    if (points_.empty())
        return false;
    p = points_.back();
    return true;
}

// Drawing after a close starts a new figure at the closed figure's move point; drawing on an empty
// path starts at (0,0).
void CKitPath::InjectMoveToIfNeeded()
{
    if (verbs_.empty() || verbs_.back() == KIT_CLOSE) {
        KitPoint p = lastMove_ >= 0 ? points_[lastMove_] : KitPoint{};
        MoveTo(p.x, p.y);
    }
}

void CKitPath::MoveTo(double x, double y)
{
    lastMove_ = static_cast<int32_t>(points_.size());
    verbs_.push_back(KIT_MOVE);
    points_.push_back(At(x, y));
}

void CKitPath::LineTo(double x, double y)
{
    InjectMoveToIfNeeded();
    verbs_.push_back(KIT_LINE);
    points_.push_back(At(x, y));
}

void CKitPath::QuadTo(double cx, double cy, double x, double y)
{
    InjectMoveToIfNeeded();
    verbs_.push_back(KIT_QUAD);
    points_.push_back(At(cx, cy));
    points_.push_back(At(x, y));
}

void CKitPath::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    InjectMoveToIfNeeded();
    verbs_.push_back(KIT_CUBIC);
    points_.push_back(At(c1x, c1y));
    points_.push_back(At(c2x, c2y));
    points_.push_back(At(x, y));
}

void CKitPath::Close()
{
    if (!verbs_.empty() && verbs_.back() != KIT_CLOSE && verbs_.back() != KIT_MOVE)
        verbs_.push_back(KIT_CLOSE);
}

void CKitPath::Reset()
{
    verbs_.clear();
    points_.clear();
    lastMove_ = -1;
}

void CKitPath::AddArc(const double box[4], double startDegrees, double sweepDegrees)
{
    double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    double rx = (box[2] - box[0]) / 2, ry = (box[3] - box[1]) / 2;
    bool full = sweepDegrees >= 360 || sweepDegrees <= -360;
    double sweep = std::clamp(sweepDegrees, -360.0, 360.0) * kGeoDegree;
    double a = startDegrees * kGeoDegree;
    MoveTo(cx + rx * std::cos(a), cy + ry * std::sin(a));
    // Pieces of at most 90 degrees: 100 degrees gives two of 50. The 1e-9 stops rounding from
    // turning exactly 90 into two, and the minimum of 1 avoids dividing by zero for an empty
    // sweep.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kGeoHalfPi - 1e-9)));
    double step = sweep / pieces;
    for (int i = 0; i < pieces; ++i) {
        double c[6];
        UnitArcControls(a + step * i, a + step * (i + 1), c);
        CubicTo(cx + rx * c[0], cy + ry * c[1], cx + rx * c[2], cy + ry * c[3], cx + rx * c[4], cy + ry * c[5]);
    }
    if (full)
        Close();
}

void CKitPath::AddOval(double left, double top, double right, double bottom)
{
    double cx = (left + right) / 2, cy = (top + bottom) / 2;
    double kx = (right - left) / 2 * kKappa, ky = (bottom - top) / 2 * kKappa;
    MoveTo(right, cy);
    CubicTo(right, cy + ky, cx + kx, bottom, cx, bottom);
    CubicTo(cx - kx, bottom, left, cy + ky, left, cy);
    CubicTo(left, cy - ky, cx - kx, top, cx, top);
    CubicTo(cx + kx, top, right, cy - ky, right, cy);
    Close();
}

void CKitPath::AddRect(double left, double top, double right, double bottom)
{
    MoveTo(left, top);
    LineTo(right, top);
    LineTo(right, bottom);
    LineTo(left, bottom);
    Close();
}

void CKitPath::Append(const CKitPath& other)
{
    // Inserting a vector's own range into itself is undefined, so self-append works from a copy.
    if (&other == this) {
        CKitPath copy = other;
        Append(copy);
        return;
    }
    int32_t base = static_cast<int32_t>(points_.size());
    verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
    if (other.lastMove_ >= 0)
        lastMove_ = base + other.lastMove_;
}

void CKitPath::MapPoints(const std::function<void(float&, float&)>& map)
{
    for (KitPoint& p : points_)
        map(p.x, p.y);
}

void CKitPath::Map(const CFloatMatrix& m)
{
    MapPoints([&m](float& x, float& y) {
        double nx = double(m.a) * x + double(m.c) * y + m.e;
        double ny = double(m.b) * x + double(m.d) * y + m.f;
        x = static_cast<float>(nx);
        y = static_cast<float>(ny);
    });
}

void CKitPath::GetBounds(double out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (points_.size() < 2)
        return;
    float l = points_[0].x, t = points_[0].y, r = l, b = t;
    for (const KitPoint& p : points_) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    out[0] = l;
    out[1] = t;
    out[2] = r;
    out[3] = b;
}

void CKitPath::Walk(const std::function<void(const KitSegment&)>& visit) const
{
    size_t pi = 0;
    KitPoint last{}, move{};
    for (uint8_t verb : verbs_) {
        KitSegment s{static_cast<KitVerb>(verb), {}};
        switch (verb) {
        case KIT_MOVE:
            move = last = s.pts[0] = points_[pi++];
            break;
        case KIT_LINE:
            s.pts[0] = last;
            last = s.pts[1] = points_[pi++];
            break;
        case KIT_QUAD:
            s.pts[0] = last;
            s.pts[1] = points_[pi++];
            last = s.pts[2] = points_[pi++];
            break;
        case KIT_CUBIC:
            s.pts[0] = last;
            s.pts[1] = points_[pi++];
            s.pts[2] = points_[pi++];
            last = s.pts[3] = points_[pi++];
            break;
        case KIT_CLOSE:
            // Skipped when the figure already returned to its start, so no zero-length edge is
            // reported. AddRect stores three lines, and the fourth side appears here.
            if (last.x != move.x || last.y != move.y) {
                KitSegment edge{KIT_LINE, {last, move}};
                visit(edge);
            }
            last = move;
            s.pts[0] = move;
            break;
        }
        visit(s);
    }
}

CKitPath CKitPath::Flattened(double tolerance) const
{
    CKitPath out;
    out.evenOdd = evenOdd;
    double tol = tolerance > 0 ? tolerance : 0.25;
    Walk([&](const KitSegment& s) {
        switch (s.verb) {
        case KIT_MOVE: out.MoveTo(s.pts[0].x, s.pts[0].y); break;
        case KIT_LINE: out.LineTo(s.pts[1].x, s.pts[1].y); break;
        case KIT_QUAD: {
            KitPoint c1 = QuadControl1(s.pts[0], s.pts[1]);
            KitPoint c2 = QuadControl1(s.pts[2], s.pts[1]);
            FlattenCubic(out, s.pts[0], c1, c2, s.pts[2], tol, 0);
            break;
        }
        case KIT_CUBIC: FlattenCubic(out, s.pts[0], s.pts[1], s.pts[2], s.pts[3], tol, 0); break;
        case KIT_CLOSE: out.Close(); break;
        }
    });
    return out;
}

void CKitPath::AppendTo(cairo_t* cr) const
{
    size_t pi = 0;
    KitPoint last{};
    for (uint8_t verb : verbs_) {
        switch (verb) {
        case KIT_MOVE:
            last = points_[pi++];
            cairo_move_to(cr, last.x, last.y);
            break;
        case KIT_LINE:
            last = points_[pi++];
            cairo_line_to(cr, last.x, last.y);
            break;
        case KIT_QUAD: {
            KitPoint c = points_[pi], e = points_[pi + 1];
            pi += 2;
            KitPoint c1 = QuadControl1(last, c), c2 = QuadControl1(e, c);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
            last = e;
            break;
        }
        case KIT_CUBIC: {
            const KitPoint* p = &points_[pi];
            pi += 3;
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            last = p[2];
            break;
        }
        case KIT_CLOSE:
            cairo_close_path(cr);
            break;
        }
    }
}

bool CKitPath::Contains(double x, double y) const
{
    CKitPath flat = Flattened(0.1);
    int winding = 0;
    KitPoint start{}, last{};
    bool open = false;
    auto edge = [&winding, x, y](KitPoint a, KitPoint b) {
        // Half-open rule: a horizontal edge never counts, and a corner passed by two edges counts
        // once. At y = 5, an edge from 0 to 5 is skipped and the next from 5 to 10 is counted.
        if ((a.y <= y) == (b.y <= y))
            return;
        double cx = a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        // Counts crossings to the right of the point, signed by direction. In the square (0,0) to
        // (10,10) made by AddRect, the point (5,5) meets just the right side, going down, for a
        // winding of 1.
        if (cx > x)
            winding += a.y < b.y ? 1 : -1;
    };
    flat.Walk([&](const KitSegment& s) {
        if (s.verb == KIT_MOVE) {
            // An open figure is filled as if closed, so its missing edge is added when the next
            // move or the end comes. After a close, last equals start and this adds nothing.
            if (open)
                edge(last, start);
            start = last = s.pts[0];
            open = true;
        } else if (s.verb == KIT_LINE) {
            edge(s.pts[0], s.pts[1]);
            last = s.pts[1];
        } else if (s.verb == KIT_CLOSE) {
            last = start;
        }
    });
    if (open)
        edge(last, start);
    // A crossing changes the count by one, so its lowest bit tells odd from even. Two nested
    // squares drawn the same way give 2 in the inner one: outside the fill for even-odd, inside
    // for winding.
    return evenOdd ? (winding & 1) != 0 : winding != 0;
}
