/*
 * Checks the parameters of pens and brushes and builds the objects that hold them, with null for a
 * refused request; the simple pen call goes through the checks of the extended one.
 */
#include "platform/GdiPens.h"

#include <algorithm>

std::unique_ptr<CGdiPen> GdiExtCreatePen(uint32_t style, int32_t width, const GdiLogBrush& brush, uint32_t count,
                                         const uint32_t* lengths)
{
    bool user = (style & GDI_PS_STYLE_MASK) == GDI_PS_USERSTYLE;
    // Dash lengths and the user style come only together, with 1 to 16 entries: a user style with
    // count 0 or 17 gives null.
    if (user != (count > 0) || (count > 0 && (!lengths || count > 16)))
        return nullptr;
    // At least one length must be nonzero, or the dash pattern would never advance; {0, 3} passes.
    if (user && std::all_of(lengths, lengths + count, [](uint32_t v) { return v == 0; }))
        return nullptr;
    if (width < 0)
        return nullptr;
    if (brush.style != GDI_BS_SOLID && brush.style != GDI_BS_NULL && brush.style != GDI_BS_PATTERN)
        return nullptr;
    auto pen = std::make_unique<CGdiPen>();
    pen->style = style;
    pen->width = width;
    pen->brush = brush;
    if (user)
        pen->lengths.assign(lengths, lengths + count);
    return pen;
}

std::unique_ptr<CGdiPen> GdiCreatePen(uint32_t style, int32_t width, uint32_t color)
{
    GdiLogBrush brush{GDI_BS_SOLID, color & 0xFFFFFF, 0};
    // With no lengths to pass on, GDI_PS_USERSTYLE gives null here; a width of -5 becomes 0
    // instead of being refused.
    return GdiExtCreatePen(style & GDI_PS_STYLE_MASK, std::max(width, 0), brush, 0, nullptr);
}

std::unique_ptr<CGdiBrush> GdiCreateSolidBrush(uint32_t color)
{
    auto brush = std::make_unique<CGdiBrush>();
    // Drops the top byte: 0xFF123456 is kept as 0x123456.
    brush->color = color & 0xFFFFFF;
    return brush;
}

std::unique_ptr<CGdiBrush> GdiCreatePatternBrush(const CGdiBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    auto brush = std::make_unique<CGdiBrush>();
    brush->style = GDI_BS_PATTERN;
    brush->pattern = bitmap;
    return brush;
}
