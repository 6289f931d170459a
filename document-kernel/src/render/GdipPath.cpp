// The GDI+ flavour of the device path.
#include <algorithm>
#include <cmath>

#include "render/GdipObjects.h"
#include "render/KitStroke.h"
#include "render/RenderMath.h"
#include "shared/XmlHelpers.h"

namespace {

// Builds, edits and tests a path held in two parallel arrays, one point and one type byte per
// entry, which must always change together. Segments are added through Connect, which starts a
// figure or joins the open one as newFigure_ says; the current point is tracked separately for
// MoveTo, LineTo, QuadTo and CubicTo. Bounds, hit tests, stroking and flattening convert to a kit
// path with ToKitPath, and FromKitPath brings the changed outline back.
constexpr double kGdipKappa = 0.5522847498307936;

// The parameter of the ellipse point at the angle on the ellipse (radians).
double EllipseParameter(double angle, double rx, double ry)
{
    // For rx = 2, ry = 1 and an angle of 45 degrees the parameter is atan2(2, 1), about 63.4
    // degrees. The result lies between -pi and pi, which is why AddEllipseArc has to unwrap
    // differences.
    return std::atan2(rx * std::sin(angle), ry * std::cos(angle));
}

}  // namespace

CZemGdipPath* GdipPathOf(IZemRenderPath* path)
{
    // Gives null for a path of another kind as well as for a null pointer, so callers have to
    // check.
    return dynamic_cast<CZemGdipPath*>(path);
}

void CZemGdipPath::AddPoint(double x, double y, uint8_t type)
{
    points.push_back(KitPoint{static_cast<float>(x), static_cast<float>(y)});
    types.push_back(type);
}

void CZemGdipPath::Connect(double x, double y)
{
    if (newFigure_ || points.empty()) {
        AddPoint(x, y, GDIP_START);
        newFigure_ = false;
        return;
    }
    const KitPoint& last = points.back();
    // Compares after narrowing to float, as the points are stored. A segment that begins where the
    // last one ended therefore adds no zero-length line.
    if (last.x != static_cast<float>(x) || last.y != static_cast<float>(y))
        AddPoint(x, y, GDIP_LINE);
}

void CZemGdipPath::GetLastPoint(double& x, double& y)
{
    // The tracked current point counts only while the path is empty. After a MoveTo on a path with
    // points, this still reports the last stored point.
    if (points.empty()) {
        x = currentX_;
        y = currentY_;
        return;
    }
    x = points.back().x;
    y = points.back().y;
}

void CZemGdipPath::MoveTo(double x, double y)
{
    // Stores no point: the figure starts with the next segment, so several moves in a row leave
    // nothing behind.
    newFigure_ = true;
    currentX_ = x;
    currentY_ = y;
}

void CZemGdipPath::LineTo(double x, double y)
{
    // The line starts from the tracked point, which CloseFigure does not move back to the start of
    // the figure.
    AddLine(currentX_, currentY_, x, y);
    currentX_ = x;
    currentY_ = y;
}

void CZemGdipPath::QuadTo(double cx, double cy, double x, double y)
{
    double x0 = currentX_, y0 = currentY_;
    // Raises the quadratic to a cubic by placing each control point two thirds of the way to the
    // old one. On x, with 0, 3 and 6, the controls are 2 and 4.
    AddBezier(x0, y0, (2 * cx + x0) / 3, (2 * cy + y0) / 3, (2 * cx + x) / 3, (2 * cy + y) / 3, x, y);
    currentX_ = x;
    currentY_ = y;
}

void CZemGdipPath::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    AddBezier(currentX_, currentY_, c1x, c1y, c2x, c2y, x, y);
    currentX_ = x;
    currentY_ = y;
}

void CZemGdipPath::AddLine(double x1, double y1, double x2, double y2)
{
    // Does not move the tracked current point, and neither do the other Add methods; LineTo and
    // the curve methods update it themselves.
    Connect(x1, y1);
    AddPoint(x2, y2, GDIP_LINE);
}

