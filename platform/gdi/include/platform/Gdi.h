#pragma once
// The GDI layer: what the render devices use of a device context, kept in
// memory. A CGdiDc has one selected bitmap: a DIB section (bits the caller can
// reach: 16 bits 5-5-5, 24 or 32 bits per pixel; rows bottom-up unless the
// height it was made with is negative) or a compatible bitmap (32 bits, no
// DIB). A DC may have a clip region (device pixels) and a viewport origin
// (added to logical coordinates). Colours at this layer are COLORREFs,
// 0x00BBGGRR. Objects are used by one thread at a time; a DC does not own the
// bitmap selected into it.
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/BmpFile.h"

// A header of an uncompressed bitmap: 40 bytes, one plane.
GdiBitmapInfoHeader GdiDibHeader(int32_t width, int32_t height, uint16_t bitCount);

// The header and its colour table (entries 0x00RRGGBB, as many as it says).
struct GdiBitmapInfo {
    GdiBitmapInfoHeader header;
    uint32_t colors[1];
};

struct GdiDibSection {
    int32_t width = 0;
    int32_t height = 0;  // as made: negative for top-down rows
    int32_t bitCount = 0;
    int32_t rowBytes = 0;
    uint8_t* bits = nullptr;
};

constexpr uint32_t GDI_CLR_INVALID = 0xFFFFFFFFu;
constexpr int GDI_LOGPIXELSX = 88;
constexpr int GDI_LOGPIXELSY = 90;

class CGdiBitmap {
public:
    // A DIB section of 16, 24 or 32 bits, uncompressed, both sides at most
    // 32767; null otherwise. The bits start zeroed.
    static std::unique_ptr<CGdiBitmap> CreateDibSection(const GdiBitmapInfoHeader& header);
    // The same with every byte of the bits holding fill.
    static std::unique_ptr<CGdiBitmap> CreateDibSection(const GdiBitmapInfoHeader& header, uint8_t fill);
    // A device-dependent bitmap: 32 bits kept inside, no DIB section.
    static std::unique_ptr<CGdiBitmap> CreateCompatible(int32_t width, int32_t height);

    // False for a compatible bitmap.
    bool GetDibSection(GdiDibSection& out) const;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t BitCount() const { return bitCount_; }
    bool TopDown() const { return topDown_; }
    int32_t RowBytes() const { return rowBytes_; }
    // Row y counted from the top of the picture, whatever the memory order.
    uint8_t* Row(int32_t y)
    {
        if (untouched_)
            FillBits();
        if (reached_)
            reached_[y] = 1;
        return bits_.get() + int64_t(topDown_ ? y : height_ - 1 - y) * rowBytes_;
    }
    // From now on the rows handed out are noted (by Row, and every row by
    // GetDibSection), so that a reader of the whole picture can pass over the
    // rows nothing reached: they hold what they held at this call.
    void NoteReachedRows();
    // Whether row y was handed out since NoteReachedRows; true when no rows are noted.
    bool RowReached(int32_t y) const { return !reached_ || reached_[y] != 0; }
    // The bits are given their first value when first reached (GetDibSection,
    // Row, the pixels), so a bitmap nothing draws on costs no memory. True
    // while nothing has reached them: they all hold their first value.
    bool Untouched() const { return untouched_; }
    // 0x00RRGGBB of the pixel; the caller keeps x and y inside.
    uint32_t GetRgb(int32_t x, int32_t y);
    void SetRgb(int32_t x, int32_t y, uint32_t rgb);

private:
    CGdiBitmap() = default;
    void FillBits() const;
    struct FreeBits {
        void operator()(uint8_t* bits) const noexcept;
    };
    // Large bits lie on huge pages where the system offers them (AllocateBits).
    static uint8_t* AllocateBits(size_t size, bool zeroed);
    std::unique_ptr<uint8_t[], FreeBits> bits_;
    std::unique_ptr<uint8_t[]> reached_;  // a byte a row while rows are noted
    mutable bool untouched_ = false;
    uint8_t fill_ = 0;
    int32_t width_ = 0, height_ = 0, bitCount_ = 32, rowBytes_ = 0;
    bool topDown_ = true;
    bool dib_ = false;
};

// A region of whole device pixels.
class CGdiRegion {
public:
    CGdiRegion();
    CGdiRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
    CGdiRegion(const CGdiRegion& other);
    CGdiRegion& operator=(const CGdiRegion& other);
    ~CGdiRegion();

    // Combine modes: 1 and, 2 or, 3 xor, 4 diff, 5 copy.
    void Combine(const CGdiRegion& other, int mode);
    void Offset(int32_t dx, int32_t dy);
    bool Contains(int32_t x, int32_t y) const;
    bool IsEmpty() const;
    // (left, top, right, bottom); all zero when empty.
    void GetBox(int32_t box[4]) const;
    // Whether the rectangle (not empty) lies wholly inside.
    bool ContainsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // The pixman region, made from the rectangle form when first asked for
    // (so a region shared between threads is asked for it by one first).
    pixman_region32_t* Native();
    const pixman_region32_t* Native() const;

private:
    // A region of at most one rectangle is kept as that rectangle, without a
    // call into pixman (whose library loads on first use); others as a
    // pixman region.
    void MakeNative() const;
    void DropNative();
    // Combines two rectangles when the result is one (false: pixman does).
    bool CombineRects(const CGdiRegion& other, int mode);

