#pragma once
// What the subset writer builds before it assembles the font file: glyph
// records with their metrics, the glyf bytes and the glyphs' bounding box.
#include <cstdint>
#include <map>
#include <vector>

#include "TrueTypeReader.h"

namespace ttf {

// Output glyphs 0-2 are empty placeholders; the records follow from 3.
inline constexpr uint32_t kPlaceholderGlyphs = 3;

struct GlyphRecord {
    uint32_t start = 0;
    uint32_t end = 0;
    bool maybeComposite = true;
    uint32_t outOffset = 0;
};

struct SubsetState {
    std::vector<GlyphRecord> records;
    std::vector<LongMetric> metrics;
    std::map<uint32_t, uint32_t> components;  // source glyph -> output glyph
    int16_t xMin = 0x7FFF, yMin = 0x7FFF, xMax = 0, yMax = 0;
    std::vector<uint8_t> glyf;
    uint32_t glyfLength = 0;  // sum of the record lengths
    bool longLoca = false;
    // The OS/2 table of a font made from outlines; empty: the source's.
    std::vector<uint8_t> os2;

    uint32_t GlyphCount() const { return uint32_t(records.size()) + kPlaceholderGlyphs; }
};

// Appends a big-endian 16-bit or 32-bit value.
void Put16(std::vector<uint8_t>& out, uint32_t value);
void Put32(std::vector<uint8_t>& out, uint32_t value);

}  // namespace ttf
