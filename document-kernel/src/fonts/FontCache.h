#pragma once
// CZemFontCache: the font cache of one file context over FreeType. Font IDs:
// positive IDs are the document's Font resources, -9999 upwards system faces
// found by name, -10000, -10001 and -10002 the default faces of character
// sets 0, 134 and 136. Selection, mapping and glyph operations run under the
// cache's lock, held for writing by the caller (selecting changes the cache).
// Init, Release and RemoveFont take the lock themselves; registering a Font
// resource only locks the resource map, so resource parts may load (and
// register their fonts) while a drawing thread holds the lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/WideString.h"
#include "fonts/GlyphImage.h"
#include "ostral/FontEngine.h"

class CFloatMatrix;
class CQuirFileContext;
class CQuirFont;
class CZemEUConverter;
struct RWLock;

// A font as the cache is asked for it (MakeFontRequest fills it).
struct ZemFontRequest {
    int32_t fontId = 0;
    CWideString name;
    CWideString altName;
    int32_t style = 0;        // 1 bold, 2 italic, 0x10 heavy, 0x20 explicit angle or weight
    int32_t italicAngle = 0;  // degrees
    int32_t weight = 400;     // 100-900
    double size = 0;          // device units
    bool hasResource = false;
    bool resourceHasFileData = true;
    int32_t charmapType = 1;  // 0 symbol, 1 Unicode, 2 Shift-JIS, 3 GB2312, 4 Big5
};

// Receives a glyph outline; every MoveTo first closes the current figure
// (closing an empty figure does nothing).
class IZemPathSink {
public:
    virtual void CloseFigure() = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void QuadraticTo(double cx, double cy, double x, double y) = 0;
    virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual ~IZemPathSink() = default;
};

// Glyph metrics are ostral::GlyphMetrics in device units.
class CZemFontCache {
public:
    CZemFontCache();
    ~CZemFontCache();
    CZemFontCache(const CZemFontCache&) = delete;
    CZemFontCache& operator=(const CZemFontCache&) = delete;
    // The node kind of the cache.
    static constexpr int32_t GetKind() { return 25; }

    // Makes the context's cache when it has none, initialised and bound to its
    // resource folder: 0, 8 without memory, or Init's code.
    static int32_t EnsureCreated(CQuirFileContext* context);

    RWLock* GetLock();
    // The folder holding "Resource/" for the EU code table.
    void SetResourceDir(const char16_t* folder);
    int32_t Init();
    int32_t Release();
    void RegisterFontResource(int32_t fontId, CQuirFont* font);
    // The Font resource registered under the ID; null without one.
    CQuirFont* FindFontResource(int32_t fontId) const;
    void RemoveFont(int32_t fontId);
    // Forgets the ID's Font resource; its face goes at the next selection.
    void RemoveFontResource(int32_t fontId);
    // The same when the registered resource is `font` (a destroyed Font
    // leaves alone a newer one of its ID).
    void ForgetFontResource(int32_t fontId, const CQuirFont* font);

    // Selection and mapping.
    int32_t SelectFont(ZemFontRequest& request);
    bool SelectFontById(int32_t fontId);
    int32_t FindSystemFont(const char16_t* name, int32_t& style, int32_t& fontId);
    int32_t GetFaceFile(const ZemFontRequest& request, CWideString& path, int32_t& faceIndex);
    // The file and face index of the selected face; 1 for a face not read from a file.
    int32_t GetCurrentFaceFile(CWideString& path, int32_t& faceIndex);
    // The IDs of the default faces that drawing falls back to for codes
    // below 128 and above.
    static int32_t DefaultAnsiFontId();
    static int32_t DefaultGbFontId();
    void ResolveFaceName(const char16_t* name, CWideString& face);
    uint32_t CharToGlyph(uint32_t code, bool vertical, bool* substituted);
    uint32_t CharToGlyphWithFallback(uint32_t code, bool vertical);
    int32_t LoadFaceFile(int32_t fontId, const char16_t* path, int32_t faceIndex);
    int32_t GetAscender(const ZemFontRequest& request, double& value);
    int32_t GetDescender(const ZemFontRequest& request, double& value);
    int32_t GetLineHeight(const ZemFontRequest& request, double& value);
    int32_t GetMaxAdvance(const ZemFontRequest& request, double& value);
    bool HasVerticalMetrics();
    bool HasKerning();

