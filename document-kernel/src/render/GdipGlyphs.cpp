// Glyph coverage masks of the GDI+ device, drawn in GDI mode.
#include <algorithm>

#include "render/GdipDevice.h"
#include "render/RenderMath.h"

namespace {

// Turns glyph coverage bytes into coloured pixels on a GDI device context. DrawGlyphImage enters
// GDI mode, expands the brush colour into a table of premultiplied pixels indexed by coverage,
// then either writes into the DIB's memory or fills a scratch bitmap for an alpha blend. Both
// routes read that table, so it has to be built first. GDI mode stays on from glyph to glyph;
// LeaveGdiMode gives the DC its earlier clip back and has the drawing surface reload the result.
constexpr int32_t kBlendMinimum = 100;

// dst x (256 - A) >> 8, plus the entry's channel.
inline uint8_t BlendChannel(uint8_t dst, uint8_t entry, uint32_t alpha)
{
    // The entry is already premultiplied, so only the destination is scaled. With dst 200, entry
    // 64 and alpha 128 this gives (200 x 128 >> 8) + 64 = 164.
    return static_cast<uint8_t>(std::min<uint32_t>(255, ((dst * (256 - alpha)) >> 8) + entry));
}

}  // namespace

void CZemGdipDevice::EnterGdiMode()
{
    // A repeated call changes nothing, so the saved clip stays the one the DC had before the first
    // entry. A refused entry leaves gdiDc_ unset, which is why DrawGlyphImage tests it afterwards.
    if (inGdiMode_ || !graphics_ || !graphics_->dcSurface || !targetDc_)
        return;
    gdiClip_ = std::make_unique<CGdiRegion>();
    graphics_->canvas->Clip().ForEachRect([this](const KitIRect& r) {
        gdiClip_->Combine(CGdiRegion(r.left, r.top, r.right, r.bottom), 2);
    });
    gdiDc_ = targetDc_;
    auto saved = std::make_unique<CGdiRegion>();
    // When no clip can be read, savedDcClip_ is not filled and LeaveGdiMode later selects null.
    if (gdiDc_->GetClipRegion(*saved))
        savedDcClip_ = std::move(saved);
    gdiDc_->SelectClipRegion(gdiClip_.get());
    // WriteGlyphToDib addresses pixels itself and so must add the origin that GDI applies to its
    // own calls.
    gdiDc_->GetViewportOrigin(viewportX_, viewportY_);
    inGdiMode_ = true;
}

void CZemGdipDevice::LeaveGdiMode()
{
    if (!inGdiMode_)
        return;
    if (gdiDc_) {
        gdiDc_->SelectClipRegion(savedDcClip_.get());
        savedDcClip_.reset();
        gdiDc_ = nullptr;
    }
    gdiClip_.reset();
    inGdiMode_ = false;
    // The glyphs went into the DC's bitmap: the drawing surface takes them up.
    if (graphics_ && graphics_->dcSurface)
        graphics_->dcSurface->Load();
}

void CZemGdipDevice::BuildGlyphTable(uint32_t colour)
{
    // The table is keyed by colour alone, so a change to coverage_ does not by itself cause a
    // rebuild.
    if (glyphTable_ && colour == tableColour_)
        return;
    if (!glyphTable_)
        glyphTable_.reset(new uint8_t[256 * 4]);
    tableColour_ = colour;
    uint32_t alpha = colour >> 24;
    for (int v = 0; v < 256; ++v) {
        // Multiplying by alpha + 1 lets 255 act as exactly one. For colour 0x80FF0000 and a
        // coverage of 255, a is 255 x 129 >> 8 = 128, and red is scaled to 128 as well.
        uint32_t a = (coverage_[v] * (alpha + 1)) >> 8;
        uint8_t* e = &glyphTable_[v * 4];
        e[0] = static_cast<uint8_t>(((colour & 0xFF) * (a + 1)) >> 8);
        e[1] = static_cast<uint8_t>((((colour >> 8) & 0xFF) * (a + 1)) >> 8);
        e[2] = static_cast<uint8_t>((((colour >> 16) & 0xFF) * (a + 1)) >> 8);
        e[3] = static_cast<uint8_t>(a);
    }
}

void CZemGdipDevice::DrawGlyphImage(const ZemGlyphImage* image, double x, double y)
{
    if (!graphics_ || !image || image->width <= 0 || image->rows <= 0 || !image->buffer)
        return;
    EnterGdiMode();
    if (!gdiDc_ || image->mode != 0)
        return;
    // The cast is unchecked: the current brush must be a CZemGdipBrush.
    BuildGlyphTable(static_cast<CZemGdipBrush*>(GetBrush())->Color());
    int32_t gx = RoundToPixel(x), gy = RoundToPixel(y);
    bool direct = hasDibBits_ && (dib_.bitCount == 16 || dib_.bitCount == 24 || dib_.bitCount == 32);
    if (direct)
        WriteGlyphToDib(*image, gx, gy);
    else
        BlendGlyph(*image, gx, gy);
}

