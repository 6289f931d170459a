#pragma once
// Wraps a processor's font engine and adds vertical writing: with the vertical
// flag set the metric queries answer along the column. An engine that is not
// borrowed is deleted with the decorator (its owner calls Done first).
#include "ostral/FontEngine.h"

namespace ostral {

class COPFontEngineDecorator final : public IOPFontEngine {
public:
    COPFontEngineDecorator(IOPFontEngine* engine, bool borrowed) : engine_(engine), borrowed_(borrowed) {}
    ~COPFontEngineDecorator() override;

    void SetVertical(bool vertical) { vertical_ = vertical; }
    bool Vertical() const { return vertical_; }
    IOPFontEngine* Engine() const { return engine_; }
    bool Borrowed() const { return borrowed_; }
    // The upright test of the character classes, with the last answer cached.
    bool IsUpright(char16_t ch);
    // The ink extent of ch along the line: its ink width; in vertical writing
    // that of its vertical form, the ink height for an upright character.
    double InkExtent(char16_t ch);

    int Init() override { return engine_->Init(); }
    int Done() override { return engine_->Done(); }
    bool SelectFontByName(const char16_t* n, double s, int a, int b) override { return engine_->SelectFontByName(n, s, a, b); }
    bool SelectFontFile(const char16_t* p, double s, int a, int b) override { return engine_->SelectFontFile(p, s, a, b); }
    bool SelectFontMemory(const void* d, double s, int a, int b) override { return engine_->SelectFontMemory(d, s, a, b); }
    bool Reserved5(const char16_t* n) override { return engine_->Reserved5(n); }
    bool Reserved6(const void* d) override { return engine_->Reserved6(d); }
    bool SetScriptHint(int kind) override { return engine_->SetScriptHint(kind); }
    bool SetSize(double size) override { return engine_->SetSize(size); }
    bool Reserved9(int v) override { return engine_->Reserved9(v); }
    bool Reserved10(int v) override { return engine_->Reserved10(v); }
    double GetGlyphTop(char16_t ch) override;
    double GetGlyphBottom(char16_t ch) override;
    double GetAscent() override;
    double GetDescent() override;
    double GetLineHeight() override;
    double GetMaxAdvance() override { return engine_->GetMaxAdvance(); }
    double GetAdvance(char16_t ch) override;
    bool HasKerning() override;
    bool GetKerning(char16_t l, char16_t r, double* dx, double* dy) override { return engine_->GetKerning(l, r, dx, dy); }
    bool HasVerticalMetrics() override { return engine_->HasVerticalMetrics(); }
    void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) override { engine_->GetGlyphMetrics(ch, out); }
    void GetGlyphMetricsById(int glyph, GlyphMetrics* out) override { engine_->GetGlyphMetricsById(glyph, out); }
    int GetVerticalGlyph(char16_t ch, bool* found) override { return engine_->GetVerticalGlyph(ch, found); }

private:
    GlyphMetrics VerticalMetrics(char16_t ch);

    IOPFontEngine* engine_;
    bool borrowed_;
    bool vertical_ = false;
    bool cacheValid_ = false;
    char16_t cachedChar_ = 0;
    bool cachedUpright_ = false;
};

// Selects a font by its source: 0 face name, 1 file path (UTF-16), 2 font
// data in memory; false for other sources or when the engine refuses.
bool SelectFontBySource(IOPFontEngine& engine, int source, const void* name, double size, int param1, int param2);

// What the layout keeps of the font selected last.
struct FontFacts {
    bool hasKerning = false;
    bool hasVerticalMetrics = false;
    double ascent = 0;    // the engine's
    double descent = 0;   // the engine's, negative
    double emHeight = 0;  // the decorator's line height

    void Take(COPFontEngineDecorator& decorator) {
        hasKerning = decorator.HasKerning();
        hasVerticalMetrics = decorator.HasVerticalMetrics();
        ascent = decorator.Engine()->GetAscent();
        descent = decorator.Engine()->GetDescent();
        emHeight = decorator.GetLineHeight();
    }
};

// A started decorator for a processor: over the caller's engine (borrowed)
// or, without one, over a new own engine in (unit, dpi); dpi <= 0 is 72.
COPFontEngineDecorator* CreateFontDecorator(IOPFontEngine* engine, int unit, int dpi);
// Stops the decorator's own engine; a borrowed one is never touched.
void StopOwnFontEngine(COPFontEngineDecorator* decorator);

} // namespace ostral
