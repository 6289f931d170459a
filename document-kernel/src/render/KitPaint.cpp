#include "render/KitPaint.h"

#include <cairo.h>

#include <cmath>

void ApplyKitPaint(cairo_t* cr, const KitPaint& paint)
{
    cairo_set_source_rgba(cr, ((paint.color >> 16) & 0xFF) / 255.0, ((paint.color >> 8) & 0xFF) / 255.0,
                          (paint.color & 0xFF) / 255.0, (paint.color >> 24) / 255.0);
    cairo_set_antialias(cr, (paint.flags & KIT_ANTIALIAS) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (!paint.stroke)
        return;
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(cr, caps[paint.cap]);
    cairo_set_line_join(cr, joins[paint.join]);
    cairo_set_miter_limit(cr, paint.miterLimit);
    if (paint.strokeWidth > 0 && std::isfinite(paint.strokeWidth)) {
        cairo_set_line_width(cr, paint.strokeWidth);
    } else {
        // A hairline is one device pixel wide: the path is already in device
        // space, so the width is given there.
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, 1.0);
    }
    // cairo refuses (and stays broken after) a pattern with a negative or
    // non-finite length or whose lengths are all zero: such a pen is solid.
    bool usable = false;
    for (double v : paint.dashIntervals) {
        if (!(v >= 0) || !std::isfinite(v))
            return cairo_set_dash(cr, nullptr, 0, 0);
        usable = usable || v > 0;
    }
    if (!usable || !std::isfinite(paint.dashPhase))
        cairo_set_dash(cr, nullptr, 0, 0);
    else
        cairo_set_dash(cr, paint.dashIntervals.data(), static_cast<int>(paint.dashIntervals.size()), paint.dashPhase);
}

void DrawWithKitPaint(cairo_t* cr, const KitPaint& paint, bool evenOdd)
{
    cairo_save(cr);
    ApplyKitPaint(cr, paint);
    if (paint.stroke) {
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}
