// Clip sets of page objects: binding, bounds, equality and the device clip.
#include <cmath>

#include "model/ModelUtilities.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"
#include "parts/PathGeometry.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/Diagnostics.h"

namespace {

// The mark for "no bounds" is 0, 0, -1, -1, with right and bottom lying before left and top. A box
// of size zero at the origin is 0, 0, 0, 0 and does not count as empty.
bool IsEmptyClipBox(const CGeoRect& r)
{
    return std::fabs(r.left) <= 0.0001 && std::fabs(r.top) <= 0.0001 && std::fabs(r.right + 1) <= 0.0001 &&
           std::fabs(r.bottom + 1) <= 0.0001;
}

bool IsIdentity(const CFloatMatrix& m) { return MatricesEqual(m, CFloatMatrix()); }

// The unit's own box is carried through the area's CTM. Only units of type 13 (paths) give bounds;
// an unbound area, or a unit of type 12, which BindClipSet also accepts, gives the empty box.
CGeoRect ClipAreaBounds(const CQuirClipArea& area)
{
    CGeoRect box(0.0, 0.0, 0.0, 0.0);
    if (area.Unit && area.Unit->GetResourceType() == 13 && GetUnitBounds(area.Unit, area.DrawParamObject, box)) {
        CGeoRect mapped;
        CFloatMatrix::TransformRectBounds(mapped, box, area.CTM);
        return mapped;
    }
    return EmptyClipBox();
}

// A warning is dropped silently when the container has no file context or the context has no
// diagnostics.
void ReportClipProblem(CQuirResourceHolder* container, int32_t code, int32_t id)
{
    if (CQuirFileContext* context = container->GetFileContext())
        if (CQuirDiagnostics* diagnostics = context->GetDiagnostics())
            diagnostics->ReportWarning(code, id);
}

}  // namespace

// Turns the IDs stored in the areas into object pointers. The bounds, equality and device
// functions below read only those pointers, so binding has to come first. A reference that cannot
// be resolved leads to a warning, not a failure, and the result is still 0.
int32_t BindClipSet(CQuirClips* clips, CQuirResourceHolder* container, CQuirDrawParam* defaultDrawParam)
{
    if (!clips || clips->Area.empty())
        return 0;
    if (!container)
        return 5;
    for (CQuirClipArea& area : clips->Area) {
        CQuirResourceObject* unit = LookupResource(container, 0, area.PageObject);
        int32_t kind = unit ? unit->GetResourceType() : 0;
        if (kind == 12 || kind == 13) {
            area.Unit = static_cast<CQuirGraphic*>(unit);
        } else {
            // The area stays in the list without a unit: it adds no shape to the clip but still
            // counts towards the number of areas.
            area.Unit = nullptr;
            ReportClipProblem(container, 1132, area.PageObject);
        }
        area.DrawParamObject = nullptr;
        // An ID of 0 means that no draw parameter was named, so the pointer stays null without a
        // warning. A nonzero ID that cannot be resolved falls back to the caller's default and
        // reports 1133.
        if (area.DrawParam != 0) {
            CQuirResourceObject* drawParam = LookupResource(container, 8, area.DrawParam);
            if (drawParam && drawParam->GetResourceType() == 8) {
                area.DrawParamObject = static_cast<CQuirDrawParam*>(drawParam);
            } else {
                area.DrawParamObject = defaultDrawParam;
                ReportClipProblem(container, 1133, area.DrawParam);
            }
        }
    }
    return 0;
}

// The record is cast without a check, so it must point to a CQuirClipArea.
CGeoRect GetClipRecordBounds(const void* record)
{
    return record ? ClipAreaBounds(*static_cast<const CQuirClipArea*>(record)) : EmptyClipBox();
}

void GetClipSetBounds(const CQuirClips* clips, CGeoRect& bounds)
{
    CGeoRect result = EmptyClipBox();
    bool any = false;
    for (const CQuirClipArea& area : clips ? clips->Area : std::vector<CQuirClipArea>()) {
        CGeoRect box = ClipAreaBounds(area);
        if (IsEmptyClipBox(box))
            continue;
        // The first real box replaces the empty mark instead of being joined with it. Joined with
        // 0, 0, -1, -1, a box from 10 to 20 would grow to reach from 0 to 20.
        if (!any) {
            result = box;
            any = true;
            continue;
        }
        result.left = std::min(result.left, box.left), result.top = std::min(result.top, box.top);
        result.right = std::max(result.right, box.right), result.bottom = std::max(result.bottom, box.bottom);
    }
    bounds = result;
}

