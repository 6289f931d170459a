#pragma once
// Font engine interface of the block text layout. Every processor measures text
// through an IOPFontEngine: the library's own FreeType engine, or one the caller
// hands to a Create function (the caller keeps owning it then). Lengths are in
// the engine's unit; characters are UTF-16 code units; glyph indices are the font's.
#include <cstdint>

namespace ostral {

// Filled by GetGlyphMetrics/GetGlyphMetricsById. Callers set it to zeros with
// horzBearingY 1.0 before a query; a failed query leaves it as it was.
struct GlyphMetrics {
    double width = 0.0;
    double height = 0.0;
    double horzBearingX = 0.0;
    double horzBearingY = 1.0;
    double horzAdvance = 0.0;
    double vertBearingX = 0.0;
    double vertBearingY = 0.0;
    double vertAdvance = 0.0;
};
static_assert(sizeof(GlyphMetrics) == 64);

// The slots in their fixed order. Slots 5, 6, 9 and 10 are never called by the
// library; an engine answers them as it likes.
class IOPFontEngine {
public:
    virtual int Init() = 0;
    virtual int Done() = 0;
    virtual bool SelectFontByName(const char16_t* faceName, double size, int param1, int param2) = 0;
    virtual bool SelectFontFile(const char16_t* path, double size, int param1, int param2) = 0;
    virtual bool SelectFontMemory(const void* data, double size, int param1, int param2) = 0;
    virtual bool Reserved5(const char16_t* name) = 0;
    virtual bool Reserved6(const void* data) = 0;
    // kind 1: the text is all below U+0080, 2: none of it is, 3: both.
    virtual bool SetScriptHint(int kind) = 0;
    virtual bool SetSize(double size) = 0;
    virtual bool Reserved9(int value) = 0;
    virtual bool Reserved10(int value) = 0;
    virtual double GetGlyphTop(char16_t ch) = 0;
    virtual double GetGlyphBottom(char16_t ch) = 0;
    virtual double GetAscent() = 0;
    virtual double GetDescent() = 0;
    virtual double GetLineHeight() = 0;
    virtual double GetMaxAdvance() = 0;
    virtual double GetAdvance(char16_t ch) = 0;
    virtual bool HasKerning() = 0;
    virtual bool GetKerning(char16_t left, char16_t right, double* dx, double* dy) = 0;
    virtual bool HasVerticalMetrics() = 0;
    virtual void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) = 0;
    virtual void GetGlyphMetricsById(int glyph, GlyphMetrics* out) = 0;
    // The glyph of ch's vertical form ('vert' substitution); *found tells whether
    // the font has one. Without one the plain glyph is returned.
    virtual int GetVerticalGlyph(char16_t ch, bool* found) = 0;
    virtual ~IOPFontEngine() = default;
};

} // namespace ostral
