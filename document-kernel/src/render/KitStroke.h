#pragma once
// The outline of a stroke as a fillable path: what cairo does not hand out.
// The result is a set of closed polygons of one orientation, filled by the
// winding rule: one quadrilateral per flattened segment, plus joins and caps,
// after the paint's dash pattern. A hairline is one unit wide.
#include "render/KitPaint.h"
#include "render/KitPath.h"

CKitPath StrokeOutline(const CKitPath& path, const KitPaint& paint);
