// The GDI+ flavour of the device region.
#include <cmath>

#include "render/GdipObjects.h"

namespace {

// Rounds to the nearest pixel edge with halves going down, so pixel i belongs to a span when left
// <= i + 0.5 < right. For example, a left edge of 2.5 gives ceil(2.0) = 2 and keeps pixel 2, while
// a right edge of 2.5 also gives 2 and leaves it out.
int32_t PixelCentreEdge(double v)
{
    double e = std::ceil(v - 0.5);
    // The negated test also catches NaN, which becomes INT32_MIN. Both limits come before the cast
    // because converting an out-of-range double to an integer is undefined.
    if (!(e > double(INT32_MIN)))
        return INT32_MIN;
    if (e >= double(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(e);
}

CKitRegion PlaneRegion()
{
    CKitRegion plane;
    plane.SetInfinite();
    return plane;
}

CKitRegion PathPixels(IZemRenderPath* path)
{
    CKitRegion out;
    if (CZemGdipPath* p = GdipPathOf(path))
        out.SetPath(p->ToKitPath(), PlaneRegion().Bounds());
    return out;
}

}  // namespace

KitIRect PixelCentreRect(double left, double top, double right, double bottom)
{
    return MapRectEdges(left, top, right, bottom, PixelCentreEdge);
}

CKitRegion CZemGdipRegion::Pixels() const
{
    return infinite ? PlaneRegion() : region;
}

void CZemGdipRegion::Combine(const CKitRegion& other, bool otherInfinite, int32_t combine)
{
    CKitRegion mine = Pixels();
    CKitRegion theirs = otherInfinite ? PlaneRegion() : other;
    static const KitRegionOp ops[] = {KIT_OP_REPLACE, KIT_OP_INTERSECT, KIT_OP_UNION, KIT_OP_XOR, KIT_OP_DIFFERENCE,
                                      KIT_OP_REVERSE_DIFFERENCE};
    if (combine < 0 || combine > 5)
        return;
    // The codes 0 to 5 index the table directly, so its order is part of the interface. Other
    // codes have already returned with the region untouched.
    mine.Op(theirs, ops[combine]);
    infinite = mine.IsInfinite();
    region = mine;
}

void CZemGdipRegion::CombineRegion(IZemRenderRegion* other, int32_t combine)
{
    if (auto* o = dynamic_cast<CZemGdipRegion*>(other))
        Combine(o->region, o->infinite, combine);
}

void CZemGdipRegion::CombinePath(IZemRenderPath* path, int32_t combine)
{
    // A path of another kind leaves the region alone; combining it as an empty shape would wipe
    // the region on a replace or intersect.
    if (GdipPathOf(path))
        Combine(PathPixels(path), false, combine);
}

void CZemGdipRegion::CombineRect(double left, double top, double right, double bottom, int32_t combine)
{
    CKitRegion r;
    r.SetRect(PixelCentreRect(left, top, right, bottom));
    Combine(r, false, combine);
}

bool CZemGdipRegion::IsVisiblePoint(double x, double y)
{
    if (infinite)
        return true;
    // The point stands for the pixel that holds it: 3.7 becomes 3.5 and then 3, and -0.2 becomes
    // -0.5 and then -1.
    return region.ContainsPoint(PixelCentreEdge(std::floor(x) + 0.5), PixelCentreEdge(std::floor(y) + 0.5));
}

bool CZemGdipRegion::IsVisibleRect(double left, double top, double right, double bottom)
{
    KitIRect r = PixelCentreRect(left, top, right, bottom);
    return infinite ? (r.left < r.right && r.top < r.bottom) : region.Intersects(r);
}

bool CZemGdipRegion::ContainsRect(double left, double top, double right, double bottom)
{
    // The rectangle is inside when it is not visible in the complement.
    CZemGdipRegion complement = *this;
    // Code 5 is the reverse difference with the whole plane, which leaves everything outside this
    // region.
    complement.Combine(CKitRegion(), true, 5);
    return !complement.IsVisibleRect(left, top, right, bottom);
}

void CZemGdipRegion::GetBounds(double out[4])
{
    RegionBoundsOut(region, infinite, out);
}
