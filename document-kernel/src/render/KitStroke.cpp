/*
 * Turns a path and its stroke settings into closed polygons that cover the stroked area.
 * StrokeOutline flattens the path, CollectPolylines gathers the points into lines, ApplyDash cuts
 * these into dashes if there is a pattern, and OutlineBuilder emits separate shapes for segments,
 * joins and caps. The shapes overlap freely, which works because Polygon gives them one
 * orientation and the result is filled by the winding rule.
 */
#include "render/KitStroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/GeoVector.h"

namespace {

struct StrokeVec {
    double x, y;
};

StrokeVec operator+(StrokeVec a, StrokeVec b) { return {a.x + b.x, a.y + b.y}; }
StrokeVec operator-(StrokeVec a, StrokeVec b) { return {a.x - b.x, a.y - b.y}; }
StrokeVec operator*(StrokeVec a, double k) { return {a.x * k, a.y * k}; }
double Cross(StrokeVec a, StrokeVec b) { return a.x * b.y - a.y * b.x; }
double DotProduct(StrokeVec a, StrokeVec b) { return a.x * b.x + a.y * b.y; }

// For a closed line the first point is not repeated at the end; Stroke adds the closing segment
// itself.
struct Polyline {
    std::vector<StrokeVec> pts;
    bool closed = false;
};

class OutlineBuilder {
public:
    OutlineBuilder(const KitPaint& paint, CKitPath& out)
        : paint_(paint), out_(out), half_(paint.strokeWidth > 0 ? paint.strokeWidth / 2 : 0.5) {}

    void Stroke(const Polyline& line)
    {
        const auto& p = line.pts;
        size_t n = p.size();
        // A single point has no direction to stroke along, so it shows just as a dot, and with
        // butt caps not at all.
        if (n < 2) {
            if (n == 1 && paint_.cap != KIT_CAP_BUTT)
                Dot(p[0]);
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i)
            Segment(p[i], p[i + 1]);
        for (size_t i = 1; i + 1 < n; ++i)
            Join(p[i - 1], p[i], p[i + 1]);
        // A closed line has no caps. It needs the closing segment and the two joins at its ends,
        // which the loops above do not reach.
        if (line.closed) {
            Segment(p[n - 1], p[0]);
            Join(p[n - 2], p[n - 1], p[0]);
            Join(p[n - 1], p[0], p[1]);
        } else {
            Cap(p[1], p[0]);
            Cap(p[n - 2], p[n - 1]);
        }
    }

private:
    // Perpendicular to a-b and half the stroke width long; zero when the points coincide, which
    // avoids a division by zero.
    StrokeVec Normal(StrokeVec a, StrokeVec b) const
    {
        StrokeVec d = b - a;
        double len = std::hypot(d.x, d.y);
        if (len <= 0)
            return {0, 0};
        return StrokeVec{-d.y / len, d.x / len} * half_;
    }

    // Drops polygons without area and reverses those of negative area. With mixed orientations,
    // overlapping pieces would cancel under the winding rule and leave holes.
    void Polygon(std::vector<StrokeVec> pts)
    {
        double area = 0;
        for (size_t i = 0; i < pts.size(); ++i)
            area += Cross(pts[i], pts[(i + 1) % pts.size()]);
        if (std::fabs(area) < 1e-12)
            return;
        if (area < 0)
            std::reverse(pts.begin(), pts.end());
        out_.MoveTo(pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i)
            out_.LineTo(pts[i].x, pts[i].y);
        out_.Close();
    }

    void Circle(StrokeVec c)
    {
        // One step per half unit of circumference, kept within 8 to 64. A radius of 2 gives 12.57
        // / 0.5 = 25.1, so 26 steps; a radius of 0.5 gives 7, raised to 8.
        int steps = std::clamp(static_cast<int>(std::ceil(kGeoPi * 2 * half_ / 0.5)), 8, 64);
        std::vector<StrokeVec> pts;
        for (int i = 0; i < steps; ++i) {
            double a = kGeoPi * 2 * i / steps;
            pts.push_back(StrokeVec{c.x + half_ * std::cos(a), c.y + half_ * std::sin(a)});
        }
        Polygon(std::move(pts));
    }

    void Dot(StrokeVec c)
    {
        if (paint_.cap == KIT_CAP_ROUND)
            Circle(c);
        else
            Polygon({{c.x - half_, c.y - half_}, {c.x + half_, c.y - half_}, {c.x + half_, c.y + half_},
                     {c.x - half_, c.y + half_}});
    }

    void Segment(StrokeVec a, StrokeVec b)
    {
        StrokeVec n = Normal(a, b);
        Polygon({a + n, b + n, b - n, a - n});
    }

