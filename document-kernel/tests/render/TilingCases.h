#pragma once
// The tiling modes as both devices must paint them: a 4 x 2 tile (top row
// red, red, blue, blue; bottom row the other way round) repeated over 16 x 4
// pixels from the origin.
#include <functional>
#include <memory>
#include <string>

#include "render/RenderDevice.h"

struct TilingCase {
    int32_t mode;
    const char* row0;  // one character a pixel: R red, B blue, '.' white, '?' other
    const char* row2;
};

inline constexpr TilingCase kTilingCases[] = {
    {0, "RRBBRRBBRRBBRRBB", "RRBBRRBBRRBBRRBB"},
    {1, "RRBBBBRRRRBBBBRR", "RRBBBBRRRRBBBBRR"},
    {2, "RRBBRRBBRRBBRRBB", "BBRRBBRRBBRRBBRR"},
    {3, "RRBBBBRRRRBBBBRR", "BBRRRRBBBBRRRRBB"},
};

inline std::unique_ptr<IZemRenderBitmap> RedBlueTile(IZemRenderDevice& device, uint8_t alpha)
{
    std::unique_ptr<IZemRenderBitmap> tile(device.CreateBitmap(4, 2));
    const uint8_t red[4] = {0, 0, alpha, alpha}, blue[4] = {alpha, 0, 0, alpha};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            tile->SetPixel(x, y, (x < 2) != (y == 1) ? red : blue);
    return tile;
}

inline void DrawTilingCase(IZemRenderDevice& device, int32_t mode)
{
    auto tile = RedBlueTile(device, 255);
    const double origin[2] = {0, 0}, box[4] = {0, 0, 16, 4};
    const CFloatMatrix identity;
    device.DrawTilingPattern(tile.get(), 0, 0, origin, box, mode, &identity);  // steps 0: the tile's size
}

inline std::string ColourRow(int width, const std::function<uint32_t(int)>& rgbAt)
{
    std::string s;
    for (int x = 0; x < width; ++x) {
        uint32_t c = rgbAt(x);
        s += c == 0xFF0000u ? 'R' : c == 0x0000FFu ? 'B' : c == 0xFFFFFFu ? '.' : '?';
    }
    return s;
}
