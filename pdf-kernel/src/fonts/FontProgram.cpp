/*
 * Opens the bytes of a font program with FreeType and answers for its glyphs: their index by name
 * or code, outlines, boxes and bitmaps. Each program owns its bytes, its FreeType library and one
 * face over them. That face has a single glyph slot, size, transform and selected charmap, which
 * calls overwrite, so work on them runs under m_lock, held by the caller where a helper takes
 * none. Unscaled outlines, boxes and small renderings are kept to spare repeated loads.
 * CPdfFontProgramStore shares whole programs between fonts that draw from one stream.
 */
#include "fonts/FontProgram.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "render/RenderObjects.h"

namespace {

// Outlines are loaded at this many pixels an em: 26.6 units of 1/64000 em.
constexpr int kOutlineEm = 1000;
// A rendering matrix may stretch one direction at most this much more than
// the other (FreeType's transform is 16.16).
constexpr double kMaxMatrixRatio = 1000;

// Moves and lines use one point, quads two and cubics three, with the end point last; the points
// left over are zero.
struct OutlineSegment {
    enum Kind { Move, Line, Quad, Cubic } kind;
    FT_Vector points[3];
};

// The collectors return 0 because any other value makes FT_Outline_Decompose stop with an error.
int CollectMove(const FT_Vector* to, void* user)
{
    static_cast<std::vector<OutlineSegment>*>(user)->push_back({OutlineSegment::Move, {*to, {}, {}}});
    return 0;
}

int CollectLine(const FT_Vector* to, void* user)
{
    static_cast<std::vector<OutlineSegment>*>(user)->push_back({OutlineSegment::Line, {*to, {}, {}}});
    return 0;
}

int CollectQuad(const FT_Vector* control, const FT_Vector* to, void* user)
{
    static_cast<std::vector<OutlineSegment>*>(user)->push_back({OutlineSegment::Quad, {*control, *to, {}}});
    return 0;
}

int CollectCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    static_cast<std::vector<OutlineSegment>*>(user)->push_back({OutlineSegment::Cubic, {*control1, *control2, *to}});
    return 0;
}

// NaN has to be caught here: it compares false with every limit, so the range checks further on
// would let it through to the integer conversions.
bool FiniteMatrix(const double m[6])
{
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// Bytes of unscaled outlines kept by all programs of the process.
std::atomic<size_t> g_pdfKeptOutlineBytes{0};

}  // namespace

// The unscaled outlines of the glyphs loaded so far (a failed load kept as
// such), within CPdfFontProgram::kMaxKeptOutlineBytes for the process.
class CPdfUnscaledOutlines {
public:
    using Contour = std::remove_pointer_t<decltype(FT_Outline::contours)>;
    // One glyph in font units, copied out of the face's slot because the next load overwrites that
    // slot. With loaded false it records a failed load, which is then not repeated.
    struct Glyph {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<Contour> contours;
        int flags = 0;
        FT_Pos advance = 0;
        bool loaded = false;
        // Counts the elements held, not the vectors' spare capacity or the map's own nodes, so the
        // budget is an estimate.
        size_t Bytes() const
        {
            return sizeof(Glyph) + points.size() * sizeof(FT_Vector) + tags.size() + contours.size() * sizeof(Contour);
        }
    };

    // Gives this program's share back to the process-wide budget; without it closed programs would
    // go on using up the room.
    ~CPdfUnscaledOutlines() { g_pdfKeptOutlineBytes.fetch_sub(m_bytes); }

