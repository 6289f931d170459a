// The graphic-unit base when drawn: the security gate, the draw parameter's
// pen and brush, the dispatch by unit kind, and paths.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "model/QuirControls.h"
#include "model/QuirGraphics.h"
#include "parts/DocSecurity.h"
#include "parts/ControlDrawing.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "parts/PathGeometry.h"
#include "render/RenderDevice.h"
#include "storage/BracketList.h"
#include "text/TextLayout.h"

namespace {

// Maps a unit kind to the content bit RenderUnit passes to the permission check. Several kinds
// share a bit, such as paths, shadings and patterns; a kind without its own, such as the composite
// (18), gets all sixteen low bits.
int32_t ContentTypeMask(int32_t kind)
{
    switch (kind) {
    case 12: return 1;
    case 13:
    case 19:
    case 20: return 2;
    case 15: return 4;
    case 16:
    case 17: return 8;
    case 22: return 16;
    case 5:
    case 21: return 64;
    default: return 0xFFFF;
    }
}

// Releases a device object through its device.
struct DeviceObjectRelease {
    IZemRenderDevice* device;
    void operator()(IZemDeviceObject* object) const { device->DestroyObject(object); }
};
using DevicePathHolder = std::unique_ptr<IZemRenderPath, DeviceObjectRelease>;

}  // namespace

// A missing color reference or value counts as opaque black.
uint32_t ColorWord(const CQuirColorRef* color)
{
    return color && color->Value ? color->Value->GetPacked() : 0xFF000000u;
}

// Only the top byte, the alpha, changes: 0x80FF0000 at 0.5 has 128 * 0.5 = 64 and becomes
// 0x40FF0000. Fractions are cut off, so 255 at 0.5 gives 127, and the result is held within 0 to
// 255.
uint32_t ScaleColorAlpha(uint32_t argb, float alpha)
{
    if (std::fabs(alpha - 1.0f) <= 0.0001f)
        return argb;
    double scaled = std::trunc(static_cast<double>(alpha) * static_cast<double>(argb >> 24));
    uint32_t byte = scaled <= 0 ? 0u : scaled >= 255 ? 255u : static_cast<uint32_t>(scaled);
    return (argb & 0x00FFFFFFu) | byte << 24;
}

// The length that a horizontal unit vector has after the transform. Rotation does not disturb it:
// a = 0 and b = 2 give 2. Under uneven scaling the vertical factor plays no part.
double MatrixLineScale(const CFloatMatrix& m) { return std::sqrt(m.a * m.a + m.b * m.b); }

