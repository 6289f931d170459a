// The raster kit's device region.
#include "render/KitObjects.h"
#include "render/RenderMath.h"

namespace {

// Gives null for a null pointer or another implementation of the interface; the callers then leave
// their region unchanged.
CKitRegion* KitRegionOf(IZemRenderRegion* region)
{
    auto* kit = dynamic_cast<CZemKitRegion*>(region);
    return kit ? &kit->region : nullptr;
}

// The path's fill within the bounds of `within`.
CKitRegion PathRegionWithin(const CKitPath& path, const CKitRegion& within)
{
    CKitRegion out;
    // This limits the scan to the bounding box, not to the shape of `within`, so the result can
    // hold pixels outside it and IntersectPath still has to intersect.
    KitIRect limit = within.IsEmpty() ? KitIRect{} : within.Bounds();
    out.SetPath(path, limit);
    return out;
}

}  // namespace

void CZemKitRegion::IntersectRegion(IZemRenderRegion* other)
{
    if (CKitRegion* o = KitRegionOf(other))
        region.Op(*o, KIT_OP_INTERSECT);
}

void CZemKitRegion::IntersectPath(IZemRenderPath* path)
{
    if (CKitPath* p = KitPathOf(path))
        region.Op(PathRegionWithin(*p, region), KIT_OP_INTERSECT);
}

void CZemKitRegion::IntersectRect(double left, double top, double right, double bottom)
{
    region.Op(RoundRect(left, top, right, bottom), KIT_OP_INTERSECT);
}

bool CZemKitRegion::IsVisiblePoint(double x, double y)
{
    // The point is rounded, not floored: x = 9.6 tests pixel 10, which is outside a region whose
    // right edge is 10.
    return region.ContainsPoint(RoundToPixel(x), RoundToPixel(y));
}

bool CZemKitRegion::IsVisibleRect(double left, double top, double right, double bottom)
{
    // A thin rectangle can round to nothing: 3.1 to 3.4 becomes 3 to 3, which is empty and so
    // counts as not visible.
    return region.Intersects(RoundRect(left, top, right, bottom));
}

bool CZemKitRegion::ContainsRect(double left, double top, double right, double bottom)
{
    return region.Contains(RoundRect(left, top, right, bottom));
}

void CZemKitRegion::UnionRegion(IZemRenderRegion* other)
{
    if (CKitRegion* o = KitRegionOf(other))
        region.Op(*o, KIT_OP_UNION);
}

void CZemKitRegion::UnionPath(IZemRenderPath* path)
{
    CKitPath* p = KitPathOf(path);
    if (!p)
        return;
    // A union may add pixels outside the present region, so its bounds cannot serve as the limit
    // here; the row range in SetPath still applies.
    CKitRegion plane;
    plane.SetInfinite();
    region.Op(PathRegionWithin(*p, plane), KIT_OP_UNION);
}

void CZemKitRegion::UnionRect(double left, double top, double right, double bottom)
{
    region.Op(RoundRect(left, top, right, bottom), KIT_OP_UNION);
}

void CZemKitRegion::GetBounds(double out[4])
{
    RegionBoundsOut(region, false, out);
}
