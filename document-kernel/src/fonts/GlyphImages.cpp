// CZemFontCache's glyph operations: coverage images, outlines into a path
// sink, glyph metrics and advances, in device units.
#include <ft2build.h>
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_BITMAP_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

#include "base/FloatMatrix.h"
#include "fonts/FontCacheState.h"

namespace {

// The scale a matrix gives a glyph: positive pixel scales, and the linear
// map that is left once they are applied (signs, rotation and shear; y down).
struct GlyphScale {
    double sx = 1, sy = 1;
    double a = 1, b = 0, c = 0, d = 1;
    bool plain = true;
};

// Splits the matrix into the size the scaler is asked for and the map that remains. If GetScale
// yields 2 and -3 for a = 2 and d = -3, then sx = 2, sy = 3, a = 1 and d = -1: the mirroring stays
// in the map because a pixel size cannot be negative.
GlyphScale ScaleOfMatrix(const CFloatMatrix& m)
{
    GlyphScale g;
    g.plain = CFloatMatrix::IsNotPlainScale(m) == 0;
    double sx = 0, sy = 0;
    CFloatMatrix::GetScale(sx, m, sy);
    g.sx = std::fabs(sx);
    g.sy = std::fabs(sy);
    // A zero or non-finite scale would spoil the divisions, so the map stays the identity. For
    // images and outlines SetPixelSize then refuses such a scale.
    if (g.sx > 0 && g.sy > 0 && std::isfinite(g.sx) && std::isfinite(g.sy)) {
        g.a = m.a / g.sx;
        g.b = m.b / g.sx;
        g.c = m.c / g.sy;
        g.d = m.d / g.sy;
    }
    return g;
}

// Converts to FreeType's 16.16 fixed point: 1.5 becomes 98304. The clamp keeps the product below
// 2^31, so it fits even where long has 32 bits.
FT_Fixed ToFixed(double value)
{
    return FT_Fixed(std::lround(std::clamp(value, -32767.0, 32767.0) * 65536.0));
}

// Glyph images are refused above this many pixels per em (a glyph's bitmap
// could reach gigabytes); outlines take any size the scaler takes.
constexpr double kMaxImagePpem = 4096;

// A glyph whose outline reaches this far past its em, in ems, gets no image
// (hostile fonts place points thousands of ems away: the bitmap alone would
// take seconds to fill); nor does one of more pixels than this.
constexpr double kMaxImageEms = 8;
// This is 67108864 pixels, for example 8192 by 8192.
constexpr double kMaxImagePixels = 64.0 * 1024 * 1024;

// Judges the control box before rendering, so a refused glyph costs no bitmap. The box also holds
// off-curve points and can therefore be larger than the inked area.
bool GlyphImageSizeAllowed(FT_Glyph glyph, double ppem)
{
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    const double width = double(box.xMax) - double(box.xMin), height = double(box.yMax) - double(box.yMin);
    // The extra 64 pixels leave room at small sizes: 12 pixels per em allow a side of 160, 100
    // allow 864. At 4096 the side limit is 32832, and the pixel count becomes the tighter bound
    // for large boxes.
    const double side = kMaxImageEms * ppem + 64;
    return width <= side && height <= side && width * height <= kMaxImagePixels;
}

// The scaler's size for a request under a scale, in 1/64 pixel (a size of
// 10.95 pixels is drawn as such, not as 11): false when there is none.
bool SetPixelSize(CZemFontCache::State& s, const GlyphScale& g, double size, double limit = 65535)
{
    const double w = g.sx * size, h = g.sy * size;
    // The negated comparisons also refuse NaN, which a plain w < 0.5 would let through.
    if (!(w >= 0.5) || !(h >= 0.5) || w > limit || h > limit)
        return false;
    // Sizes are 26.6 fixed point: 10.95 pixels give 700.8, stored as 701.
    s.scaler.width = FT_UInt(std::lround(std::min(w, 65535.0) * 64));
    s.scaler.height = FT_UInt(std::lround(std::min(h, 65535.0) * 64));
    // Points at 72 dpi: one point is one pixel.
    s.scaler.pixel = 0;
    s.scaler.x_res = 72;
    s.scaler.y_res = 72;
    return true;
}

// Derives the flags from the state, so callers must set scaled, antialias and, for images, lcdMode
// beforehand. For example, a tricky face with hinting, antialiasing, LCD support and lcdMode 3
// gets the vertical LCD target and no FT_LOAD_NO_HINTING.
FT_Int32 ComputeLoadFlags(const CZemFontCache::State& s)
{
    FT_Int32 flags;
    // Tricky fonts assemble their glyph shapes with bytecode instructions, so this branch does not
    // ask for unhinted loading and comes before the autohinter choice.
    if (s.current && s.current->tricky)
        flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    else if (s.forceAutohint || (!s.antialias && s.hinting && s.scaled))
        flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_FORCE_AUTOHINT;
    else
        flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING;
    if (!s.embeddedBitmaps)
        flags |= FT_LOAD_NO_BITMAP;
    // With hinting off, the flag is added whichever branch ran above, and no render target is
    // chosen.
    if (!s.hinting)
        flags |= FT_LOAD_NO_HINTING;
    else if (!s.antialias)
        flags |= FT_LOAD_TARGET_MONO;
    else if (s.lcdAvailable && (s.lcdMode == 1 || s.lcdMode == 2))
        flags |= FT_LOAD_TARGET_LCD;
    else if (s.lcdAvailable && (s.lcdMode == 3 || s.lcdMode == 4))
        flags |= FT_LOAD_TARGET_LCD_V;
    return flags;
}

// The glyph of the outline path: loaded at the scaler's size, emboldened
// and slanted as the request's simulated style asks, in a glyph of its own.
FT_Glyph LoadStyledGlyph(CZemFontCache::State& s, const ZemFontRequest& request, uint32_t glyphIndex, FT_Int32 flags)
{
    // The size and its face belong to the cache manager and must not be freed here.
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(s.manager, &s.scaler, &size) != 0 || !size)
        return nullptr;
    FT_Face face = size->face;
    // A face has one active size at a time and FT_Load_Glyph uses that one, so the size is
    // activated before loading.
    if (FT_Activate_Size(size) != 0 || FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return nullptr;
    const bool simulate = request.style != 0;
    // Emboldening changes the outline in the glyph slot, so it has to come before FT_Get_Glyph
    // copies the slot.
    if (simulate && request.weight != 400 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // em is the em height in 1/64 pixel, and the strength is about 1/72 em per 100 weight
        // units above 400. At 48 pixels em is 3072; weight 700 gives 3072 / 72 = 42, times 300 /
        // 100 = 126, nearly two pixels. A weight below 400 gives a negative strength.
        const FT_Pos em = FT_MulFix(face->units_per_EM, size->metrics.y_scale);
        const FT_Pos strength = em / 72 * (request.weight - 400) / 100;
        FT_Outline_Embolden(&face->glyph->outline, strength);
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return nullptr;
    if (simulate && request.italicAngle != 0) {
        // Shifts x by y times the tangent of the angle, given in degrees, and leaves y alone. At
        // 12 degrees the factor is about 0.2126, so a point 100 pixels above the baseline moves
        // some 21 pixels to the right.
        FT_Matrix shear{0x10000, ToFixed(std::tan(request.italicAngle * M_PI / 180.0)), 0, 0x10000};
        FT_Glyph_Transform(glyph, &shear, nullptr);
    }
    return glyph;
}

// A copy of the image cache's glyph, which the cache may drop at its next lookup.
FT_Glyph CachedGlyphCopy(CZemFontCache::State& s, uint32_t glyphIndex, FT_Int32 flags)
{
    FT_Glyph cached = nullptr, copy = nullptr;
    // The null last argument means that no cache node is held, so the cached glyph must be copied
    // before another lookup. The copy belongs to the caller, who frees it with FT_Done_Glyph.
    if (FTC_ImageCache_LookupScaler(s.imageCache, &s.scaler, FT_ULong(flags), glyphIndex, &cached, nullptr) != 0 ||
        !cached || FT_Glyph_Copy(cached, &copy) != 0)
        return nullptr;
    return copy;
}

// 1-bit coverage as 8-bit coverage (0 or 255), in place.
bool MonoToGray(FT_Library library, FT_Bitmap& bitmap)
{
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    // The conversion expands each bit to one byte holding 0 or 1; alignment 1 adds no row padding.
    if (FT_Bitmap_Convert(library, &bitmap, &gray, 1) != 0) {
        FT_Bitmap_Done(library, &gray);
        return false;
    }
    // A negative pitch marks rows stored bottom up, so its absolute value gives the buffer size.
    const size_t bytes = size_t(gray.rows) * size_t(std::abs(gray.pitch));
    for (size_t i = 0; i < bytes; ++i)
        gray.buffer[i] = gray.buffer[i] ? 255 : 0;
    gray.num_grays = 256;
    // The old pixels are freed before the struct assignment overwrites their pointer. The
    // assignment then hands gray's buffer to bitmap, so gray itself must not be released.
    FT_Bitmap_Done(library, &bitmap);
    bitmap = gray;
    return true;
}

// Both pointers hold the same glyph when the font supplied a bitmap directly, so the comparison
// prevents freeing it twice. Clearing the fields makes a repeated call harmless.
void ReleaseGlyphs(ZemGlyphImage& image)
{
    if (image.bitmapGlyph && image.bitmapGlyph != image.outlineGlyph)
        FT_Done_Glyph(static_cast<FT_Glyph>(image.bitmapGlyph));
    if (image.outlineGlyph)
        FT_Done_Glyph(static_cast<FT_Glyph>(image.outlineGlyph));
    image.bitmapGlyph = nullptr;
    image.outlineGlyph = nullptr;
    image.buffer = nullptr;
    image.width = image.rows = image.pitch = 0;
}

// Sets the scaler size, loads the glyph, applies the remaining map, renders it if it is an outline
// and hands the result to image. Returns 0 on success, 18 for a pixel mode the switch does not
// handle and 1 for other failures. The matrix translation is not used; callers pass a fractional
// horizontal position in shiftX.
int32_t LoadGlyphBitmap(CZemFontCache::State& s, const ZemFontRequest& request, uint32_t glyphIndex,
                        const CFloatMatrix& matrix, bool antialias, int32_t lcdMode, ZemGlyphImage* image,
                        int32_t* left, int32_t* top, int32_t shiftX)
{
    // A return here leaves an image's earlier glyphs in place; failures after the release below
    // leave it without glyphs or pixels.
    if (!image || !s.current)
        return 1;
    ReleaseGlyphs(*image);
    const GlyphScale g = ScaleOfMatrix(matrix);
    if (!SetPixelSize(s, g, request.size, kMaxImagePpem))
        return 1;
    // ComputeLoadFlags reads these fields, so they are set first.
    s.scaled = 1;
    s.antialias = antialias ? 1 : 0;
    s.lcdMode = lcdMode;
    s.loadFlags = ComputeLoadFlags(s);
    // The shared cache is used for plain scales without a simulated style. Other requests alter
    // the glyph and load one of their own.
    const bool outlinePath = !g.plain || request.style != 0;
    FT_Glyph glyph = outlinePath ? LoadStyledGlyph(s, request, glyphIndex, s.loadFlags)
                                 : CachedGlyphCopy(s, glyphIndex, s.loadFlags);
    if (!glyph)
        return 1;
    // The signs of b and c flip because the y axis does. For a = 0, b = 1, c = -1, d = 0 the point
    // (10, 0) goes to (0, -10), which is below the origin on the device.
    if (outlinePath && !g.plain) {
        // Device y runs down, the glyph's up.
        FT_Matrix m{ToFixed(g.a), ToFixed(-g.c), ToFixed(-g.b), ToFixed(g.d)};
        FT_Glyph_Transform(glyph, &m, nullptr);
    }
    // Storing the glyph now lets ReleaseGlyphs free it on each failure path below.
    image->outlineGlyph = glyph;
    FT_Glyph bitmapGlyph = glyph;
    // A glyph that arrives as an embedded bitmap skips both the size check and the rendering.
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (!GlyphImageSizeAllowed(glyph, std::max(g.sx, g.sy) * request.size)) {
            ReleaseGlyphs(*image);
            return 1;
        }
        FT_Render_Mode mode = !antialias                    ? FT_RENDER_MODE_MONO
                              : lcdMode == 1 || lcdMode == 2 ? FT_RENDER_MODE_LCD
                              : lcdMode == 3 || lcdMode == 4 ? FT_RENDER_MODE_LCD_V
                                                             : FT_RENDER_MODE_NORMAL;
        // The origin is in 1/64 pixel, so shiftX 32 moves the glyph half a pixel to the right.
        // Whole pixels are not accepted: the value is clamped to 0..63.
        FT_Vector origin{std::clamp(shiftX, 0, 63), 0};
        // The final 0 keeps the source outline alive while bitmapGlyph is replaced by a new
        // object, so image then owns two glyphs. On failure bitmapGlyph in image is still null and
        // the outline alone is freed.
        if (FT_Glyph_To_Bitmap(&bitmapGlyph, mode, &origin, 0) != 0) {
            ReleaseGlyphs(*image);
            return 1;
        }
    }
    image->bitmapGlyph = bitmapGlyph;
    // Glyphs that are neither outlines nor bitmaps end here.
    if (bitmapGlyph->format != FT_GLYPH_FORMAT_BITMAP) {
        ReleaseGlyphs(*image);
        return 1;
    }
    auto* bitmapOf = reinterpret_cast<FT_BitmapGlyph>(bitmapGlyph);
    FT_Bitmap& bitmap = bitmapOf->bitmap;
    // The pixel mode of the finished bitmap decides, not the requested one: an embedded bitmap can
    // be 1-bit or gray even when LCD was asked for.
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        if (!MonoToGray(s.library, bitmap)) {
            ReleaseGlyphs(*image);
            return 1;
        }
        image->mode = 0;
        break;
    case FT_PIXEL_MODE_GRAY: image->mode = 0; break;
    // FreeType counts subpixels in these modes, and the counts are passed on unchanged: a bitmap
    // 10 pixels wide has width 30 in LCD mode, while LCD_V triples the rows.
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V: image->mode = lcdMode; break;
    default: ReleaseGlyphs(*image); return 18;
    }
    image->width = int32_t(bitmap.width);
    image->rows = int32_t(bitmap.rows);
    image->pitch = bitmap.pitch;
    image->buffer = bitmap.buffer;
    // left and top are whole pixels from the glyph origin to the bitmap's top left corner, with
    // top counted upwards.
    if (left)
        *left = bitmapOf->left;
    if (top)
        *top = bitmapOf->top;
    return 0;
}

