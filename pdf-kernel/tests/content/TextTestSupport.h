#pragma once
// Glyph sequences driven through a text collector as a text-showing handler
// would: one run per shown string, one call per glyph.
#include <string>
#include <vector>

#include "content/GraphicsState.h"
#include "content/TextCollector.h"
#include "content/TextPage.h"

struct TestGlyph {
    double x, y, w, h;
    std::vector<int32_t> codes;
};

// Glyphs of a string along +x from (x, y), each advancing `advance`.
inline std::vector<TestGlyph> GlyphsAcross(const std::u16string& text, double x, double y, double advance)
{
    std::vector<TestGlyph> glyphs;
    for (char16_t c : text) {
        glyphs.push_back({x, y, advance, 0, {static_cast<int32_t>(c)}});
        x += advance;
    }
    return glyphs;
}

// A collector fed by strings shown with a state of font size 10 and the
// identity CTM.
class TestTextPage {
public:
    TestTextPage() { state.fontSize = 10; }

    void Show(const std::vector<TestGlyph>& glyphs)
    {
        collector.BeginRun(&state, nullptr);
        for (const TestGlyph& g : glyphs)
            collector.AddGlyphs(&state, g.x, g.y, g.w, g.h, 0, 0, g.codes.data(), static_cast<int32_t>(g.codes.size()));
        collector.EndRun();
    }
    void ShowAcross(const std::u16string& text, double x, double y, double advance = 6)
    {
        Show(GlyphsAcross(text, x, y, advance));
    }

    std::vector<const CSLTextLine*> ContentLines() const
    {
        std::vector<const CSLTextLine*> lines;
        for (const CSLTextLine* line = collector.contentHead; line != nullptr; line = line->nextContent)
            lines.push_back(line);
        return lines;
    }
    std::vector<const CSLTextLine*> ReadingLines() const
    {
        std::vector<const CSLTextLine*> lines;
        for (const CSLTextLine* line = collector.readingHead; line != nullptr; line = line->nextReading)
            lines.push_back(line);
        return lines;
    }

    CSLState state;
    CSLTextCollector collector;
};

inline std::u16string LineText(const CSLTextLine* line)
{
    std::u16string text;
    AppendTextValues(line->chars, line->count, text);
    return text;
}

inline std::vector<double> Positions(const CSLTextLine* line)
{
    return {line->positions, line->positions + line->count};
}
