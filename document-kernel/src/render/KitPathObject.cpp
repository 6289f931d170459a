// The raster kit's device path.
#include <cairo.h>

#include <cmath>

#include "render/KitObjects.h"
#include "render/KitStroke.h"
#include "render/RenderMath.h"
#include "shared/XmlHelpers.h"

CKitPath* KitPathOf(IZemRenderPath* path)
{
    auto* kit = dynamic_cast<CZemKitPath*>(path);
    return kit ? &kit->path : nullptr;
}

void CZemKitPath::GetLastPoint(double& x, double& y)
{
    KitPoint p;
    if (!path.GetLastPoint(p))
        p = KitPoint{};
    x = p.x;
    y = p.y;
}

void CZemKitPath::MoveTo(double x, double y)
{
    path.MoveTo(x, y);
    figureStart = false;
}

void CZemKitPath::LineTo(double x, double y)
{
    path.LineTo(x, y);
    figureStart = false;
}

void CZemKitPath::QuadTo(double cx, double cy, double x, double y)
{
    path.QuadTo(cx, cy, x, y);
    figureStart = false;
}

void CZemKitPath::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    path.CubicTo(c1x, c1y, c2x, c2y, x, y);
    figureStart = false;
}

void CZemKitPath::AddArc(const double rect[4], double startDegrees, double sweepDegrees, const CFloatMatrix* matrix)
{
    if (matrix && !IsIdentityMatrix(*matrix)) {
        // Mapped in a path of its own, so the matrix does not move what this path already holds.
        CKitPath arc;
        arc.AddArc(rect, startDegrees, sweepDegrees);
        arc.Map(*matrix);
        path.Append(arc);
    } else {
        path.AddArc(rect, startDegrees, sweepDegrees);
    }
    figureStart = false;
}

void CZemKitPath::Reset()
{
    path.Reset();
    figureStart = true;
}

void CZemKitPath::StartFigure()
{
    // A bare LineTo after this draws from the origin; AddLine and AddBezier see the flag and first
    // move to their own start.
    path.MoveTo(0, 0);
    figureStart = true;
}

void CZemKitPath::CloseFigure()
{
    KitVerb last = path.LastVerb();
    if (!path.IsEmpty() && (last == KIT_LINE || last == KIT_QUAD || last == KIT_CUBIC))
        path.Close();
    figureStart = true;
}

// Joins the next piece to the figure. With the last point at (10,10) and no new figure due, a
// start at (12,10) gets a connecting line, while (10.00005,10) lies within the 0.0001 tolerance
// and adds nothing.
void CZemKitPath::StartAt(double x, double y)
{
    KitPoint last;
    if (figureStart)
        path.MoveTo(x, y);
    else if (!path.GetLastPoint(last) || std::fabs(last.x - x) > 0.0001 || std::fabs(last.y - y) > 0.0001)
        path.LineTo(x, y);
}

void CZemKitPath::AddLine(double x1, double y1, double x2, double y2)
{
    StartAt(x1, y1);
    path.LineTo(x2, y2);
    figureStart = false;
}

void CZemKitPath::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    StartAt(x1, y1);
    path.CubicTo(x2, y2, x3, y3, x4, y4);
    figureStart = false;
}

void CZemKitPath::AddEllipse(double x, double y, double width, double height)
{
    path.AddOval(x, y, x + width, y + height);
    figureStart = true;
}

void CZemKitPath::AddRectangle(double x, double y, double width, double height)
{
    path.AddRect(x, y, x + width, y + height);
    figureStart = true;
}

void CZemKitPath::Rotate(double degrees)
{
    double t = degrees * kGeoDegree;
    double c = std::cos(t), s = std::sin(t);
    path.MapPoints([c, s](float& x, float& y) {
        // Both results are computed before either is stored, since y needs the old x. The turn is
        // about the origin: (1,0) by 90 degrees becomes (0,1).
        double nx = x * c - y * s, ny = x * s + y * c;
        x = static_cast<float>(nx);
        y = static_cast<float>(ny);
    });
}

// The connect argument is ignored: the appended figures keep their own moves, so no joining line
// is drawn.
void CZemKitPath::AddPath(IZemRenderPath* other, bool)
{
    CKitPath* src = KitPathOf(other);
    if (!src)
        return;
    path.Append(*src);
    figureStart = true;
}