    const Glyph* Find(uint32_t glyph) const
    {
        const auto found = m_kept.find(glyph);
        return found == m_kept.end() ? nullptr : &found->second;
    }
    // The glyph kept, or held until the next call once the budget is spent.
    const Glyph& Keep(uint32_t glyph, Glyph made)
    {
        const size_t bytes = made.Bytes();
        // The bytes are claimed first and given back if they do not fit, so two threads cannot
        // both take the same last room. fetch_add returns the total before the addition, hence the
        // second "+ bytes".
        if (g_pdfKeptOutlineBytes.fetch_add(bytes) + bytes > CPdfFontProgram::kMaxKeptOutlineBytes) {
            g_pdfKeptOutlineBytes.fetch_sub(bytes);
            m_passing = std::move(made);
            return m_passing;
        }
        m_bytes += bytes;
        // Callers ask Find first. For a glyph already kept, emplace would leave the old entry in
        // place while its bytes were counted twice. References to map entries survive later
        // insertions.
        return m_kept.emplace(glyph, std::move(made)).first->second;
    }

private:
    std::unordered_map<uint32_t, Glyph> m_kept;
    Glyph m_passing;
    size_t m_bytes = 0;
};

// What FreeType answers for one rendering, the origin's whole pixel left out.
class CPdfGlyphRenderings {
public:
    // Holds the values that shape a bitmap: glyph, whole pixel size, 16.16 transform,
    // quarter-pixel offset and mode. The same glyph at another whole pixel therefore finds the
    // same rendering.
    struct Key {
        uint32_t glyph;
        int32_t size;
        FT_Fixed xx, xy, yx, yy;
        FT_Pos dx, dy;
        bool mono;
        bool operator==(const Key&) const = default;
    };
    // left and top are FreeType's offsets from the origin, with top counted upwards; Render adds
    // the whole pixel of the origin again.
    struct Rendering {
        int32_t left, top, width, height, pitch;
        std::vector<uint8_t> rows;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            // Glyph and mode share one word: glyph 5 gives 10 for grey and 11 for mono. Collisions
            // do no harm beyond time, since the map compares whole keys.
            uint64_t h = 0x9E3779B97F4A7C15ull;
            for (uint64_t v : {uint64_t(k.glyph) << 1 | uint64_t(k.mono), uint64_t(uint32_t(k.size)), uint64_t(k.xx),
                               uint64_t(k.xy), uint64_t(k.yx), uint64_t(k.yy), uint64_t(k.dx) << 32 ^ uint64_t(k.dy)})
                h = (h ^ v) * 0x100000001B3ull ^ (h >> 29);
            return size_t(h);
        }
    };

    const Rendering* Find(const Key& key) const
    {
        const auto found = m_kept.find(key);
        return found == m_kept.end() ? nullptr : &found->second;
    }
    void Keep(const Key& key, Rendering rendering)
    {
        // Small glyphs only, and a bounded store: past it, the store starts over.
        if (rendering.rows.size() > kLargestKept)
            return;
        // Clearing ends the life of pointers handed out by Find, so a caller must have copied what
        // it needs before calling Keep.
        if (m_bytes + rendering.rows.size() > kMostBytes) {
            m_kept.clear();
            m_bytes = 0;
        }
        m_bytes += rendering.rows.size() + sizeof(Key) + sizeof(Rendering);
        m_kept.emplace(key, std::move(rendering));
    }

    // A grey bitmap of 256 by 256 bytes is exactly this size and is still kept; one byte more is
    // not.
    static constexpr size_t kLargestKept = 64 * 1024;
    static constexpr size_t kMostBytes = size_t(8) << 20;

private:
    std::unordered_map<Key, Rendering, KeyHash> m_kept;
    size_t m_bytes = 0;
};

