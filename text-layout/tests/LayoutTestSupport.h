#pragma once
// Helpers of the layout tests: the built resource folder, installed fonts found
// through fontconfig, and a simple processor over the fake engine with the text
// of its lines read back.
#include <string>
#include <vector>

#include "FakeFontEngine.h"
#include "FontFiles.h"
#include "ostral/OstralProcessor.h"

namespace ostral::test {

// The build's bin/ folder with a trailing '/': Resource/ lies below it.
std::u16string BinFolder();
std::u16string Wide(const std::string& utf8);
std::string Narrow(std::u16string_view text);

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

template <class Enumerator>
std::vector<LayoutLine> ReadLines(Enumerator* e) {
    std::vector<LayoutLine> out;
    if (!e)
        return out;
    e->Reset();
    while (e->NextLine()) {
        LayoutLine l;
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

// A processor with the fake engine; both fonts set at `size`.
struct FakeProcessor {
    FakeProcessor(double width, double height, double size = 10);
    ~FakeProcessor();
    ISimpleBlockLayoutEnumerator* Enumerator() { return processor->GetLayoutEnumerator(); }
    std::vector<SimpleLayoutGlyph> Glyphs();
    std::vector<LayoutLine> Lines();
    // The characters of each line (glyphs of added hyphens included).
    std::vector<std::u16string> LineTexts();

    FakeFontEngine engine;
    ISimpleBlockProcessor* processor = nullptr;
};

} // namespace ostral::test
