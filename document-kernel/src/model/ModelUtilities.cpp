/*
 * Stateless geometry and clamping helpers; rectangle edges count as inside.
 */
#include "model/ModelUtilities.h"

#include <cmath>

namespace {

constexpr double kTolerance = 0.0001;

}  // namespace

bool RectsIntersect(const CGeoRect& a, const CGeoRect& b)
{
    return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

bool PointInRect(const CGeoPoint& point, const CGeoRect& rect)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

bool MatricesEqual(const CFloatMatrix& m1, const CFloatMatrix& m2)
{
    if (&m1 == &m2)
        return true;
    const float a[] = {m1.a, m1.b, m1.c, m1.d, m1.e, m1.f};
    const float b[] = {m2.a, m2.b, m2.c, m2.d, m2.e, m2.f};
    // The negated test makes a NaN difference unequal; a plain > would let it pass.
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(a[i] - b[i]) <= static_cast<float>(kTolerance)))
            return false;
    return true;
}

uint8_t ClampByte(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

uint8_t ClampFloatToByte(float value)
{
    // NaN fails this test too and gives 0, as converting it to uint8_t is undefined.
    if (!(value >= 0.0f))
        return 0;
    // The cast drops the fraction, so 254.9 gives 254.
    return value > 255.0f ? 255 : static_cast<uint8_t>(value);
}
