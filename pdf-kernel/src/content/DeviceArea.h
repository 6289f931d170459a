#pragma once
// The whole device pixels of a rectangle that lie inside the device's clip.
#include <cstdint>

#include "render/HULRenderDevice.h"

// box receives left, top, width and height, each side at most maxSide;
// false when nothing of the rectangle (corners in any order) is inside.
bool DeviceClipPixelBox(IHULRenderDevice* device, void* context, const double rect[4], int32_t maxSide,
                        int32_t box[4]);