// The context that FT_Outline_Decompose hands to the callbacks below as their user pointer. The
// outline already has the size sx and sy gave it, so Map applies just the remaining map and the
// translation.
struct OutlineWalk {
    IZemPathSink* sink;
    GlyphScale g;
    double e, f;

    void Map(const FT_Vector* p, double& x, double& y) const
    {
        // Converts 1/64 pixel to pixels and turns y down. With an identity map, e = 100 and f =
        // 200, the point (640, 320) becomes (10, -5) and then (110, 195).
        const double gx = p->x / 64.0, gy = -p->y / 64.0;
        x = g.a * gx + g.c * gy + e;
        y = g.b * gx + g.d * gy + f;
    }
};

// FreeType reports the start of a contour but not its end, so each start closes the figure before
// it. The last one is closed by LoadGlyphOutline. Returning 0 lets the decomposition go on.
int WalkMoveTo(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    double x, y;
    walk->Map(to, x, y);
    walk->sink->CloseFigure();
    walk->sink->MoveTo(x, y);
    return 0;
}

int WalkLineTo(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    double x, y;
    walk->Map(to, x, y);
    walk->sink->LineTo(x, y);
    return 0;
}

// Mapping the control and end points is enough, since an affine map of a Bezier curve is the curve
// of its mapped points.
int WalkConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    double cx, cy, x, y;
    walk->Map(control, cx, cy);
    walk->Map(to, x, y);
    walk->sink->QuadraticTo(cx, cy, x, y);
    return 0;
}

int WalkCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    double c1x, c1y, c2x, c2y, x, y;
    walk->Map(c1, c1x, c1y);
    walk->Map(c2, c2x, c2y);
    walk->Map(to, x, y);
    walk->sink->CubicTo(c1x, c1y, c2x, c2y, x, y);
    return 0;
}

// Sends the glyph's contours to sink in device coordinates, including the matrix translation. A
// null sink merely tests whether the glyph has an outline. A glyph without contours, such as a
// space, still succeeds.
int32_t LoadGlyphOutline(CZemFontCache::State& s, const ZemFontRequest& request, uint32_t glyphIndex,
                         IZemPathSink* sink, const CFloatMatrix& matrix, bool antialias)
{
    if (!s.current)
        return 1;
    const GlyphScale g = ScaleOfMatrix(matrix);
    if (!SetPixelSize(s, g, request.size))
        return 1;
    s.scaled = 1;
    s.antialias = antialias ? 1 : 0;
    // An embedded bitmap has no contours to walk, so bitmaps are excluded whatever embeddedBitmaps
    // says.
    s.loadFlags = ComputeLoadFlags(s) | FT_LOAD_NO_BITMAP;
    const bool outlinePath = !g.plain || request.style != 0;
    FT_Glyph glyph = outlinePath ? LoadStyledGlyph(s, request, glyphIndex, s.loadFlags)
                                 : CachedGlyphCopy(s, glyphIndex, s.loadFlags);
    if (!glyph)
        return 1;
    int32_t result = 1;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        result = 0;
        if (sink) {
            OutlineWalk walk{sink, g, matrix.e, matrix.f};
            const FT_Outline_Funcs funcs{WalkMoveTo, WalkLineTo, WalkConicTo, WalkCubicTo, 0, 0};
            result = FT_Outline_Decompose(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &funcs, &walk) == 0
                         ? 0
                         : 1;
            // Closes the last contour, also after a decomposition that stopped early.
            sink->CloseFigure();
        }
    }
    FT_Done_Glyph(glyph);
    return result;
}

