#pragma once
// The records of a layout enumerator read back from the start, for the
// layout tests and the ostral-layout tool.
#include <string>
#include <vector>

#include "ostral/LayoutRecords.h"

namespace ostral::test {

// The records of an enumerator, from the start.
template <class Glyph, class Enumerator>
std::vector<Glyph> ReadGlyphs(Enumerator* e) {
    std::vector<Glyph> out;
    if (!e)
        return out;
    e->Reset();
    while (e->NextGlyph()) {
        Glyph g;
        e->GetGlyph(&g);
        out.push_back(g);
    }
    return out;
}

// Line records: LayoutLine, or FlowLine of the stream and HTML enumerators.
template <class Line = LayoutLine, class Enumerator>
std::vector<Line> ReadLines(Enumerator* e) {
    std::vector<Line> out;
    if (!e)
        return out;
    e->Reset();
    while (e->NextLine()) {
        Line l;
        l.glyphCount = -1;
        e->GetLine(&l);
        if (l.glyphCount < 0)
            break;  // no line records
        out.push_back(l);
    }
    return out;
}

// The characters of each line (glyphs of added hyphens included).
template <class Glyph>
std::vector<std::u16string> LineTextsOf(const std::vector<Glyph>& glyphs, const std::vector<LayoutLine>& lines) {
    std::vector<std::u16string> out;
    for (const auto& l : lines) {
        std::u16string text;
        for (int k = l.firstGlyph; k < l.firstGlyph + l.glyphCount && k < static_cast<int>(glyphs.size()); ++k)
            text += static_cast<char16_t>(glyphs[static_cast<size_t>(k)].character);
        out.push_back(text);
    }
    return out;
}

} // namespace ostral::test