// The face goes before the library that made it. Members are destroyed after this body, so the
// bytes the face reads from are still there while it closes.
CPdfFontProgram::~CPdfFontProgram()
{
    m_outlines.reset();
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

// Returns null on any failure. The object is held by a unique_ptr from the start, so each early
// return releases through the destructor what was made so far.
std::unique_ptr<CPdfFontProgram> CPdfFontProgram::Open(std::vector<uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    std::unique_ptr<CPdfFontProgram> program(new CPdfFontProgram());
    // FT_New_Memory_Face does not copy the data, so the bytes must be in the program first and
    // must not change while the face is open.
    program->m_bytes = std::move(bytes);
    if (FT_Init_FreeType(&program->m_library) != 0) {
        program->m_library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(program->m_library, program->m_bytes.data(),
                           static_cast<FT_Long>(program->m_bytes.size()), 0, &face) != 0)
        return nullptr;
    program->m_face = face;
    // The face is already stored, so a refusal here closes it too. Bitmap-only fonts are refused,
    // as is an em of zero units.
    if (!FT_IS_SCALABLE(face) || face->num_glyphs <= 0 || face->units_per_EM == 0)
        return nullptr;
    const char* format = FT_Get_Font_Format(face);
    if (!format)
        return nullptr;
    if (std::strcmp(format, "TrueType") == 0)
        program->m_format = PdfProgramFormat::TrueType;
    else if (std::strcmp(format, "CFF") == 0)
        program->m_format = PdfProgramFormat::Cff;
    else if (std::strcmp(format, "Type 1") == 0 || std::strcmp(format, "CID Type 1") == 0)
        program->m_format = PdfProgramFormat::Type1;
    else
        return nullptr;
    if (program->m_format != PdfProgramFormat::TrueType) {
        // The encodings are in order of preference and the first match ends the search: a font's
        // custom encoding wins over the expert and standard ones.
        for (FT_Encoding encoding : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_STANDARD}) {
            for (int i = 0; i < face->num_charmaps && program->m_builtin < 0; ++i)
                if (face->charmaps[i]->encoding == encoding)
                    program->m_builtin = i;
        }
    }
    return program;
}

int32_t CPdfFontProgram::GlyphCount() const
{
    return static_cast<int32_t>(m_face->num_glyphs);
}

bool CPdfFontProgram::HasGlyphNames() const
{
    return FT_HAS_GLYPH_NAMES(m_face);
}

// 0 is both the .notdef glyph and the answer for an unknown name, so callers treat 0 as not found.
uint32_t CPdfFontProgram::GlyphOfName(const char* name) const
{
    if (!name || !*name || !FT_HAS_GLYPH_NAMES(m_face))
        return 0;
    std::lock_guard lock(m_lock);
    return FT_Get_Name_Index(m_face, name);
}

std::string CPdfFontProgram::NameOfGlyph(uint32_t glyph) const
{
    // FreeType cuts a longer name to fit the buffer and ends it with a zero, so the result can be
    // used as a C string.
    char name[128];
    std::lock_guard lock(m_lock);
    if (!FT_HAS_GLYPH_NAMES(m_face) || FT_Get_Glyph_Name(m_face, glyph, name, sizeof(name)) != 0)
        return {};
    return name;
}

uint32_t CPdfFontProgram::BuiltinGlyph(uint8_t code) const
{
    if (m_builtin < 0)
        return 0;
    std::lock_guard lock(m_lock);
    // The encoding read whole at the first ask: a font's load asks every code twice.
    if (!m_builtinGlyphs) {
        // The table starts as zeros and is kept even if the charmap cannot be selected, so that
        // failure reads as "no glyph" and is not tried again.
        auto glyphs = std::make_unique<std::array<uint32_t, 256>>();
        glyphs->fill(0);
        if (FT_Set_Charmap(m_face, m_face->charmaps[m_builtin]) == 0)
            for (uint32_t at = 0; at < 256; ++at)
                (*glyphs)[at] = FT_Get_Char_Index(m_face, at);
        m_builtinGlyphs = std::move(glyphs);
    }
    return (*m_builtinGlyphs)[code];
}

int CPdfFontProgram::CharmapIndex(int platform, int encoding) const
{
    for (int i = 0; i < m_face->num_charmaps; ++i)
        if (m_face->charmaps[i]->platform_id == platform && m_face->charmaps[i]->encoding_id == encoding)
            return i;
    return -1;
}

// Selecting a charmap changes the face, so the selection and the lookup stay under one lock;
// otherwise another thread could switch the charmap in between.
uint32_t CPdfFontProgram::CmapGlyph(int platform, int encoding, uint32_t code) const
{
    int index = CharmapIndex(platform, encoding);
    std::lock_guard lock(m_lock);
    if (index < 0 || FT_Set_Charmap(m_face, m_face->charmaps[index]) != 0)
        return 0;
    return FT_Get_Char_Index(m_face, code);
}