// The face of the current record and its units per em; null without one.
FT_Face UnscaledFace(CZemFontCache::State& s)
{
    FT_Face face = nullptr;
    // Callers divide by units_per_EM, so a face that reports 0 is refused.
    if (!s.current || FTC_Manager_LookupFace(s.manager, s.current, &face) != 0 || face->units_per_EM == 0)
        return nullptr;
    return face;
}

// The current face with an active size: glyph loading wants one, even unscaled.
FT_Face FaceWithSize(CZemFontCache::State& s)
{
    if (!s.current)
        return nullptr;
    // Works on a copy, so the size kept in the state for glyph loading is not disturbed.
    FTC_ScalerRec scaler = s.scaler;
    scaler.face_id = s.current;
    // No size has been set yet, so 16 pixels stand in. The value does not affect the metrics,
    // because MetricsOfGlyph loads with FT_LOAD_NO_SCALE.
    if (scaler.width == 0 || scaler.height == 0) {
        scaler.width = scaler.height = 16;
        scaler.pixel = 1;
    }
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(s.manager, &scaler, &size) != 0 || !size || FT_Activate_Size(size) != 0 ||
        size->face->units_per_EM == 0)
        return nullptr;
    return size->face;
}

int32_t MetricsOfGlyph(CZemFontCache::State& s, uint32_t glyphIndex, double size, const CFloatMatrix& matrix,
                       ostral::GlyphMetrics& out)
{
    FT_Face face = FaceWithSize(s);
    if (!face || FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE) != 0)
        return 1;
    const GlyphScale g = ScaleOfMatrix(matrix);
    // Metrics arrive in font units and are scaled in floating point, free of hinting and pixel
    // rounding. With sx 2, size 12 and 2048 units per em, an advance of 1024 gives 12. Rotation
    // and mirroring do not enter, as just the positive scales are used.
    const double fx = g.sx * size / face->units_per_EM, fy = g.sy * size / face->units_per_EM;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    out.width = m.width * fx;
    out.height = m.height * fy;
    out.horzBearingX = m.horiBearingX * fx;
    out.horzBearingY = m.horiBearingY * fy;
    out.horzAdvance = m.horiAdvance * fx;
    out.vertBearingX = m.vertBearingX * fx;
    out.vertBearingY = m.vertBearingY * fy;
    out.vertAdvance = m.vertAdvance * fy;
    return 0;
}

