#pragma once
// Vertical glyph forms of a font: the single substitutions of its GSUB 'vert'
// features. Script and language systems are not considered.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostral {

struct VerticalSubtable {
    std::vector<uint16_t> coverage;     // glyphs in coverage order
    bool hasDelta = false;              // format 1
    int16_t delta = 0;
    std::vector<uint16_t> substitutes;  // format 2, parallel to coverage
};

struct VerticalSubstitution {
    std::vector<uint16_t> lookups;      // 'vert' lookup indices, first appearance order
    std::vector<VerticalSubtable> subtables;

    // The first substitute that differs from glyph; glyph itself when none.
    // found tells whether any subtable covers the glyph.
    int Lookup(int glyph, bool* found) const;
};

// Parses a whole GSUB table. Damaged data end the parse with what was read so
// far; a table that is not version 1.0 gives empty data.
VerticalSubstitution ParseVerticalSubstitution(const uint8_t* data, size_t size);

} // namespace ostral
