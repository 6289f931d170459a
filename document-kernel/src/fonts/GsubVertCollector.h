#pragma once
// GsubVertCollector: the single substitutions of every "vert" feature of a
// face's GSUB table, regardless of script and language. Every read is bounded
// by the table; the first offset that leaves it ends the collection.
#include <cstdint>
#include <map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

struct GsubVertRecord {
    int32_t kind = 1;
    int32_t format = 1;
    int32_t delta = 0;  // format 1: the signed deltaGlyphID
    std::vector<int32_t> covered;
    std::vector<int32_t> substitutes;  // format 2
};

struct GsubVertCollector {
    std::vector<uint8_t> data;
    uint32_t length = 0;
    int32_t scriptListOffset = 0;
    int32_t featureListOffset = 0;
    int32_t lookupListOffset = 0;
    std::vector<int32_t> lookupIndices;
    std::vector<GsubVertRecord> records;
    // Covered glyphs of all records; a table that lists more than
    // kMaxCovered ends the collection.
    size_t coveredTotal = 0;
    static constexpr size_t kMaxCovered = size_t(1) << 20;
};

// The face's GSUB table into the collector; nothing without one.
void LoadGsubTable(FT_Face face, GsubVertCollector& collector);
// Always 0.
int32_t CollectVerticalSubstitutions(GsubVertCollector& collector);
void FreeCollector(GsubVertCollector& collector);
// glyph -> vertical glyph of the collected records: format 2 pairs covered
// with substitute glyphs in order, format 1 adds its delta (mod 65536).
void BuildVerticalMap(const GsubVertCollector& collector, std::map<uint32_t, uint32_t>& map);
