// Text objects: the text state, the current point, glyph placement and the
// queue of strings of drawing runs.
#include "content/TextObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/GraphicsState.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfFont.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfHelpers.h"

namespace {

// Places the glyphs of strings along a text line and keeps the state that placement depends on.
// PlaceGlyph does the arithmetic for one glyph without moving the current point; ShowString and
// DecodeGlyph use it and then move the point. ShowString queues strings with their start points,
// and GetLocalBox later walks that queue to measure them, except for fonts that run glyph
// procedures, whose strings go to the hook below. The font, size and text matrix must be set
// before a string is shown. The hook is shared by all text objects.
CSLType3GlyphHook g_type3Hook = nullptr;

// Vertical origin of CJK vertical writing, in size-1 units.
constexpr double kVerticalOriginY = 0.88;

}  // namespace

void SetType3GlyphHook(CSLType3GlyphHook hook)
{
    g_type3Hook = hook;
}

// The font reference dropped here is the one SetFont took.
CSLTextObject::~CSLTextObject()
{
    ReleaseGlyphItems();
    if (m_font != nullptr)
        m_font->Release();
}

// Copies what the next string needs to continue where the other object stopped, including the
// current point. The queue, the glyph items and the ended flag are not copied, so strings already
// shown stay with the other object alone.
void CSLTextObject::CopyTextState(const CSLTextObject* other)
{
    if (other == nullptr || other == this)
        return;
    std::copy_n(other->textMatrix, 6, textMatrix);
    charSpacing = other->charSpacing;
    wordSpacing = other->wordSpacing;
    horizScale = other->horizScale;
    leading = other->leading;
    // Going through SetFont gives this object its own font reference and also sets the size, the
    // glyph-procedure flag and the box flag.
    SetFont(other->m_font, other->fontSize);
    renderMode = other->renderMode;
    rise = other->rise;
    lineStartX = other->lineStartX;
    lineStartY = other->lineStartY;
    positionX = other->positionX;
    positionY = other->positionY;
    recomputePosition = other->recomputePosition;
    pendingAdjustFlag = other->pendingAdjustFlag;
    pendingAdjust = other->pendingAdjust;
    noBig5 = other->noBig5;
    // The clip is shared, not cloned, so both objects refer to the same outlines.
    m_clip = other->m_clip;
}

void CSLTextObject::SetFont(CPDFFont* font, double size)
{
    // An unchanged font takes no further reference, so the object holds exactly one. For a new
    // font, AddRef comes before the old one's Release, so the new font is held throughout the
    // switch.
    if (font != m_font) {
        if (font != nullptr)
            font->AddRef();
        if (m_font != nullptr)
            m_font->Release();
        m_font = font;
    }
    fontSize = size;
    runsGlyphProcs = font != nullptr && font->GetType() == PDFFONT_TYPE3 ? 1 : 0;
    m_bboxValid = false;
}

bool CSLTextObject::IsVertical() const
{
    return m_font != nullptr && m_font->IsVertical();
}

// The matrix must be stored before SetLineStart, which maps (0, 0) through it. With 1 0 0 1 72 700
// the current point becomes (72, 700).
void CSLTextObject::SetTextMatrix(double a, double b, double c, double d, double e, double f)
{
    const double m[6] = {a, b, c, d, e, f};
    std::copy_n(m, 6, textMatrix);
    SetLineStart(0, 0);
}

// The line start stays in coordinates before the text matrix, while the current point is kept
// after it. Relative line moves therefore add to the line start, not to the point.
void CSLTextObject::SetLineStart(double x, double y)
{
    lineStartX = x;
    lineStartY = y;
    ApplyToPoint(x, y, &positionX, &positionY);
    recomputePosition = 1;
}

void CSLTextObject::ApplyToPoint(double x, double y, double* outX, double* outY) const
{
    *outX = textMatrix[0] * x + textMatrix[2] * y + textMatrix[4];
    *outY = textMatrix[1] * x + textMatrix[3] * y + textMatrix[5];
}

