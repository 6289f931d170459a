// CZemFontEngine: the block layout's measurements from a document's font
// cache. The caller holds the cache's lock around every call.
#include "fonts/FontEngine.h"

#include <algorithm>
#include <cmath>

#include "base/FloatMatrix.h"
#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"

namespace {
// Width caches used within this many clock ticks are kept.
constexpr uint64_t kRecentTicks = 19;
}

// The cache is borrowed and must outlive the engine.
CZemFontEngine::CZemFontEngine(CZemFontCache* cache) : m_cache(cache)
{
    m_current.weight = 400;
}

CZemFontEngine::~CZemFontEngine() = default;

int CZemFontEngine::Init() { return 0; }
int CZemFontEngine::Done() { return 0; }

bool CZemFontEngine::SelectFontByName(const char16_t* faceName, double size, int italic, int bold)
{
    const bool selected = SelectFace(faceName, italic, bold);
    // The size is applied even when the face was not found; it then goes to the font that stays
    // selected.
    return SetSize(size) && selected;
}

bool CZemFontEngine::SelectFontFile(const char16_t*, double, int, int) { return false; }

// The italic and bold arguments are ignored; the style comes from the Font resource.
bool CZemFontEngine::SelectFontMemory(const void* font, double size, int, int)
{
    const bool selected = SelectFontResource(static_cast<const CQuirFont*>(font));
    return SetSize(size) && selected;
}

bool CZemFontEngine::Reserved5(const char16_t* name) { return SelectFace(name, m_italic, m_bold); }
bool CZemFontEngine::Reserved6(const void* font) { return SelectFontResource(static_cast<const CQuirFont*>(font)); }
bool CZemFontEngine::SetScriptHint(int flags) { return SetRenderFlags(flags); }
bool CZemFontEngine::Reserved9(int) { return true; }
bool CZemFontEngine::Reserved10(int) { return true; }

// Turns a name and style into a font request, searching the system faces only for a combination
// not met before. A failed search returns before any member changes, so the previous selection
// stays in force.
bool CZemFontEngine::SelectFace(const char16_t* name, int italic, int bold)
{
    if (!m_cache || !name || !*name)
        return false;
    // 0 and 1 both mean "not requested"; folding them together gives them one key in the face
    // cache.
    italic = italic == 0 ? 1 : italic;
    bold = bold == 0 ? 1 : bold;
    if (m_selected && m_currentName == name && m_italic == italic && m_bold == bold)
        return true;
    // Remembered requests are stored with size 0, so the size in use is set aside here and put
    // back after either branch.
    const double size = m_current.size;
    const auto key = std::make_tuple(std::u16string(name), italic, bold);
    auto known = m_faceCache.find(key);
    if (known != m_faceCache.end()) {
        m_current = known->second;
    } else {
        ZemFontRequest request;
        int32_t style = 0;
        if (italic == 2 || bold == 2)
            style = m_current.style | (italic == 2 ? 2 : 0) | (bold == 2 ? 1 : 0);
        const int32_t requested = style;
        int32_t fontId = 0;
        // The search leaves in style the bits its face does not provide.
        if (m_cache->FindSystemFont(name, style, fontId) != 0)
            return false;
        request.fontId = fontId;
        request.style = style;
        // Angle and weight follow the style asked for, not what the search left in `style`: a bold
        // request keeps weight 700 even when the face found is bold itself and the search cleared
        // that bit.
        request.name = CWideString(name);
        request.italicAngle = (requested & 2) ? 12 : 0;
        request.weight = (requested & 1) ? 700 : 400;
        m_current = request;
        m_faceCache.emplace(key, request);
    }
    m_current.size = size;
    m_flags = 256;
    m_selected = true;
    m_currentName = name;
    m_italic = italic;
    m_bold = bold;
    RecomputeMetrics();
    ChooseSizeCache();
    return true;
}

// Works without a cache too: the font then counts as selected and the metrics take their defaults.
bool CZemFontEngine::SelectFontResource(const CQuirFont* font)
{
    if (!font)
        return false;
    // The same ID keeps the current request, including style bits added by SetRenderFlags; another
    // font starts from a fresh request without them.
    if (m_selected && m_current.fontId == font->ID) {
        RecomputeMetrics();
        return true;
    }
    const double size = m_current.size;
    m_current = ZemFontRequest();
    MakeFontRequest(m_current, font);
    m_current.size = size;
    if (m_cache)
        m_cache->SelectFont(m_current);
    // An empty name matches no later SelectFace call, so choosing the earlier system face again is
    // not mistaken for a repeat.
    m_currentName.clear();
    m_selected = true;
    RecomputeMetrics();
    ChooseSizeCache();
    return true;
}