int32_t AdvanceOfGlyph(CZemFontCache::State& s, uint32_t glyphIndex, double size, const CFloatMatrix& matrix,
                       bool vertical, double& advance)
{
    FT_Face face = UnscaledFace(s);
    FT_Fixed units = 0;
    // With FT_LOAD_NO_SCALE the advance comes in font units rather than 16.16 pixels. 500 units of
    // a 1000-unit em at size 12 and scale 1 give 6.
    if (!face ||
        FT_Get_Advance(face, glyphIndex, FT_LOAD_NO_SCALE | (vertical ? FT_LOAD_VERTICAL_LAYOUT : 0), &units) != 0)
        return 1;
    const GlyphScale g = ScaleOfMatrix(matrix);
    advance = double(units) * (vertical ? g.sy : g.sx) * size / face->units_per_EM;
    return 0;
}

}  // namespace

void ReleaseGlyphImage(ZemGlyphImage& image) { ReleaseGlyphs(image); }

int32_t CZemFontCache::GetGlyphIndex(const ZemFontRequest& request, uint32_t code, bool* substituted)
{
    // The code is stored before the font is selected, so the state already holds it during the
    // selection. The other methods that take a code keep this order, and RenderGlyph and
    // GlyphOutline store 0 because they have none.
    m_state->currentChar = int32_t(code);
    if (!SelectFontById(request.fontId))
        return 0;
    return int32_t(CharToGlyph(code, true, substituted));
}

