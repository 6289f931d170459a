/*
 * Keeps pens and brushes in two forms, one for the raster kit and one for GDI, and copies GDI
 * bitmaps into bitmaps the kit can draw. The pen setters forward to the raster pen and also record
 * the values, because GDI pens are built later from that record by MakePrinterPen. The brush
 * factories make a GDI brush and a matching pen up front, except for the ellipse gradient, which
 * stores only its centre. Gradients are reduced to what plain GDI can hold.
 */
#include "HULGdiObjects.h"

#include <cmath>

#include "render/RenderMath.h"

// Returns null for a null bitmap, a size that is not allowed or missing pixel memory; otherwise
// the caller owns the copy.
CHULGdipBitmap* NewGdipBitmapFromGdi(CGdiBitmap* bitmap)
{
    if (!bitmap || !HULBitmapSizeAllowed(bitmap->Width(), bitmap->Height()))
        return nullptr;
    auto copy = std::make_unique<CHULGdipBitmap>(bitmap->Width(), bitmap->Height());
    if (!copy->Kit().Pixels())
        return nullptr;
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        for (int32_t x = 0; x < bitmap->Width(); ++x) {
            uint32_t rgb = bitmap->GetRgb(x, y);
            // The low byte of the value is blue. Alpha is set to 255, so the copy is fully opaque.
            uint8_t bgra[4] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255};
            copy->SetPixel(x, y, bgra);
        }
    return copy.release();
}

void CHULGdipPen::SetWidth(double width)
{
    width_ = width;
    pen_.SetWidth(width);
}

void CHULGdipPen::SetColor(uint32_t argb)
{
    color_ = argb;
    solidFill_ = true;
    pen_.SetColor(argb);
}

void CHULGdipPen::SetLineCaps(int32_t start, int32_t end, int32_t dashCap)
{
    startCap_ = start;
    pen_.SetLineCaps(start, end, dashCap);
}

void CHULGdipPen::SetLineCap(int32_t cap)
{
    startCap_ = cap;
    pen_.SetLineCap(cap);
}

void CHULGdipPen::SetLineJoin(int32_t join)
{
    join_ = join;
    pen_.SetLineJoin(join);
}

void CHULGdipPen::SetDashPattern(const double* lengths, int32_t count, double offset)
{
    dashOffset_ = offset;
    // An empty pattern changes only the stored offset; the earlier lengths and the raster pen stay
    // as they were.
    if (!lengths || count <= 0)
        return;
    dashArray_.assign(lengths, lengths + count);
    pen_.SetDashPattern(lengths, count, offset);
}

void CHULGdipPen::SetDashStyle(int32_t style)
{
    dashStyle_ = style;
    pen_.SetDashStyle(style == 5 ? ZEM_DASH_CUSTOM : style);
}

void CHULGdipPen::SetBrush(IHULRenderBrush* brush)
{
    auto* gdi = dynamic_cast<CHULGdiBrush*>(brush);
    // With any brush that is not solid, color_ keeps its old value and MakePrinterPen uses black
    // instead.
    solidFill_ = !gdi || gdi->GetKind() == HUL_GDIP_SOLID;
    if (gdi && solidFill_)
        color_ = gdi->GdipColor();
    pen_.SetBrush(brush);
}

