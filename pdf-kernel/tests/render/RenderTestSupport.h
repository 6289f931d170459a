#pragma once
// Buffers, DIBs and pixel reads shared by the render device tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "HULRasterDevice.h"

// A white 32-bit buffer target and a context on it.
struct PdfPageBuffer {
    std::vector<uint32_t> pixels;
    RenderTarget target;
    void* context = nullptr;
    IHULRenderDevice* device = nullptr;

    PdfPageBuffer(IHULRenderDevice& d, int32_t width, int32_t height, uint32_t fill = 0xFFFFFFFF)
        : pixels(size_t(width) * height, fill), device(&d)
    {
        target.width = width;
        target.height = height;
        target.pixelFormat = 2;
        target.dpi = 96;
        target.pixels = pixels.data();
        double x = 0, y = 0;
        context = d.CreateContext(HUL_TARGET_BUFFER, &target, &x, &y);
    }
    ~PdfPageBuffer()
    {
        if (context)
            device->ReleaseContext(context);
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * target.width + x]; }
};

// A DIB of 32-bit top-down pixels (words 0xAARRGGBB, opaque) or 1-bit rows.
struct PdfTestDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    const HULBitmapInfo* Info() const { return reinterpret_cast<const HULBitmapInfo*>(info.data()); }

    // A top-down header with room for two palette entries.
    static PdfTestDib Header(int32_t width, int32_t height, uint16_t bitCount)
    {
        PdfTestDib dib;
        dib.info.assign(sizeof(GdiBitmapInfoHeader) + 8, 0);
        auto* h = reinterpret_cast<GdiBitmapInfoHeader*>(dib.info.data());
        h->size = 40;
        h->width = width;
        h->height = -height;
        h->planes = 1;
        h->bitCount = bitCount;
        return dib;
    }
    static PdfTestDib Rgb32(int32_t width, int32_t height, const std::vector<uint32_t>& rows)
    {
        PdfTestDib dib = Header(width, height, 32);
        dib.bits.resize(rows.size() * 4);
        std::memcpy(dib.bits.data(), rows.data(), dib.bits.size());
        return dib;
    }
    // 1 bit per pixel, palette black (0) and white (1); rows of '#' (black) and '.'.
    static PdfTestDib Stencil(const std::vector<const char*>& rows)
    {
        int32_t width = int32_t(std::strlen(rows[0])), height = int32_t(rows.size());
        PdfTestDib dib = Header(width, height, 1);
        uint32_t palette[2] = {0xFF000000, 0xFFFFFFFF};
        std::memcpy(dib.info.data() + 40, palette, 8);
        int32_t stride = ((width + 31) / 32) * 4;
        dib.bits.assign(size_t(stride) * height, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (rows[y][x] != '#')
                    dib.bits[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        return dib;
    }
};
