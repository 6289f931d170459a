/*
 * Feeds not-a-number, oversized, negative and near-zero values through a device's path, clip,
 * region, pen, image, shading and tiling calls. It works on the abstract interface and checks no
 * results itself, so the caller judges the outcome, for example by drawing something ordinary
 * afterwards.
 */
#pragma once
// Coordinates a damaged page could hand a device: nothing may crash, hang or
// leave the device unable to draw. Ends with the clip reset to the surface
// and a solid pen.
#include <cmath>
#include <memory>

#include "render/RenderDevice.h"

inline void DrawHostileGeometry(IZemRenderDevice& d)
{
    // 1e30 still fits a float but is far beyond a 32-bit integer, so conversions to whole pixels
    // are put to the test.
    const double nan = std::nan(""), huge = 1e30;
    std::unique_ptr<IZemRenderPath> p(d.CreatePath(nullptr));
    p->MoveTo(nan, 0);
    p->LineTo(10, nan);
    p->LineTo(huge, -huge);
    p->AddEllipse(-huge, -huge, 2 * huge, 2 * huge);
    p->AddRectangle(-1e9, -1e9, 2e9, 2e9);
    const double arc[4] = {-huge, 0, huge, nan};
    p->AddArc(arc, nan, 1e300, nullptr);
    d.GetPen()->SetWidth(nan);
    d.StrokePath(p.get());
    d.FillPath(p.get());
    // The same broken path goes on to the clip and the region, so each of them meets these points
    // too.
    d.ClipPath(p.get(), ZEM_CLIP_INTERSECT);
    std::unique_ptr<IZemRenderRegion> region(d.CreateRegion());
    region->IntersectPath(p.get());
    region->UnionRect(nan, nan, huge, huge);
    double b[4];
    region->GetBounds(b);
    const double dash[2] = {nan, -1};
    d.GetPen()->SetDashPattern(dash, 2, nan);
    d.GetPen()->SetDashStyle(ZEM_DASH_CUSTOM);
    d.StrokePath(p.get());
    const CFloatMatrix bad(float(nan), 0, 0, float(nan), 0, 0);
    std::unique_ptr<IZemRenderBitmap> image(d.CreateBitmap(2, 2));
    const double rect[4] = {0, 0, huge, nan};
    d.DrawImage(image.get(), rect, 1, &bad);
    d.DrawAxialShading(1, nan, 3, 0, 0, 0xFF000000, huge, nan, 0xFFFFFFFF);
    ShadingCircle c0{nan, 0, huge, 1, {0, 0, 0, 255}}, c1{0, huge, 1, 1, {0, 0, 0, 255}};
    d.DrawRadialShading(1, huge, nan, nan, &c0, &c1);
    ShadingVertex v0{nan, 0, {0, 0, 0, 255}}, v1{huge, 0, {0, 0, 0, 255}}, v2{0, -huge, {0, 0, 0, 255}};
    d.DrawGouraudTriangle(&v0, &v1, &v2);
    const double origin[2] = {nan, 0}, box[4] = {-huge, -huge, huge, huge};
    d.DrawTilingPattern(image.get(), 1e-9, nan, origin, box, 3, &bad);
    // Replaces the clip, as intersecting could not undo what ClipPath left behind.
    d.ClipRect(0, 0, 1e6, 1e6, ZEM_CLIP_REPLACE);
    d.GetPen()->SetDashStyle(0);
    d.GetPen()->SetWidth(1);
}
