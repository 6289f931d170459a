#pragma once
// IHULRenderDevice: the PDF kernel's drawing surface. Kind 1 draws into 32-bit
// pixels with the raster kit (cairo and pixman); kind 2, the GDI device,
// draws on a DC of the GDI layer, printers included (HULGdiDevice.h). The device objects are the document kernel's (RenderObjects.h)
// under the PDF kernel's names; a device takes back only objects it made.
//
// Contexts: CreateContext returns an opaque drawing context that every drawing
// slot takes first; while a layer is open the top layer is drawn into instead.
// A device locks itself around the operations that share its scratch buffers;
// callers do not call Lock and Unlock. Drawing slots do nothing when there is
// neither a context nor a layer, or when a required argument is null.
//
// Rectangles are four doubles (x0, y0, x1, y1) whose corners may come in any
// order. Brush colours are bytes blue, green, red, alpha; colour keys and ink
// colours three bytes blue, green, red; glyph colours 0xAARRGGBB words.
#include <cstdint>

#include "render/RenderDevice.h"
#include "render/RenderObjects.h"

using IHULRenderPath = IZemRenderPath;
using IHULRenderPen = IZemRenderPen;
using IHULRenderBrush = IZemRenderBrush;
using IHULRenderBitmap = IZemRenderBitmap;
using HULBitmapInfo = ZemBitmapInfo;

// Print options handed down while printing through the GDI device; the raster
// device ignores them.
struct HULPrintOptions {
    int32_t outputMode;     // 1: PostScript pass-through allowed for stencils
    int32_t stencilMethod;  // 0 regions, 1 image mask, 2 stencil raster operation
    int32_t flags;          // 0x1 banding, 0x100 banded images subsampled
};
static_assert(sizeof(HULPrintOptions) == 12);

// One glyph's 8-bit coverage, rows top-down, pitch bytes apart.
struct HULGlyphMask {
    int32_t reserved;
    int32_t width;
    int32_t height;
    int32_t pitch;
    const uint8_t* coverage;
};

enum HULDeviceKind : int32_t { HUL_DEVICE_RASTER = 1, HUL_DEVICE_GDI = 2 };
enum HULTargetKind : int32_t { HUL_TARGET_BUFFER = 1, HUL_TARGET_DC = 2 };
enum HULBlendMode : int32_t {
    HUL_BLEND_NORMAL = 0, HUL_BLEND_MULTIPLY = 2, HUL_BLEND_SCREEN = 3, HUL_BLEND_OVERLAY = 4,
    HUL_BLEND_DARKEN = 5, HUL_BLEND_LIGHTEN = 6, HUL_BLEND_COLOR_DODGE = 7, HUL_BLEND_COLOR_BURN = 8,
    HUL_BLEND_HARD_LIGHT = 9, HUL_BLEND_SOFT_LIGHT = 10, HUL_BLEND_DIFFERENCE = 11, HUL_BLEND_EXCLUSION = 12,
};
// The raster operation that marks a 1-bit stencil painted in the ink colour.
constexpr uint32_t HUL_ROP_STENCIL = 0xB8074A;
constexpr int32_t HUL_SMOOTH_ANTIALIAS = 4;

class IHULRenderDevice {
public:
    virtual ~IHULRenderDevice() = default;
    virtual int32_t GetKind() = 0;
    // A transparent layer that later drawing goes into; the caller owns it and
    // composites it with DrawBitmap or DrawBitmapDarken after EndLayer.
    virtual IHULRenderBitmap* BeginLayer(int32_t width, int32_t height) = 0;
    virtual void EndLayer() = 0;
    virtual void* CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY) = 0;
    virtual void ReleaseContext(void* context) = 0;
    virtual void* BeginPageBuffer(void* context, double x0, double y0, double x1, double y1) = 0;
    virtual void* EndPageBuffer() = 0;
    virtual void SetLayerOrigin(void* context, int32_t dx, int32_t dy) = 0;
    virtual void SetBlendMode(void* context, int32_t mode) = 0;
    virtual int32_t SaveState(void* context) = 0;
    virtual void RestoreState(void* context, int32_t state, bool print, const HULPrintOptions* options) = 0;
    virtual void GetPageBufferResolution(double* x, double* y) = 0;
    virtual bool QueryReserved() = 0;
    virtual bool IsYAxisDown() = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual IHULRenderBitmap* GetPageBufferBitmap() = 0;
    virtual bool IsPageBufferActive() = 0;
    virtual void SetGamma(double gamma) = 0;
    virtual double GetGamma() = 0;
    virtual IHULRenderPath* CreatePath(IHULRenderPath* source) = 0;
    virtual void ClipRect(void* context, const double rect[4], int32_t combine, bool print,
                          const HULPrintOptions* options) = 0;
    virtual void ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode, int32_t smoothing,
                          int32_t tolerance, bool print, const HULPrintOptions* options) = 0;
    virtual void ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                              int32_t fillMode, bool print, const HULPrintOptions* options) = 0;
    virtual void GetClipBounds(void* context, double rect[4], bool print, const HULPrintOptions* options) = 0;
    virtual void DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing, bool print,
                               const HULPrintOptions* options) = 0;
    virtual void StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing, bool print,
                            const HULPrintOptions* options) = 0;
    virtual void FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                               int32_t smoothing, bool print, const HULPrintOptions* options) = 0;
    virtual void FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode,
                          int32_t smoothing, bool print, const HULPrintOptions* options, bool precise,
                          bool withOutline) = 0;
    virtual void FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen, IHULRenderPath* path,
                                   int32_t fillMode, int32_t smoothing, bool print, const HULPrintOptions* options,
                                   bool forceWinding) = 0;
    virtual IHULRenderBitmap* CreateBitmapFromDib(const HULBitmapInfo* info, const void* bits) = 0;
    virtual IHULRenderBitmap* CreateBitmap(int32_t width, int32_t height) = 0;
    virtual void DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool print,
                            const HULPrintOptions* options) = 0;
    virtual void DrawDib(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, bool print,
                         const HULPrintOptions* options) = 0;
    virtual void DrawDibParallelogram(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                                      const double points[6], const double source[4], const HULBitmapInfo* info,
                                      const void* bits, bool print, const HULPrintOptions* options) = 0;
    virtual void DrawDibKeyed(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3], const double rect[4],
                              const double source[4], const HULBitmapInfo* info, const void* bits, bool print,
                              const HULPrintOptions* options) = 0;
    virtual void DrawDibRect(void* context, const double rect[4], const double source[4], const HULBitmapInfo* info,
                             const void* bits, bool print, const HULPrintOptions* options) = 0;
    virtual void DrawDibTransformed(void* context, const CFloatMatrix* matrix, const HULBitmapInfo* info,
                                    const void* bits, const uint8_t ink[3], uint32_t rop, bool print,
                                    const HULPrintOptions* options, bool encoded) = 0;
    virtual void DrawDibAt(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                           const uint8_t ink[3], uint32_t rop, bool print, const HULPrintOptions* options) = 0;
    virtual void DrawDibMasked(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                               double maskX, double maskY, const HULBitmapInfo* maskInfo, const void* maskBits,
                               uint32_t color, bool print, const HULPrintOptions* options) = 0;
    virtual void DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap,
                                  bool print, const HULPrintOptions* options) = 0;
    virtual void DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb) = 0;
    virtual IHULRenderBrush* CreateSolidBrush(const uint8_t bgra[4]) = 0;
    virtual IHULRenderBrush* CreateTextureBrush(IHULRenderBitmap* bitmap, int32_t unused,
                                                const CFloatMatrix* matrix) = 0;
    virtual IHULRenderBrush* CreateTextureRectBrush(IHULRenderBitmap* bitmap, int32_t unused, double x, double y,
                                                    double width, double height) = 0;
    virtual IHULRenderBrush* CreateLinearGradientBrush(const double point1[2], const double point2[2],
                                                       const uint8_t color1[3], const uint8_t color2[3]) = 0;
    virtual IHULRenderBrush* CreateEllipseGradientBrush(double x0, double y0, double x1, double y1,
                                                        const double centre[2]) = 0;
    virtual IHULRenderPen* CreatePen(void* context) = 0;
};