void CZemKitPath::SetFillMode(int32_t mode)
{
    if (mode == 0 || mode == 1)
        path.evenOdd = mode == 0;
}

bool CZemKitPath::GetBounds(double out[4], double penWidth)
{
    if (penWidth < 0)
        return false;
    path.GetBounds(out);
    double h = penWidth / 2;
    // Half the pen on each side, without regard to mitres or caps: width 4 moves the edges out by
    // 2, and an empty path gives (-2,-2,2,2).
    out[0] -= h;
    out[1] -= h;
    out[2] += h;
    out[3] += h;
    return true;
}

IZemRenderPath* CZemKitPath::Clone()
{
    auto* copy = new CZemKitPath;
    copy->path.Append(path);
    copy->figureStart = figureStart;
    return copy;
}

// Rebuilds the path from its last segment to its first, so the order of figures turns round as
// well. A closed triangle A, B, C walks as AB, BC, CA, close and comes back as a move to A, lines
// to C, B and A, then a close. Figures holding just a move disappear.
void CZemKitPath::Reverse()
{
    std::vector<KitSegment> segments;
    path.Walk([&segments](const KitSegment& s) { segments.push_back(s); });
    path.Reset();
    bool closePending = false, needMove = true, addedSinceMove = false;
    figureStart = true;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        const KitSegment& s = *it;
        switch (s.verb) {
        case KIT_CLOSE:
            // Going backwards, the close comes before its figure's edges, so it is held until the
            // figure's move is reached.
            closePending = true;
            break;
        case KIT_LINE:
        case KIT_QUAD:
        case KIT_CUBIC: {
            int last = s.verb == KIT_LINE ? 1 : s.verb == KIT_QUAD ? 2 : 3;
            if (needMove) {
                path.MoveTo(s.pts[last].x, s.pts[last].y);
                needMove = false;
            }
            if (s.verb == KIT_LINE)
                path.LineTo(s.pts[0].x, s.pts[0].y);
            else if (s.verb == KIT_QUAD)
                path.QuadTo(s.pts[1].x, s.pts[1].y, s.pts[0].x, s.pts[0].y);
            else
                path.CubicTo(s.pts[2].x, s.pts[2].y, s.pts[1].x, s.pts[1].y, s.pts[0].x, s.pts[0].y);
            addedSinceMove = true;
            figureStart = false;
            break;
        }
        case KIT_MOVE:
            if (closePending && addedSinceMove) {
                path.Close();
                figureStart = true;
            } else {
                figureStart = false;
            }
            closePending = false;
            needMove = true;
            addedSinceMove = false;
            break;
        }
    }
}

void CZemKitPath::Widen(IZemRenderPen* pen)
{
    auto* kitPen = dynamic_cast<CZemKitPen*>(pen);
    if (!kitPen)
        return;
    path = StrokeOutline(path, kitPen->paint);
    figureStart = true;
}

bool CZemKitPath::Flatten(double tolerance, std::vector<double>& points, std::vector<int32_t>& figureStarts)
{
    CKitPath flat = path.Flattened(tolerance);
    points.clear();
    figureStarts.clear();
    flat.Walk([&](const KitSegment& s) {
        if (s.verb == KIT_MOVE) {
            // Counts points, not doubles: after a closed triangle, stored as four points, the next
            // figure starts at 4, which is points[8].
            figureStarts.push_back(static_cast<int32_t>(points.size() / 2));
            points.push_back(s.pts[0].x);
            points.push_back(s.pts[0].y);
        } else if (s.verb == KIT_LINE) {
            points.push_back(s.pts[1].x);
            points.push_back(s.pts[1].y);
        }
    });
    return true;
}

void CZemKitPath::Transform(const CFloatMatrix& matrix)
{
    if (!IsIdentityMatrix(matrix))
        path.Map(matrix);
}

namespace {

constexpr double kSnapTolerance = 1.0 / 4096;

// 0 vertical, 1 horizontal, -1 neither or both.
int EdgeDirection(const KitSegment& s)
{
    bool vertical = std::fabs(s.pts[1].x - s.pts[0].x) <= kSnapTolerance;
    bool horizontal = std::fabs(s.pts[1].y - s.pts[0].y) <= kSnapTolerance;
    // An edge too short to have a direction passes both tests and is refused like a slanted one.
    return vertical == horizontal ? -1 : vertical ? 0 : 1;
}

}  // namespace