// Leaves the glyph in the face's slot at 1000 pixels an em, unhinted. The caller holds m_lock and
// must finish with the slot before anything else is loaded.
bool CPdfFontProgram::LoadOutline(uint32_t glyph) const
{
    // FT_Load_Glyph applies whatever transform is set, so it is cleared to get the plain outline.
    FT_Set_Transform(m_face, nullptr, nullptr);
    // At 72 dpi a point is a pixel, so the size is 1000 pixels an em. Half an em is then 500
    // pixels, or 32000 units of 26.6, and dividing by 64000 gives 0.5 back.
    if (glyph >= static_cast<uint32_t>(m_face->num_glyphs) ||
        FT_Set_Char_Size(m_face, 0, kOutlineEm * 64, 72, 72) != 0 ||
        FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    return m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// Adds the glyph's figures to the path through the matrix. Segments are collected in full before
// the first one is drawn, so a failed or empty outline leaves the path untouched.
bool CPdfFontProgram::Outline(uint32_t glyph, const double matrix[6], IZemRenderPath* path) const
{
    std::lock_guard lock(m_lock);
    if (!path || !FiniteMatrix(matrix) || !LoadOutline(glyph))
        return false;
    std::vector<OutlineSegment> segments;
    FT_Outline_Funcs funcs{};
    funcs.move_to = CollectMove;
    funcs.line_to = CollectLine;
    funcs.conic_to = CollectQuad;
    funcs.cubic_to = CollectCubic;
    if (FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &segments) != 0 || segments.empty())
        return false;
    const double unit = 1.0 / (64.0 * kOutlineEm);
    // The matrix is a, b, c, d, e, f. With {12, 0, 0, 12, 100, 200} the point (32000, 0) is 0.5 em
    // and lands at (106, 200).
    auto at = [&](const FT_Vector& p, double* x, double* y) {
        double gx = static_cast<double>(p.x) * unit, gy = static_cast<double>(p.y) * unit;
        *x = matrix[0] * gx + matrix[2] * gy + matrix[4];
        *y = matrix[1] * gx + matrix[3] * gy + matrix[5];
    };
    bool open = false;
    for (const OutlineSegment& s : segments) {
        double x[3], y[3];
        for (int i = 0; i < 3; ++i)
            at(s.points[i], &x[i], &y[i]);
        switch (s.kind) {
        case OutlineSegment::Move:
            // FreeType reports no end of a contour, so a figure is closed when the next one
            // starts, and the last one after the loop.
            if (open)
                path->CloseFigure();
            path->MoveTo(x[0], y[0]);
            open = true;
            break;
        case OutlineSegment::Line:
            path->LineTo(x[0], y[0]);
            break;
        case OutlineSegment::Quad:
            path->QuadTo(x[0], y[0], x[1], y[1]);
            break;
        case OutlineSegment::Cubic:
            path->CubicTo(x[0], y[0], x[1], y[1], x[2], y[2]);
            break;
        }
    }
    if (open)
        path->CloseFigure();
    return true;
}

// Splits the matrix into a pixel size, a remaining transform and a quarter-pixel offset, then
// looks in the kept renderings before asking FreeType. A blank glyph succeeds with no rows.
bool CPdfFontProgram::Render(uint32_t glyph, const double matrix[6], bool mono, PdfRasterGlyph* out) const
{
    *out = PdfRasterGlyph();
    if (!FiniteMatrix(matrix) || glyph >= static_cast<uint32_t>(m_face->num_glyphs))
        return false;
    // FreeType renders at a whole pixel size; the rest of the matrix, with the
    // flip from its y-up space to the device's y-down one, is its transform.
    const double det = std::fabs(matrix[0] * matrix[3] - matrix[1] * matrix[2]);
    // A scale of 12.4 gives a determinant of 153.76 and a size of 12; the missing 12.4 / 12 =
    // 1.0333 goes into the transform as 67721 in 16.16.
    const double size = std::round(std::sqrt(det));
    // Written as a negation so that a NaN, which an overflowing determinant can give, is refused
    // too. Singular matrices come out as 0 and stop here before the division.
    if (!(size >= 1) || size > kMaxPixelsPerEm)
        return false;
    // FreeType's order is xx, xy, yx, yy, so matrix[2] comes before matrix[1]. The second row is
    // negated to turn y downwards.
    const double linear[4] = {matrix[0] / size, matrix[2] / size, -matrix[1] / size, -matrix[3] / size};
    for (double v : linear)
        if (std::fabs(v) > kMaxMatrixRatio)
            return false;
    FT_Matrix transform;
    transform.xx = static_cast<FT_Fixed>(std::lround(linear[0] * 65536));
    transform.xy = static_cast<FT_Fixed>(std::lround(linear[1] * 65536));
    transform.yx = static_cast<FT_Fixed>(std::lround(linear[2] * 65536));
    transform.yy = static_cast<FT_Fixed>(std::lround(linear[3] * 65536));
    // The limit keeps the whole part of the origin well inside int32 for the conversions below.
    if (std::fabs(matrix[4]) > 1e7 || std::fabs(matrix[5]) > 1e7)
        return false;
    const double originX = std::floor(matrix[4]), originY = std::floor(matrix[5]);
    // The origin's fraction of a pixel to the nearest quarter (26.6 units,
    // y up): a glyph has at most 25 renderings at one size, which are kept.
    FT_Vector delta;
    // A fraction of 0.3 becomes 1 quarter, or 16 units. A fraction of 0.9 rounds to 4 quarters, a
    // full 64 units, which is why each axis has five values and not four.
    delta.x = static_cast<FT_Pos>(16 * std::lround((matrix[4] - originX) * 4));
    delta.y = static_cast<FT_Pos>(-16 * std::lround((matrix[5] - originY) * 4));

    // Held until the bitmap has been copied out, because the rendered pixels live in the face's
    // slot and the next load replaces them.
    std::lock_guard lock(m_lock);
    const CPdfGlyphRenderings::Key key{glyph,        static_cast<int32_t>(size), transform.xx, transform.xy,
                                       transform.yx, transform.yy,                delta.x,      delta.y,
                                       mono};
    if (m_renderings) {
        if (const CPdfGlyphRenderings::Rendering* kept = m_renderings->Find(key)) {
            out->left = static_cast<int32_t>(originX) + kept->left;
            // The top offset counts upwards from the baseline while device rows count downwards,
            // so it is subtracted: an origin at row 200 with top 9 starts at row 191.
            out->top = static_cast<int32_t>(originY) - kept->top;
            out->width = kept->width;
            out->height = kept->height;
            out->pitch = kept->pitch;
            out->rows = kept->rows;
            return true;
        }
    }
    bool rendered = false;
    FT_Set_Transform(m_face, nullptr, nullptr);
    if (FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72) == 0) {
        FT_Set_Transform(m_face, &transform, &delta);
        FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : 0);
        if (FT_Load_Glyph(m_face, glyph, flags) == 0 && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&m_face->glyph->outline, &box);
            // The size is estimated before FreeType allocates a bitmap. The control box encloses
            // the outline, and 2 is added for partly covered edge pixels: a box from 10 to 650
            // gives 640 / 64 + 2 = 12.
            const int64_t width = (int64_t(box.xMax) - box.xMin) / 64 + 2;
            const int64_t height = (int64_t(box.yMax) - box.yMin) / 64 + 2;
            if (width * height <= kMaxRasterPixels &&
                FT_Render_Glyph(m_face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0)
                rendered = true;
        }
    }
    // Reset on success and failure alike, so that no later load sees this glyph's transform or
    // offset.
    FT_Set_Transform(m_face, nullptr, nullptr);
    if (!rendered)
        return false;
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    // The copy below takes the rows as one block with the top row first, which needs a positive
    // pitch. A bitmap without rows is a blank glyph and passes.
    if (bitmap.rows > 0 && (bitmap.pitch <= 0 || !bitmap.buffer))
        return false;
    out->left = static_cast<int32_t>(originX) + m_face->glyph->bitmap_left;
    out->top = static_cast<int32_t>(originY) - m_face->glyph->bitmap_top;
    out->width = static_cast<int32_t>(bitmap.width);
    out->height = static_cast<int32_t>(bitmap.rows);
    out->pitch = bitmap.pitch;
    if (bitmap.rows > 0)
        out->rows.assign(bitmap.buffer, bitmap.buffer + size_t(bitmap.pitch) * bitmap.rows);
    // Kept when there is memory for it; the rendering stands either way.
    try {
        if (!m_renderings)
            m_renderings = std::make_unique<CPdfGlyphRenderings>();
        m_renderings->Keep(key, {m_face->glyph->bitmap_left, m_face->glyph->bitmap_top, out->width, out->height,
                                 out->pitch, out->rows});
    } catch (const std::bad_alloc&) {
    }
    return true;
}

