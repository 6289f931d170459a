#pragma once
// The text runs a content run shows (text-run, data and re-emission modes):
// one CSLTextRunRecord per shown string with a CSLGlyphRecord per glyph, and
// CPdfTextRunList, the page's list of them. Append copies a record whole,
// every field and the clip path in force; the list owns its copies.
#include <cstdint>
#include <string>

#include "hul/PdfLines.h"

struct CSLGlyphRecord {
    uint32_t unicode[8] = {};
    int32_t glyphId = 0;
    std::u16string name;
    double x = 0, y = 0;  // device origin
    double box[4] = {};   // smaller x, larger y, larger x, smaller y
    int32_t wx = 0, wy = 0, vx = 0, vy = 0;  // advance and displacement x 1000
    CSLGlyphRecord* next = nullptr;
};

struct CSLTextRunRecord {
    std::u16string text;
    std::u16string fontName;
    std::u16string fontName2;
    std::u16string fontName3;
    std::string baseName;
    int32_t fontEmbedded = 0;
    int32_t fontObjectNumber = -1;
    uint32_t fillColor = 0;  // red + green * 256 + blue * 65536
    int32_t fill[3] = {};
    int32_t stroke[3] = {};
    int32_t vertical = 0;
    double lineWidth = 0;
    int32_t renderMode = 0;
    int32_t hasFontFile = 0;
    int32_t bold = 0;
    double fontSizeX = 0, fontSizeY = 0;
    double charSpacing = 0, wordSpacing = 0;
    double box[4] = {9999, 0, 0, 9999};
    CSLGlyphRecord* glyphs = nullptr;  // owned by the list's copies
    __HULLINE* clip = nullptr;         // owned by the list's copies
    CSLTextRunRecord* next = nullptr;
};

class CPdfTextRunList {
public:
    CPdfTextRunList() = default;
    virtual ~CPdfTextRunList() { Clear(); }
    CPdfTextRunList(const CPdfTextRunList&) = delete;
    CPdfTextRunList& operator=(const CPdfTextRunList&) = delete;

    // Appends a copy of the record (its glyphs and every field) with a copy of the clip path.
    void Append(const CSLTextRunRecord& record, const __HULLINE* clip);
    void Clear();
    const CSLTextRunRecord* First() const { return m_head; }

private:
    CSLTextRunRecord* m_head = nullptr;
    CSLTextRunRecord* m_tail = nullptr;
};
