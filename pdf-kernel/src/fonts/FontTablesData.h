#pragma once
// The tables that make_font_tables.py generates at build time.
#include <cstddef>
#include <cstdint>

#include "hul/PdfFontTables.h"

namespace FontTablesData {

struct GlyphUnicode {
    const char* name;
    char32_t values[4];
    uint8_t count;
};

struct StdWidthList {
    const char* font;
    const PdfStdWidthPair* pairs;
    size_t count;
};

// The glyph list, sorted by name in byte order.
extern const GlyphUnicode kGlyphList[];
extern const size_t kGlyphListSize;

// Glyph names by code; nullptr where a code has none.
extern const char* const kStandard[256];
extern const char* const kMacRoman[256];
extern const char* const kWinAnsi[256];
extern const char* const kSymbol[256];
extern const char* const kZapfDingbats[256];

// The AFM widths of the 14 standard fonts, in the order of PdfStdFonts().
extern const StdWidthList kStdWidths[14];

}  // namespace FontTablesData