// Gives a view of the glyph's outline and its advance, both in font units. It takes no lock, so
// the caller must hold it. The points belong to the kept glyph: the view must not be changed or
// freed, and one over the budget is replaced by the next such glyph.
bool CPdfFontProgram::UnscaledOutline(uint32_t glyph, FT_Outline* view, long* advance) const
{
    *view = FT_Outline{};
    *advance = 0;
    if (glyph >= static_cast<uint32_t>(m_face->num_glyphs))
        return false;
    if (!m_outlines)
        m_outlines = std::make_unique<CPdfUnscaledOutlines>();
    const CPdfUnscaledOutlines::Glyph* kept = m_outlines->Find(glyph);
    if (!kept) {
        CPdfUnscaledOutlines::Glyph made;
        FT_Set_Transform(m_face, nullptr, nullptr);
        // FT_LOAD_NO_SCALE makes the points and the advance plain font units, so one copy serves
        // every size.
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            const FT_Outline& loaded = m_face->glyph->outline;
            const size_t points = loaded.n_points > 0 ? size_t(loaded.n_points) : 0;
            const size_t contours = loaded.n_contours > 0 ? size_t(loaded.n_contours) : 0;
            made.points.assign(loaded.points, loaded.points + points);
            made.tags.assign(loaded.tags, loaded.tags + points);
            made.contours.assign(loaded.contours, loaded.contours + contours);
            made.flags = loaded.flags;
            made.advance = m_face->glyph->metrics.horiAdvance;
            made.loaded = true;
        }
        kept = &m_outlines->Keep(glyph, std::move(made));
    }
    if (!kept->loaded)
        return false;
    view->n_points = static_cast<decltype(view->n_points)>(kept->points.size());
    view->n_contours = static_cast<decltype(view->n_contours)>(kept->contours.size());
    // FT_Outline has no const pointers, so the casts are needed even though the view is for
    // reading only.
    view->points = const_cast<FT_Vector*>(kept->points.data());
    view->tags = const_cast<char*>(kept->tags.data());
    view->contours = const_cast<CPdfUnscaledOutlines::Contour*>(kept->contours.data());
    view->flags = kept->flags;
    *advance = kept->advance;
    return true;
}

