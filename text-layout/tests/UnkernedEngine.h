/*
 * Wraps a COPFontEngine behind the common engine interface and forwards calls to it unchanged,
 * apart from the two kerning queries, which it answers itself. The selected font, the size and the
 * metrics live in the inner engine; the wrapper adds no state of its own. A method added to the
 * interface needs a forwarder here as well, or the call will not reach the inner engine.
 */
#pragma once
// The library's FreeType engine with kerning switched off, for the real-font
// tests whose widths are checked against the fonts' hmtx advances.
#include "font/FontEngine.h"

namespace ostral::test {

class UnkernedEngine final : public IOPFontEngine {
public:
    int Init() override { return inner_.Init(); }
    int Done() override { return inner_.Done(); }
    bool SelectFontByName(const char16_t* n, double s, int a, int b) override { return inner_.SelectFontByName(n, s, a, b); }
    bool SelectFontFile(const char16_t* p, double s, int a, int b) override { return inner_.SelectFontFile(p, s, a, b); }
    bool SelectFontMemory(const void* d, double s, int a, int b) override { return inner_.SelectFontMemory(d, s, a, b); }
    bool Reserved5(const char16_t* n) override { return inner_.Reserved5(n); }
    bool Reserved6(const void* d) override { return inner_.Reserved6(d); }
    bool SetScriptHint(int k) override { return inner_.SetScriptHint(k); }
    bool SetSize(double s) override { return inner_.SetSize(s); }
    bool Reserved9(int v) override { return inner_.Reserved9(v); }
    bool Reserved10(int v) override { return inner_.Reserved10(v); }
    double GetGlyphTop(char16_t c) override { return inner_.GetGlyphTop(c); }
    double GetGlyphBottom(char16_t c) override { return inner_.GetGlyphBottom(c); }
    double GetAscent() override { return inner_.GetAscent(); }
    double GetDescent() override { return inner_.GetDescent(); }
    double GetLineHeight() override { return inner_.GetLineHeight(); }
    double GetMaxAdvance() override { return inner_.GetMaxAdvance(); }
    double GetAdvance(char16_t c) override { return inner_.GetAdvance(c); }
    bool HasKerning() override { return false; }
    // Refuses pairs too, for callers that do not ask HasKerning first. The two outputs are not
    // written, so they may be read only after a true result.
    bool GetKerning(char16_t, char16_t, double*, double*) override { return false; }
    bool HasVerticalMetrics() override { return inner_.HasVerticalMetrics(); }
    void GetGlyphMetrics(char16_t c, GlyphMetrics* m) override { inner_.GetGlyphMetrics(c, m); }
    void GetGlyphMetricsById(int g, GlyphMetrics* m) override { inner_.GetGlyphMetricsById(g, m); }
    int GetVerticalGlyph(char16_t c, bool* f) override { return inner_.GetVerticalGlyph(c, f); }

private:
    // Held by value, so it lives exactly as long as the wrapper; Init and Done remain separate
    // calls that pass through.
    COPFontEngine inner_{72, kUnitPixels};
};

} // namespace ostral::test
