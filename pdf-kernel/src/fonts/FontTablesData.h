#pragma once
// The tables that make_font_tables.py generates at build time.
#include <cstddef>
#include <cstdint>

#include "hul/PdfFontTables.h"

namespace FontTablesData {

// Names are offsets into a pool of zero-ended names, so the tables hold no
// pointers (nothing to relocate when the kernel is loaded).
struct GlyphUnicode {
    uint32_t name;  // in kGlyphNames
    char32_t values[4];
    uint8_t count;
};

struct StdWidthList {
    const char* font;
    const PdfStdWidthPair* pairs;
    size_t count;
};

// The glyph list, sorted by name in byte order.
extern const char kGlyphNames[];
extern const GlyphUnicode kGlyphList[];
extern const size_t kGlyphListSize;
inline const char* GlyphListName(const GlyphUnicode& entry)
{
    return kGlyphNames + entry.name;
}

// Glyph names by code; nullptr where a code has none.
extern const char* const kStandard[256];
extern const char* const kMacRoman[256];
extern const char* const kWinAnsi[256];
extern const char* const kSymbol[256];
extern const char* const kZapfDingbats[256];

// The AFM widths of the 14 standard fonts, in the order of PdfStdFonts();
// their glyph names are offsets into kWidthNames.
extern const char kWidthNames[];
extern const StdWidthList kStdWidths[14];

}  // namespace FontTablesData
