// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "fonts/FontManager.h"
#include "fonts/FontCache.h"
#include "fonts/FontResources.h"
#include "fonts/FontEngine.h"
#include "zem/ZemResult.h"

// Null is the one value this returns, so a caller has to test the pointer before it reaches any
// member through it.
CZemFontManager* ZemFontManager() { return nullptr; }
// The image stays exactly as it came in: no buffer is freed and no field is reset.
void ReleaseGlyphImage(ZemGlyphImage& image) {}
// Setup that can fail is kept out of the constructor, which has no way to report it; Init and
// EnsureCreated carry a status instead.
CZemFontCache::CZemFontCache() {}
CZemFontCache::~CZemFontCache() {}
// The context is neither read nor kept, and the nonzero status is the caller's sign that no cache
// is ready behind this object.
int32_t CZemFontCache::EnsureCreated(CQuirFileContext* context) { return ZEM_E_PENDING; }
// A caller that locks around its cache calls must check for null first, since there is no lock
// object to take.
RWLock* CZemFontCache::GetLock() { return nullptr; }
int32_t CZemFontCache::Init() { return ZEM_E_PENDING; }
int32_t CZemFontCache::Release() { return ZEM_E_PENDING; }
// With no return value, nothing tells the caller that the font was not recorded; it shows only
// later, when SelectFontById answers false for the same id.
void CZemFontCache::RegisterFontResource(int32_t fontId, CQuirFont* font) {}
void CZemFontCache::RemoveFont(int32_t fontId) {}
void CZemFontCache::RemoveFontResource(int32_t fontId) {}
// The request is passed by non-const reference but comes back unmodified, so a caller can go on
// using the values it put there.
int32_t CZemFontCache::SelectFont(ZemFontRequest& request) { return ZEM_E_PENDING; }
bool CZemFontCache::SelectFontById(int32_t fontId) { return false; }
// Neither style nor fontId is written, so both hold whatever the caller had in them; they may be
// read only after a status of success.
int32_t CZemFontCache::FindSystemFont(const char16_t* name, int32_t& style, int32_t& fontId) { return ZEM_E_PENDING; }
// Both path and faceIndex keep their earlier contents, and the status alone says that no file was
// found.
int32_t CZemFontCache::GetFaceFile(const ZemFontRequest& request, CWideString& path, int32_t& faceIndex)
{
    return ZEM_E_PENDING;
}
// There is no status here and face is not assigned. A caller that needs a usable name should set
// face beforehand or test it afterwards.
void CZemFontCache::ResolveFaceName(const char16_t* name, CWideString& face) {}
// Glyph 0 is the missing-glyph entry of a TrueType font, so the result reads as "no glyph". The
// flag behind substituted is not written and must be initialised by the caller.
uint32_t CZemFontCache::CharToGlyph(uint32_t code, bool vertical, bool* substituted) { return 0; }
uint32_t CZemFontCache::CharToGlyphWithFallback(uint32_t code, bool vertical) { return 0; }
int32_t CZemFontCache::LoadFaceFile(int32_t fontId, const char16_t* path, int32_t faceIndex) { return ZEM_E_PENDING; }
// This getter and the three after it leave value as it was, so a caller must test the status
// before using the number.
int32_t CZemFontCache::GetAscender(const ZemFontRequest& request, double& value) { return ZEM_E_PENDING; }
int32_t CZemFontCache::GetDescender(const ZemFontRequest& request, double& value) { return ZEM_E_PENDING; }
int32_t CZemFontCache::GetLineHeight(const ZemFontRequest& request, double& value) { return ZEM_E_PENDING; }
int32_t CZemFontCache::GetMaxAdvance(const ZemFontRequest& request, double& value) { return ZEM_E_PENDING; }
// A plain false cannot be told apart from the answer for a font that has no vertical metrics, so
// callers take their horizontal path.
bool CZemFontCache::HasVerticalMetrics() { return false; }
bool CZemFontCache::HasKerning() { return false; }
int32_t CZemFontCache::GetGlyphIndex(const ZemFontRequest& request, uint32_t code, bool* substituted)
{
    return ZEM_E_PENDING;
}
// None of image, left and top is written, so a caller that ignores the status would draw from its
// own initial values.
int32_t CZemFontCache::RenderGlyph(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix,
                                   bool antialias, int32_t lcdMode, ZemGlyphImage* image, int32_t* left, int32_t* top)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::RenderChar(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                  bool antialias, bool vertical, int32_t lcdMode, ZemGlyphImage* image, int32_t* left,
                                  int32_t* top)
{
    return ZEM_E_PENDING;
}
// No call is made on the sink, so the path behind it receives no segments and keeps what it
// already held.
int32_t CZemFontCache::GlyphOutline(const ZemFontRequest& request, uint32_t glyph, IZemPathSink* sink,
                                    const CFloatMatrix& matrix, bool antialias)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::CharOutline(const ZemFontRequest& request, uint32_t code, IZemPathSink* sink,
                                   const CFloatMatrix& matrix, bool antialias, bool vertical)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetGlyphMetrics(uint32_t glyph, const ZemFontRequest& request, const CFloatMatrix& matrix,
                                       ostral::GlyphMetrics& metrics)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetCharMetrics(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                      bool vertical, ostral::GlyphMetrics& metrics)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetGlyphAdvance(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix,
                                       bool vertical, double& advance)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetCharAdvance(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                      bool vertical, double& advance)
{
    return ZEM_E_PENDING;
}
// The kerning value is not set to zero here; a caller that wants "no kerning" on failure has to
// store that itself.
int32_t CZemFontCache::GetKerning(const ZemFontRequest& request, uint32_t code, uint32_t nextCode, double* kerning)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetCharAdvanceUnscaled(const ZemFontRequest& request, uint32_t code, double* advance)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetCharAscent(const ZemFontRequest& request, uint32_t code, double* ascent)
{
    return ZEM_E_PENDING;
}
int32_t CZemFontCache::GetCharDescent(const ZemFontRequest& request, uint32_t code, double* descent)
{
    return ZEM_E_PENDING;
}
const char16_t* DefaultFaceForCharset(int32_t charset) { return nullptr; }
void SetDefaultFaceForCharset(const char16_t* name, CZemFontCache* cache, int32_t charset) {}
// The request keeps the values its caller initialised it with, because nothing is taken over from
// the font.
void MakeFontRequest(ZemFontRequest& request, const CQuirFont* font) {}
// The cache pointer is not stored, which is why GetCache answers null whichever cache was passed
// in.
CZemFontEngine::CZemFontEngine(CZemFontCache* cache) {}
CZemFontEngine::~CZemFontEngine() {}
int CZemFontEngine::Init() { return ZEM_E_PENDING; }
int CZemFontEngine::Done() { return ZEM_E_PENDING; }
// False is the failure answer of every Select call of this class, so a caller can handle name,
// file, memory and resource in the same way.
bool CZemFontEngine::SelectFontByName(const char16_t* faceName, double size, int italic, int bold) { return false; }
bool CZemFontEngine::SelectFontFile(const char16_t* path, double size, int italic, int bold) { return false; }
bool CZemFontEngine::SelectFontMemory(const void* font, double size, int italic, int bold) { return false; }
bool CZemFontEngine::Reserved5(const char16_t* name) { return false; }
bool CZemFontEngine::Reserved6(const void* font) { return false; }
bool CZemFontEngine::SetScriptHint(int flags) { return false; }
bool CZemFontEngine::SetSize(double size) { return false; }
bool CZemFontEngine::Reserved9(int value) { return false; }
bool CZemFontEngine::Reserved10(int value) { return false; }
// Zero is also a possible measurement, and these double getters have no status, so a caller cannot
// detect failure from the number alone.
double CZemFontEngine::GetGlyphTop(char16_t ch) { return 0; }
double CZemFontEngine::GetGlyphBottom(char16_t ch) { return 0; }
double CZemFontEngine::GetAscent() { return 0; }
double CZemFontEngine::GetDescent() { return 0; }
double CZemFontEngine::GetLineHeight() { return 0; }
double CZemFontEngine::GetMaxAdvance() { return 0; }
double CZemFontEngine::GetAdvance(char16_t ch) { return 0; }
bool CZemFontEngine::HasKerning() { return false; }
// On false, dx and dy are not written.
bool CZemFontEngine::GetKerning(char16_t left, char16_t right, double* dx, double* dy) { return false; }
bool CZemFontEngine::HasVerticalMetrics() { return false; }
void CZemFontEngine::GetGlyphMetrics(char16_t ch, ostral::GlyphMetrics* out) {}
void CZemFontEngine::GetGlyphMetricsById(int glyph, ostral::GlyphMetrics* out) {}
int CZemFontEngine::GetVerticalGlyph(char16_t ch, bool* found) { return 0; }
bool CZemFontEngine::SelectFontResource(const CQuirFont* font) { return false; }
bool CZemFontEngine::SetRenderFlags(int32_t flags) { return false; }
void CZemFontEngine::GetTextMetrics(const char16_t* text, ostral::GlyphMetrics* out) {}
// The flag behind present is left alone, so false says nothing about whether the font has the
// character.
bool CZemFontEngine::HasChar(uint32_t code, bool* present) { return false; }
// Null matches the Select calls above: none of them succeeds, so there is no current font to
// describe.
const ZemFontRequest* CZemFontEngine::GetCurrentFont() const { return nullptr; }
CZemFontCache* CZemFontEngine::GetCache() const { return nullptr; }
