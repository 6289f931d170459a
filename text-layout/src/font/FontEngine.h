#pragma once
// The library's own font engine over FreeType: selects fonts by file, reads
// metrics unscaled and returns them in the processor's unit. Faces stay open in
// a cache keyed by path until Done.
#include <map>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/GsubVertical.h"
#include "ostral/FontEngine.h"

namespace ostral {

class COPFontEngine final : public IOPFontEngine {
public:
    COPFontEngine(int dpi, int unit);
    ~COPFontEngine() override;

    int Init() override;
    int Done() override;
    bool SelectFontByName(const char16_t*, double, int, int) override { return false; }
    bool SelectFontFile(const char16_t* path, double size, int param1, int param2) override;
    bool SelectFontMemory(const void*, double, int, int) override { return false; }
    bool Reserved5(const char16_t*) override { return false; }
    bool Reserved6(const void*) override { return false; }
    bool SetScriptHint(int) override { return true; }
    bool SetSize(double size) override;
    bool Reserved9(int) override { return true; }
    bool Reserved10(int) override { return true; }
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
    void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) override;
    void GetGlyphMetricsById(int glyph, GlyphMetrics* out) override;
    int GetVerticalGlyph(char16_t ch, bool* found) override;

    // Faces opened from files so far (the cache's misses).
    int FacesOpened() const { return facesOpened_; }

private:
    struct Face {
        FT_Face face = nullptr;
        std::unique_ptr<VerticalSubstitution> vertical;
    };

    double ToUnit(double fontUnits) const;
    bool LoadUnscaled(int glyph) const;

    FT_Library library_ = nullptr;
    int unit_;
    int dpi_;
    std::map<std::u16string, Face> faces_;
    Face* current_ = nullptr;
    std::u16string currentPath_;
    double pixelSize_ = 0.0;
    int facesOpened_ = 0;
};

} // namespace ostral