// Gets the box of a Type 1 or CFF glyph from its kept unscaled outline, so after the first load of
// a kept glyph FreeType does not have to load it again.
bool CPdfFontProgram::ScaledBoxOfUnscaled(uint32_t glyph, double box[4]) const
{
    FT_Outline unscaled;
    long advance = 0;
    if (!UnscaledOutline(glyph, &unscaled, &advance) || unscaled.n_points == 0)
        return false;
    // Zero means the scale has not been read yet. It depends only on the face and the fixed size,
    // so one reading serves all glyphs.
    if (m_boxScaleX == 0) {
        FT_Set_Transform(m_face, nullptr, nullptr);
        if (FT_Set_Char_Size(m_face, 0, kOutlineEm * 64, 72, 72) != 0)
            return false;
        m_boxScaleX = m_face->size->metrics.x_scale;
        m_boxScaleY = m_face->size->metrics.y_scale;
    }
    // Type 1 and CFF glyphs are loaded in font units and their points scaled
    // one by one (FT_MulFix): the same points as a load at that size.
    // Into the program's kept scratch points (the caller holds the lock): a
    // glyph's box allocates nothing.
    std::vector<FT_Vector>& points = m_boxPoints;
    points.assign(unscaled.points, unscaled.points + unscaled.n_points);
    for (FT_Vector& p : points) {
        // For an em of 1000 units the scale is 64 in 16.16, or 4194304. A point at 500 becomes
        // 32000, which the unit below turns into 0.5 em.
        p.x = FT_MulFix(p.x, m_boxScaleX);
        p.y = FT_MulFix(p.y, m_boxScaleY);
    }
    // Shares the tags and contours of the kept outline but takes the scratch points, so the kept
    // font units are not scaled in place.
    FT_Outline scaled = unscaled;
    scaled.points = points.data();
    FT_BBox bbox;
    // This box follows the curves themselves, unlike the control box used in Render, which can
    // reach out to off-curve points.
    if (FT_Outline_Get_BBox(&scaled, &bbox) != 0)
        return false;
    const double unit = 1.0 / (64.0 * kOutlineEm);
    box[0] = bbox.xMin * unit;
    box[1] = bbox.yMin * unit;
    box[2] = bbox.xMax * unit;
    box[3] = bbox.yMax * unit;
    return true;
}

