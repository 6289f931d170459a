/*
 * Checks the geometry of the kit's paths and regions: building, snapping, reversing, flattening,
 * hit testing, widening and combining. Most path tests build a figure through the public calls and
 * compare its segments, written out as text, or probe single points. The region tests start from a
 * new region, which is unlimited, narrow or extend it, and then ask for bounds and hits. Order
 * matters in both: a path's last point decides how the next piece joins, and a region must be
 * narrowed before a union can show.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/KitObjects.h"

namespace {

// The segments of a path as text: "M x y", "L x y", "Q ...", "C ...", "Z".
std::string Describe(const CKitPath& path)
{
    std::string out;
    // Walk hands out each segment with its start in pts[0], so a line ends at pts[1], a quad at
    // pts[2] and a cubic at pts[3]. Only a move is its own start.
    path.Walk([&out](const KitSegment& s) {
        char buf[128];
        switch (s.verb) {
        case KIT_MOVE: snprintf(buf, sizeof buf, "M%g,%g ", s.pts[0].x, s.pts[0].y); break;
        case KIT_LINE: snprintf(buf, sizeof buf, "L%g,%g ", s.pts[1].x, s.pts[1].y); break;
        case KIT_QUAD: snprintf(buf, sizeof buf, "Q%g,%g,%g,%g ", s.pts[1].x, s.pts[1].y, s.pts[2].x, s.pts[2].y); break;
        // Only the end point of a cubic is written. Differences in its control points do not show
        // in these texts.
        case KIT_CUBIC: snprintf(buf, sizeof buf, "C%g,%g ", s.pts[3].x, s.pts[3].y); break;
        case KIT_CLOSE: snprintf(buf, sizeof buf, "Z "); break;
        }
        out += buf;
    });
    return out;
}

TEST(KitPath, AddLineJoinsFigures)
{
    CZemKitPath p;
    p.AddLine(0, 0, 10, 0);
    // This line starts exactly where the last one ended, so no second move and no joining line
    // appear.
    p.AddLine(10, 0, 10, 10);
    EXPECT_EQ(Describe(p.path), "M0,0 L10,0 L10,10 ");
    p.AddLine(10.001, 10, 20, 10);  // off by more than 0.0001: a connecting line first
    EXPECT_EQ(Describe(p.path), "M0,0 L10,0 L10,10 L10.001,10 L20,10 ");
    // Closing shows as a line back to the figure's start followed by Z, hence the L0,0 in the text
    // below.
    p.CloseFigure();
    p.AddBezier(1, 1, 2, 2, 3, 3, 4, 4);  // after a close the figure starts anew
    EXPECT_EQ(Describe(p.path), "M0,0 L10,0 L10,10 L10.001,10 L20,10 L0,0 Z M1,1 C4,4 ");
}

TEST(KitPath, StartFigureMovesToOrigin)
{
    CZemKitPath p;
    p.MoveTo(3, 3);
    // Starting a figure adds a move to the origin. A bounds check on such a path includes (0, 0)
    // even if nothing is drawn there.
    p.StartFigure();
    p.LineTo(5, 5);
    EXPECT_EQ(Describe(p.path), "M3,3 M0,0 L5,5 ");
    // Starting from -1 shows that the call writes its results for an empty path too.
    double x = -1, y = -1;
    p.GetLastPoint(x, y);
    EXPECT_EQ(x, 5);
    CZemKitPath empty;
    empty.GetLastPoint(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(KitPath, BoundsFillModeAndClone)
{
    CZemKitPath p;
    double b[4];
    // An empty path has no bounds and says so by returning false; a lone move below returns true
    // with zeros.
    EXPECT_FALSE(p.GetBounds(b, -1));
    p.AddRectangle(1, 2, 10, 20);
    // The margin of 2 is a full line width, half of it on each side. The rectangle runs from (1,
    // 2) to (11, 22), so the bounds are 0, 1, 12, 23 as left, top, right, bottom.
    ASSERT_TRUE(p.GetBounds(b, 2));
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 12);
    EXPECT_EQ(b[3], 23);
    p.SetFillMode(0);
    EXPECT_TRUE(p.path.evenOdd);
    // 0 chose even-odd; the unlisted value 2 leaves it on.
    p.SetFillMode(2);
    EXPECT_TRUE(p.path.evenOdd);
    std::unique_ptr<IZemRenderPath> copy(p.Clone());
    auto* kit = dynamic_cast<CZemKitPath*>(copy.get());
    ASSERT_NE(kit, nullptr);
    // The clone has the same segments but not the fill mode. Whoever clones an even-odd path must
    // set the mode again.
    EXPECT_FALSE(kit->path.evenOdd);
    EXPECT_EQ(Describe(kit->path), Describe(p.path));
    CZemKitPath single;
    single.MoveTo(5, 5);
    ASSERT_TRUE(single.GetBounds(b, 0));
    EXPECT_EQ(b[2], 0);  // fewer than two points: all zero
}

TEST(KitPath, ArcsBeyondAFullTurn)
{
    const double box[4] = {0, 0, 20, 10};
    // A sweep of a full turn or more, in either direction, gives one closed ellipse instead of an
    // arc that overlaps itself.
    for (double sweep : {360.0, 400.0, -400.0, 720.0}) {
        CZemKitPath p;
        p.AddArc(box, 0, sweep, nullptr);
        double b[4];
        p.GetBounds(b, 0);
        EXPECT_NEAR(b[0], 0, 0.01) << sweep;
        EXPECT_NEAR(b[2], 20, 0.01) << sweep;
        EXPECT_NEAR(b[3], 10, 0.1) << sweep;
        EXPECT_TRUE(p.IsVisible(10, 5)) << sweep;  // a closed ellipse
        EXPECT_EQ(p.path.LastVerb(), KIT_CLOSE) << sweep;
    }
    CZemKitPath quarter;
    // The box has its centre at (10, 5) and the arc starts at its right end, (20, 5). With y
    // pointing down, +90 ends at the bottom, (10, 10), and -90 at the top, (10, 0).
    quarter.AddArc(box, 0, 90, nullptr);
    double x, y;
    quarter.GetLastPoint(x, y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 10, 1e-4);
    CZemKitPath back;
    back.AddArc(box, 0, -90, nullptr);
    back.GetLastPoint(x, y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    const CFloatMatrix shift(1, 0, 0, 1, 100, 0);
    CZemKitPath moved;
    moved.AddArc(box, 0, 90, &shift);
    moved.GetLastPoint(x, y);
    EXPECT_NEAR(x, 110, 1e-4);
}

// One path to build and what snapping should make of it. Where snapped is false there is no result
// text, and the path has to stay as it was.
struct SnapCase {
    const char* name;
    void (*build)(CZemKitPath&);
    bool snapped;
    const char* result;
};

TEST(KitPath, SnapRectangle)
{
    // The edges are rounded, not the size: 0.2 and 0.2 + 9.6 = 9.8 become 0 and 10. In the thin
    // case 1.2 and 1.3 both round to 1, so the right edge moves on to 2. A snapped path is rebuilt
    // clockwise from the top left, whichever way it was drawn, and ends with a move back to that
    // corner.
    const SnapCase cases[] = {
        {"closed rectangle", [](CZemKitPath& p) { p.AddRectangle(0.2, 0.3, 9.6, 9.4); }, true,
         "M0,0 L10,0 L10,10 L0,10 L0,0 Z M0,0 "},
        {"thin rectangle widens to a pixel", [](CZemKitPath& p) { p.AddRectangle(1.2, 1, 0.1, 5); }, true,
         "M1,1 L2,1 L2,6 L1,6 L1,1 Z M1,1 "},
        {"closed by hand",
         [](CZemKitPath& p) {
             p.MoveTo(0, 0);
             p.LineTo(0, 5);
             p.LineTo(5, 5);
             p.LineTo(5, 0);
             p.CloseFigure();
         },
         true, "M0,0 L5,0 L5,5 L0,5 L0,0 Z M0,0 "},
        {"slanted first edge",
         [](CZemKitPath& p) {
             p.MoveTo(0, 0);
             p.LineTo(5, 0.5);
             p.LineTo(5, 5);
             p.LineTo(0, 5);
             p.CloseFigure();
         },
         false, nullptr},
        {"curve", [](CZemKitPath& p) { p.AddEllipse(0, 0, 5, 5); }, false, nullptr},
        {"two rectangles",
         [](CZemKitPath& p) {
             p.AddRectangle(0, 0, 5, 5);
             p.AddRectangle(10, 10, 5, 5);
         },
         false, nullptr},
        {"open three sides",
         [](CZemKitPath& p) {
             p.MoveTo(0, 0);
             p.LineTo(5, 0);
             p.LineTo(5, 5);
             p.LineTo(0, 5);
         },
         false, nullptr},
    };
    for (const SnapCase& c : cases) {
        CZemKitPath p;
        c.build(p);
        // Taken before the call, because SnapRectangle changes the path in place.
        std::string before = Describe(p.path);
        EXPECT_EQ(p.SnapRectangle(), c.snapped) << c.name;
        EXPECT_EQ(Describe(p.path), c.snapped ? std::string(c.result) : before) << c.name;
    }
}

TEST(KitPath, ReverseKeepsClosedFigures)
{
    CZemKitPath p;
    p.MoveTo(0, 0);
    p.LineTo(10, 0);
    p.LineTo(10, 10);
    p.CloseFigure();
    p.MoveTo(20, 20);
    p.LineTo(30, 20);
    // The figures change places as well as direction. The closed one still starts at (0, 0) and
    // stays closed, with its other corners visited backwards.
    p.Reverse();
    EXPECT_EQ(Describe(p.path), "M30,20 L20,20 M0,0 L10,10 L10,0 L0,0 Z ");
}

TEST(KitPath, FlattenAndTransform)
{
    CZemKitPath p;
    p.AddEllipse(0, 0, 100, 100);
    p.MoveTo(200, 200);
    p.LineTo(210, 200);
    std::vector<double> points;
    std::vector<int32_t> starts;
    ASSERT_TRUE(p.Flatten(0.25, points, starts));
    // One start for each figure, the ellipse and the line. The points are x and y in turn, so the
    // last x is the second value from the end.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_GT(starts[1], 8);
    EXPECT_EQ(points[points.size() - 2], 210);
    // Each change works on the result of the one before. The end (210, 200) doubles to (420, 400),
    // and a turn by 90 degrees takes (x, y) to (-y, x), giving (-400, 420).
    p.Transform(CFloatMatrix(2, 0, 0, 2, 0, 0));
    double x, y;
    p.GetLastPoint(x, y);
    EXPECT_EQ(x, 420);
    p.Rotate(90);
    p.GetLastPoint(x, y);
    EXPECT_NEAR(x, -400, 1e-3);
    EXPECT_NEAR(y, 420, 1e-3);
}

TEST(KitPath, HitTests)
{
    CZemKitPath p;
    p.AddRectangle(0, 0, 10, 10);
    EXPECT_TRUE(p.IsVisible(5, 5));
    EXPECT_TRUE(p.IsVisible(0, 0));
    EXPECT_FALSE(p.IsVisible(10.2, 5));
    CZemKitPen pen;
    // Width 4 reaches 2 to each side of the edge at x = 10, so 11 is on the outline. The middle of
    // the rectangle is not, since the outline test ignores the fill.
    pen.SetWidth(4);
    EXPECT_TRUE(p.IsOutlineVisible(11, 5, &pen));
    EXPECT_FALSE(p.IsOutlineVisible(5, 5, &pen));
    CZemKitPath centred;
    // With edges on pixel centres the hairline covers x from 0 to 1, which holds 0.2 but not 2.
    centred.AddRectangle(0.5, 0.5, 10, 10);
    EXPECT_TRUE(centred.IsOutlineVisible(0.2, 5, nullptr));  // a hairline without a pen
    EXPECT_FALSE(centred.IsOutlineVisible(2, 5, nullptr));
}

TEST(KitPath, WidenMakesTheStrokeOutline)
{
    CZemKitPath p;
    p.MoveTo(0, 10);
    p.LineTo(100, 10);
    CZemKitPen pen;
    pen.SetWidth(6);
    pen.SetLineCap(ZEM_CAP_ROUND);
    // Widen replaces the line with the outline of its stroke, so the fill test now answers for the
    // stroke. Width 6 covers y from 7 to 13, and the round cap reaches 3 beyond the end at x = 0.
    p.Widen(&pen);
    EXPECT_TRUE(p.IsVisible(50, 12));
    EXPECT_FALSE(p.IsVisible(50, 14));
    EXPECT_TRUE(p.IsVisible(-2, 10));   // the round cap
    EXPECT_FALSE(p.IsVisible(-4, 10));
    CZemKitPath dashed;
    dashed.MoveTo(0, 0);
    dashed.LineTo(100, 0);
    CZemKitPen dashPen;
    dashPen.SetWidth(2);
    // Dash lengths are plain distances, not multiples of the width. Were they multiplied by the
    // width 2, the first dash would reach 20 and cover the point at 15.
    const double lengths[2] = {10, 10};
    dashPen.SetDashPattern(lengths, 2, 0);
    dashPen.SetDashStyle(ZEM_DASH_CUSTOM);
    dashed.Widen(&dashPen);
    EXPECT_TRUE(dashed.IsVisible(5, 0));
    EXPECT_FALSE(dashed.IsVisible(15, 0));
    EXPECT_TRUE(dashed.IsVisible(25, 0));
}

TEST(KitRegion, BoundsAndRounding)
{
    CZemKitRegion r;
    double b[4];
    r.GetBounds(b);
    // An unlimited region reports a right and bottom of -1, while an empty one reports zeros.
    // Callers can tell the two apart by that.
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], -1);
    EXPECT_EQ(b[3], -1);
    r.IntersectRect(0, 0, 10, 10);
    r.GetBounds(b);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 10);
    CZemKitRegion q;
    // Edges are rounded to the nearest whole number and halves go up: 9.5 becomes 10 and 10.5
    // becomes 11.
    q.IntersectRect(0.4, 0.6, 9.5, 10.5);
    q.GetBounds(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 11);
    CZemKitRegion n;
    // Swapping the edges gives -3, 1, -0.5, 3. The -0.5 becomes -1, so halves are rounded away
    // from zero.
    n.IntersectRect(-0.5, 3, -3, 1);  // normalised, then rounded
    n.GetBounds(b);
    EXPECT_EQ(b[0], -3);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], -1);
    EXPECT_EQ(b[3], 3);
    CZemKitRegion empty;
    empty.IntersectRect(0, 0, 5, 5);
    empty.IntersectRect(10, 10, 20, 20);
    empty.GetBounds(b);
    EXPECT_EQ(b[2], 0);  // an empty region: all zero
}

TEST(KitRegion, PathsAndQueries)
{
    CZemKitRegion r;
    CZemKitPath triangle;
    triangle.MoveTo(0, 0);
    triangle.LineTo(20, 0);
    triangle.LineTo(0, 20);
    triangle.CloseFigure();
    r.IntersectPath(&triangle);
    EXPECT_TRUE(r.IsVisiblePoint(2, 2));
    EXPECT_FALSE(r.IsVisiblePoint(15, 15));
    // The slanted side runs along x + y = 20 and meets this rectangle in its corner alone, which
    // is not enough. Starting at 9, the pixel with 9 + 9 = 18 lies inside.
    EXPECT_FALSE(r.IsVisibleRect(10, 10, 30, 30));
    EXPECT_TRUE(r.IsVisibleRect(9, 9, 30, 30));
    EXPECT_TRUE(r.ContainsRect(1, 1, 5, 5));
    EXPECT_FALSE(r.ContainsRect(1, 1, 15, 15));
    CZemKitRegion u;
    // A new region is unlimited and would swallow whatever is added. Intersecting with an empty
    // rectangle first leaves nothing, so the unions below start from zero.
    u.IntersectRect(0, 0, 0, 0);
    u.UnionRect(0, 0, 5, 5);
    u.UnionPath(&triangle);
    EXPECT_TRUE(u.IsVisiblePoint(4, 4));
    EXPECT_TRUE(u.IsVisiblePoint(10, 2));
    u.IntersectRegion(&r);
    u.UnionRegion(nullptr);
    double b[4];
    u.GetBounds(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_LE(b[2], 20);
    // Even-odd: the hole of two nested squares.
    CZemKitPath ring;
    ring.AddRectangle(0, 0, 30, 30);
    ring.AddRectangle(10, 10, 10, 10);
    ring.SetFillMode(0);
    CZemKitRegion hole;
    hole.IntersectPath(&ring);
    EXPECT_FALSE(hole.IsVisiblePoint(15, 15));
    EXPECT_TRUE(hole.IsVisiblePoint(5, 15));
    // The mode is read when the path is combined, so one path can serve both ways. Both squares
    // run in the same direction, so the inner one adds to the winding and is filled.
    ring.SetFillMode(1);
    CZemKitRegion filled;
    filled.IntersectPath(&ring);
    EXPECT_TRUE(filled.IsVisiblePoint(15, 15));
}

}  // namespace
