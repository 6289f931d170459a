#pragma once
// CKitPath: the raster kit's path: verbs and single-precision points, with a
// fill rule. Quadratics and cubics are kept as given; arcs and ovals become
// cubics. The segment walk reports the closing edge of a closed figure as a
// line before its close, as the kit's iterator does.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/FloatMatrix.h"

struct _cairo;

enum KitVerb : uint8_t { KIT_MOVE, KIT_LINE, KIT_QUAD, KIT_CUBIC, KIT_CLOSE };

struct KitPoint {
    float x = 0, y = 0;
};

// One segment of the walk: verb, and points (the start point first for
// lines and curves; the point itself for a move).
struct KitSegment {
    KitVerb verb;
    KitPoint pts[4];
};

class CKitPath {
public:
    bool evenOdd = false;

    bool IsEmpty() const { return verbs_.empty(); }
    int32_t CountPoints() const { return static_cast<int32_t>(points_.size()); }
    bool GetLastPoint(KitPoint& p) const;
    KitVerb LastVerb() const { return verbs_.empty() ? KIT_MOVE : static_cast<KitVerb>(verbs_.back()); }

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void QuadTo(double cx, double cy, double x, double y);
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void Close();
    void Reset();
    // An arc of the ellipse in the box (degrees, y downwards) in a new figure;
    // a sweep of a full turn or more gives the closed ellipse.
    void AddArc(const double box[4], double startDegrees, double sweepDegrees);
    // Clockwise from the right end of the horizontal axis; closed.
    void AddOval(double left, double top, double right, double bottom);
    void AddRect(double left, double top, double right, double bottom);
    void Append(const CKitPath& other);
    void Map(const CFloatMatrix& m);
    void MapPoints(const std::function<void(float&, float&)>& map);

    // Bounding box of the points; all zero with fewer than two.
    void GetBounds(double out[4]) const;
    void Walk(const std::function<void(const KitSegment&)>& visit) const;
    // Lines only: each curve replaced by a run within the tolerance.
    CKitPath Flattened(double tolerance) const;
    // Whether the point lies in the fill (by the fill rule), on the exact
    // geometry of the flattened path.
    bool Contains(double x, double y) const;
    // Replays the path into a cairo context (quadratics as cubics).
    void AppendTo(_cairo* cr) const;

private:
    void InjectMoveToIfNeeded();
    std::vector<uint8_t> verbs_;
    std::vector<KitPoint> points_;
    int32_t lastMove_ = -1;  // index of the current figure's move point
};
