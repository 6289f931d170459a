#pragma once
// CZemFontEngine: the block text layout's font engine over a document's font
// cache (a null cache answers every query with its default). Selected faces
// are remembered by (name, italic, bold); advances are kept in five width
// caches by font and size.
#include <cstdint>

#include "ostral/FontEngine.h"

class CQuirFont;
class CZemFontCache;
struct ZemFontRequest;

class CZemFontEngine final : public ostral::IOPFontEngine {
public:
    explicit CZemFontEngine(CZemFontCache* cache);
    ~CZemFontEngine() override;
    CZemFontEngine(const CZemFontEngine&) = delete;
    CZemFontEngine& operator=(const CZemFontEngine&) = delete;

    int Init() override;
    int Done() override;
    // italic and bold: 2 requested, 1 not.
    bool SelectFontByName(const char16_t* faceName, double size, int italic, int bold) override;
    // Not supported: false.
    bool SelectFontFile(const char16_t* path, double size, int italic, int bold) override;
    // A document Font resource (a CQuirFont) at a size.
    bool SelectFontMemory(const void* font, double size, int italic, int bold) override;
    // The name with the current style values.
    bool Reserved5(const char16_t* name) override;
    // A document Font resource: SelectFontResource.
    bool Reserved6(const void* font) override;
    // The synthetic style flags (flags & 3): SetRenderFlags.
    bool SetScriptHint(int flags) override;
    bool SetSize(double size) override;
    bool Reserved9(int value) override;
    bool Reserved10(int value) override;
    double GetGlyphTop(char16_t ch) override;
    double GetGlyphBottom(char16_t ch) override;
    double GetAscent() override;
    double GetDescent() override;
    double GetLineHeight() override;
    double GetMaxAdvance() override;
    double GetAdvance(char16_t ch) override;
    bool HasKerning() override;
    bool GetKerning(char16_t left, char16_t right, double* dx, double* dy) override;
    bool HasVerticalMetrics() override;
    void GetGlyphMetrics(char16_t ch, ostral::GlyphMetrics* out) override;
    void GetGlyphMetricsById(int glyph, ostral::GlyphMetrics* out) override;
    int GetVerticalGlyph(char16_t ch, bool* found) override;

    // The engine's own operations.
    bool SelectFontResource(const CQuirFont* font);
    bool SetRenderFlags(int32_t flags);
    void GetTextMetrics(const char16_t* text, ostral::GlyphMetrics* out);
    bool HasChar(uint32_t code, bool* present);
    const ZemFontRequest* GetCurrentFont() const;
    CZemFontCache* GetCache() const;
};
