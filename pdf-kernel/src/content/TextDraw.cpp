// Drawing a text object: each queued string from the point it started at,
// glyph by glyph, as coverage masks (one-bit stencils when masks are asked
// for), outlines or, below a readable size, lightened boxes; clipping render
// modes collect the outlines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "content/GraphicsState.h"
#include "content/FormObject.h"
#include "content/Path.h"
#include "content/TextObject.h"
#include "fonts/GlyphImages.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"

namespace {

// Text colours are rounded (paths truncate).
uint8_t TextColorByte(double value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    // Rounding turns 0.5 into 128, where truncation would give 127.
    return value >= 1 ? 255 : static_cast<uint8_t>(std::lround(value * 255));
}

int32_t TextBlendMode(const CSLState& state)
{
    return state.blendMode <= 1 ? HUL_BLEND_NORMAL : state.blendMode;
}

// Below this sum of glyph width and height in device units a glyph is a box.
constexpr double kReadableGlyph = 4.0;

// Glyph items draw forms whose text may draw glyph items again: how deep
// such drawing is on this thread, and the nested glyph draws since the
// outermost began.
thread_local int32_t t_glyphDrawDepth = 0;
thread_local int32_t t_nestedGlyphDraws = 0;

// Holds one level of glyph item drawing for as long as the object lives. The destructor lowers the
// depth however the scope is left, so the count stays balanced.
class GlyphDrawLevel {
public:
    GlyphDrawLevel()
    {
        if (t_glyphDrawDepth++ == 0)
            t_nestedGlyphDraws = 0;
        else
            ++t_nestedGlyphDraws;
    }
    ~GlyphDrawLevel() { --t_glyphDrawDepth; }
    // A copy would lower the depth a second time without having raised it.
    GlyphDrawLevel(const GlyphDrawLevel&) = delete;
    GlyphDrawLevel& operator=(const GlyphDrawLevel&) = delete;
};

}  // namespace

void CSLTextObject::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void*,
                         CSLState* state, bool maskFlag, bool passFlag)
{
    if (device == nullptr || state == nullptr || m_font == nullptr)
        return;
    // Mode 3 neither fills, strokes nor clips, so it leaves together with the values outside 0 to
    // 7.
    if (renderMode == 3 || renderMode < 0 || renderMode > 7)
        return;
    if (!m_glyphItems.empty()) {
        if (t_glyphDrawDepth >= CSLContentStream::kMaxNesting || t_nestedGlyphDraws >= CSLForm::kMaxRunsPerDraw)
            return;
        // Must be a named object: a temporary would end before DrawDisplayItems runs, and nested
        // text would see the wrong depth.
        GlyphDrawLevel level;
        DrawDisplayItems(m_glyphItems, device, context, matrix, area, nullptr, maskFlag, passFlag);
        return;
    }
    // Modes 4 to 7 gather outlines in m_clip's path. It is created only when absent, so outlines
    // gathered there earlier are kept.
    if (renderMode >= 4 && m_clip != nullptr && m_clip->path == nullptr)
        m_clip->path.reset(device->CreatePath(nullptr));
    DrawGlyphRun(device, context, matrix, area, state, maskFlag, passFlag);
    // The outlines were built in device space, so the path is applied without a matrix. Resetting
    // it afterwards makes the next clipping text start from an empty path.
    if (appliesClip && m_clip != nullptr && m_clip->path != nullptr) {
        device->ClipPath(context, m_clip->path.get(), 1, 1, HUL_SMOOTH_ANTIALIAS, state->flatness, false, nullptr);
        m_clip->path.reset();
    }
}