// Only adds style bits, never clears them. Angle and weight change only from their plain values 0
// and 400: flags 3 on a font of weight 600 and angle 0 set the angle to 12 and leave the weight at
// 600.
bool CZemFontEngine::SetRenderFlags(int32_t flags)
{
    if (!m_cache || (flags & 3) == 0)
        return false;
    m_current.style |= flags & 3;
    if ((flags & 2) && m_current.italicAngle == 0)
        m_current.italicAngle = 12;
    if ((flags & 1) && m_current.weight == 400)
        m_current.weight = 700;
    return true;
}

bool CZemFontEngine::SetSize(double size)
{
    // Written as !(size > 0) so that a NaN is refused as well.
    if (!m_cache || !(size > 0))
        return false;
    if (std::fabs(size - m_current.size) <= 0.0001)
        return true;
    // Sizes are whole units from 1 to 1e9: 10.7 becomes 10 and 0.4 becomes 1.
    m_current.size = std::max(1.0, std::floor(std::min(size, 1e9)));
    ChooseSizeCache();
    RecomputeMetrics();
    return true;
}

void CZemFontEngine::RecomputeMetrics()
{
    const double size = m_current.size;
    // The defaults go in first, so a query that fails leaves its value usable: the size itself, or
    // 0 for the descender.
    m_ascender = m_lineHeight = m_maxAdvance = size;
    m_descender = 0;
    if (!m_selected || !m_cache)
        return;
    double value = 0;
    if (m_cache->GetAscender(m_current, value) == 0)
        m_ascender = value;
    if (m_cache->GetDescender(m_current, value) == 0)
        m_descender = value;
    if (m_cache->GetLineHeight(m_current, value) == 0)
        m_lineHeight = value;
    if (m_cache->GetMaxAdvance(m_current, value) == 0)
        m_maxAdvance = value;
}

// Points m_sizeCache at the widths of the current font and size, refilling a slot when none
// matches. The clock counts calls of this method, not time.
void CZemFontEngine::ChooseSizeCache()
{
    const uint64_t now = ++m_clock;
    const int32_t fontId = m_current.fontId;
    const double size = m_current.size;
    auto matches = [&](const SizeCache& cache) {
        return cache.fontId == fontId && std::fabs(cache.size - size) <= 0.0001;
    };
    if (matches(*m_sizeCache)) {
        m_sizeCache->lastUse = now;
        return;
    }
    SizeCache* oldest = nullptr;
    SizeCache* fewestHits = nullptr;
    int recentSeen = 0;
    for (SizeCache& cache : m_sizeCaches) {
        if (matches(cache)) {
            m_sizeCache = &cache;
            cache.lastUse = now;
            return;
        }
        // At tick 30 a slot last used at 11 is still recent (19 ticks), one last used at 10 may be
        // replaced. A never used slot has lastUse 0 and so wins over older used ones. The first
        // recent slot met is not considered for replacement by hits.
        if (cache.lastUse != 0 && now - cache.lastUse <= kRecentTicks) {
            if (++recentSeen >= 2 && (!fewestHits || cache.hits < fewestHits->hits))
                fewestHits = &cache;
        } else if (!oldest || cache.lastUse < oldest->lastUse) {
            oldest = &cache;
        }
    }
    // A slot outside the recent window goes first; only when all five are recent does the one with
    // the fewest hits among the last four give way.
    SizeCache* chosen = oldest ? oldest : fewestHits ? fewestHits : &m_sizeCaches[0];
    chosen->fontId = fontId;
    chosen->size = size;
    chosen->hits = 0;
    chosen->lastUse = now;
    // Widths hold for one font and size only, so none may survive the slot's new owner.
    chosen->widths.clear();
    m_sizeCache = chosen;
}

// Without an answer from the cache a character is taken to reach from 0 (GetGlyphBottom) up to the
// font size.
double CZemFontEngine::GetGlyphTop(char16_t ch)
{
    double value = 0;
    if (!m_selected || !m_cache || m_cache->GetCharAscent(m_current, ch, &value) != 0)
        return m_current.size;
    return value;
}

double CZemFontEngine::GetGlyphBottom(char16_t ch)
{
    double value = 0;
    if (!m_selected || !m_cache || m_cache->GetCharDescent(m_current, ch, &value) != 0)
        return 0;
    return value;
}

double CZemFontEngine::GetAscent() { return m_ascender; }
double CZemFontEngine::GetDescent() { return m_descender; }
double CZemFontEngine::GetLineHeight() { return m_lineHeight; }
double CZemFontEngine::GetMaxAdvance() { return m_maxAdvance; }

