// Units whose picture is a content of their own: tiling patterns (a cell
// drawn into a bitmap and tiled by the device) and composite graphic units
// (drawn through a transparency layer, or into a bitmap with an alpha mask;
// small masked bitmaps are kept with the unit).
// Offscreen bitmaps are kept within a pixel limit and nesting is bounded.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "render/RenderDevice.h"

namespace {

// Offscreen bitmaps larger than this are drawn at a lower resolution.
constexpr double kMaxOffscreenPixels = 16.0 * 1024 * 1024;
constexpr int kMaxNesting = 8;
// Masked bitmaps of at most this many pixels stay with their unit.
constexpr int64_t kKeptMaskedPixels = 1024;

// Guards the masked bitmaps kept between draws (units of shared resources
// are drawn under the document's shared lock).
std::mutex& MaskedPixelsLock()
{
    static std::mutex lock;
    return lock;
}

thread_local int tNesting = 0;

struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++tNesting <= kMaxNesting) {}
    ~NestingGuard() { --tNesting; }
};

struct BitmapRelease {
    IZemRenderDevice* device;
    void operator()(IZemRenderBitmap* bitmap) const { device->DestroyObject(bitmap); }
};
using BitmapHolder = std::unique_ptr<IZemRenderBitmap, BitmapRelease>;

// The factor (at most 1) that keeps w x h within the pixel limit.
double LimitFactor(double w, double h)
{
    double pixels = w * h;
    return pixels > kMaxOffscreenPixels ? std::sqrt(kMaxOffscreenPixels / pixels) : 1.0;
}

int32_t TilingModeOf(int32_t reflect)
{
    switch (reflect) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

// Draws the content through an offscreen layer of the device's visible area,
// composited with alpha.
void DrawWithAlpha(CQuirContent& content, IZemRenderDevice* device, const CFloatMatrix& m, float alpha)
{
    if (std::fabs(alpha - 1.0f) <= 0.0001f) {
        RenderContent(content, device, m, nullptr);
        return;
    }
    double clip[4];
    device->GetClipBounds(clip);
    if (!(clip[2] > 0) || !(clip[3] > 0) || clip[2] < clip[0] || clip[3] < clip[1])
        return;
    double w = std::ceil(clip[2]), h = std::ceil(clip[3]);
    if (w * h > kMaxOffscreenPixels || w > 65536 || h > 65536)
        return;
    BitmapHolder layer(device->BeginLayer(static_cast<int32_t>(w), static_cast<int32_t>(h)), BitmapRelease{device});
    if (!layer)
        return;
    RenderContent(content, device, m, nullptr);
    device->EndLayer();
    const double origin[2] = {0.0, 0.0};
    device->DrawImageAt(layer.get(), origin, alpha, nullptr);
}

// The mask samples of an inline alpha array: the item's bytes when they hold
// at least width x height samples of the given bits.
bool ReadMaskSamples(const CQuirCompositeGraphicUnit& unit, const CQuirAlphaArray& mask, std::unique_ptr<uint8_t[]>& data,
                     int64_t& length)
{
    const int32_t bits = mask.BitsPerChannel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32)
        return false;
    CQuirFileContext* context = unit.GetFileContext();
    if (!context || mask.Data.IsEmpty())
        return false;
    uint8_t* bytes = nullptr;
    length = 0;
    if (context->ReadItem(context->GetItemKeyInfo(mask.Data.GetText(), 0), mask.Data.GetText(), &bytes, &length) != 0)
        return false;
    data.reset(bytes);
    const int64_t needed = (int64_t(mask.Width) * mask.Height * bits + 7) / 8;
    return length >= needed;
}

}  // namespace

void DrawPattern(CQuirPattern& pattern, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!device || pattern.Invisible || !pattern.CellContent)
        return;
    NestingGuard nesting;
    if (!nesting.ok)
        return;
    const CQuirCellContent& cell = *pattern.CellContent;
    if (!(cell.CellWidth > 0) || !(cell.CellHeight > 0) || !(pattern.Width > 0) || !(pattern.Height > 0))
        return;
    double scaleX = 0, scaleY = 0, shear = 0, rotation = 0, e = 0, f = 0;
    CFloatMatrix::Decompose(m, scaleX, scaleY, shear, rotation, e, f);
    double sx = std::fabs(scaleX), sy = std::fabs(scaleY);
    if (!(sx > 0) || !(sy > 0))
        return;
    // A cell beyond the pixel limit is drawn at a lower resolution and
    // scaled up by the tiling matrix.
    double k = LimitFactor(std::ceil(sx * cell.CellWidth), std::ceil(sy * cell.CellHeight));
    sx *= k, sy *= k;
    double w = std::ceil(sx * cell.CellWidth), h = std::ceil(sy * cell.CellHeight);
    if (!(w >= 1 && h >= 1 && w <= 65536 && h <= 65536))
        return;
    BitmapHolder tile(device->BeginLayer(static_cast<int32_t>(w), static_cast<int32_t>(h)), BitmapRelease{device});
    if (!tile)
        return;
    DrawWithAlpha(*pattern.CellContent, device,
                  CFloatMatrix(static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0), pattern.Alpha);
    device->EndLayer();
    double xStep = pattern.XStep ? std::fabs(*pattern.XStep) * sx : sx * cell.CellWidth;
    double yStep = pattern.YStep ? std::fabs(*pattern.YStep) * sy : sy * cell.CellHeight;
    if (!(xStep > 0) || !(yStep > 0))
        return;
    const double origin[2] = {sx * pattern.ViewportOrg.x, sy * pattern.ViewportOrg.y};
    const double area[4] = {0.0, 0.0, sx * pattern.Width, sy * pattern.Height};
    CFloatMatrix r;
    CFloatMatrix::Compose(r, scaleX / sx, rotation, shear, scaleY / sy, e, f);
    device->DrawTilingPattern(tile.get(), xStep, yStep, origin, area, TilingModeOf(pattern.ReflectMethod), &r);
}