    // Glyph images, outlines and metrics: 0 or 1.
    int32_t GetGlyphIndex(const ZemFontRequest& request, uint32_t code, bool* substituted);
    // shiftX: where the glyph's origin lies right of the image's pixel
    // grid, in 1/64 pixel (0..63; outline glyphs only).
    int32_t RenderGlyph(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix, bool antialias,
                        int32_t lcdMode, ZemGlyphImage* image, int32_t* left, int32_t* top, int32_t shiftX = 0);
    int32_t RenderChar(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix, bool antialias,
                       bool vertical, int32_t lcdMode, ZemGlyphImage* image, int32_t* left, int32_t* top,
                       int32_t shiftX = 0);
    int32_t GlyphOutline(const ZemFontRequest& request, uint32_t glyph, IZemPathSink* sink,
                         const CFloatMatrix& matrix, bool antialias);
    int32_t CharOutline(const ZemFontRequest& request, uint32_t code, IZemPathSink* sink, const CFloatMatrix& matrix,
                        bool antialias, bool vertical);
    int32_t GetGlyphMetrics(uint32_t glyph, const ZemFontRequest& request, const CFloatMatrix& matrix,
                            ostral::GlyphMetrics& metrics);
    int32_t GetCharMetrics(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix, bool vertical,
                           ostral::GlyphMetrics& metrics);
    int32_t GetGlyphAdvance(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix, bool vertical,
                            double& advance);
    int32_t GetCharAdvance(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix, bool vertical,
                           double& advance);
    int32_t GetKerning(const ZemFontRequest& request, uint32_t code, uint32_t nextCode, double* kerning);
    int32_t GetCharAdvanceUnscaled(const ZemFontRequest& request, uint32_t code, double* advance);
    int32_t GetCharAscent(const ZemFontRequest& request, uint32_t code, double* ascent);
    int32_t GetCharDescent(const ZemFontRequest& request, uint32_t code, double* descent);

    // A face from bytes (an embedded font) under an ID; `keepAlive` owns the
    // bytes while the face lives. A code map (character code, glyph) sorted
    // by code answers every character lookup of the face. 0, 1, 8.
    int32_t LoadFaceMemory(int32_t fontId, const char16_t* name, std::shared_ptr<const void> keepAlive,
                           const uint8_t* data, size_t size,
                           const std::vector<std::pair<int32_t, int32_t>>* codeMap);
    // The ID of the current face, -1 for none.
    int32_t GetCurrentFontId() const;
    // The ID could not be loaded and draws with the default faces.
    bool IsMissingFont(int32_t fontId) const;
    // The name of the face registered under an ID; empty without one.
    CWideString GetFaceName(int32_t fontId) const;
    // Which default faces the metrics of a missing font consult: bit 0
    // "Arial" (-10000), bit 1 "SimSun" (-10001); 2 at start.
    void SetDefaultMask(int32_t mask);

    struct State;

private:
    friend void SetDefaultFaceForCharset(const char16_t* name, CZemFontCache* cache, int32_t charset);
    std::unique_ptr<State> m_state;
};

// The process-wide default faces of character sets 0, 134 and 136 ("Arial",
// "SimSun", "MingLiu" at start); other sets ask the font manager.
const char16_t* DefaultFaceForCharset(int32_t charset);
void SetDefaultFaceForCharset(const char16_t* name, CZemFontCache* cache, int32_t charset);