void CSLTextObject::DrawGlyphRun(IHULRenderDevice* device, void* context, const double matrix[6],
                                 const double area[4], CSLState* state, bool maskFlag, bool passFlag)
{
    const PdfMatrix outer = matrix != nullptr ? PdfMatrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}
                                              : PdfMatrix{};
    PdfMatrix toDevice;
    PdfMatrixConcat(PdfMatrix{state->ctm[0], state->ctm[1], state->ctm[2], state->ctm[3], state->ctm[4], state->ctm[5]},
                    outer, &toDevice);
    // Glyph space of size 1 to device space, without the origin.
    PdfMatrix glyphScale{fontSize * horizScale, 0, 0, fontSize, 0, 0};
    // The translations of the text matrix and, below, of the device matrix are left out, because
    // each glyph brings its own origin. Keeping them would shift the glyphs twice.
    PdfMatrix textLinear{textMatrix[0], textMatrix[1], textMatrix[2], textMatrix[3], 0, 0};
    PdfMatrix deviceLinear = toDevice;
    deviceLinear.e = deviceLinear.f = 0;
    PdfMatrix step, glyphToDevice;
    PdfMatrixConcat(glyphScale, textLinear, &step);
    PdfMatrixConcat(step, deviceLinear, &glyphToDevice);
    // The device length of one glyph space unit along each axis. Font size 12 with no horizontal
    // scaling, an unscaled text matrix and a device scale of 2 gives 24 for both.
    const double glyphWidth = std::hypot(glyphToDevice.a, glyphToDevice.b);
    const double glyphHeight = std::hypot(glyphToDevice.c, glyphToDevice.d);

    double rgb[3] = {0, 0, 0};
    state->GetFillColorRGB(rgb);
    const uint8_t alpha = TextColorByte(state->fillAlpha);
    // Alpha takes the top byte, then red, green and blue, so opaque red is 0xFFFF0000.
    const uint32_t argb = uint32_t(alpha) << 24 | uint32_t(TextColorByte(rgb[0])) << 16 |
                          uint32_t(TextColorByte(rgb[1])) << 8 | TextColorByte(rgb[2]);
    const bool patternFill = state->fillColorSpace != nullptr && state->fillColorSpace->GetFamily() == PDFCS_PATTERN;
    // The three flags split the mode: 2 fills and strokes, 6 does both and clips, 7 only clips.
    const bool fills = renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6;
    const bool strokes = renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6;
    const bool clips = renderMode >= 4;
    // Mask drawing: black glyphs as one-bit stencils, any other colour (or a
    // pass that asks for it) as outlines.
    const bool black = TextColorByte(rgb[0]) == 0 && TextColorByte(rgb[1]) == 0 && TextColorByte(rgb[2]) == 0;
    const bool asOutline = patternFill || (maskFlag && (passFlag || !black));
    // Blue comes first. The stencil branch that uses it is reached only for black text, since mask
    // drawing turns other colours into outlines.
    const uint8_t ink[3] = {TextColorByte(rgb[2]), TextColorByte(rgb[1]), TextColorByte(rgb[0])};
    const double strokeMatrix[6] = {toDevice.a, toDevice.b, toDevice.c, toDevice.d, toDevice.e, toDevice.f};

    device->SetBlendMode(context, TextBlendMode(*state));
    // A return inside the lambda skips just this glyph, so the walk goes on and the blend mode is
    // still reset after it.
    WalkQueuedGlyphs([&](const CSLPlacedGlyph& glyph) {
        double ox = 0, oy = 0;
        PdfMatrixTransformPoint(glyph.userX, glyph.userY, &ox, &oy, toDevice);
        if (area != nullptr) {
            // The unit width plus height serves as a margin around the origin in every direction,
            // which covers rotated text without measuring the glyph. With 24 and 24 the margin is
            // 48: an origin 50 left of the area is skipped, one 40 left is drawn. The corners are
            // sorted because the area may give them in either order.
            const double reach = glyphWidth + glyphHeight;
            const double ax0 = std::min(area[0], area[2]), ax1 = std::max(area[0], area[2]);
            const double ay0 = std::min(area[1], area[3]), ay1 = std::max(area[1], area[3]);
            if (ox + reach < ax0 || ox - reach > ax1 || oy + reach < ay0 || oy - reach > ay1)
                return;
        }
        const int32_t glyphId = glyph.decoded.glyphId;
        if (glyphId < 0)
            return;
        // The linear part is the same for the whole run; only the origin changes from glyph to
        // glyph.
        const double g[6] = {glyphToDevice.a, glyphToDevice.b, glyphToDevice.c, glyphToDevice.d, ox, oy};
        if (renderMode == 0 && !asOutline) {
            // Font size 12 at a device scale of 1/8 gives 1.5 + 1.5 = 3, which is below 4, so a
            // box is drawn.
            if (glyphWidth + glyphHeight < kReadableGlyph) {
                // A lightened box in place of an unreadable glyph.
                auto lighten = [](double v) { return static_cast<uint8_t>(std::min(255, TextColorByte(v) + 50)); };
                // Each colour byte rises by 50 and stops at 255: black becomes 50 and 230 becomes
                // 255. Alpha is not changed.
                const uint8_t bgra[4] = {lighten(rgb[2]), lighten(rgb[1]), lighten(rgb[0]), alpha};
                std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(bgra));
                // The box rises from the baseline to 0.7 of the glyph height, so its sign depends
                // on which way the device's y axis points. It stays parallel to the axes even for
                // rotated text.
                const double up = device->IsYAxisDown() ? -1 : 1;
                const double rect[4] = {ox, oy, ox + glyphWidth * std::fabs(glyph.wx), oy + up * glyphHeight * 0.7};
                if (brush)
                    device->FillRectangle(context, brush.get(), rect, 1, HUL_SMOOTH_ANTIALIAS, false, nullptr);
                return;
            }
            if (maskFlag) {
                std::unique_ptr<PdfGlyphBitmap> bitmap(m_font->RenderGlyphBitmap(glyphId, g));
                if (bitmap != nullptr)
                    device->DrawDibAt(context, bitmap->left, bitmap->top, bitmap->Info(), bitmap->bits.data(), ink,
                                      HUL_ROP_STENCIL, false, nullptr);
                return;
            }
            std::unique_ptr<PdfGlyphImage> image(m_font->RenderGlyph(glyphId, g));
            if (image != nullptr)
                device->DrawGlyphMask(context, &image->mask, image->left, image->top, argb);
            return;
        }
        std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
        // A glyph without an outline is neither painted nor added to the clip.
        if (!path || !m_font->GetGlyphPath(glyphId, g, path.get()))
            return;
        // The fill comes before the stroke, so in modes 2 and 6 the stroke lies on top of it.
        if (fills) {
            if (patternFill) {
                FillPathWithPattern(device, context, path.get(), state, 1, matrix);
            } else {
                const uint8_t bgra[4] = {TextColorByte(rgb[2]), TextColorByte(rgb[1]), TextColorByte(rgb[0]), alpha};
                std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(bgra));
                if (brush)
                    device->FillPath(context, brush.get(), path.get(), 1, HUL_SMOOTH_ANTIALIAS, false, nullptr, false,
                                     false);
            }
        }
        if (strokes) {
            std::unique_ptr<IHULRenderPen> pen(device->CreatePen(context));
            if (pen) {
                ConfigurePen(device, pen.get(), state, strokeMatrix, false);
                device->StrokePath(context, pen.get(), path.get(), HUL_SMOOTH_ANTIALIAS, false, nullptr);
            }
        }
        // Checked again for each glyph, because the device may have failed to create the clip
        // path.
        if (clips && m_clip != nullptr && m_clip->path != nullptr)
            m_clip->path->AddPath(path.get(), false);
    });
    // The mode was set for the whole run, so it is put back to normal for whatever is drawn next
    // on this context.
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
}
