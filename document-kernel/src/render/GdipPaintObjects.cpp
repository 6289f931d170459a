// The GDI+ flavour of the pen, brush and bitmap.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/GdipObjects.h"
#include "render/RenderMath.h"

// Implements the solid pen, the solid brush and the 32-bit bitmap. The pen collects settings and
// turns them into a kit paint when Paint is called; its dash lengths are divided by the width in
// force when the pattern is set, so the width comes first. The bitmap wraps a kit bitmap with
// premultiplied pixels: GetPixel divides alpha out, SetPixel multiplies it in, and both mask
// operations change alpha through that pair. MultiplyAlphaBySamples works in place, while
// MaskByLuminosity returns a new bitmap.
CZemGdipBitmap* GdipBitmapOf(IZemRenderBitmap* bitmap)
{
    auto* g = dynamic_cast<CZemGdipBitmap*>(bitmap);
    return g && g->Kit().Surface() ? g : nullptr;
}

void CZemGdipPen::SetWidth(double width)
{
    if (width != width_)
        width_ = width;
}

void CZemGdipPen::SetLineCaps(int32_t start, int32_t end, int32_t dashCap)
{
    startCap_ = start;
    endCap_ = end;
    dashCap_ = dashCap;
}

void CZemGdipPen::SetLineCap(int32_t cap)
{
    startCap_ = endCap_ = cap;
    // The dash cap follows the line cap here; of these codes Paint acts only on 2.
    dashCap_ = cap == ZEM_CAP_ROUND ? 2 : cap == ZEM_CAP_TRIANGLE ? 3 : 0;
}

void CZemGdipPen::SetMiterLimit(double limit)
{
    if (limit != miterLimit_)
        miterLimit_ = limit;
}

void CZemGdipPen::SetLineJoin(int32_t join)
{
    if (join != join_)
        join_ = join;
}

void CZemGdipPen::SetDashPattern(const double* lengths, int32_t count, double offset)
{
    // Widths below 1 count as 1, which also avoids dividing by zero. At width 4, lengths 8 and 4
    // are stored as 2 and 1.
    double w = std::max(width_, 1.0);
    // The offset is stored before the check below, so a call without lengths changes the offset
    // and keeps the old dashes.
    dashOffset_ = offset / w;
    if (!lengths || count <= 0)
        return;
    dashArray_.clear();
    for (int32_t i = 0; i < count; ++i) {
        double v = lengths[i] / w;
        // A length of practically zero is kept as a tiny positive one.
        dashArray_.push_back(v > -0.0001 && v < 0.0001 ? 0.00001 : v);
    }
}

void CZemGdipPen::SetBrush(IZemRenderBrush* brush)
{
    if (auto* solid = dynamic_cast<CZemGdipBrush*>(brush))
        color_ = solid->Color();
}

void CZemGdipPen::SetTransform(const CFloatMatrix& m)
{
    // The scale is the geometric mean of the two axis lengths, since the paint has one width for
    // all directions: axes of 2 and 8 give 4.
    double sx = std::hypot(double(m.a), double(m.b)), sy = std::hypot(double(m.c), double(m.d));
    scale_ = std::sqrt(std::max(0.0, sx * sy));
}