// Areas are compared position by position, and by bound pointers instead of IDs, so both sets must
// have been bound first. Two null sets do not count as equal.
bool ClipSetsEqual(const CQuirClips* a, const CQuirClips* b)
{
    if (!a || !b)
        return false;
    if (a->Area.size() != b->Area.size())
        return false;
    for (size_t i = 0; i < a->Area.size(); ++i) {
        const CQuirClipArea& x = a->Area[i];
        const CQuirClipArea& y = b->Area[i];
        if (!MatricesEqual(x.CTM, y.CTM) || x.DrawParamObject != y.DrawParamObject || x.Unit != y.Unit)
            return false;
    }
    return true;
}

// The caller owns the returned path and releases it with DestroyObject. Null stands both for a
// failure and for an area that has no shape to clip with, and the callers here treat the two
// alike.
IZemRenderPath* BuildClipDevicePath(CQuirClips* clips, int32_t index, IZemRenderDevice* device,
                                    const CFloatMatrix& m)
{
    if (!clips || !device || index < 0 || static_cast<size_t>(index) >= clips->Area.size())
        return nullptr;
    const CQuirClipArea& area = clips->Area[index];
    // Text units give their glyph outlines once text is drawn; until then
    // only paths shape a clip.
    if (!area.Unit || area.Unit->GetResourceType() != 13)
        return nullptr;
    CFloatMatrix combined = m;
    if (!IsIdentity(area.CTM))
        CFloatMatrix::Multiply(combined, m, area.CTM);
    IZemRenderPath* path = device->CreatePath(nullptr);
    if (!path)
        return nullptr;
    auto& unit = static_cast<CQuirPath&>(*area.Unit);
    BuildDevicePath(unit, combined, path);
    // Fill goes before stroke: a unit with both clips with its interior, and the line width adds
    // nothing.
    if (unit.Fill)
        return path;
    // A unit that is only stroked clips with the body of its line, which Widen makes from the pen
    // set up out of the draw parameter. Without a draw parameter the path is returned unwidened.
    if (unit.Stroke) {
        if (area.DrawParamObject) {
            const CQuirDrawParam* d = area.DrawParamObject;
            ApplyDrawParam(&d->Dash, device->GetPen(), nullptr, 0, 0, 1.0f, d->Join, d->Cap,
                           MatrixLineScale(combined), d->Width, d->MiterLimit);
            path->Widen(device->GetPen());
        }
        return path;
    }
    // A unit neither filled nor stroked shapes nothing, but its path already exists and has to be
    // released here.
    device->DestroyObject(path);
    return nullptr;
}

// The areas act as a union, so one that holds the point is enough. The paths are built with an
// identity matrix, so the point must be given in the clip set's own coordinates.
bool ClipSetContainsPoint(CQuirClips* clips, IZemRenderDevice* device, double x, double y)
{
    if (!clips || !device)
        return false;
    for (int32_t i = 0; i < clips->GetCount(); ++i) {
        IZemRenderPath* path = BuildClipDevicePath(clips, i, device, CFloatMatrix());
        if (!path)
            continue;
        bool inside = path->IsVisible(x, y);
        device->DestroyObject(path);
        if (inside)
            return true;
    }
    return false;
}

IZemRenderRegion* BuildClipUnionRegion(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!clips || !device || clips->Area.empty())
        return nullptr;
    IZemRenderRegion* region = device->CreateRegion();
    if (!region)
        return nullptr;
    // The region is cut down to nothing before the unions, because whatever it covered beforehand
    // would otherwise remain part of the clip. The caller owns the returned region.
    region->IntersectRect(0, 0, 0, 0);
    for (int32_t i = 0; i < clips->GetCount(); ++i)
        if (IZemRenderPath* path = BuildClipDevicePath(clips, i, device, m)) {
            region->UnionPath(path);
            device->DestroyObject(path);
        }
    return region;
}

void ApplyClipSet(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!clips || !device || clips->Area.empty())
        return;
    // A single area needs no region, as its path can cut the device clip directly. Both routes
    // intersect, so a clip already set on the device stays in force.
    if (clips->Area.size() == 1) {
        if (IZemRenderPath* path = BuildClipDevicePath(clips, 0, device, m)) {
            device->ClipPath(path, ZEM_CLIP_INTERSECT);
            device->DestroyObject(path);
        }
        return;
    }
    if (IZemRenderRegion* region = BuildClipUnionRegion(clips, device, m)) {
        device->ClipRegion(region, ZEM_CLIP_INTERSECT);
        device->DestroyObject(region);
    }
}