// Width, dash lengths and dash phase are multiplied by scale because the caller's path points may
// already be in device units, which the pen must match. The miter limit is passed on unscaled.
// Either the pen or the brush may be null.
void ApplyDrawParam(const DashPattern* dash, IZemRenderPen* pen, IZemRenderBrush* brush, uint32_t fillColor,
                    uint32_t strokeColor, float alpha, int32_t join, int32_t cap, double scale, double width,
                    double miterLimit)
{
    fillColor = ScaleColorAlpha(fillColor, alpha);
    strokeColor = ScaleColorAlpha(strokeColor, alpha);
    if (brush)
        brush->SetColor(fillColor);
    if (!pen)
        return;
    pen->SetColor(strokeColor);
    pen->SetWidth(scale * width);
    pen->SetLineCap(cap);
    pen->SetLineJoin(join);
    pen->SetMiterLimit(miterLimit);
    // Dash lengths are used in pairs, so an odd last entry is dropped: five entries become four,
    // and a single one leaves no pattern.
    int32_t n = dash && dash->lengths ? dash->count & ~1 : 0;
    std::unique_ptr<double[]> scaled(n >= 2 ? new (std::nothrow) double[n] : nullptr);
    // This is reached without a usable pattern and also when the array cannot be allocated, so low
    // memory costs the dashes but not the line.
    if (!scaled) {
        pen->SetDashStyle(1);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        scaled[i] = dash->lengths[i] * scale;
    pen->SetDashStyle(ZEM_DASH_CUSTOM);
    pen->SetDashPattern(scaled.get(), n, dash->phase * scale);
}

void ApplyDrawParamOf(const CQuirDrawParam* d, IZemRenderPen* pen, IZemRenderBrush* brush, float alpha, double scale)
{
    if (!d)
        return;
    ApplyDrawParam(&d->Dash, pen, brush, ColorWord(d->FillColor.get()), ColorWord(d->StrokeColor.get()), alpha,
                   d->Join, d->Cap, scale, d->Width, d->MiterLimit);
}

// The permission check sits here and not in DrawUnit, so code that needs it must come through this
// function. A refused unit is skipped without any signal to the caller.
void RenderUnit(CQuirGraphic* unit, IZemRenderDevice* device, const CFloatMatrix& matrix,
                const CQuirDrawParam* drawParam)
{
    if (!unit)
        return;
    if (device) {
        CQuirFileContext* context = unit->GetFileContext();
        CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
        // The mode flag a device was attached with marks a printing device.
        if (security && security->IsSecured() &&
            !security->CheckPermission(device->GetOutlineText() ? 3 : 1, 0, ContentTypeMask(unit->GetResourceType())))
            return;
    }
    DrawUnit(unit, device, matrix, drawParam);
}

// The box is in the unit's own coordinates, with no matrix applied, and kinds that carry a size
// start at (0, 0). On success it is also stored in the unit's Boundary, so this is not a pure
// query; on failure both Boundary and box keep their old values. Invisible units are measured too.
bool GetUnitBounds(CQuirGraphic* unit, const CQuirDrawParam* drawParam, CGeoRect& box)
{
    if (!unit)
        return false;
    bool ok = false;
    CGeoRect result(0.0, 0.0, 0.0, 0.0);
    switch (unit->GetResourceType()) {
    case 12: {
        double text[4];
        ok = GetTextUnitBounds(static_cast<CQuirTextUnit&>(*unit), text);
        result = CGeoRect(text[0], text[1], text[2], text[3]);
        break;
    }
    case 13: ok = GetPathBounds(static_cast<CQuirPath&>(*unit), drawParam, result); break;
    case 15: {
        auto& image = static_cast<CQuirImage&>(*unit);
        result.Set(0.0, 0.0, image.UnitWidth, image.UnitHeight);
        ok = true;
        break;
    }
    case 18: {
        auto& composite = static_cast<CQuirCompositeGraphicUnit&>(*unit);
        result.Set(0.0, 0.0, composite.Width, composite.Height);
        ok = true;
        break;
    }
    case 16:
    case 17: {
        auto& media = static_cast<CQuirMediaUnit&>(*unit);
        result.Set(0.0, 0.0, media.UnitWidth, media.UnitHeight);
        ok = true;
        break;
    }
    case 19: ok = GetShadingBounds(static_cast<CQuirShading&>(*unit), result); break;
    case 20: {
        auto& pattern = static_cast<CQuirPattern&>(*unit);
        result.Set(0.0, 0.0, pattern.Width, pattern.Height);
        ok = true;
        break;
    }
    case 21: {
        auto& control = static_cast<CQuirControl&>(*unit);
        result.Set(0.0, 0.0, control.Width, control.Height);
        ok = true;
        break;
    }
    case 22: {
        auto& table = static_cast<CQuirTable&>(*unit);
        result.Set(0.0, 0.0, table.Width, table.Height);
        ok = true;
        break;
    }
    default: break;
    }
    if (ok) {
        unit->Boundary = result;
        box = result;
    }
    return ok;
}

// Only paths are tested by shape. For other kinds, and for a null unit, the answer is true and
// says nothing about the position.
bool HitTestUnit(CQuirGraphic* unit, double x, double y, IZemRenderDevice* device, const CQuirDrawParam* drawParam)
{
    if (unit && unit->GetResourceType() == 13) {
        // Rounding down keeps negative positions in their own cell: -0.5 becomes -1, where a plain
        // cast would give 0. Both corners are the same point.
        int32_t rect[4] = {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)),
                           static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
        return HitTestPath(static_cast<CQuirPath&>(*unit), rect, device, drawParam);
    }
    return true;
}

void DrawUnit(CQuirGraphic* unit, IZemRenderDevice* device, const CFloatMatrix& matrix,
              const CQuirDrawParam* drawParam)
{
    if (!unit || !device || unit->Invisible)
        return;
    // The casts rely on GetResourceType matching the object's real class. A new kind needs a case
    // here and in GetUnitBounds, and one in ContentTypeMask if it has its own permission bit.
    switch (unit->GetResourceType()) {
    case 12: RenderTextUnit(static_cast<CQuirTextUnit&>(*unit), device, matrix, drawParam); break;
    case 13: DrawPath(static_cast<CQuirPath&>(*unit), device, matrix, drawParam); break;
    case 15: DrawImage(static_cast<CQuirImage&>(*unit), device, matrix); break;
    case 17: DrawVideoPoster(static_cast<CQuirVideo&>(*unit), device, matrix); break;
    case 18: DrawComposite(static_cast<CQuirCompositeGraphicUnit&>(*unit), device, matrix); break;
    case 19: DrawShading(static_cast<CQuirShading&>(*unit), device, matrix); break;
    case 20: DrawPattern(static_cast<CQuirPattern&>(*unit), device, matrix); break;
    case 21: DrawControl(static_cast<CQuirControl&>(*unit), device, matrix); break;
    case 22: DrawTable(static_cast<CQuirTable&>(*unit), device, matrix); break;
    default: break;
    }
}