bool CPdfFontProgram::Box(uint32_t glyph, double box[4]) const
{
    auto found = m_boxes.find(glyph);
    if (found == m_boxes.end()) {
        std::lock_guard lock(m_lock);
        // Left greater than right marks a glyph without a box. It is stored like a real box, so a
        // blank or broken glyph is not loaded again, and the test at the end turns it into false.
        std::array<double, 4> made = {1, 1, 0, 0};  // no outline
        FT_BBox bbox;
        if (m_format != PdfProgramFormat::TrueType) {
            double scaled[4];
            if (ScaledBoxOfUnscaled(glyph, scaled))
                made = {scaled[0], scaled[1], scaled[2], scaled[3]};
        } else if (LoadOutline(glyph) && m_face->glyph->outline.n_points != 0 &&
                   FT_Outline_Get_BBox(&m_face->glyph->outline, &bbox) == 0) {
            const double unit = 1.0 / (64.0 * kOutlineEm);
            made = {bbox.xMin * unit, bbox.yMin * unit, bbox.xMax * unit, bbox.yMax * unit};
        }
        found = m_boxes.emplace(glyph, made).first;
    }
    const std::array<double, 4>& kept = found->second;
    if (kept[0] > kept[2])
        return false;
    std::copy(kept.begin(), kept.end(), box);
    return true;
}

// Programs are found by the stream's object body, not by its content, so two streams with equal
// bytes have separate programs.
std::shared_ptr<const CPdfFontProgram> CPdfFontProgramStore::Find(const CHULObjectHandle& stream) const
{
    const CHULObjectBody* body = stream.GetBody();
    const auto found = body != nullptr ? m_kept.find(body) : m_kept.end();
    return found != m_kept.end() ? found->second.program : nullptr;
}

// Does nothing once the room is used up: nothing is evicted, and the program stays with the font
// that opened it. Taking m_bytes from the limit, instead of adding the new size to it, avoids an
// overflowing sum.
void CPdfFontProgramStore::Keep(const CHULObjectHandle& stream, std::shared_ptr<const CPdfFontProgram> program)
{
    const CHULObjectBody* body = stream.GetBody();
    if (body == nullptr || !program || m_kept.count(body) != 0 || program->Bytes().size() > m_mostBytes - m_bytes)
        return;
    // The size is read before the next line moves the program away.
    m_bytes += program->Bytes().size();
    m_kept.emplace(body, Kept{stream, std::move(program)});
}

// Drops only the store's references; a font that still holds a program keeps it alive through its
// shared pointer.
void CPdfFontProgramStore::Clear()
{
    m_kept.clear();
    m_bytes = 0;
}
