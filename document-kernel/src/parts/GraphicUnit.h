#pragma once
// What every graphic unit shares when it is drawn: the security check of the
// unit's content type before it reaches the device, and the device's pen and
// brush from a draw parameter.
#include <cstdint>

class CFloatMatrix;
class CQuirDrawParam;
class CQuirGraphic;
class IZemRenderBrush;
class IZemRenderDevice;
class IZemRenderPen;

// Draws the unit unless the document's security refuses it (print when the
// device prints, else view) for the unit's segment and content type: 1 text,
// 2 paths, shadings and patterns, 4 images, 8 audio and video, 16 tables,
// 64 forms and controls, 0xFFFF any other kind.
void RenderUnit(CQuirGraphic* unit, IZemRenderDevice* device, const CFloatMatrix& matrix,
                const CQuirDrawParam* drawParam);

void ApplyDrawParam(const double* dash, int32_t dashCount, IZemRenderPen* pen, IZemRenderBrush* brush,
                    uint32_t fillColor, uint32_t strokeColor, float alpha, int32_t join, int32_t cap, double scale,
                    double width, double miterLimit);
