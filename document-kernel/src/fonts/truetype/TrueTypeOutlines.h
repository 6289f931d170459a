#pragma once
// Glyph outlines and font facts that CTTFReader::WriteOutlineSubset turns
// into a TrueType font, for fonts whose glyphs come from another outline
// format rather than from a source glyf table.
#include <cstdint>
#include <string>
#include <vector>

namespace ttf {

// One point of a quadratic outline in font units.
struct OutlinePoint {
    int16_t x = 0;
    int16_t y = 0;
    bool onCurve = true;

    bool operator==(const OutlinePoint&) const = default;
};

// A glyph: its contours' points back to back, contourEnds[k] the index of
// the last point of contour k. No points: an empty glyph.
struct OutlineGlyph {
    std::vector<OutlinePoint> points;
    std::vector<uint16_t> contourEnds;
    uint16_t advanceWidth = 0;
};

// The font-wide values of the head, hhea, OS/2, post and name tables.
struct OutlineFontInfo {
    uint16_t unitsPerEm = 1000;  // 16 .. 16384
    int16_t ascender = 0;
    int16_t descender = 0;        // negative below the baseline
    int16_t lineGap = 0;
    int32_t italicAngle = 0;      // 16.16 degrees
    int16_t underlinePosition = 0;
    int16_t underlineThickness = 0;
    bool fixedPitch = false;
    bool bold = false;
    bool italic = false;
    // Printable ASCII; anything else is replaced when the name table is made.
    std::string familyName;
    std::string styleName;
    std::string postScriptName;
};

}  // namespace ttf
