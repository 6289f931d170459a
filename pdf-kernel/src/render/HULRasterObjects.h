#pragma once
// The raster device's drawing objects: the document kernel's kit pen and
// path as they are, a brush that may carry a cairo pattern (image pattern,
// image rectangle, linear gradient) and a kit bitmap whose luminosity mask
// works. Pixels are premultiplied bytes blue, green, red, alpha.
#include <cairo.h>

#include "HULRenderDevice.h"
#include "render/KitObjects.h"

using CHULRasterPen = CZemKitPen;
using CHULRasterPath = CZemKitPath;

enum HULBrushKind : int32_t { HUL_BRUSH_SOLID = 0, HUL_BRUSH_LINEAR = 4, HUL_BRUSH_LINEAR_FAILED = 5 };

class CHULRasterBrush final : public IHULRenderBrush {
public:
    KitPaint fillPaint;     // colour and flags; the shader below replaces the colour
    KitPaint strokePaint;   // the outline of solid brushes
    bool hasOutline = false;

    explicit CHULRasterBrush(int32_t kind, uint32_t argb = 0xFF000000);
    ~CHULRasterBrush() override;
    CHULRasterBrush(const CHULRasterBrush&) = delete;
    CHULRasterBrush& operator=(const CHULRasterBrush&) = delete;

    int32_t GetKind() override { return kind_; }
    void GetColor(uint8_t bgra[4]) override;
    void SetColor(uint32_t argb) override;
    // Takes over the pattern (null: none).
    void SetShader(cairo_pattern_t* shader);
    cairo_pattern_t* Shader() const { return shader_; }
    // False for a pattern cairo refused (drawing with it would break the context).
    bool Usable() const { return !shader_ || cairo_pattern_status(shader_) == CAIRO_STATUS_SUCCESS; }
    void SetKind(int32_t kind) { kind_ = kind; }

private:
    int32_t kind_;
    uint32_t color_;
    cairo_pattern_t* shader_ = nullptr;
};

class CHULRasterBitmap final : public CZemKitBitmap {
public:
    using CZemKitBitmap::CZemKitBitmap;
    IZemRenderBitmap* Clone() override;
    void MultiplyAlphaBySamples(int32_t, int32_t, int32_t, const uint8_t*, int64_t) override {}
    IZemRenderBitmap* MaskByLuminosity(IZemRenderBitmap* mask, const double* destRect, const double* sourceRect,
                                       const ZemLuminosityTransfer* transfer) override;
};

// The kit bitmap of a bitmap the raster device made, or null.
CZemKitBitmap* HULKitBitmapOf(IHULRenderBitmap* bitmap);

// Pixel rules of the raster device, on premultiplied 32-bit pixels.
inline uint32_t HULLuminance(uint32_t blue, uint32_t green, uint32_t red)
{
    return (113 * blue + 604 * green + 307 * red) >> 10;
}
// Every pixel becomes the ink (bytes blue, green, red) with coverage 255 minus
// its luminance: black opaque ink, white transparent.
void RecolourStencil(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, const uint8_t ink[3]);
// Pixels whose un-premultiplied blue, green and red all lie in [low, high]
// become transparent.
void ClearKeyedPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, const uint8_t low[3],
                      const uint8_t high[3]);
// The glyph colour table: 256 premultiplied entries for coverage through gamma.
void BuildGlyphColourTable(uint32_t argb, const uint8_t gamma[256], uint32_t table[256]);
// The paint alpha of DrawBitmap's opacity: 255 at 1 or more, else
// round(alpha x 256 - 1), at least 1.
uint8_t HULImageAlpha(double alpha);
