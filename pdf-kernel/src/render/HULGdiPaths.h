#pragma once
// The GDI device's own path geometry: device paths (GDI+ points and types)
// flattened into integer polygons for GDI regions and fills, and the band
// that stands in for a clip shape without area.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GdiPaths.h"
#include "render/GdipObjects.h"

// Integer polygons: the points of every subpath, one count per subpath.
struct HULPolygonBuffer {
    std::vector<GdiPoint> points;
    std::vector<int32_t> counts;
    // Room grows by 200 points; when growing fails the buffer is emptied and
    // further points are dropped.
    bool failed = false;
    void Append(GdiPoint p);
};

// Rounded half away from zero, within the int32 range (0 for NaN).
int32_t HULRoundPixel(double v);

// Appends the end points of the flattened cubic (not its start): midpoint
// subdivision over 64 parameter steps, a piece kept when it spans less than
// two steps or both inner control points lie within the tolerance of its
// chord's midpoint (squared distance at most max(tolerance^2, 1)). Between 1
// and 64 points.
void FlattenBezier(double tolerance, const KitPoint& p0, const KitPoint& p1, const KitPoint& p2, const KitPoint& p3,
                   HULPolygonBuffer& out);
// Every subpath of the path, its points mapped by the matrix (x' = a x + c y
// + e, y' = b x + d y + f), curves flattened by FlattenBezier; with
// `closeAgain` a closed subpath ends with its first point once more.
// Subpaths of fewer than `minimum` points are left out.
void FlattenPathToPolygons(const CZemGdipPath& path, const double matrix[6], double tolerance, bool closeAgain,
                           int32_t minimum, HULPolygonBuffer& out);
// A one-pixel band from one extreme point of the polygons to the other (a
// one-pixel square when all points coincide); null without points.
std::unique_ptr<CGdiRegion> BoundingRegionFallback(const GdiPoint* points, const int32_t* counts, int32_t polygons,
                                                   int mode);