int32_t CZemFontCache::RenderGlyph(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix,
                                   bool antialias, int32_t lcdMode, ZemGlyphImage* image, int32_t* left, int32_t* top,
                                   int32_t shiftX)
{
    m_state->currentChar = 0;
    if (!SelectFontById(request.fontId))
        return 1;
    return LoadGlyphBitmap(*m_state, request, glyph, matrix, antialias, lcdMode, image, left, top, shiftX);
}

int32_t CZemFontCache::RenderChar(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                  bool antialias, bool vertical, int32_t lcdMode, ZemGlyphImage* image, int32_t* left,
                                  int32_t* top, int32_t shiftX)
{
    m_state->currentChar = int32_t(code);
    if (!SelectFontById(request.fontId))
        return 1;
    // Glyph 0 is still passed on and drawn here, while GetCharMetrics and GetCharAdvance report it
    // as a failure.
    const uint32_t glyph = CharToGlyphWithFallback(code, vertical);
    return LoadGlyphBitmap(*m_state, request, glyph, matrix, antialias, lcdMode, image, left, top, shiftX);
}

int32_t CZemFontCache::GlyphOutline(const ZemFontRequest& request, uint32_t glyph, IZemPathSink* sink,
                                    const CFloatMatrix& matrix, bool antialias)
{
    m_state->currentChar = 0;
    if (!SelectFontById(request.fontId))
        return 1;
    return LoadGlyphOutline(*m_state, request, glyph, sink, matrix, antialias);
}

int32_t CZemFontCache::CharOutline(const ZemFontRequest& request, uint32_t code, IZemPathSink* sink,
                                   const CFloatMatrix& matrix, bool antialias, bool vertical)
{
    m_state->currentChar = int32_t(code);
    if (!SelectFontById(request.fontId))
        return 1;
    const uint32_t glyph = CharToGlyphWithFallback(code, vertical);
    return LoadGlyphOutline(*m_state, request, glyph, sink, matrix, antialias);
}

