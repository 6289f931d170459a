#pragma once
// KitPaint: how the raster kit fills or strokes: colour (ARGB, not
// premultiplied), the low flag bits (1 anti-alias, 2 bitmap filtering) and the
// stroke settings. A stroke width of 0 is a hairline: one device pixel.
#include <cstdint>
#include <vector>

struct _cairo;

constexpr uint32_t KIT_ANTIALIAS = 1, KIT_FILTER = 2, KIT_LOW_FLAGS = 0x7FF;
enum KitCap : int32_t { KIT_CAP_BUTT, KIT_CAP_ROUND, KIT_CAP_SQUARE };
enum KitJoin : int32_t { KIT_JOIN_MITER, KIT_JOIN_ROUND, KIT_JOIN_BEVEL };

struct KitPaint {
    uint32_t color = 0xFF000000;
    uint32_t flags = 0;
    bool stroke = false;
    double strokeWidth = 0;
    double miterLimit = 4;
    KitCap cap = KIT_CAP_BUTT;
    KitJoin join = KIT_JOIN_MITER;
    std::vector<double> dashIntervals;  // empty: solid
    double dashPhase = 0;

    uint8_t Alpha() const { return static_cast<uint8_t>(color >> 24); }
    void SetAlpha(uint8_t alpha) { color = (color & 0xFFFFFFu) | uint32_t(alpha) << 24; }
};

// Source colour, anti-aliasing and, for a stroke, the line settings. The
// path must already be in the context: a hairline strokes one device pixel
// whatever the matrix.
void ApplyKitPaint(_cairo* cr, const KitPaint& paint);
// Strokes or fills the context's path with the paint (fill rule given).
void DrawWithKitPaint(_cairo* cr, const KitPaint& paint, bool evenOdd);