void CZemGdipPath::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    Connect(x1, y1);
    AddPoint(x2, y2, GDIP_BEZIER);
    AddPoint(x3, y3, GDIP_BEZIER);
    AddPoint(x4, y4, GDIP_BEZIER);
}

void CZemGdipPath::AddEllipseArc(double x, double y, double width, double height, double startAngle,
                                 double sweepAngle)
{
    double rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
    // Written as a negated test so that a NaN radius is turned away along with zero and negative
    // ones.
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(sweepAngle))
        return;
    double sweep = std::clamp(sweepAngle, -360.0, 360.0);
    double a0 = startAngle * kGeoDegree, a1 = (startAngle + sweep) * kGeoDegree;
    double t0 = EllipseParameter(a0, rx, ry);
    double t1 = EllipseParameter(a1, rx, ry);
    double dt = t1 - t0;
    // A full turn ends at the parameter it started from, so the difference would be about zero and
    // is set outright.
    if (std::fabs(sweep) >= 360) {
        dt = sweep > 0 ? 2 * kGeoPi : -2 * kGeoPi;
    } else {
        // Unwraps the difference in the direction of the sweep. On a circle, 170 degrees plus a
        // sweep of 20 gives parameters 170 and -170; the difference of -340 becomes 20.
        while (sweep > 0 && dt < 0)
            dt += 2 * kGeoPi;
        while (sweep < 0 && dt > 0)
            dt -= 2 * kGeoPi;
    }
    Connect(cx + rx * std::cos(t0), cy + ry * std::sin(t0));
    // One Bezier covers at most a quarter turn. The small allowance stops rounding from splitting
    // an exact quarter in two.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / kGeoHalfPi - 1e-9)));
    double step = dt / pieces;
    for (int i = 0; i < pieces; ++i) {
        double s = t0 + step * i, e = s + step;
        // The handle length takes its sign from step, so the same formulas serve both directions.
        // For a quarter turn it is about 0.5523, matching kGdipKappa.
        double k = 4.0 / 3.0 * std::tan(step / 4);
        AddPoint(cx + rx * (std::cos(s) - k * std::sin(s)), cy + ry * (std::sin(s) + k * std::cos(s)), GDIP_BEZIER);
        AddPoint(cx + rx * (std::cos(e) + k * std::sin(e)), cy + ry * (std::sin(e) - k * std::cos(e)), GDIP_BEZIER);
        AddPoint(cx + rx * std::cos(e), cy + ry * std::sin(e), GDIP_BEZIER);
    }
}

void CZemGdipPath::AddArc(const double rect[4], double startDegrees, double sweepDegrees, const CFloatMatrix* matrix)
{
    double rx = (rect[2] - rect[0]) / 2, ry = (rect[3] - rect[1]) / 2;
    if (rx == 0 || ry == 0)
        return;
    // The angles given here are ellipse parameters, while AddEllipseArc wants angles to the point
    // itself. With rx = 2 and ry = 1, 45 degrees is the point (1.414, 0.707), whose angle is about
    // 26.6 degrees.
    double a = startDegrees * kGeoDegree, e = a + sweepDegrees * kGeoDegree;
    double sx = rx * std::cos(a), sy = ry * std::sin(a), ex = rx * std::cos(e), ey = ry * std::sin(e);
    double start = GeoSignedAngle(1, 0, sx, sy) * kGeoRadian;
    double sweep;
    if (sweepDegrees >= 360 || sweepDegrees <= -360) {
        sweep = sweepDegrees >= 0 ? 360 : -360;
    } else {
        sweep = GeoSignedAngle(sx, sy, ex, ey) * kGeoRadian;
        // The angle between two directions does not tell which way round was meant. A requested
        // sweep of 270 measured as -90 gets 360 added and is 270 again.
        if (sweepDegrees >= 0 && sweep < 0)
            sweep += 360;
        else if (sweepDegrees < 0 && sweep > 0)
            sweep -= 360;
    }
    if (matrix && !IsIdentityMatrix(*matrix)) {
        // The arc is transformed in a path of its own, because Transform would move the points
        // already here too.
        CZemGdipPath arc;
        arc.fillMode = 0;
        arc.AddEllipseArc(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], start, sweep);
        arc.Transform(*matrix);
        AddPath(&arc, true);
        return;
    }
    AddEllipseArc(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], start, sweep);
}