// Type 0 or 1: the raster device; 2: the GDI device; any other: null.
IHULRenderDevice* NewHULRenderDevice(int32_t type);

// The largest bitmap a device makes from page values (layers, images, glyphs).
constexpr int64_t HUL_MAX_BITMAP_BYTES = int64_t(1) << 30;
// Whether a width x height 32-bit bitmap is within HUL_MAX_BITMAP_BYTES.
bool HULBitmapSizeAllowed(int64_t width, int64_t height);

// The page loop the document runs for each page: a context on the target,
// a page buffer over bufferRect when given, drawPage(context, dpiX, dpiY),
// the buffer copied back, the context released. False when no context.
template <class DrawPage>
bool DrawPageThroughDevice(IHULRenderDevice& device, int32_t targetKind, void* target, const double* bufferRect,
                           DrawPage drawPage)
{
    double dpiX = 72, dpiY = 72;
    void* context = device.CreateContext(targetKind, target, &dpiX, &dpiY);
    if (!context)
        return false;
    void* page = context;
    if (bufferRect)
        page = device.BeginPageBuffer(context, bufferRect[0], bufferRect[1], bufferRect[2], bufferRect[3]);
    drawPage(page ? page : context, dpiX, dpiY);
    if (device.IsPageBufferActive())
        device.EndPageBuffer();
    device.ReleaseContext(context);
    return true;
}

// A transparency group drawn through a device as the content interpreter
// draws one: save, layer, optional backdrop, clip, origin, content, then the
// layer composited at (x, y) with the opacity (Multiply groups darken-multiply).
// Returns the layer bitmap when the group is a soft mask (asMask), else null
// after compositing and deleting it.
struct HULGroupPlacement {
    int32_t x, y, width, height;
    double opacity;
    int32_t blendMode;
    const uint8_t* backdrop;  // bytes blue, green, red, alpha, or null
    bool asMask;
};
template <class DrawContent>
IHULRenderBitmap* DrawTransparencyGroup(IHULRenderDevice& device, void* context, const HULGroupPlacement& group,
                                        DrawContent drawContent)
{
    int32_t state = device.SaveState(context);
    IHULRenderBitmap* layer = device.BeginLayer(group.width, group.height);
    if (!layer) {
        device.RestoreState(context, state, false, nullptr);
        return nullptr;
    }
    double whole[4] = {0, 0, double(group.width), double(group.height)};
    if (group.asMask && group.backdrop) {
        if (IHULRenderBrush* brush = device.CreateSolidBrush(group.backdrop)) {
            device.FillRectangle(context, brush, whole, 0, 3, false, nullptr);
            delete brush;
        }
    }
    device.ClipRect(context, whole, 0, false, nullptr);
    device.SetLayerOrigin(context, -group.x, -group.y);
    drawContent();
    device.EndLayer();
    device.RestoreState(context, state, false, nullptr);
    if (group.asMask)
        return layer;
    if (group.blendMode == HUL_BLEND_MULTIPLY)
        device.DrawBitmapDarken(context, group.x, group.y, group.opacity, layer, false, nullptr);
    else
        device.DrawBitmap(context, group.x, group.y, group.opacity, layer, false, nullptr);
    delete layer;
    return nullptr;
}