// Builds a new GDI pen from the recorded settings on each call. The pen stays owned by this
// object, so the pointer from an earlier call is invalid afterwards.
CGdiPen* CHULGdipPen::MakePrinterPen()
{
    printerPen_.reset();
    uint32_t style = GDI_PS_GEOMETRIC;
    std::vector<uint32_t> lengths;
    if (dashStyle_ >= 1 && dashStyle_ <= 4)
        style |= uint32_t(dashStyle_);
    else if (dashStyle_ == 5)
        style |= GDI_PS_USERSTYLE;
    // GDI takes a style array only with the user style: dash styles 1 to 4
    // pass none, so their pens are made.
    if (dashStyle_ == 5)
        for (float v : dashArray_)
            lengths.push_back(v > 0 ? uint32_t(v) : 0);
    // A geometric GDI pen has one cap style for both ends, so the start cap decides.
    switch (startCap_) {
    case 1: style |= GDI_PS_ENDCAP_SQUARE; break;
    case 2: style |= GDI_PS_ENDCAP_ROUND; break;
    default: style |= GDI_PS_ENDCAP_FLAT; break;
    }
    switch (join_) {
    case 1: style |= GDI_PS_JOIN_BEVEL; break;
    case 2: style |= GDI_PS_JOIN_ROUND; break;
    case 3: style |= GDI_PS_JOIN_MASK; break;
    default: style |= GDI_PS_JOIN_MITER; break;
    }
    uint8_t bgr[3] = {uint8_t(color_), uint8_t(color_ >> 8), uint8_t(color_ >> 16)};
    GdiLogBrush brush{GDI_BS_SOLID, solidFill_ ? HULColorRef(bgr) : 0, 0};
    // Rounds most fractions up: 1.25 gives 2.15 and so 2, while 0.05 gives 0.95 and so 0.
    // Negative, huge or non-finite results also become 0.
    double width = std::trunc(width_ + 0.9);
    int32_t gdiWidth = std::isfinite(width) && width >= 0 && width < 1e9 ? int32_t(width) : 0;
    printerPen_ = GdiExtCreatePen(style, gdiWidth, brush, uint32_t(lengths.size()), lengths.data());
    return printerPen_.get();
}

CHULGdiBrush* CHULGdiBrush::Solid(const uint8_t bgra[4])
{
    auto* brush = new CHULGdiBrush;
    brush->argb_ = BgraToArgb(bgra);
    brush->gdiBrush_ = GdiCreateSolidBrush(HULColorRef(bgra));
    brush->gdiPen_ = GdiCreatePen(GDI_PS_SOLID, 1, HULColorRef(bgra));
    return brush;
}

CHULGdiBrush* CHULGdiBrush::LinearGradient(const double[2], const double[2], const uint8_t color1[3],
                                           const uint8_t color2[3])
{
    auto* brush = new CHULGdiBrush;
    brush->type_ = HUL_GDIP_LINEAR_GRADIENT;
    uint8_t average[3];
    // The two end points are ignored and the fill is the mean colour: channels 255 and 0 give 127.
    for (int i = 0; i < 3; ++i)
        average[i] = uint8_t((color1[i] + color2[i]) / 2);
    brush->gdiBrush_ = GdiCreateSolidBrush(HULColorRef(average));
    brush->gdiPen_ = GdiCreatePen(GDI_PS_SOLID, 1, HULColorRef(average));
    return brush;
}

CHULGdiBrush* CHULGdiBrush::Texture(const CGdiBitmap* bitmap)
{
    auto* brush = new CHULGdiBrush;
    brush->type_ = HUL_GDIP_TEXTURE;
    brush->gdiBrush_ = GdiCreatePatternBrush(bitmap);
    brush->gdiPen_ = GdiCreatePen(GDI_PS_SOLID, 0, 0xFFFFFF);
    return brush;
}

CHULGdiBrush* CHULGdiBrush::EllipseGradient(double, double, double, double, const double centre[2])
{
    auto* brush = new CHULGdiBrush;
    brush->type_ = HUL_GDIP_PATH_GRADIENT;
    if (centre) {
        // Clamping to 2e9 either way keeps the whole number within 32-bit range; 10.7 becomes 10,
        // and a non-finite coordinate 0.
        brush->centre_[0] = std::isfinite(centre[0]) ? std::trunc(std::fmax(-2e9, std::fmin(2e9, centre[0]))) : 0;
        brush->centre_[1] = std::isfinite(centre[1]) ? std::trunc(std::fmax(-2e9, std::fmin(2e9, centre[1]))) : 0;
    }
    return brush;
}

void CHULGdiBrush::GetColor(uint8_t bgra[4])
{
    // Brushes of other types report four zero bytes. A solid 0xFF102030 comes out as 30 20 10 FF,
    // blue first.
    uint32_t v = type_ == HUL_GDIP_SOLID ? argb_ : 0;
    for (int i = 0; i < 4; ++i)
        bgra[i] = uint8_t(v >> (8 * i));
}