KitPaint CZemGdipPen::Paint() const
{
    KitPaint paint;
    paint.stroke = true;
    paint.color = color_;
    // A pen narrower than a device pixel draws one pixel wide.
    double w = width_ * scale_;
    paint.strokeWidth = w >= 1 ? w : 0;
    // The paint holds a single cap, so the start cap decides and endCap_ is not read.
    paint.cap = (startCap_ == ZEM_CAP_SQUARE || startCap_ == 17) ? KIT_CAP_SQUARE
              : (startCap_ == ZEM_CAP_ROUND || startCap_ == 18) ? KIT_CAP_ROUND
                                                                  : KIT_CAP_BUTT;
    paint.join = join_ == ZEM_JOIN_BEVEL ? KIT_JOIN_BEVEL : join_ == ZEM_JOIN_ROUND ? KIT_JOIN_ROUND : KIT_JOIN_MITER;
    paint.miterLimit = miterLimit_;
    if (dashStyle_ == ZEM_DASH_CUSTOM && !dashArray_.empty()) {
        // Uses the same minimum of 1 as SetDashPattern, so the two cancel out. At width 4 and
        // scale 2, w is 8 and a stored 2 becomes 16 pixels.
        double unit = std::max(w, 1.0);
        for (double v : dashArray_)
            paint.dashIntervals.push_back(v * unit);
        paint.dashPhase = dashOffset_ * unit;
        // Dashes share the paint's one cap, so a round dash cap also replaces the cap of the
        // line's ends.
        if (dashCap_ == 2)
            paint.cap = KIT_CAP_ROUND;
    }
    return paint;
}

void CZemGdipBrush::GetColor(uint8_t bgra[4])
{
    // The low byte is blue: 0xFF102030 comes out as 30, 20, 10, FF.
    for (int i = 0; i < 4; ++i)
        bgra[i] = static_cast<uint8_t>(color_ >> (8 * i));
}

IZemRenderBitmap* CZemGdipBitmap::Clone()
{
    std::unique_ptr<IZemRenderBitmap> kitCopy(kit_.Clone());
    auto* kit = static_cast<CZemKitBitmap*>(kitCopy.get());
    cairo_surface_t* s = kit->Surface();
    // kitCopy goes away at the end of this method, so the returned bitmap needs a reference of its
    // own. Without a surface it is built on null, which MaskByLuminosity checks for.
    if (s)
        cairo_surface_reference(s);
    return new CZemGdipBitmap(s);
}

void CZemGdipBitmap::GetPixel(int32_t x, int32_t y, uint8_t bgra[4])
{
    // Reads outside the bitmap give opaque black; writes outside it are ignored.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) {
        const uint8_t black[4] = {0, 0, 0, 0xFF};
        std::memcpy(bgra, black, 4);
        return;
    }
    uint8_t p[4];
    kit_.GetPixel(x, y, p);
    uint32_t a = p[3];
    // Divides alpha out with rounding: a stored 64 at alpha 128 gives (64 x 255 + 64) / 128 = 128.
    // Alpha 0 has no colour to recover and gives 0.
    for (int c = 0; c < 3; ++c)
        bgra[c] = a ? static_cast<uint8_t>(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a)) : 0;
    bgra[3] = p[3];
}

void CZemGdipBitmap::SetPixel(int32_t x, int32_t y, const uint8_t bgra[4])
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return;
    uint32_t premultiplied = PremultiplyArgb(BgraToArgb(bgra));
    uint8_t p[4];
    for (int c = 0; c < 4; ++c)
        p[c] = static_cast<uint8_t>(premultiplied >> (8 * c));
    kit_.SetPixel(x, y, p);
}