int32_t CZemFontCache::GetGlyphMetrics(uint32_t glyph, const ZemFontRequest& request, const CFloatMatrix& matrix,
                                       ostral::GlyphMetrics& metrics)
{
    if (!SelectFontById(request.fontId))
        return 1;
    return MetricsOfGlyph(*m_state, glyph, request.size, matrix, metrics);
}

int32_t CZemFontCache::GetCharMetrics(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                      bool vertical, ostral::GlyphMetrics& metrics)
{
    m_state->currentChar = int32_t(code);
    if (!SelectFontById(request.fontId))
        return 1;
    const uint32_t glyph = CharToGlyphWithFallback(code, vertical);
    // Glyph 0 is the missing glyph, whose measurements would say nothing about the character.
    if (glyph == 0)
        return 1;
    return MetricsOfGlyph(*m_state, glyph, request.size, matrix, metrics);
}

int32_t CZemFontCache::GetGlyphAdvance(const ZemFontRequest& request, uint32_t glyph, const CFloatMatrix& matrix,
                                       bool vertical, double& advance)
{
    if (!SelectFontById(request.fontId))
        return 1;
    return AdvanceOfGlyph(*m_state, glyph, request.size, matrix, vertical, advance);
}

int32_t CZemFontCache::GetCharAdvance(const ZemFontRequest& request, uint32_t code, const CFloatMatrix& matrix,
                                      bool vertical, double& advance)
{
    m_state->currentChar = int32_t(code);
    if (!SelectFontById(request.fontId))
        return 1;
    const uint32_t glyph = CharToGlyphWithFallback(code, vertical);
    if (glyph == 0)
        return 1;
    return AdvanceOfGlyph(*m_state, glyph, request.size, matrix, vertical, advance);
}

int32_t CZemFontCache::GetKerning(const ZemFontRequest& request, uint32_t code, uint32_t nextCode, double* kerning)
{
    m_state->currentChar = int32_t(code);
    if (!kerning || !SelectFontById(request.fontId))
        return 1;
    // Both glyph indices must come from the face whose kerning is read, so the lookup without
    // fallback is used for the pair. The offset is in font units: -100 of a 1000-unit em at size
    // 12 gives -1.2.
    const uint32_t first = CharToGlyph(code, false, nullptr), second = CharToGlyph(nextCode, false, nullptr);
    FT_Face face = UnscaledFace(*m_state);
    FT_Vector delta{0, 0};
    if (!face || FT_Get_Kerning(face, first, second, FT_KERNING_UNSCALED, &delta) != 0)
        return 1;
    *kerning = double(delta.x) * request.size / face->units_per_EM;
    return 0;
}

int32_t CZemFontCache::GetCharAdvanceUnscaled(const ZemFontRequest& request, uint32_t code, double* advance)
{
    m_state->currentChar = int32_t(code);
    if (!advance || !SelectFontById(request.fontId))
        return 1;
    const uint32_t glyph = CharToGlyphWithFallback(code, false);
    if (glyph == 0)
        return 1;
    // No caller's matrix takes part, but the request's size still does.
    return AdvanceOfGlyph(*m_state, glyph, request.size, CFloatMatrix(), false, *advance);
}

int32_t CZemFontCache::GetCharAscent(const ZemFontRequest& request, uint32_t code, double* ascent)
{
    ostral::GlyphMetrics metrics;
    if (!ascent || GetCharMetrics(request, code, CFloatMatrix(), false, metrics) != 0)
        return 1;
    *ascent = metrics.horzBearingY;
    return 0;
}

int32_t CZemFontCache::GetCharDescent(const ZemFontRequest& request, uint32_t code, double* descent)
{
    ostral::GlyphMetrics metrics;
    // The descent is the part of the glyph's height below the baseline: height 10 with a top
    // bearing of 7 gives 3. A glyph that sits wholly above the baseline gives a negative value, as
    // height 2 and bearing 7 give -5.
    if (!descent || GetCharMetrics(request, code, CFloatMatrix(), false, metrics) != 0)
        return 1;
    *descent = metrics.height - metrics.horzBearingY;
    return 0;
}