    void Join(StrokeVec a, StrokeVec v, StrokeVec b)
    {
        StrokeVec n1 = Normal(a, v), n2 = Normal(v, b);
        double turn = Cross(v - a, b - v);
        // Going straight on leaves no gap to fill. A reversal also has no cross product but a
        // negative dot product, so it continues and can get a round join.
        if (std::fabs(turn) < 1e-12 && DotProduct(v - a, b - v) >= 0)
            return;
        if (paint_.join == KIT_JOIN_ROUND) {
            Circle(v);
            return;
        }
        // The gap opens on the outer side of the turn. A positive turn bends towards the normal,
        // so the outer side is the opposite one.
        double side = turn > 0 ? -1 : 1;
        StrokeVec o1 = n1 * side, o2 = n2 * side;
        // The bevel is emitted before the miter is considered, so it remains when the miter limit
        // is exceeded.
        Polygon({v, v + o1, v + o2});
        if (paint_.join != KIT_JOIN_MITER)
            return;
        double cosTheta = DotProduct(o1, o2) / (half_ * half_);
        double cosHalf = std::sqrt(std::max(0.0, (1 + cosTheta) / 2));
        // 1 / cosHalf is the miter length over the stroke width. A right angle has cosTheta 0 and
        // cosHalf 0.707, so a ratio of 1.414. A full reversal has cosHalf 0 and stops here, before
        // 1 + cosTheta is divided by.
        if (cosHalf <= 0 || 1 / cosHalf > paint_.miterLimit)
            return;
        StrokeVec m = (o1 + o2) * (1 / (1 + cosTheta));
        Polygon({v, v + o1, v + m, v + o2});
    }

    // The cap at `end` of the segment from `before`.
    void Cap(StrokeVec before, StrokeVec end)
    {
        if (paint_.cap == KIT_CAP_ROUND) {
            Circle(end);
        } else if (paint_.cap == KIT_CAP_SQUARE) {
            StrokeVec n = Normal(before, end);
            StrokeVec d{n.y, -n.x};  // along the segment, half the width long
            Polygon({end + n, end + n + d, end - n + d, end - n});
        }
    }

    const KitPaint& paint_;
    CKitPath& out_;
    double half_;
};

std::vector<Polyline> CollectPolylines(const CKitPath& flat)
{
    std::vector<Polyline> lines;
    flat.Walk([&lines](const KitSegment& s) {
        if (s.verb == KIT_MOVE) {
            lines.push_back(Polyline{{{s.pts[0].x, s.pts[0].y}}, false});
        } else if (s.verb == KIT_LINE && !lines.empty()) {
            StrokeVec p{s.pts[1].x, s.pts[1].y};
            StrokeVec last = lines.back().pts.back();
            if (p.x != last.x || p.y != last.y)
                lines.back().pts.push_back(p);
        } else if (s.verb == KIT_CLOSE && !lines.empty()) {
            Polyline& l = lines.back();
            // Removes an explicit return to the start, which would make the closing segment zero
            // long and spoil the joins there.
            if (l.pts.size() > 1 && l.pts.back().x == l.pts.front().x && l.pts.back().y == l.pts.front().y)
                l.pts.pop_back();
            l.closed = true;
            lines.push_back(Polyline{{l.pts.front()}, false});
        }
    });
    return lines;
}

// Splits the polylines into the dashes of the pattern.
std::vector<Polyline> ApplyDash(const std::vector<Polyline>& lines, const std::vector<double>& intervals,
                                double phase)
{
    double total = 0;
    for (double v : intervals)
        total += v;
    if (!(total > 0) || !std::isfinite(total))
        return lines;
    std::vector<Polyline> dashes;
    for (const Polyline& line : lines) {
        std::vector<StrokeVec> pts = line.pts;
        // The start is appended so that the dashes also run along the closing edge. Dashes are
        // open lines, so they get caps.
        if (line.closed && !pts.empty())
            pts.push_back(pts.front());
        size_t index = 0;
        double left = std::fmod(phase, total);
        if (left < 0)
            left += total;
        // Finds where the phase falls in the pattern. With intervals {4, 2} and phase 5, 4 is
        // taken off, leaving 1 in interval 1; the line then starts in a gap with 2 - 1 = 1 still
        // to go.
        while (left >= intervals[index]) {
            left -= intervals[index];
            index = (index + 1) % intervals.size();
        }
        left = intervals[index] - left;
        bool on = index % 2 == 0;
        Polyline current;
        if (on && !pts.empty())
            current.pts.push_back(pts[0]);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            StrokeVec a = pts[i], b = pts[i + 1];
            double len = std::hypot(b.x - a.x, b.y - a.y), pos = 0;
            while (len - pos > left) {
                pos += left;
                StrokeVec p = a + (b - a) * (pos / len);
                if (on) {
                    current.pts.push_back(p);
                    dashes.push_back(std::move(current));
                    current = Polyline{};
                } else {
                    // The point where a gap ends is the first point of the next dash.
                    current.pts.push_back(p);
                }
                on = !on;
                index = (index + 1) % intervals.size();
                left = intervals[index];
                // Bounds the work for tiny intervals on a long path; the rest of the path then
                // gets no dashes.
                if (dashes.size() > 1000000)
                    return dashes;
            }
            // What remains of the interval carries over to the next segment, so dashes bend around
            // corners.
            left -= len - pos;
            if (on)
                current.pts.push_back(b);
        }
        if (on && current.pts.size() > 1)
            dashes.push_back(std::move(current));
    }
    return dashes;
}

}  // namespace

CKitPath StrokeOutline(const CKitPath& path, const KitPaint& paint)
{
    CKitPath out;
    std::vector<Polyline> lines = CollectPolylines(path.Flattened(0.1));
    if (!paint.dashIntervals.empty())
        lines = ApplyDash(lines, paint.dashIntervals, paint.dashPhase);
    OutlineBuilder builder(paint, out);
    for (const Polyline& line : lines)
        builder.Stroke(line);
    return out;
}