namespace {

// The masked bitmap of the unit's content: the kept pixels of a small unit,
// else the content drawn into a bitmap whose alpha the mask's samples
// multiply (kept when it has at most 1024 pixels). Null when the mask item
// is short or unreadable.
IZemRenderBitmap* MaskedBitmap(CQuirCompositeGraphicUnit& unit, const CQuirAlphaArray& mask, int32_t w, int32_t h,
                               IZemRenderDevice* device)
{
    std::shared_ptr<const std::vector<uint32_t>> kept;
    {
        std::lock_guard<std::mutex> lock(MaskedPixelsLock());
        if (unit.MaskedWidth == w && unit.MaskedHeight == h)
            kept = unit.MaskedPixels;
    }
    if (kept) {
        IZemRenderBitmap* bitmap = device->CreateBitmap(w, h);
        if (bitmap && bitmap->GetWidth() == w && bitmap->GetHeight() == h)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t pixel = (*kept)[size_t(y) * size_t(w) + size_t(x)];
                    const uint8_t bgra[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16),
                                             uint8_t(pixel >> 24)};
                    bitmap->SetPixel(x, y, bgra);
                }
        return bitmap;
    }
    std::unique_ptr<uint8_t[]> samples;
    int64_t length = 0;
    if (!ReadMaskSamples(unit, mask, samples, length))
        return nullptr;
    const double sx = w / unit.Width, sy = h / unit.Height;
    IZemRenderBitmap* bitmap = device->BeginLayer(w, h);
    if (!bitmap)
        return nullptr;
    RenderContent(*unit.Content, device, CFloatMatrix(static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0),
                  nullptr);
    device->EndLayer();
    bitmap->MultiplyAlphaBySamples(mask.Width, mask.Height, mask.BitsPerChannel, samples.get(), length);
    if (int64_t(w) * h <= kKeptMaskedPixels && bitmap->GetWidth() == w && bitmap->GetHeight() == h) {
        auto pixels = std::make_shared<std::vector<uint32_t>>(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t bgra[4] = {0, 0, 0, 0};
                bitmap->GetPixel(x, y, bgra);
                (*pixels)[size_t(y) * size_t(w) + size_t(x)] =
                    uint32_t(bgra[0]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[3]) << 24;
            }
        std::lock_guard<std::mutex> lock(MaskedPixelsLock());
        unit.MaskedPixels = std::move(pixels);
        unit.MaskedWidth = w;
        unit.MaskedHeight = h;
    }
    return bitmap;
}

}  // namespace

void DrawComposite(CQuirCompositeGraphicUnit& unit, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!device || unit.Invisible || !unit.Content || !(unit.Width > 0) || !(unit.Height > 0))
        return;
    NestingGuard nesting;
    if (!nesting.ok)
        return;
    // A unit masked by an image resource is not drawn.
    if (unit.MaskImageObject)
        return;
    const CQuirAlphaArray* mask = unit.Mask ? unit.Mask->AlphaArray.get() : nullptr;
    if (!mask) {
        DrawWithAlpha(*unit.Content, device, m, unit.Alpha);
        return;
    }
    double maskW = mask->Width > 0 ? mask->Width : std::ceil(unit.Width);
    double maskH = mask->Height > 0 ? mask->Height : std::ceil(unit.Height);
    if (!(maskW >= 1 && maskH >= 1 && maskW <= 0x7FFFFFFF && maskH <= 0x7FFFFFFF))
        return;
    CQuirAlphaArray sized{static_cast<int32_t>(maskW), static_cast<int32_t>(maskH), mask->BitsPerChannel, mask->Data};
    double k = LimitFactor(maskW, maskH);
    double w = std::ceil(maskW * k), h = std::ceil(maskH * k);
    if (!(w >= 1 && h >= 1 && w <= 65536 && h <= 65536))
        return;
    BitmapHolder bitmap(MaskedBitmap(unit, sized, static_cast<int32_t>(w), static_cast<int32_t>(h), device),
                        BitmapRelease{device});
    if (!bitmap)
        return;
    double sx = w / unit.Width, sy = h / unit.Height;
    CFloatMatrix back;
    CFloatMatrix::Multiply(back, m,
                           CFloatMatrix(static_cast<float>(1 / sx), 0, 0, static_cast<float>(1 / sy), 0, 0));
    const double origin[2] = {0.0, 0.0};
    device->DrawImageAt(bitmap.get(), origin, unit.Alpha, &back);
}

void DropMaskedPixels(CQuirCompositeGraphicUnit& unit)
{
    std::lock_guard<std::mutex> lock(MaskedPixelsLock());
    unit.MaskedPixels.reset();
    unit.MaskedWidth = 0;
    unit.MaskedHeight = 0;
}