void CSLTextObject::ApplyToVector(double x, double y, double* outX, double* outY) const
{
    *outX = textMatrix[0] * x + textMatrix[2] * y;
    *outY = textMatrix[1] * x + textMatrix[3] * y;
}

void CSLTextObject::ApplyAdjustment(double value, bool vertical)
{
    double dx = 0, dy = 0;
    if (vertical)
        ApplyToVector(0, value, &dx, &dy);
    else
        ApplyToVector(value, 0, &dx, &dy);
    Advance(dx, dy);
}

int32_t CSLTextObject::PlaceGlyph(const uint8_t* bytes, int32_t remaining, CSLPlacedGlyph* glyph) const
{
    if (m_font == nullptr || bytes == nullptr || remaining <= 0)
        return 0;
    PdfDecodedChar& decoded = glyph->decoded;
    if (!m_font->Decode(bytes, static_cast<size_t>(remaining), &decoded))
        return 0;
    // A decoder that uses nothing, or more than is left, still moves on by
    // what is left at most, so a string always ends.
    const int32_t used = std::clamp(decoded.bytes, 1, remaining);
    const bool vertical = IsVertical();
    const double size = fontSize;
    double ax = 0, ay = 0;
    if (vertical) {
        glyph->wx = 0;
        glyph->wy = decoded.vertical;
        // Vertical writing centres the glyph on the line by moving its origin half its advance
        // sideways.
        glyph->vx = decoded.advance / 2;
        glyph->vy = kVerticalOriginY;
        ax = glyph->wx;
        ay = size * glyph->wy + charSpacing;
    } else {
        glyph->wx = decoded.advance;
        glyph->wy = 0;
        glyph->vx = glyph->vy = 0;
        // At size 12, advance 0.5 and character spacing 1 this gives 7. A space with word spacing
        // 2 makes it 9, and a horizontal scale of 0.5 then halves it to 4.5.
        ax = size * glyph->wx + charSpacing;
        ay = glyph->wy;
    }
    // Word spacing applies only to a one-byte code 32; a space that takes two bytes gets none.
    if (used == 1 && bytes[0] == 32) {
        if (vertical)
            ay += wordSpacing;
        else
            ax += wordSpacing;
    }
    // Scaling comes after the spacings so that it covers them too. In vertical writing ax is 0, so
    // the advance is unaffected.
    ax *= horizScale;
    ApplyToVector(ax, ay, &glyph->dx, &glyph->dy);
    ApplyToVector(size * glyph->vx, size * glyph->vy, &glyph->ox, &glyph->oy);
    double riseX = 0, riseY = 0;
    ApplyToVector(0, rise, &riseX, &riseY);
    glyph->userX = positionX + riseX - glyph->ox;
    glyph->userY = positionY + riseY - glyph->oy;
    // The clamped count replaces the decoder's, so the record agrees with the return value.
    decoded.bytes = used;
    return used;
}

int32_t CSLTextObject::DecodeGlyph(const CSLState* state, const uint8_t* bytes, int32_t remaining,
                                   CPdfPaintInfo* paint, std::string* fontName)
{
    CSLPlacedGlyph glyph;
    const int32_t used = PlaceGlyph(bytes, remaining, &glyph);
    // Without a font the answer is -1, which tells that case apart from 0, where nothing could be
    // decoded. The point does not move in either case.
    if (used <= 0)
        return m_font == nullptr ? -1 : 0;
    if (fontName != nullptr)
        *fontName = !m_font->GetFontName().empty() ? m_font->GetFontName() : m_font->GetBaseName();
    if (paint != nullptr) {
        paint->code = glyph.decoded.code;
        std::fill(std::begin(paint->unicode), std::end(paint->unicode), 0);
        // The record holds 8 Unicode values, so longer mappings are cut there; the fill above
        // clears values left from an earlier glyph.
        paint->unicodeCount = std::min(glyph.decoded.unicodeCount, 8);
        std::copy_n(glyph.decoded.unicode, paint->unicodeCount, paint->unicode);
        paint->glyphId = glyph.decoded.glyphId;
        paint->name = glyph.decoded.glyphName != nullptr ? glyph.decoded.glyphName : "";
        paint->x = glyph.userX;
        paint->y = glyph.userY;
        if (!runsGlyphProcs && state != nullptr)
            state->TransformPoint(glyph.userX, glyph.userY, &paint->x, &paint->y);
    }
    Advance(glyph.dx, glyph.dy);
    return used;
}

