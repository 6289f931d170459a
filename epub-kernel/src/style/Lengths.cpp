/*
 * Turns a CSS length into pixels by its unit code, then into millimetres where asked. Absolute
 * units are handled first; what remains is a percentage of the caller's reference or a multiple of
 * the style's font size. The font size itself starts from the book's base size, so it never calls
 * back into the general resolver. CSS lengths and the base size carry the font scale, but the
 * plain unit conversions at the end do not.
 */
#include "style/Lengths.h"

#include "kernel/LayoutContext.h"
#include "style/StyleRecord.h"

namespace {

double Dpi(const EKLayoutContext& context)
{
    return static_cast<double>(context.dpi);
}

// Base size 12 with scale 1.5 at 96 dpi gives 12 * 1.5 / 72 * 96 = 24 pixels.
double BaseSizePixels(const EKLayoutContext& context)
{
    return context.baseFontSize * context.fontScale / 72 * Dpi(context);
}

}  // namespace

bool AbsoluteLengthToPixels(const EKLayoutContext& context, const EKLength* length, double* pixels)
{
    if (!length || length->unit == 3 || length->unit == 5 || length->unit == 6)
        return false;
    const double v = length->value;
    // Pixels per inch including the font scale; physical units below are first brought to inches.
    // At 96 dpi and scale 1, 2.54 of unit 9 gives 96.
    const double k = context.fontScale * Dpi(context);
    double out = 0;
    switch (length->unit) {
    case 2:
    // Already in pixels, so the resolution plays no part.
    case 4: out = v * context.fontScale; break;
    case 7: out = v / 72 * k; break;
    case 8: out = v * k; break;
    case 9: out = v / 2.54 * k; break;
    case 10: out = v / 25.4 * k; break;
    case 11: out = v * 12 / 72 * k; break;
    case 12: out = v * BaseSizePixels(context); break;
    default: break;
    }
    if (pixels)
        *pixels = out;
    return true;
}

double ResolveLength(const EKLayoutContext& context, const EKStyleRecord* style, double reference,
                     const EKLength& length)
{
    double pixels = 0;
    if (AbsoluteLengthToPixels(context, &length, &pixels))
        return pixels;
    if (length.unit == 6)
        return length.value * reference / 100;
    // Only units 3 and 5 get here, and both count as the full font size, already capped by the
    // maximum.
    return FontSizePixels(context, style) * length.value;
}

double LengthToMillimetres(const EKLayoutContext& context, const EKStyleRecord* style, double reference,
                           const EKLength& length)
{
    return ResolveLength(context, style, reference, length) * 25.4 / Dpi(context);
}

bool RelativeFactor(const EKLength& length, double* factor)
{
    if (length.unit == 3 || length.unit == 5) {
        *factor = length.value;
        return true;
    }
    if (length.unit == 6) {
        *factor = length.value / 100;
        return true;
    }
    return false;
}

// Relative sizes count from the base size, as no parent style is consulted: 150 percent of a 16
// pixel base is 24.
double FontSizePixels(const EKLayoutContext& context, const EKStyleRecord* style)
{
    const double fallback = BaseSizePixels(context);
    double size = fallback;
    if (style && style->font) {
        const EKLength& length = style->font->size;
        if (length.unit == 3 || length.unit == 5)
            size = BaseSizePixels(context) * length.value;
        else if (length.unit == 6)
            size = BaseSizePixels(context) * length.value / 100;
        else if (!AbsoluteLengthToPixels(context, &length, &size))
            size = 0;
        // Zero, negative and unset sizes all fall back to the base size.
        if (size < 0.0001)
            size = fallback;
    }
    // A maximum of 0 means no limit. The limit grows with the font scale like the text it bounds.
    if (context.maxFontSize > 0.0001) {
        const double maximum = context.maxFontSize * context.fontScale / 72 * Dpi(context);
        if (size > maximum)
            size = maximum;
    }
    return size;
}

double PixelsToMillimetres(const EKLayoutContext& context, double pixels)
{
    return pixels * 25.4 / Dpi(context);
}

double MillimetresToPixels(const EKLayoutContext& context, double millimetres)
{
    return millimetres / 25.4 * Dpi(context);
}

// The font scale is left out on purpose of the formula: 12 points at 96 dpi are 16 pixels at any
// scale.
double PointsToPixels(const EKLayoutContext& context, double points)
{
    return points / 72 * Dpi(context);
}