void CZemGdipDevice::WriteGlyphToDib(const ZemGlyphImage& image, int32_t x, int32_t y)
{
    // GDI may batch its calls, so pending drawing has to land before the bits are touched
    // directly.
    gdiDc_->Flush();
    int64_t left = int64_t(x) + viewportX_, top = int64_t(y) + viewportY_;
    int32_t width = dib_.width, height = std::abs(dib_.height);
    // Clips the glyph to the bitmap in glyph coordinates. With left = -3 and an image 10 wide on a
    // DIB 100 wide, columns 3 to 9 remain.
    int64_t c0 = std::max<int64_t>(0, -left), r0 = std::max<int64_t>(0, -top);
    int64_t c1 = std::min<int64_t>(image.width, width - left), r1 = std::min<int64_t>(image.rows, height - top);
    if (c0 >= c1 || r0 >= r1)
        return;
    int32_t bytes = dib_.bitCount / 8;
    for (int64_t r = r0; r < r1; ++r) {
        int64_t row = top + r;
        uint8_t* line = dib_.bits + (dibTopDown_ ? row : height - 1 - row) * int64_t(dib_.rowBytes);
        const uint8_t* src = image.buffer + r * image.pitch;
        for (int64_t c = c0; c < c1; ++c) {
            int64_t col = left + c;
            // Writing to memory bypasses the DC's clip, so each pixel is tested here.
            if (!gdiClip_->Contains(int32_t(col), int32_t(row)))
                continue;
            const uint8_t* e = &glyphTable_[src[c] * 4];
            uint32_t a = e[3];
            if (a == 0)
                continue;
            uint8_t* p = line + col * bytes;
            if (dib_.bitCount == 16) {
                // Five bits per channel are widened by 8 for blending (31 becomes 248) and cut
                // back by the shift by 3 when packed.
                uint32_t w = p[0] | uint32_t(p[1]) << 8;
                uint8_t b = uint8_t((w & 31) * 8), g = uint8_t(((w >> 5) & 31) * 8), rr = uint8_t(((w >> 10) & 31) * 8);
                if (a == 255) {
                    b = e[0];
                    g = e[1];
                    rr = e[2];
                } else {
                    b = BlendChannel(b, e[0], a);
                    g = BlendChannel(g, e[1], a);
                    rr = BlendChannel(rr, e[2], a);
                }
                w = uint32_t(rr >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
                p[0] = uint8_t(w);
                p[1] = uint8_t(w >> 8);
                continue;
            }
            // At full alpha the entry is the plain colour, so it replaces the pixel; at 32 bits
            // the fourth byte is written too, while a blended pixel keeps its own.
            if (a == 255) {
                std::copy_n(e, bytes, p);
                continue;
            }
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = BlendChannel(p[ch], e[ch], a);
        }
    }
}

void CZemGdipDevice::BlendGlyph(const ZemGlyphImage& image, int32_t x, int32_t y)
{
    int32_t needW = std::max(image.width, kBlendMinimum), needH = std::max(image.rows, kBlendMinimum);
    // The scratch bitmap only grows. A 20 x 30 glyph makes it 100 x 100, and a later 150 x 40
    // glyph makes it 150 x 100.
    if (!blendBitmap_ || blendBitmap_->Width() < image.width || blendBitmap_->Height() < image.rows) {
        if (blendBitmap_) {
            needW = std::max(needW, blendBitmap_->Width());
            needH = std::max(needH, blendBitmap_->Height());
        }
        // The negative height asks for top-down rows. If creation fails, the old bitmap stays in
        // place and the glyph is not drawn.
        auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(needW, -needH, 32));
        if (!bitmap)
            return;
        if (!blendDc_)
            blendDc_ = std::make_unique<CGdiDc>();
        // The new bitmap is selected before the assignment below releases the old one, because GDI
        // does not delete a bitmap that is still selected into a DC.
        blendDc_->SelectBitmap(bitmap.get());
        blendBitmap_ = std::move(bitmap);
    }
    // Every pixel of the glyph's rectangle is overwritten, so remains of earlier glyphs need no
    // clearing.
    for (int32_t r = 0; r < image.rows; ++r) {
        uint8_t* line = blendBitmap_->Row(r);
        const uint8_t* src = image.buffer + int64_t(r) * image.pitch;
        for (int32_t c = 0; c < image.width; ++c)
            std::copy_n(&glyphTable_[src[c] * 4], 4, line + int64_t(c) * 4);
    }
    GdiAlphaBlend(*gdiDc_, x, y, image.width, image.rows, *blendDc_, 0, 0, 255, true);
}

void CZemGdipDevice::GetBlendSize(int32_t& width, int32_t& height) const
{
    width = blendBitmap_ ? blendBitmap_->Width() : 0;
    height = blendBitmap_ ? blendBitmap_->Height() : 0;
}