void CSLTextObject::ShowString(const uint8_t* bytes, int32_t length, const CSLState* state, double adjustment)
{
    // An empty string returns before the pending adjustment is used, which leaves it for the next
    // string.
    if (bytes == nullptr || length <= 0)
        return;
    // A pending adjustment replaces the argument, once.
    if (pendingAdjustFlag) {
        adjustment = pendingAdjust;
        pendingAdjustFlag = 0;
    }
    const bool vertical = IsVertical();
    // The adjustment is scaled horizontally as the glyphs are.
    const double shift = -0.001 * adjustment * fontSize * (vertical ? 1.0 : horizScale);
    ApplyAdjustment(shift, vertical);
    if (runsGlyphProcs) {
        if (g_type3Hook != nullptr)
            g_type3Hook(this, bytes, length, state);
    } else {
        // The start point already includes the adjustment, since the point was moved just before.
        m_strings.push_back({adjustment, positionX, positionY, std::string(reinterpret_cast<const char*>(bytes),
                                                                           static_cast<size_t>(length))});
    }
    m_bboxValid = false;
    // The visitor does nothing; the walk is made for its advances, which carry the point past the
    // string for queued and hooked strings alike.
    WalkGlyphs(bytes, length, [](const CSLPlacedGlyph&) {});
}

// The state must not be null here, unlike in GetFontInfo, which checks it first.
void CSLTextObject::GetTextScale(const CSLState* state, double out[4]) const
{
    const double* m = textMatrix;
    const double* c = state->ctm;
    out[0] = m[0] * c[0] + m[1] * c[2];
    out[1] = m[0] * c[1] + m[1] * c[3];
    out[2] = m[2] * c[0] + m[3] * c[2];
    out[3] = m[2] * c[1] + m[3] * c[3];
}

double CSLTextObject::GetTransformedFontSize(const CSLState* state) const
{
    double x = 0, y = 0;
    state->TransformVector(fontSize * textMatrix[2], fontSize * textMatrix[3], &x, &y);
    // The length drops the sign, so a negative font size gives a positive result. Size 12 under an
    // identity text matrix and a state matrix that doubles gives 24.
    return std::hypot(x, y);
}

// Scales multiply and skews add, so repeated calls accumulate in the same info.
void CSLTextObject::FoldDeviceMatrix(CPdfFontInfo* info, double scaleX, double skewX, double skewY, double scaleY)
{
    info->horizontalScale = static_cast<float>(info->horizontalScale * scaleX);
    info->skewX = static_cast<float>(info->skewX + skewX);
    info->skewY = static_cast<float>(info->skewY + skewY);
    info->verticalScale = static_cast<float>(info->verticalScale * scaleY);
}

void CSLTextObject::GetFontInfo(const CSLState* state, CPdfFontInfo* info) const
{
    *info = CPdfFontInfo();
    if (m_font == nullptr || state == nullptr)
        return;
    const std::string& name = !m_font->GetFontName().empty() ? m_font->GetFontName() : m_font->GetBaseName();
    // Each byte of the name becomes one UTF-16 unit; no multi-byte decoding takes place.
    info->name.assign(name.begin(), name.end());
    info->flags = m_font->GetFlags();
    info->embedded = m_font->IsEmbedded() ? 1 : 0;
    info->fontFileObjNum = m_font->GetFontFileObjNum();
    info->bold = m_font->IsBold() ? 1 : 0;
    state->GetFillColorRGB(info->fill);
    double scale[4];
    GetTextScale(state, scale);
    const PdfMatrix linear{scale[0], scale[1], scale[2], scale[3], 0, 0};
    double sx = 1, rotation = 0, shear = 0, sy = 1, e = 0, f = 0;
    PdfMatrixDecompose(&linear, &sx, &rotation, &shear, &sy, &e, &f);
    // Horizontal scaling is not part of the text matrix, so it is multiplied in here. The font
    // size stays out of both scales and is reported separately.
    info->horizontalScale = static_cast<float>(sx * horizScale);
    info->verticalScale = static_cast<float>(sy);
    info->skewX = static_cast<float>(rotation);
    info->skewY = static_cast<float>(shear);
    info->scaledSize = fontSize * horizScale;
    info->fontSize = fontSize;
}

