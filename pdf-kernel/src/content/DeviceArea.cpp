/*
 * Intersects a rectangle with the device's clip bounds and widens the result to whole pixels,
 * giving an origin and a size rather than two corners.
 */
#include "content/DeviceArea.h"

#include <algorithm>
#include <cmath>

bool DeviceClipPixelBox(IHULRenderDevice* device, void* context, const double rect[4], int32_t maxSide,
                        int32_t box[4])
{
    double clip[4] = {0, 0, 0, 0};
    device->GetClipBounds(context, clip, false, nullptr);
    const double left = std::max(std::min(rect[0], rect[2]), std::min(clip[0], clip[2]));
    const double top = std::max(std::min(rect[1], rect[3]), std::min(clip[1], clip[3]));
    const double right = std::min(std::max(rect[0], rect[2]), std::max(clip[0], clip[2]));
    const double bottom = std::min(std::max(rect[1], rect[3]), std::max(clip[1], clip[3]));
    // The comparison is negated so that NaN fails it too; the 1e9 limit keeps the casts of the
    // origin within int32_t.
    if (!(right > left && bottom > top) || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom) || std::fabs(left) > 1e9 || std::fabs(top) > 1e9)
        return false;
    box[0] = static_cast<int32_t>(std::floor(left));
    box[1] = static_cast<int32_t>(std::floor(top));
    // A span from 10.4 to 20.2 gives left 10 and width 21 - 10 = 11.
    box[2] = static_cast<int32_t>(std::min<double>(std::ceil(right) - box[0], maxSide));
    box[3] = static_cast<int32_t>(std::min<double>(std::ceil(bottom) - box[1], maxSide));
    return box[2] > 0 && box[3] > 0;
}
