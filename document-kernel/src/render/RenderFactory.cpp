// Picking a render device for a target.
#include "render/GdipDevice.h"
#include "render/RasterDevice.h"
#include "render/RenderDevice.h"

// Supports is asked without making a device, so a target can be tested before anything is
// allocated.
bool SupportsTarget(int32_t targetKind, const RenderTarget* target)
{
    return CZemRasterDevice::Supports(targetKind, target);
}

IZemRenderDevice* NewRenderDeviceOfKind(int32_t deviceKind)
{
    if (deviceKind == 0 || deviceKind == ZEM_DEVICE_RASTER)
        return new CZemRasterDevice;
    if (deviceKind == ZEM_DEVICE_GDIP)
        return new CZemGdipDevice;
    return nullptr;
}

// Only kind 0 and the raster kind look at the target; a GDI+ request goes straight to
// NewRenderDeviceOfKind, which never sees it.
IZemRenderDevice* NewRenderDevice(int32_t deviceKind, int32_t targetKind, const RenderTarget* target)
{
    if (deviceKind == 0 || deviceKind == ZEM_DEVICE_RASTER)
        return SupportsTarget(targetKind, target) ? new CZemRasterDevice : nullptr;
    return NewRenderDeviceOfKind(deviceKind);
}

// Gives 0 with a device, 1 when the target, or the DC or pixels its kind needs, is null, and 7
// when no device results. The out pointer is cleared first, so each failure leaves null there;
// device itself must not be null.
int32_t CreateRenderDevice(int32_t targetKind, const RenderTarget* target, IZemRenderDevice** device)
{
    *device = nullptr;
    if (!target)
        return 1;
    if (targetKind == ZEM_TARGET_DC) {
        if (!target->dc)
            return 1;
        IZemRenderDevice* made = NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_DC, target);
        // GDI+ is the fallback for a DC the raster device declines; buffers have no second try.
        if (!made)
            made = NewRenderDevice(ZEM_DEVICE_GDIP, ZEM_TARGET_DC, target);
        *device = made;
        return made ? 0 : 7;
    }
    if (targetKind == ZEM_TARGET_BUFFER) {
        if (!target->pixels)
            return 1;
        *device = NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, target);
        return *device ? 0 : 7;
    }
    return 7;
}

void AddTransformedRect(const CFloatMatrix& m, const double rect[4], IZemRenderPath* path)
{
    if (!path)
        return;
    path->Reset();
    path->StartFigure();
    // Each corner is mapped by itself, so a rotating matrix gives a turned figure, not its
    // bounding box.
    auto at = [&m](double x, double y) {
        CGeoPoint p(x, y);
        CFloatMatrix::TransformPoint(m, p);
        return p;
    };
    CGeoPoint p0 = at(rect[0], rect[1]), p1 = at(rect[2], rect[1]), p2 = at(rect[2], rect[3]), p3 = at(rect[0], rect[3]);
    path->MoveTo(p0.x, p0.y);
    path->LineTo(p1.x, p1.y);
    path->LineTo(p2.x, p2.y);
    path->LineTo(p3.x, p3.y);
    path->CloseFigure();
}
