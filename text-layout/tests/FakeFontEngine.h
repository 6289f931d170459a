/*
 * Stands in for a font engine without opening a font: every metric follows from the character and
 * the current size alone. Selecting by name and by path share one step that records the name and
 * sets that size, while SetSize changes the size and records nothing. The recorded names and
 * script hints stay public for a test to read back.
 */
#pragma once
// A font engine with exact, round metrics for layout tests: a wide character
// advances one font size, any other character half of one; full-width
// punctuation has ink of 0.4 sizes. Ascent 0.8, descent -0.2, line height 1.
#include <string>
#include <vector>

#include "ostral/FontEngine.h"

namespace ostral::test {

class FakeFontEngine : public IOPFontEngine {
public:
    int Init() override { return 0; }
    int Done() override { return 0; }
    bool SelectFontByName(const char16_t* name, double size, int, int) override { return Select(name, size); }
    bool SelectFontFile(const char16_t* path, double size, int, int) override { return Select(path, size); }
    bool SelectFontMemory(const void*, double, int, int) override { return false; }
    bool Reserved5(const char16_t*) override { return false; }
    bool Reserved6(const void*) override { return false; }
    // Accepts any kind and keeps the hints in call order, repeats included.
    bool SetScriptHint(int kind) override {
        scriptHints.push_back(kind);
        return true;
    }
    bool SetSize(double s) override {
        size = s;
        return true;
    }
    bool Reserved9(int) override { return true; }
    bool Reserved10(int) override { return true; }
    double GetGlyphTop(char16_t) override { return 0.8 * size; }
    double GetGlyphBottom(char16_t) override { return 0.2 * size; }
    double GetAscent() override { return 0.8 * size; }
    double GetDescent() override { return -0.2 * size; }
    double GetLineHeight() override { return size; }
    double GetMaxAdvance() override { return size; }
    double GetAdvance(char16_t ch) override;
    bool HasKerning() override { return false; }
    bool GetKerning(char16_t, char16_t, double*, double*) override { return false; }
    bool HasVerticalMetrics() override { return false; }
    void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) override;
    // Glyph ids are taken as character codes, which agrees with GetVerticalGlyph handing the
    // character itself back as the glyph.
    void GetGlyphMetricsById(int glyph, GlyphMetrics* out) override { GetGlyphMetrics(static_cast<char16_t>(glyph), out); }
    int GetVerticalGlyph(char16_t ch, bool* found) override {
        if (found)
            *found = false;
        return ch;
    }

    std::vector<std::u16string> selected;
    std::vector<int> scriptHints;
    std::u16string refuse;  // a name whose selection fails
    double size = 10;

private:
    // A null or refused name fails before anything is stored, so selected and size keep what the
    // last successful selection gave them.
    bool Select(const char16_t* name, double s) {
        if (!name || refuse == name)
            return false;
        selected.emplace_back(name);
        size = s;
        return true;
    }
};

} // namespace ostral::test