// Replaces a path that is one axis-parallel rectangle by its pixel-snapped form. The path is
// written after the last check, so a false result leaves it unchanged.
bool CZemKitPath::SnapRectangle()
{
    std::vector<KitSegment> seg;
    path.Walk([&seg](const KitSegment& s) { seg.push_back(s); });
    size_t i = 0;
    while (i < seg.size() && seg[i].verb == KIT_MOVE)
        ++i;
    // The segment that ends the skipping is not one of the examined edges,
    // but it is an edge of the figure: it must be an axis-parallel line too,
    // or a slanted first edge would be snapped away.
    if (i >= seg.size() || seg[i].verb != KIT_LINE)
        return false;
    int lastDirection = EdgeDirection(seg[i]);
    if (lastDirection < 0)
        return false;
    ++i;
    std::vector<const KitSegment*> lines;
    for (; i < seg.size() && seg[i].verb == KIT_LINE && lines.size() < 4; ++i) {
        int direction = EdgeDirection(seg[i]);
        // Directions must alternate, so two collinear edges in a row refuse the path.
        if (direction < 0 || direction == lastDirection)
            return false;
        lastDirection = direction;
        lines.push_back(&seg[i]);
    }
    if (lines.size() < 3)
        return false;
    bool closeNext = i < seg.size() && seg[i].verb == KIT_CLOSE;
    bool endNext = i >= seg.size();
    // With the skipped edge, three lines make the four sides, as AddRect's walk gives, and a close
    // must follow. Four lines must instead end where the first of them began.
    if (lines.size() == 3) {
        if (!closeNext)
            return false;
    } else {
        const KitPoint& end = lines[3]->pts[1];
        const KitPoint& first = lines[0]->pts[0];
        if (!(closeNext || endNext) || std::fabs(end.x - first.x) > kSnapTolerance ||
            std::fabs(end.y - first.y) > kSnapTolerance)
            return false;
    }
    if (closeNext)
        ++i;
    for (; i < seg.size() && seg[i].verb != KIT_CLOSE; ++i) {
        if (seg[i].verb != KIT_MOVE)
            return false;
    }
    // The start of the first examined line and the end of the second are opposite corners. For
    // (0,0) to (10,20) from AddRect they are (10,0) and (0,20).
    double r[4] = {std::min(lines[0]->pts[0].x, lines[1]->pts[1].x), std::min(lines[0]->pts[0].y, lines[1]->pts[1].y),
                   std::max(lines[0]->pts[0].x, lines[1]->pts[1].x), std::max(lines[0]->pts[0].y, lines[1]->pts[1].y)};
    SnapRectToPixels(r);
    bool evenOdd = path.evenOdd;
    path.Reset();
    path.evenOdd = evenOdd;
    path.AddRect(r[0], r[1], r[2], r[3]);
    // Makes the top-left corner the last point, where the rectangle alone would leave its
    // bottom-left one.
    path.MoveTo(r[0], r[1]);
    return true;
}

// Tests the fill in a region cut down to the one pixel at the rounded point, so the answer is for
// that pixel and not for the exact position as in CKitPath::Contains.
bool CZemKitPath::IsVisible(double x, double y)
{
    CKitRegion region;
    int32_t px = RoundToPixel(x), py = RoundToPixel(y);
    region.SetPath(path, KitIRect{px, py, px + 1, py + 1});
    return region.ContainsPoint(px, py);
}

bool CZemKitPath::IsOutlineVisible(double x, double y, IZemRenderPen* pen)
{
    auto* kitPen = dynamic_cast<CZemKitPen*>(pen);
    // Serves for a null pen or one of another back end: KitPaint's default width of 0 is a
    // hairline.
    KitPaint hairline;
    hairline.stroke = true;
    const KitPaint& paint = kitPen ? kitPen->paint : hairline;
    CKitRegion region;
    int32_t px = RoundToPixel(x), py = RoundToPixel(y);
    // The stroke is turned into an outline and tested like a fill, leaving the path itself as it
    // was.
    region.SetPath(StrokeOutline(path, paint), KitIRect{px, py, px + 1, py + 1});
    return region.ContainsPoint(px, py);
}