void CZemGdipPath::Reset()
{
    points.clear();
    types.clear();
    fillMode = 1;
    currentX_ = currentY_ = 0;
    newFigure_ = true;
}

void CZemGdipPath::CloseFigure()
{
    // The close flag belongs on the last point of the open figure. With newFigure_ set there is
    // none, so a second close does nothing.
    if (!points.empty() && !newFigure_)
        types.back() |= GDIP_CLOSE;
    newFigure_ = true;
}

void CZemGdipPath::AddEllipse(double x, double y, double width, double height)
{
    double rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
    // The handles are kGdipKappa of a radius long, which makes each of the four curves a close
    // match for a quarter of the ellipse. They run from the rightmost point by way of y + height.
    double kx = rx * kGdipKappa, ky = ry * kGdipKappa;
    newFigure_ = true;
    Connect(x + width, cy);
    const double c[12][2] = {{x + width, cy + ky}, {cx + kx, y + height}, {cx, y + height},
                             {cx - kx, y + height}, {x, cy + ky},         {x, cy},
                             {x, cy - ky},          {cx - kx, y},         {cx, y},
                             {cx + kx, y},          {x + width, cy - ky}, {x + width, cy}};
    for (const auto& p : c)
        AddPoint(p[0], p[1], GDIP_BEZIER);
    CloseFigure();
}

void CZemGdipPath::AddRectangle(double x, double y, double width, double height)
{
    newFigure_ = true;
    Connect(x, y);
    AddPoint(x + width, y, GDIP_LINE);
    AddPoint(x + width, y + height, GDIP_LINE);
    AddPoint(x, y + height, GDIP_LINE);
    // The last side comes from the close flag and not from a fifth point.
    CloseFigure();
}

void CZemGdipPath::Rotate(double degrees)
{
    double t = degrees * kGeoDegree;
    float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
    // Turns about the origin: 90 degrees takes (1, 0) to (0, 1). The tracked current point is not
    // turned.
    Transform(CFloatMatrix(c, s, -s, c, 0, 0));
}

void CZemGdipPath::AddPath(IZemRenderPath* other, bool connect)
{
    CZemGdipPath* src = GdipPathOf(other);
    if (!src || src->points.empty())
        return;
    CZemGdipPath copy = *src;  // the source may be this path
    // Joining needs an open figure on this side; otherwise the added points keep their own start.
    bool join = connect && !newFigure_ && !points.empty() && !(types.back() & GDIP_CLOSE);
    for (size_t i = 0; i < copy.points.size(); ++i) {
        uint8_t type = copy.types[i];
        // The first added point becomes the end of a connecting line, with its close flag kept.
        // Later figures in the copy still begin with their own starts.
        if (i == 0 && join)
            type = GDIP_LINE | (type & GDIP_CLOSE);
        points.push_back(copy.points[i]);
        types.push_back(type);
    }
    // If the added path ends open, the next segment continues its last figure.
    newFigure_ = (types.back() & GDIP_CLOSE) != 0;
}

void CZemGdipPath::SetFillMode(int32_t mode)
{
    if (mode == 0 || mode == 1)
        fillMode = mode;
}