    mutable bool native_ = false;
    int32_t box_[4] = {};  // the rectangle form: all zero when empty
    mutable pixman_region32_t region_;  // the pixman form (initialised only then)
};

struct CGdiBrush;
struct CGdiPen;

// Escape numbers a DC may answer.
constexpr int32_t GDI_QUERYESCSUPPORT = 8;
constexpr int32_t GDI_POSTSCRIPT_PASSTHROUGH = 4115;
constexpr int GDI_SP_ERROR = -1;

class CGdiDc {
public:
    explicit CGdiDc(int32_t dpiX = 96, int32_t dpiY = 96) : dpiX_(dpiX), dpiY_(dpiY) {}
    virtual ~CGdiDc();
    CGdiDc(const CGdiDc&) = delete;
    CGdiDc& operator=(const CGdiDc&) = delete;
    // A DC for "DISPLAY": the screen's 96 dpi, no bitmap until one is selected.
    static std::unique_ptr<CGdiDc> CreateDisplayDc() { return std::make_unique<CGdiDc>(96, 96); }
    // A driver escape: QUERYESCSUPPORT (4-byte input holding the code asked
    // about) answers nonzero for the escapes the DC supports. A memory or
    // display DC supports none but QUERYESCSUPPORT itself.
    virtual int Escape(int32_t escape, int32_t inputSize, const void* input, void* output);
    // The brush that raster operations with a pattern use (not owned); the
    // one selected before.
    const CGdiBrush* SelectBrush(const CGdiBrush* brush);
    const CGdiBrush* CurrentBrush() const { return brush_; }
    // The pen that outlines and strokes use (not owned; null draws no line);
    // the one selected before.
    const CGdiPen* SelectPen(const CGdiPen* pen);
    const CGdiPen* CurrentPen() const { return pen_; }
    // 1 ALTERNATE, 2 WINDING; answers the mode before, 0 for another value.
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return polyFillMode_; }
    // The path bracket: polylines drawn between BeginPath and EndPath are
    // kept (device pixels) instead of drawn, for StrokePath.
    struct PathBracket {
        int state = 0;  // 0 none, 1 open, 2 ended
        std::vector<int32_t> points;  // x, y pairs
        std::vector<uint32_t> counts;
    };
    PathBracket& Path() { return path_; }
    // The bitmap selected before (null for none).
    CGdiBitmap* SelectBitmap(CGdiBitmap* bitmap);
    CGdiBitmap* CurrentBitmap() const { return bitmap_; }
    int32_t GetDeviceCaps(int index) const;
    // A copy of the region becomes the clip; null removes it.
    void SelectClipRegion(const CGdiRegion* region);
    // False when the DC has no clip region.
    bool GetClipRegion(CGdiRegion& out) const;
    // The clip's box in logical units, or the bitmap's.
    void GetClipBox(int32_t box[4]) const;
    void SetViewportOrigin(int32_t x, int32_t y);
    void GetViewportOrigin(int32_t& x, int32_t& y) const;
    // Logical coordinates; GDI_CLR_INVALID outside the bitmap or clip.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    uint32_t SetPixel(int32_t x, int32_t y, uint32_t colorref);
    // Whether the device pixel may be drawn: inside the bitmap and the clip.
    bool Drawable(int32_t x, int32_t y) const;
    // Whether every device pixel of [left, right) x [top, bottom) may be drawn.
    bool DrawableRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    void Flush() {}

private:
    CGdiBitmap* bitmap_ = nullptr;
    const CGdiBrush* brush_ = nullptr;
    const CGdiPen* pen_ = nullptr;
    int polyFillMode_ = 1;
    PathBracket path_;
    std::unique_ptr<CGdiRegion> clip_;
    int32_t dpiX_, dpiY_;
    int32_t originX_ = 0, originY_ = 0;
};

// Source-over blend of the source rectangle (a 32-bit premultiplied bitmap)
// onto the destination at (x, y), in the destination's clip: per-pixel alpha
// when asked, times the constant alpha. Sizes must match (no stretching);
// false otherwise.
bool GdiAlphaBlend(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
                   int32_t sourceX, int32_t sourceY, uint8_t constantAlpha, bool perPixelAlpha);

// What GdiAlphaBlend with per-pixel alpha and constant alpha 255 does with a
// source of table[coverage] pixels (premultiplied blue-green-red-alpha, as
// they lie in a 32-bit bitmap), one coverage byte a pixel, rows pitch bytes
// apart, without the source being made. Only for a rectangle wholly inside
// the bitmap (of 24 or 32 bits) and its clip; false otherwise, with nothing
// drawn.
bool GdiBlendCoverage(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint8_t* coverage, int64_t pitch, const uint32_t table[256]);
