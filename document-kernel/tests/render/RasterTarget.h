#pragma once
// A caller's pixel buffer with an attached raster device, for the device tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "render/RenderDevice.h"

struct RasterTargetFixture {
    std::vector<uint32_t> pixels;
    RenderTarget target;
    std::unique_ptr<IZemRenderDevice> device;

    RasterTargetFixture(int32_t width, int32_t height, uint32_t fill = 0xFFFFFFFFu, int32_t format = 1)
        : pixels(size_t(width) * height, fill)
    {
        target.width = width;
        target.height = height;
        target.pixelFormat = format;
        target.dpi = 96;
        target.pixels = pixels.data();
        IZemRenderDevice* made = nullptr;
        if (CreateRenderDevice(ZEM_TARGET_BUFFER, &target, &made) == 0)
            device.reset(made);
        if (device && !device->Attach(ZEM_TARGET_BUFFER, &target, false, 0))
            device.reset();
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * target.width + x]; }
    // Opaque targets keep what cairo leaves in the alpha byte: compare colour only.
    uint32_t Rgb(int32_t x, int32_t y) const { return At(x, y) & 0xFFFFFFu; }
    void FillRect(double x0, double y0, double x1, double y1, uint32_t argb)
    {
        std::unique_ptr<IZemRenderPath> path(device->CreatePath(nullptr));
        path->AddRectangle(x0, y0, x1 - x0, y1 - y0);
        device->GetBrush()->SetColor(argb);
        device->FillPath(path.get());
    }
};