void CZemGdipBitmap::MultiplyAlphaBySamples(int32_t maskWidth, int32_t maskHeight, int32_t bits, const uint8_t* data,
                                            int64_t dataBytes)
{
    bool bitsOk = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
    int64_t width = GetWidth(), height = GetHeight();
    if (!bitsOk || maskWidth <= 0 || maskHeight <= 0 || !data || dataBytes <= 0 || width <= 0)
        return;
    uint64_t max = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    int64_t total = dataBytes * 8 / bits;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // Picks the nearest sample: a mask 2 wide over 4 pixels is read at 0, 0, 1, 1. Samples
            // are packed without row padding, so with 3 one-bit samples per row the second row
            // starts at bit 3.
            int64_t index = int64_t(maskWidth) * ((y * maskHeight) / height) + (x * maskWidth) / width;
            // Data that runs out ends the whole operation, and the remaining pixels keep their
            // alpha.
            if (index >= total)
                return;
            uint64_t sample;
            if (bits == 8) {
                sample = data[index];
            } else if (bits == 16) {
                // The copy avoids an unaligned read; the sample is taken in the machine's byte
                // order.
                uint16_t w;
                std::memcpy(&w, data + index * 2, 2);
                sample = w;
            } else if (bits == 32) {
                uint32_t w;
                std::memcpy(&w, data + index * 4, 4);
                sample = w;
            } else {
                int64_t bit = index * bits;
                // The first sample sits in the highest bits. For 2-bit samples, index 5 is bit 10,
                // so byte 1 is shifted right by 4.
                sample = (data[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            }
            uint8_t px[4];
            GetPixel(int32_t(x), int32_t(y), px);
            px[3] = static_cast<uint8_t>(std::min<uint64_t>(255, px[3] * sample / max));
            SetPixel(int32_t(x), int32_t(y), px);
        }
    }
}

IZemRenderBitmap* CZemGdipBitmap::MaskByLuminosity(IZemRenderBitmap* mask, const double* destRect,
                                                   const double* sourceRect, const ZemLuminosityTransfer* transfer)
{
    CZemGdipBitmap* m = GdipBitmapOf(mask);
    if (!kit_.Surface() || !m)
        return nullptr;
    std::unique_ptr<CZemGdipBitmap> copy(static_cast<CZemGdipBitmap*>(Clone()));
    if (!copy->Kit().Surface())
        return nullptr;
    // Accepts corners in either order; a null rectangle leaves the area at the full bitmap.
    auto intersect = [](double area[4], const double* with) {
        if (!with)
            return;
        area[0] = std::max(area[0], std::min(with[0], with[2]));
        area[1] = std::max(area[1], std::min(with[1], with[3]));
        area[2] = std::min(area[2], std::max(with[0], with[2]));
        area[3] = std::min(area[3], std::max(with[1], with[3]));
    };
    double maskArea[4] = {0, 0, double(m->GetWidth()), double(m->GetHeight())};
    double target[4] = {0, 0, double(GetWidth()), double(GetHeight())};
    intersect(maskArea, sourceRect);
    intersect(target, destRect);
    int32_t tx = int32_t(target[0]), ty = int32_t(target[1]);
    int32_t tw = int32_t(target[2]) - tx, th = int32_t(target[3]) - ty;
    if (tw <= 0 || th <= 0)
        return copy.release();
    int32_t mx = int32_t(maskArea[0]), my = int32_t(maskArea[1]);
    int32_t mw = std::max(0, int32_t(maskArea[2]) - mx), mh = std::max(0, int32_t(maskArea[3]) - my);
    for (int32_t j = 0; j < th; ++j) {
        for (int32_t i = 0; i < tw; ++i) {
            uint32_t luminosity = 0;
            // The mask is laid on pixel for pixel, without scaling. Target pixels beyond it keep
            // luminosity 0 and skip the transfer function, so they become transparent.
            if (i < mw && j < mh) {
                uint8_t mp[4];
                m->GetPixel(mx + i, my + j, mp);
                // The weights add up to 1024, so white gives 255. The mask's own alpha plays no
                // part.
                luminosity = (307u * mp[2] + 604u * mp[1] + 113u * mp[0]) / 1024;
                if (transfer && transfer->function)
                    luminosity = transfer->function(luminosity, transfer->context);
            }
            uint8_t px[4];
            copy->GetPixel(tx + i, ty + j, px);
            // Adding 1 lets luminosity 255 keep alpha unchanged; 127 turns alpha 200 into 100. The
            // limit catches transfer results above 255.
            px[3] = static_cast<uint8_t>(std::min<uint64_t>(255, uint64_t(px[3]) * (uint64_t(luminosity) + 1) / 256));
            copy->SetPixel(tx + i, ty + j, px);
        }
    }
    return copy.release();
}