bool CSLTextObject::IsNonSymbolFontName(const std::string& name)
{
    static constexpr const char* kSymbolNames[] = {
        "Symbol",      "SymbolMT",    "SymbolPS",    "Symbol-Regular", "StandardSymL", "StandardSymbolsPS",
        "Webdings",    "Wingdings",   "Wingdings 2", "Wingdings 3",    "AdobeCorpID"};
    // This is a case-sensitive substring search, so a prefixed name such as
    // ABCDEF+Wingdings-Regular also counts as a symbol font.
    for (const char* symbol : kSymbolNames)
        if (name.find(symbol) != std::string::npos)
            return false;
    return true;
}

void CSLTextObject::GetBoundingBox(double box[4])
{
    GetLocalBox(box, nullptr);
}

// Only queued strings are measured, so an object whose strings all went to the glyph-procedure
// hook gets a box of zeros.
void CSLTextObject::GetLocalBox(double box[4], const CSLState* state)
{
    // The box in text-object space is kept; one through a state is made anew.
    if (m_bboxValid && state == nullptr) {
        std::copy_n(m_bbox, 4, box);
        return;
    }
    std::fill_n(box, 4, 0.0);
    if (m_font == nullptr)
        return;
    const double e = std::fabs(textMatrix[0]) == 0 && std::fabs(textMatrix[3]) == 0 ? std::fabs(textMatrix[2] * fontSize)
                                                                                     : std::fabs(textMatrix[3] * fontSize);
    // Metrics are in thousandths of the size and their sign is ignored. An ascent of 750 and a
    // descent of -250 give 0.75 and 0.25; zero values fall back to 0.8 and 0.2.
    const double ascent = std::fabs(m_font->GetAscent()) > 0 ? std::fabs(m_font->GetAscent()) / 1000 : 0.8;
    const double descent = std::fabs(m_font->GetDescent()) > 0 ? std::fabs(m_font->GetDescent()) / 1000 : 0.2;
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const PdfMatrix ctm = state != nullptr ? PdfMatrix{state->ctm[0], state->ctm[1], state->ctm[2],
                                                       state->ctm[3], state->ctm[4], state->ctm[5]}
                                           : PdfMatrix{};
    WalkQueuedGlyphs([&](const CSLPlacedGlyph& glyph) {
        // The glyph from its origin over its advance, E below and above.
        const PdfMatrix local{glyph.dx, glyph.dy, 0, e, glyph.userX, glyph.userY};
        PdfMatrix toPage;
        PdfMatrixConcat(local, ctm, &toPage);
        const double unit[4] = {0, ascent, 1, -descent};
        double r[4];
        PdfMatrixTransformRect(toPage, unit, r);
        // The first glyph seeds the box; otherwise the initial zeros would stretch it to the
        // origin.
        if (!any) {
            x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
            any = true;
        }
        x0 = std::min(x0, r[0]);
        // The second value is the top edge, so it grows by max while the bottom grows by min.
        y0 = std::max(y0, r[1]);
        x1 = std::max(x1, r[2]);
        y1 = std::min(y1, r[3]);
    });
    const double result[4] = {x0, y0, x1, y1};
    std::copy_n(result, 4, box);
    // Only the box made without a state is kept, until ShowString or SetFont marks it stale.
    if (state == nullptr) {
        std::copy_n(result, 4, m_bbox);
        m_bboxValid = true;
    }
}
