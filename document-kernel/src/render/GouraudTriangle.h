#pragma once
// The Gouraud triangle both devices paint: every integer pixel (j, i) of the
// triangle's box (limited to the clip bounds) that lies inside gets the
// colour of the per-channel planes at (j, i). The raster device tests the
// triangle itself; the GDI+ device the polygon of its truncated vertices.
#include "render/KitCanvas.h"
#include "render/RenderDevice.h"

void PaintGouraudTriangle(CKitCanvas& canvas, const ShadingVertex* const vertices[3], const double clip[4],
                          bool truncatedPolygon, const KitPaint& paint);