double CZemFontEngine::GetAdvance(char16_t ch)
{
    // Counts every request, found or not; ChooseSizeCache weighs slots by it.
    ++m_sizeCache->hits;
    auto known = m_sizeCache->widths.find(ch);
    // A stored width of practically zero is not reused but asked for again each time.
    if (known != m_sizeCache->widths.end() && known->second >= 1e-6)
        return known->second;
    double advance = 0;
    if (!m_selected || !m_cache || m_cache->GetCharAdvance(m_current, ch, CFloatMatrix(), false, advance) != 0)
        advance = m_current.size;
    // The fallback width is stored too, so a failed lookup is not repeated while the slot keeps
    // its font and size.
    m_sizeCache->widths[ch] = advance;
    return advance;
}

bool CZemFontEngine::HasKerning()
{
    // The cache answers this for its current face, so this engine's font has to be selected first.
    return m_selected && m_cache && m_cache->SelectFontById(m_current.fontId) && m_cache->HasKerning();
}

bool CZemFontEngine::GetKerning(char16_t left, char16_t right, double* dx, double* dy)
{
    double kerning = 0;
    // Zero kerning counts as none: the result is false and dx and dy stay untouched.
    if (!m_selected || !m_cache || m_cache->GetKerning(m_current, left, right, &kerning) != 0 || kerning == 0)
        return false;
    if (dx)
        *dx = kerning;
    if (dy)
        *dy = 0;
    return true;
}

bool CZemFontEngine::HasVerticalMetrics()
{
    return m_selected && m_cache && m_cache->SelectFontById(m_current.fontId) && m_cache->HasVerticalMetrics();
}

void CZemFontEngine::DefaultMetrics(ostral::GlyphMetrics* out) const
{
    const double size = m_current.size;
    *out = ostral::GlyphMetrics{size, size, 0, 0, size, 0, 0, size};
}

void CZemFontEngine::GetGlyphMetrics(char16_t ch, ostral::GlyphMetrics* out)
{
    if (!out)
        return;
    if (!m_selected || !m_cache || m_cache->GetCharMetrics(m_current, ch, CFloatMatrix(), false, *out) != 0)
        DefaultMetrics(out);
}

void CZemFontEngine::GetGlyphMetricsById(int glyph, ostral::GlyphMetrics* out)
{
    if (!out)
        return;
    // The sign is tested before the cast, which would make a negative glyph a large valid-looking
    // index.
    if (!m_selected || !m_cache || glyph < 0 ||
        m_cache->GetGlyphMetrics(uint32_t(glyph), m_current, CFloatMatrix(), *out) != 0)
        DefaultMetrics(out);
}

// `found` passes on the cache's substituted flag and does not tell whether the glyph is nonzero.
int CZemFontEngine::GetVerticalGlyph(char16_t ch, bool* found)
{
    bool substituted = false;
    int glyph = m_selected && m_cache ? m_cache->GetGlyphIndex(m_current, ch, &substituted) : 0;
    if (found)
        *found = substituted;
    return glyph;
}

// Sums the advances of the UTF-16 units without kerning and takes the largest height: advances 6
// and 8 with heights 9 and 12 give width 14 and height 12.
void CZemFontEngine::GetTextMetrics(const char16_t* text, ostral::GlyphMetrics* out)
{
    if (!out)
        return;
    *out = ostral::GlyphMetrics{0, 0, 0, 0, 0, 0, 0, 0};
    if (!text)
        return;
    bool first = true;
    for (; *text; ++text) {
        ostral::GlyphMetrics glyph;
        GetGlyphMetrics(*text, &glyph);
        if (first)
            out->horzBearingX = glyph.horzBearingX;
        // The first glyph's value is taken as it is, since comparing with the initial 0 would lose
        // a negative bearing.
        out->horzBearingY = first ? glyph.horzBearingY : std::max(out->horzBearingY, glyph.horzBearingY);
        out->height = std::max(out->height, glyph.height);
        out->horzAdvance += glyph.horzAdvance;
        out->vertAdvance += glyph.vertAdvance;
        first = false;
    }
    out->width = out->horzAdvance;
}

// The result tells whether the question could be answered; the answer itself is in `present`.
bool CZemFontEngine::HasChar(uint32_t code, bool* present)
{
    if (present)
        *present = false;
    if (!m_selected || !m_cache || !m_cache->SelectFontById(m_current.fontId))
        return false;
    // Selection can succeed with a default face standing in for a missing font; a glyph found
    // there does not count as the font's own.
    const bool own = m_cache->GetCurrentFontId() == m_current.fontId;
    if (present)
        *present = own && m_cache->CharToGlyph(code, false, nullptr) != 0;
    return true;
}

// Points at the live request, so its contents change with the next selection or size.
const ZemFontRequest* CZemFontEngine::GetCurrentFont() const { return m_selected ? &m_current : nullptr; }
CZemFontCache* CZemFontEngine::GetCache() const { return m_cache; }
