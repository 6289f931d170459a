#pragma once
// Units, result codes and the records the layout enumerators hand out. The
// glyph and line records are read by offset in other libraries: their layout is
// fixed and checked below.
#include <cstddef>
#include <cstdint>

namespace ostral {

// Unit of every length crossing a processor's interface.
enum LayoutUnit : int {
    kUnitPixels = 0,
    kUnitPoints = 1,
    kUnitCentimetres = 2,
    kUnitMillimetres = 3,
    kUnitInches = 4,
};

// Answers of the layout calls.
enum LayoutResult : int {
    kLayoutDone = 1,        // all content was laid out
    kLayoutBlockFull = 2,   // the rest goes into a new block
    kLayoutFontFailed = 3,  // a character's font could not be selected
    kLayoutBadArguments = 4,// no text, fonts not set, empty or inverted block
    kLayoutBoxTooLarge = 5, // a box is larger than the block
};

// Maps record coordinates to block coordinates:
// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct BlockTransform {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
};
static_assert(sizeof(BlockTransform) == 48);

struct SimpleLayoutGlyph {
    uint16_t character = 0;   // UTF-16 code unit; 0 in a measure-only glyph
    uint8_t ink = 0;          // 0 for LF, CR, TAB, space and U+3000
    uint8_t added = 0;        // 1 for a hyphen added at a break
    uint8_t pad0[4] = {};
    double x = 0.0;           // drawing origin along the line
    double y = 0.0;           // origin across the lines (the baseline)
    int32_t wide = 0;
    int32_t reserved = 0;
    int32_t turned = 0;       // vertical writing: set a quarter turned
    uint8_t pad1[4] = {};
    double boxLeft = 0.0;
    double boxTop = 0.0;
    double boxRight = 0.0;
    double boxBottom = 0.0;
    int32_t verticalGlyph = 0;// vertical substitute glyph, 0 none
    uint8_t pad2[4] = {};
};
static_assert(sizeof(SimpleLayoutGlyph) == 80);
static_assert(offsetof(SimpleLayoutGlyph, x) == 8);
static_assert(offsetof(SimpleLayoutGlyph, wide) == 24);
static_assert(offsetof(SimpleLayoutGlyph, turned) == 32);
static_assert(offsetof(SimpleLayoutGlyph, boxLeft) == 40);
static_assert(offsetof(SimpleLayoutGlyph, verticalGlyph) == 72);

struct LayoutLine {
    int32_t firstCharacter = 0; // characters laid out before this line
    int32_t firstGlyph = 0;     // index of the line's first glyph record
    int32_t glyphCount = 0;
    uint8_t pad0[4] = {};
    double left = 0.0;          // x of the first glyph that is not white space
    double right = 0.0;         // end of the last glyph that is not white space
    double baseline = 0.0;
    double ascent = 0.0;        // positive
    double descent = 0.0;       // negative below the baseline
};
static_assert(sizeof(LayoutLine) == 56);
static_assert(offsetof(LayoutLine, left) == 16);
static_assert(offsetof(LayoutLine, baseline) == 32);

// One placed glyph of the complex processor. Coordinates are layout
// coordinates (x along the line, y across the lines, downwards); the block
// transform maps them into the block.
struct ComplexLayoutGlyph {
    uint16_t character = 0;   // 0 in a measure-only glyph
    uint8_t ink = 0;          // 0 for white space and dropped leading blanks
    uint8_t added = 0;        // 1 for a hyphen added at a break
    uint8_t pad0[4] = {};
    double x = 0.0;           // origin along the line
    double y = 0.0;           // origin across the lines
    int32_t verticalGlyph = 0;// vertical substitute glyph, 0 none
    uint8_t pad1[4] = {};
    double scale = 1.0;       // below 1 for a horizontal-in-vertical run fitted to its line
    int32_t kind = 0;         // 0 character, 1 line feed of a line-break item, else a box
    uint8_t pad2[4] = {};
    double boxLeft = 0.0;
    double boxTop = 0.0;
    double boxRight = 0.0;
    double boxBottom = 0.0;
    int32_t item = 0;         // index of the content item
    int32_t orientation = 0;  // 3: upright on the page in vertical writing
    int32_t followsLine = 0;  // vertical writing: laid along the line
    uint8_t pad3[4] = {};
};
static_assert(sizeof(ComplexLayoutGlyph) == 96);
static_assert(offsetof(ComplexLayoutGlyph, x) == 8);
static_assert(offsetof(ComplexLayoutGlyph, verticalGlyph) == 24);
static_assert(offsetof(ComplexLayoutGlyph, scale) == 32);
static_assert(offsetof(ComplexLayoutGlyph, kind) == 40);
static_assert(offsetof(ComplexLayoutGlyph, boxLeft) == 48);
static_assert(offsetof(ComplexLayoutGlyph, item) == 80);
static_assert(offsetof(ComplexLayoutGlyph, followsLine) == 88);

} // namespace ostral