CKitPath CZemGdipPath::ToKitPath() const
{
    CKitPath out;
    out.evenOdd = fillMode == 0;
    for (size_t i = 0; i < points.size();) {
        uint8_t type = types[i] & GDIP_TYPE_MASK;
        const KitPoint& p = points[i];
        if (type == GDIP_START) {
            out.MoveTo(p.x, p.y);
            ++i;
        } else if (type == GDIP_BEZIER && i + 2 < points.size()) {
            // A Bezier takes three entries at once, and the close flag is looked for on the third,
            // its end point. With fewer entries left, the point is treated as a line.
            out.CubicTo(p.x, p.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
            i += 2;
            if (types[i] & GDIP_CLOSE)
                out.Close();
            ++i;
            continue;
        } else {
            out.LineTo(p.x, p.y);
            ++i;
        }
        if (types[i - 1] & GDIP_CLOSE)
            out.Close();
    }
    return out;
}

void CZemGdipPath::FromKitPath(const CKitPath& path)
{
    // fillMode is left to the callers: Widen sets winding, FlattenAt keeps the path's own.
    points.clear();
    types.clear();
    newFigure_ = true;
    path.Walk([this](const KitSegment& s) {
        switch (s.verb) {
        case KIT_MOVE: newFigure_ = true; Connect(s.pts[0].x, s.pts[0].y); break;
        case KIT_LINE: AddPoint(s.pts[1].x, s.pts[1].y, GDIP_LINE); break;
        case KIT_QUAD:
        case KIT_CUBIC: {
            KitPoint c1 = s.pts[1], c2 = s.pts[2], e = s.pts[3];
            if (s.verb == KIT_QUAD) {
                e = s.pts[2];
                // Same two-thirds rule as in QuadTo, worked from the segment's own points, since
                // there is no quadratic point type.
                c1 = KitPoint{s.pts[0].x + 2.0f / 3 * (s.pts[1].x - s.pts[0].x), s.pts[0].y + 2.0f / 3 * (s.pts[1].y - s.pts[0].y)};
                c2 = KitPoint{e.x + 2.0f / 3 * (s.pts[1].x - e.x), e.y + 2.0f / 3 * (s.pts[1].y - e.y)};
            }
            AddPoint(c1.x, c1.y, GDIP_BEZIER);
            AddPoint(c2.x, c2.y, GDIP_BEZIER);
            AddPoint(e.x, e.y, GDIP_BEZIER);
            break;
        }
        case KIT_CLOSE: CloseFigure(); break;
        }
    });
}

bool CZemGdipPath::GetBounds(double out[4], double penWidth)
{
    // Measures the flattened path, so the bounds follow the curves and not their control points,
    // which may lie far outside.
    CKitPath flat = ToKitPath().Flattened(0.1);
    flat.GetBounds(out);
    if (points.size() == 1) {
        out[0] = out[2] = points[0].x;
        out[1] = out[3] = points[0].y;
    }
    // Half the pen goes on each side: a width of 3 widens every edge by 1.5.
    double h = std::fabs(penWidth) / 2;
    out[0] -= h;
    out[1] -= h;
    out[2] += h;
    out[3] += h;
    return true;
}

IZemRenderPath* CZemGdipPath::Clone()
{
    return new CZemGdipPath(*this);
}

void CZemGdipPath::Reverse()
{
    // Figures in reverse order, each run backwards; a closed figure stays closed.
    std::vector<std::pair<size_t, size_t>> figures;
    for (size_t i = 0; i < points.size(); ++i) {
        // Each pair is a half-open range of entries. The second test opens a figure even if the
        // first entry is not a start.
        if ((types[i] & GDIP_TYPE_MASK) == GDIP_START || figures.empty())
            figures.emplace_back(i, i);
        figures.back().second = i + 1;
    }
    std::vector<KitPoint> p;
    std::vector<uint8_t> t;
    for (auto it = figures.rbegin(); it != figures.rend(); ++it) {
        // Read before the loop, because the types are copied without their close flags; the flag
        // then goes on the new last point.
        bool closed = types[it->second - 1] & GDIP_CLOSE;
        // For A start, B line, then a Bezier through C and D to E, the result is E start, D, C and
        // B as Bezier, A line.
        for (size_t i = it->second; i-- > it->first;) {
            p.push_back(points[i]);
            // A point takes the type of the segment that now ends at it: the
            // type of the point after it in the old order.
            uint8_t type = i + 1 < it->second ? (types[i + 1] & GDIP_TYPE_MASK) : GDIP_START;
            t.push_back(i + 1 == it->second ? uint8_t(GDIP_START) : type);
        }
        if (closed)
            t.back() |= GDIP_CLOSE;
    }
    points.swap(p);
    types.swap(t);
}

void CZemGdipPath::Widen(IZemRenderPen* pen)
{
    // The outline of the stroke of a GDI+ pen, or of the raster kit's pen
    // that a device drawing through the kit hands over.
    KitPaint paint;
    if (auto* gdipPen = dynamic_cast<CZemGdipPen*>(pen))
        paint = gdipPen->Paint();
    else if (auto* kitPen = dynamic_cast<CZemKitPen*>(pen))
        paint = kitPen->paint;
    else
        return;
    CKitPath outline = StrokeOutline(ToKitPath(), paint);
    FromKitPath(outline);
    // The outline can overlap itself, and alternate filling would leave holes there.
    fillMode = 1;
}

void CZemGdipPath::WidenAt(IZemRenderPen* pen, double flatness)
{
    // Flattening comes second because stroking can add curves of its own, such as round joins.
    Widen(pen);
    FlattenAt(flatness);
}

void CZemGdipPath::FlattenAt(double flatness)
{
    // The negated test also sends NaN to the default.
    if (!(flatness > 0))
        flatness = 0.25;
    const int32_t mode = fillMode;
    FromKitPath(ToKitPath().Flattened(flatness));
    fillMode = mode;
}

void CZemGdipPath::Transform(const CFloatMatrix& m)
{
    for (KitPoint& p : points) {
        // Both results are worked out before either is stored, since y still needs the old x.
        // Moving the control points is enough, as an affine map carries Beziers to Beziers.
        double x = double(m.a) * p.x + double(m.c) * p.y + m.e;
        double y = double(m.b) * p.x + double(m.d) * p.y + m.f;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
    }
}

bool CZemGdipPath::SnapRectangle()
{
    size_t n = points.size();
    if (n != 4 && n != 5)
        return false;
    auto near = [](float a, float b) { return std::fabs(double(a) - b) <= 0.0001; };
    // Five points must return to the first; four points must carry the close flag. Any other shape
    // is left untouched.
    if (n == 5 && (!near(points[4].x, points[0].x) || !near(points[4].y, points[0].y)))
        return false;
    bool closed = types.back() & GDIP_CLOSE;
    if (n == 4 && !closed)
        return false;
    const KitPoint* q = points.data();
    // The sides may begin with a vertical edge (first) or a horizontal one (second).
    bool first = near(q[0].x, q[1].x) && near(q[1].y, q[2].y) && near(q[2].x, q[3].x) && near(q[3].y, q[0].y);
    bool second = near(q[0].y, q[1].y) && near(q[1].x, q[2].x) && near(q[2].y, q[3].y) && near(q[3].x, q[0].x);
    if (!first && !second)
        return false;
    double r[4] = {std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
                   std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
    SnapRectToPixels(r);
    // Reset puts fillMode back to winding, so the path's own mode is carried across.
    int32_t mode = fillMode;
    Reset();
    fillMode = mode;
    // The rebuilt rectangle starts at the smallest x and y and runs along the left side first,
    // whatever the old starting corner and direction were. A closed one comes back with four
    // points, an open one with five.
    AddLine(r[0], r[1], r[0], r[3]);
    AddPoint(r[2], r[3], GDIP_LINE);
    AddPoint(r[2], r[1], GDIP_LINE);
    if (closed)
        CloseFigure();
    else
        AddPoint(r[0], r[1], GDIP_LINE);
    return true;
}

bool CZemGdipPath::IsVisible(double x, double y)
{
    return ToKitPath().Contains(x, y);
}

bool CZemGdipPath::IsOutlineVisible(double x, double y, IZemRenderPen* pen)
{
    // Only a GDI+ pen gives its own width here. Any other pen, or null, is tested as a stroke with
    // the default paint, unlike in Widen, which also takes the kit's pen.
    auto* gdipPen = dynamic_cast<CZemGdipPen*>(pen);
    KitPaint hairline;
    hairline.stroke = true;
    return StrokeOutline(ToKitPath(), gdipPen ? gdipPen->Paint() : hairline).Contains(x, y);
}
