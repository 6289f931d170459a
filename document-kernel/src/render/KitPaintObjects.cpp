// The raster kit's pen and brush.
#include <algorithm>
#include <cmath>

#include "render/KitObjects.h"

CZemKitPen::CZemKitPen()
{
    // Without this flag DrawWithKitPaint would fill, and ApplyKitPaint would return before cap,
    // join, width and dash.
    paint.stroke = true;
}

void CZemKitPen::SetWidth(double width)
{
    width_ = width;
    // The floor applies after scaling: width 0.5 at scale 1 gives 0.75, width 2 at scale 3 gives
    // 6. A width of 0 thus draws at 0.75, not as a hairline.
    paint.strokeWidth = std::max(width_ * scale_, 0.75);
}

void CZemKitPen::SetLineCap(int32_t cap)
{
    if (cap == ZEM_CAP_SQUARE || cap == 17)
        paint.cap = KIT_CAP_SQUARE;
    else if (cap == ZEM_CAP_ROUND || cap == 18)
        paint.cap = KIT_CAP_ROUND;
    else
        paint.cap = KIT_CAP_BUTT;
}

void CZemKitPen::SetMiterLimit(double limit)
{
    // A negative or NaN limit keeps the previous one.
    if (limit >= 0)
        paint.miterLimit = limit;
}

void CZemKitPen::SetLineJoin(int32_t join)
{
    paint.join = join == ZEM_JOIN_BEVEL ? KIT_JOIN_BEVEL : join == ZEM_JOIN_ROUND ? KIT_JOIN_ROUND : KIT_JOIN_MITER;
}

void CZemKitPen::SetDashPattern(const double* lengths, int32_t count, double offset)
{
    if (!lengths || count <= 0)
        return;
    dashValues_.assign(1, offset);
    dashValues_.insert(dashValues_.end(), lengths, lengths + count);
    if (dashStyle_ == ZEM_DASH_CUSTOM)
        ApplyDash();
}

void CZemKitPen::SetDashStyle(int32_t style)
{
    dashStyle_ = style;
    paint.dashIntervals.clear();
    ApplyDash();
}

void CZemKitPen::ApplyDash()
{
    paint.dashIntervals.clear();
    if (dashStyle_ != ZEM_DASH_CUSTOM || dashValues_.size() < 2)
        return;
    double longestDash = 0, longestGap = 0;
    // Index 0 holds the offset, so odd indices are dashes and even ones gaps.
    for (size_t i = 1; i < dashValues_.size(); ++i) {
        double& longest = (i % 2 == 1) ? longestDash : longestGap;
        longest = std::max(longest, dashValues_[i]);
    }
    double minimum = 0.015;
    // With dashes of 0.01 and gaps of 0.4, the minimum becomes 0.4 / 20 = 0.02 and the dashes grow
    // to 0.02; gaps are never raised.
    if (longestDash <= 0.015 && longestGap > 20 * longestDash && longestGap > 0.3)
        minimum = longestGap / 20;
    for (size_t i = 1; i < dashValues_.size(); ++i) {
        double v = dashValues_[i];
        paint.dashIntervals.push_back(i % 2 == 1 && v < minimum ? minimum : v);
    }
    paint.dashPhase = dashValues_[0];
}

void CZemKitPen::SetTransform(const CFloatMatrix& m)
{
    // The scale is the length of the transformed x unit vector: a = 3, b = 4 gives 5. The entries
    // c and d have no effect on the stroke width.
    double a = m.a, b = m.b;
    if (std::fabs(a) < 0.0001)
        scale_ = std::fabs(b);
    else if (std::fabs(b) < 0.0001)
        scale_ = std::fabs(a);
    else
        scale_ = std::sqrt(a * a + b * b);
    paint.strokeWidth = std::max(width_ * scale_, 0.75);
}

CZemKitBrush::CZemKitBrush()
{
    strokePaint.stroke = true;
    SetColor(0xFFFFFFFF);
}

void CZemKitBrush::GetColor(uint8_t bgra[4])
{
    for (int i = 0; i < 4; ++i)
        bgra[i] = static_cast<uint8_t>(color_ >> (8 * i));
}

void CZemKitBrush::SetColor(uint32_t argb)
{
    color_ = argb;
    fillPaint.color = argb;
    strokePaint.color = argb;
}