bool ParseVideoBorder(CQuirVideoBorder& border)
{
    if (!border.BS)
        return true;
    // The text is moved out of the border, so it is parsed only once and later calls return at the
    // check above.
    std::unique_ptr<CWideString> text = std::move(border.BS);
    CBracketList list;
    if (!ParseBracketList(list, text->GetText()) || list.GetCount() < 3)
        return false;
    double numbers[3];
    for (int32_t i = 0; i < 3; ++i)
        if (!ReadBracketNumber(list.GetChild(i), numbers[i]))
            return false;
    // The numbers are copied only after all three have been read, so a bad third value does not
    // leave the border half updated.
    std::copy(numbers, numbers + 3, border.Numbers);
    border.Dash.clear();
    const CBracketList& dash = list.GetChild(3);
    if (dash.GetKind() == CBracketList::kList)
        for (int32_t i = 0; i < dash.GetCount(); ++i) {
            double value = 0;
            if (ReadBracketNumber(dash.GetChild(i), value))
                border.Dash.push_back(value);
        }
    return true;
}

void DrawVideoPoster(CQuirVideo& video, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    // The poster is stretched to the video's box: a video 200 wide with an image 50 wide gets a
    // horizontal factor of 4. The image sizes are divisors, which is why zero and negative ones
    // are turned away first.
    CQuirImage* image = video.Poster ? video.Poster->ImageObject : nullptr;
    if (!device || video.Invisible || !image || !(image->UnitWidth > 0) || !(image->UnitHeight > 0) ||
        !(video.UnitWidth > 0) || !(video.UnitHeight > 0))
        return;
    CFloatMatrix m;
    CFloatMatrix::Multiply(m, matrix,
                           CFloatMatrix(static_cast<float>(video.UnitWidth / image->UnitWidth), 0, 0,
                                        static_cast<float>(video.UnitHeight / image->UnitHeight), 0, 0));
    DrawImage(*image, device, m);
}

void DrawPath(CQuirPath& path, IZemRenderDevice* device, const CFloatMatrix& matrix, const CQuirDrawParam* drawParam)
{
    if (!device || !drawParam || path.Invisible)
        return;
    // Commands is filled by compiling, so the test for an empty path must come after this call.
    CompilePath(path);
    if (path.Commands.empty())
        return;
    DevicePathHolder devicePath(device->CreatePath(nullptr), DeviceObjectRelease{device});
    if (!devicePath || BuildDevicePath(path, matrix, devicePath.get()) != 0)
        return;
    // The device path already has the matrix applied, but the pen does not, so the line scale is
    // passed separately.
    ApplyDrawParamOf(drawParam, device->GetPen(), device->GetBrush(), path.Alpha, MatrixLineScale(matrix));
    // Filling comes first so that the stroke lies on top of the area's edge.
    if (path.Fill) {
        devicePath->CloseFigure();
        device->FillPath(devicePath.get());
    }
    if (path.Stroke)
        device->StrokePath(devicePath.get());
}

bool HitTestPath(CQuirPath& path, const int32_t rect[4], IZemRenderDevice* device, const CQuirDrawParam* drawParam)
{
    if (!device)
        return false;
    DevicePathHolder devicePath(device->CreatePath(nullptr), DeviceObjectRelease{device});
    // The path is built with an identity matrix, so the rectangle must be given in the path's own
    // units.
    if (!devicePath || BuildDevicePath(path, CFloatMatrix(), devicePath.get()) != 0)
        return false;
    // A rectangle touches an area when the area's region is visible in it.
    auto touches = [&](IZemRenderPath* area) {
        std::unique_ptr<IZemRenderRegion, DeviceObjectRelease> region(device->CreateRegion(),
                                                                      DeviceObjectRelease{device});
        if (!region)
            return false;
        // The point test covers a rectangle without extent, which is what HitTestUnit passes.
        region->IntersectPath(area);
        return region->IsVisibleRect(rect[0], rect[1], rect[2], rect[3]) ||
               region->IsVisiblePoint(rect[0], rect[1]);
    };
    // A path with neither fill nor stroke is still tested as an area, so it can be hit although it
    // draws nothing. The area is closed on a clone, which leaves the original figure as built for
    // the stroke test.
    if (path.Fill || !path.Stroke) {
        DevicePathHolder area(devicePath->Clone(), DeviceObjectRelease{device});
        if (area) {
            area->CloseFigure();
            if (touches(area.get()))
                return true;
        }
    }
    if (!path.Stroke)
        return false;
    IZemRenderPen* pen = device->GetPen();
    // The pen is one unit wider than the drawn line, giving half a unit of tolerance on each side:
    // a width of 1 is tested as 2. Widening replaces the path with the outline of its stroke, so
    // it has to be the last use of it. The pen is the device's own and keeps these settings.
    if (drawParam)
        ApplyDrawParam(&drawParam->Dash, pen, nullptr, 0, ColorWord(drawParam->StrokeColor.get()), 1.0f,
                       drawParam->Join, drawParam->Cap, 1.0, drawParam->Width + 1.0, drawParam->MiterLimit);
    else
        pen->SetWidth(2.0);
    devicePath->Widen(pen);
    return touches(devicePath.get());
}
