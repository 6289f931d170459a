#pragma once
// The cell of one character or inline box on a line of the complex processor
// and of the line-layout context. Stays inside the library.
#include <cmath>
#include <cstdint>

#include "ostral/FontEngine.h"

namespace ostral {

struct LayoutGlyph {
    uint16_t character = 0;       // 0 for a box
    int32_t isWide = 0;
    uint8_t content = 1;          // counts toward the end of the line's content
    uint8_t added = 0;            // a hyphen added at a break
    uint8_t stretchBefore = 1;    // justification may add space before it
    double x = 0.0;               // start along the line
    double y = 0.0;               // offset across the line, then the baseline
    int32_t itemIndex = 0;
    int32_t glyphKind = 0;
    double boxLeft = 0.0, boxTop = 0.0, boxRight = 0.0, boxBottom = 0.0;
    double overMargin = 0.0, underMargin = 0.0;
    int32_t baselineFree = 0;
    int32_t groupGlyphCount = 0;  // glyphs of a group cell
    double baselineOffset = 0.0;  // part of a box above the baseline
    uint8_t keepUprightFlag = 1;  // the box's rotateWithLine
    uint8_t fitLine = 1;
    double runThickness = 0.0;
    int32_t followsLine = 0;      // vertical writing: laid along the line
    GlyphMetrics glyphMetrics;
    double advance = 0.0;
    double squeeze = 0.0;         // 0 none, > 0 width it may shrink to, -1 squeezed
    double fullAdvance = 0.0;
    double emHeight = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    int32_t verticalGlyph = 0;
    double fontSize = 0.0;
    double scriptScale = 0.583;
    uint8_t superscript = 0;
    uint8_t subscript = 0;
};

inline void InitLayoutGlyph(LayoutGlyph* glyph) {
    if (glyph)
        *glyph = LayoutGlyph();
}

// |right - left| and |bottom - top| of {left, top, right, bottom}.
inline double RectWidth(const double rect[4]) { return std::fabs(rect[2] - rect[0]); }
inline double RectHeight(const double rect[4]) { return std::fabs(rect[3] - rect[1]); }

} // namespace ostral
