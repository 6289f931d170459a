/*
 * Answers metric queries by arithmetic on the code unit and the current size, without reading a
 * font. The size is the only state: selecting by name or file, or calling SetSize, stores it
 * unchecked, and later answers scale with it, so zero and huge sizes pass straight through to the
 * layout.
 */
#pragma once
// A font engine with fixed, repeatable metrics for the layout fuzz targets: it
// accepts every font, kerns every pair a little and finds vertical forms for
// even code units.
#include "ostral/FontEngine.h"
#include "text/CharClass.h"

namespace ostral::fuzz {

class FixedEngine final : public IOPFontEngine {
public:
    int Init() override { return 0; }
    int Done() override { return 0; }
    bool SelectFontByName(const char16_t*, double s, int, int) override { return SetSize(s); }
    bool SelectFontFile(const char16_t*, double s, int, int) override { return SetSize(s); }
    // Refuses and leaves the size as it was, so layout also meets a failed selection.
    bool SelectFontMemory(const void*, double, int, int) override { return false; }
    bool Reserved5(const char16_t*) override { return false; }
    bool Reserved6(const void*) override { return false; }
    bool SetScriptHint(int) override { return true; }
    bool SetSize(double s) override {
        size_ = s;
        return true;
    }
    bool Reserved9(int) override { return true; }
    bool Reserved10(int) override { return true; }
    double GetGlyphTop(char16_t) override { return 0.8 * size_; }
    double GetGlyphBottom(char16_t) override { return 0.2 * size_; }
    double GetAscent() override { return 0.8 * size_; }
    // Negative, while GetGlyphBottom gives the same distance as a positive number: -2 and 2 at
    // size 10.
    double GetDescent() override { return -0.2 * size_; }
    double GetLineHeight() override { return size_; }
    double GetMaxAdvance() override { return size_; }
    // Narrow units get one of seven widths, from 1/8 to 7/8 of the size: unit 97 has remainder 6
    // and so 7/8.
    double GetAdvance(char16_t ch) override { return IsWideChar(ch) ? size_ : (ch % 7 + 1) * size_ / 8; }
    bool HasKerning() override { return true; }
    // The shift is -1, 0 or 1 twentieth of the size. For units 65 and 66 the sum 131 leaves 2,
    // which gives +0.5 at size 10.
    bool GetKerning(char16_t l, char16_t r, double* dx, double* dy) override {
        *dx = ((l + r) % 3 - 1) * size_ / 20;
        *dy = 0;
        return true;
    }
    bool HasVerticalMetrics() override { return false; }
    void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) override {
        out->width = GetAdvance(ch) * 0.6;
        out->height = 0.7 * size_;
        out->horzBearingX = GetAdvance(ch) * 0.1;
        out->horzBearingY = 0.7 * size_;
        out->horzAdvance = GetAdvance(ch);
        out->vertAdvance = size_;
    }
    // Glyph ids and code units are the same numbers here, matching GetVerticalGlyph, which returns
    // the unit itself.
    void GetGlyphMetricsById(int glyph, GlyphMetrics* out) override { GetGlyphMetrics(static_cast<char16_t>(glyph), out); }
    int GetVerticalGlyph(char16_t ch, bool* found) override {
        *found = ch % 2 == 0;
        return ch;
    }

private:
    double size_ = 10;
};

} // namespace ostral::fuzz
