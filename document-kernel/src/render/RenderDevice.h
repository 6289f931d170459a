#pragma once
// IZemRenderDevice: the one drawing surface of the document kernel, and the
// factory that picks an implementation for a target.
//
// Life cycle: create (factory), Attach to a target, SetRenderFlags and
// SetGamma, draw, Detach, destroy through the virtual destructor. A device
// never attached still makes paths and regions. While not attached the
// drawing slots do nothing, SaveClip answers null and GetResolution 96 dpi.
// Layers nest: each BeginLayer is paired with an EndLayer before Detach.
// Devices take no locks: one thread at a time.
//
// Geometry is in device pixels (y downwards) after the caller's transform
// unless an operation takes a matrix. Clip combine codes: 0 replace,
// 1 intersect, 2 union, 3 exclusive or, 4 exclude (old minus new),
// 5 complement (new minus old).
#include <cstdint>

#include "fonts/GlyphImage.h"
#include "render/RenderObjects.h"

class CGdiDc;

// The caller's target, read at Attach only. Target kind 1 reads width ..
// pixels; target kind 2 reads only dc.
struct RenderTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;  // 1 opaque 32-bit pixels, 2 premultiplied alpha
    int32_t stride = 0;       // bytes per row; 0: width x 4
    int32_t dpi = 0;          // both axes
    void* pixels = nullptr;   // top row first; bytes B, G, R, A
    CGdiDc* dc = nullptr;     // device context of target kind 2
};

enum ZemTargetKind : int32_t { ZEM_TARGET_BUFFER = 1, ZEM_TARGET_DC = 2 };
enum ZemDeviceKind : int32_t { ZEM_DEVICE_RASTER = 1, ZEM_DEVICE_GDIP = 2 };
enum ZemPixelFormat : int32_t { ZEM_PIXELS_OPAQUE = 1, ZEM_PIXELS_ALPHA = 2 };

// A buffer target over opaque 32-bit pixels, rows of width x 4 bytes.
inline RenderTarget OpaqueBufferTarget(void* pixels, int32_t width, int32_t height, int32_t dpi)
{
    RenderTarget target;
    target.width = width;
    target.height = height;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.stride = width * 4;
    target.dpi = dpi;
    target.pixels = pixels;
    return target;
}

enum ZemRenderFlags : int32_t {
    RF_FILTER_BITMAPS = 0x02,
    RF_ANTIALIAS = 0x04,
    RF_SMOOTH_TEXT = 0x08,
    RF_LCD_RGB = 0x10,
    RF_LCD_BGR = 0x20,
};

enum ZemClipCombine : int32_t {
    ZEM_CLIP_REPLACE = 0,
    ZEM_CLIP_INTERSECT = 1,
    ZEM_CLIP_UNION = 2,
    ZEM_CLIP_XOR = 3,
    ZEM_CLIP_EXCLUDE = 4,
    ZEM_CLIP_COMPLEMENT = 5,
};

// Glyph coverage masks are the font cache's ZemGlyphImage: mode 0 one byte
// per pixel; 1 three samples per pixel, red first; 2 blue first (width
// counts samples). Other modes are not drawn.

#pragma pack(push, 1)
struct ShadingCircle {
    double x;
    double y;
    double radius;
    uint8_t extend;     // 1: the shading continues beyond this circle
    uint8_t color[4];   // blue, green, red, alpha
};
struct ShadingVertex {
    double x;
    double y;
    uint8_t color[4];   // blue, green, red, alpha
};
#pragma pack(pop)
static_assert(sizeof(ShadingCircle) == 29 && sizeof(ShadingVertex) == 20);

