#pragma once
// GDI pens and brushes as records: what the printer path of a device hands
// to GDI. ExtCreatePen checks its arguments as GDI does: a style array only
// with PS_USERSTYLE (1 to 16 lengths, not all zero), a geometric pen's brush
// solid, pattern or hollow. Colours are COLORREFs 0x00BBGGRR.
#include <cstdint>
#include <memory>
#include <vector>

class CGdiBitmap;

constexpr uint32_t GDI_PS_SOLID = 0, GDI_PS_DASH = 1, GDI_PS_DOT = 2, GDI_PS_DASHDOT = 3, GDI_PS_DASHDOTDOT = 4,
                   GDI_PS_NULL = 5, GDI_PS_USERSTYLE = 7, GDI_PS_STYLE_MASK = 0xF;
constexpr uint32_t GDI_PS_ENDCAP_ROUND = 0x000, GDI_PS_ENDCAP_SQUARE = 0x100, GDI_PS_ENDCAP_FLAT = 0x200,
                   GDI_PS_ENDCAP_MASK = 0xF00;
constexpr uint32_t GDI_PS_JOIN_ROUND = 0x0000, GDI_PS_JOIN_BEVEL = 0x1000, GDI_PS_JOIN_MITER = 0x2000,
                   GDI_PS_JOIN_MASK = 0xF000;
constexpr uint32_t GDI_PS_GEOMETRIC = 0x10000;
constexpr uint32_t GDI_BS_SOLID = 0, GDI_BS_NULL = 1, GDI_BS_PATTERN = 3;

struct GdiLogBrush {
    uint32_t style = GDI_BS_SOLID;
    uint32_t color = 0;
    uintptr_t hatch = 0;
};

struct CGdiPen {
    uint32_t style = 0;
    int32_t width = 0;
    GdiLogBrush brush;
    std::vector<uint32_t> lengths;  // PS_USERSTYLE only
};

struct CGdiBrush {
    uint32_t style = GDI_BS_SOLID;
    uint32_t color = 0;
    const CGdiBitmap* pattern = nullptr;  // BS_PATTERN: the caller keeps the bitmap alive
};

// Null when GDI would refuse the arguments.
std::unique_ptr<CGdiPen> GdiExtCreatePen(uint32_t style, int32_t width, const GdiLogBrush& brush, uint32_t count,
                                         const uint32_t* lengths);
std::unique_ptr<CGdiPen> GdiCreatePen(uint32_t style, int32_t width, uint32_t color);
std::unique_ptr<CGdiBrush> GdiCreateSolidBrush(uint32_t color);
std::unique_ptr<CGdiBrush> GdiCreatePatternBrush(const CGdiBitmap* bitmap);
