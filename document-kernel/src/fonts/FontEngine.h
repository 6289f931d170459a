#pragma once
// CZemFontEngine: the block text layout's font engine over a document's font
// cache (a null cache answers every query with its default). Selected faces
// are remembered by (name, italic, bold); advances are kept in five width
// caches by font and size.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "fonts/FontCache.h"
#include "ostral/FontEngine.h"

class CQuirFont;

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

    // The size in use (device units) and the index of the current width
    // cache (0-4).
    double GetSize() const { return m_current.size; }
    int32_t GetSizeCacheIndex() const { return int32_t(m_sizeCache - m_sizeCaches); }

private:
    struct SizeCache {
        int32_t fontId = 0;
        double size = 0;
        uint64_t lastUse = 0;
        int64_t hits = 0;
        std::unordered_map<char16_t, double> widths;
    };
    bool SelectFace(const char16_t* name, int italic, int bold);
    void RecomputeMetrics();
    void ChooseSizeCache();
    void DefaultMetrics(ostral::GlyphMetrics* out) const;

    CZemFontCache* m_cache;
    std::u16string m_currentName;
    int m_italic = 1;
    int m_bold = 1;
    ZemFontRequest m_current;
    int32_t m_flags = 256;
    bool m_selected = false;
    std::map<std::tuple<std::u16string, int, int>, ZemFontRequest> m_faceCache;
    SizeCache m_sizeCaches[5];
    SizeCache* m_sizeCache = &m_sizeCaches[0];
    uint64_t m_clock = 0;
    double m_ascender = 0;
    double m_descender = 0;
    double m_lineHeight = 0;
    double m_maxAdvance = 0;
};