// Spread: 0 pad, 1 repeat, 2 reflect. Axial extend: 0 none, 1 before the
// start, 2 after the end, 3 both. Tiling modes: 0 plain, 1 mirrored columns,
// 2 mirrored rows, 3 both.
class IZemRenderDevice {
public:
    virtual ~IZemRenderDevice() = default;
    virtual int32_t GetKind() = 0;
    virtual bool Attach(int32_t targetKind, const RenderTarget* target, bool outlineText, int32_t reserved) = 0;
    virtual bool Detach() = 0;
    // A transparent offscreen layer that later drawing goes into; the caller
    // owns the bitmap and draws it with DrawImageAt after EndLayer.
    virtual IZemRenderBitmap* BeginLayer(int32_t width, int32_t height) = 0;
    virtual void EndLayer() = 0;
    virtual int32_t PassValue(int32_t value) = 0;
    virtual void ReservedNoOp(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void GetResolution(double* x, double* y) = 0;
    virtual bool GetOutlineText() = 0;
    virtual IZemRenderBrush* GetBrush() = 0;
    virtual IZemRenderPen* GetPen() = 0;
    virtual void SetRenderFlags(int32_t flags) = 0;
    virtual int32_t GetRenderFlags() = 0;
    virtual int32_t IsFilteringBitmaps() = 0;
    virtual int32_t IsAntialiasing() = 0;
    virtual int32_t IsSmoothingText() = 0;
    virtual int32_t GetLcdMode() = 0;
    virtual void SetGamma(double gamma) = 0;
    virtual double GetGamma() = 0;
    virtual IZemRenderPath* CreatePath(IZemRenderPath* source) = 0;
    virtual void StrokePath(IZemRenderPath* path) = 0;
    virtual void FillPath(IZemRenderPath* path) = 0;
    // A copy of the clip, handed back exactly once to RestoreClip or DiscardClip.
    virtual void* SaveClip() = 0;
    virtual void RestoreClip(void* saved) = 0;
    virtual void DiscardClip(void* saved) = 0;
    virtual void GetClipBounds(double out[4]) = 0;
    virtual void ClipPath(IZemRenderPath* path, int32_t combine) = 0;
    virtual void ClipRegion(IZemRenderRegion* region, int32_t combine) = 0;
    virtual void ClipRect(double x0, double y0, double x1, double y1, int32_t combine) = 0;
    virtual IZemRenderRegion* CreateRegion() = 0;
    virtual IZemRenderBitmap* CreateBitmapFromFile(const char16_t* path) = 0;
    virtual IZemRenderBitmap* CreateBitmapFromStream(IEosStream* stream) = 0;
    virtual IZemRenderBitmap* CreateBitmapFromDib(const ZemBitmapInfo* info, const void* bits) = 0;
    virtual IZemRenderBitmap* CreateBitmap(int32_t width, int32_t height) = 0;
    virtual void DestroyObject(IZemDeviceObject* object) = 0;
    virtual void DrawImage(IZemRenderBitmap* bitmap, const double rect[4], float alpha, const CFloatMatrix* matrix) = 0;
    virtual void DrawImageAt(IZemRenderBitmap* bitmap, const double point[2], float alpha, const CFloatMatrix* matrix) = 0;
    virtual bool WantsOutlineText() = 0;
    virtual void DrawGlyphImage(const ZemGlyphImage* image, double x, double y) = 0;
    virtual void DrawGlyphPath(IZemRenderPath* path, bool fill, bool stroke) = 0;
    virtual void DrawAxialShading(int32_t spread, double period, int32_t extend, double x0, double y0, uint32_t color0,
                                  double x1, double y1, uint32_t color1) = 0;
    virtual void DrawRadialShading(int32_t spread, double period, double eccentricity, double angle,
                                   const ShadingCircle* start, const ShadingCircle* end) = 0;
    virtual void DrawGouraudTriangle(const ShadingVertex* v0, const ShadingVertex* v1, const ShadingVertex* v2) = 0;
    virtual void DrawTilingPattern(IZemRenderBitmap* tile, double xStep, double yStep, const double origin[2],
                                   const double box[4], int32_t tilingMode, const CFloatMatrix* matrix) = 0;
};

// Sets *device to null first. 0 made (not attached); 1 null target, dc or
// pixels; 7 another kind, or no device could be made for the target.
int32_t CreateRenderDevice(int32_t targetKind, const RenderTarget* target, IZemRenderDevice** device);
// Device kind 0 counts as 1; the raster device only for a target it supports.
IZemRenderDevice* NewRenderDevice(int32_t deviceKind, int32_t targetKind, const RenderTarget* target);
IZemRenderDevice* NewRenderDeviceOfKind(int32_t deviceKind);
// Whether the raster device can draw into the target.
bool SupportsTarget(int32_t targetKind, const RenderTarget* target);
// Resets the path to one closed figure: the rectangle mapped by m.
void AddTransformedRect(const CFloatMatrix& m, const double rect[4], IZemRenderPath* path);
