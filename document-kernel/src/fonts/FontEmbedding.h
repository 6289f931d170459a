#pragma once
// Subsetting of the faces a saved document's text used, and the embedded
// font cluster they go into. Subsets are written by the TrueType writer to
// "~FONT" temporary files (made with mkstemp in the private temporary
// folder) that are removed before each call returns, on every path.
#include <cstdint>
#include <map>
#include <vector>

#include "fonts/FontSaveRecords.h"

class CFontClusterStore;

// One face subset: the font bytes, and where the used glyph indices went.
// The subset numbers its glyphs from 3: first the glyphs of the used codes
// in ascending code order, then the recorded glyph indices not reached that
// way, ascending; composite components follow.
struct QuirFaceSubset {
    std::vector<uint8_t> bytes;
    // (code, subset glyph) in ascending code order.
    std::vector<std::pair<int32_t, int32_t>> codeMap;
    // Source glyph index -> subset glyph, for text drawn by glyph index.
    std::map<uint32_t, uint32_t> glyphMap;
};

// What the text writer records for a face while writing text: characters
// without a glyph index by code, UTF-16 surrogate pairs combined (a lone
// surrogate is kept as it is), and explicit glyph indices as they are.
void AddUsedChars(QuirFaceUsage& usage, const char16_t* text, size_t length);
void AddUsedGlyph(QuirFaceUsage& usage, uint32_t glyph);

// Subsets the face of `usage` to its used codes and glyph indices. A usage
// with neither gives 0 and an empty subset. 0; 1 when the font cannot be
// opened or subset or a temporary file fails (out left empty); 8 out of
// memory.
int32_t SubsetFontToBuffer(const QuirFaceUsage& usage, QuirFaceSubset& out);

// Adds one entry per face, in the given order, to an empty store: the code
// table and the subset bytes. The first failure ends with its code. Each
// face's glyph map goes to `glyphMaps` (parallel to faces) when given.
int32_t BuildFontCluster(const std::vector<const QuirFaceUsage*>& faces, CFontClusterStore& store,
                         std::vector<std::map<uint32_t, uint32_t>>* glyphMaps = nullptr);
