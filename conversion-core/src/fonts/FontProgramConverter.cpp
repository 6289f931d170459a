/*
 * Turns the glyphs of a font program, read through FreeType, into quadratic outlines and hands
 * them to the TrueType subset writer. The public functions clear their outputs and choose between
 * opening bytes and borrowing a face; both ways meet in ConvertProgramFace. There a glyph is found
 * by CID or by name and code, loaded unscaled, collected contour by contour and emitted as rounded
 * points. Outlines, codes and the caller's list share one index, so a damaged glyph either ends
 * the call or leaves an empty one in its place. A lent face is used only between its source's
 * Enter and Leave; the font is written outside them.
 */
#include "FontProgramConverter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_OUTLINE_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include "QuadraticCurves.h"
#include "TrueTypeReader.h"

namespace ttf {

namespace {

// Coordinates of converted glyphs stay within this magnitude, so that every
// delta between two points fits the 16 bits of the glyf encoding.
constexpr double kProgramCoordinateLimit = 16383;
// Parts of one cubic at most; with coordinates bounded far fewer are needed.
constexpr size_t kProgramCubicParts = 256;

// A failed start leaves library null, which is tested both before a face is opened and before the
// release.
struct ProgramLibrary {
    FT_Library library = nullptr;
    ProgramLibrary()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~ProgramLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

struct ProgramFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using ProgramFace = std::unique_ptr<FT_FaceRec_, ProgramFaceDeleter>;

// The region a sound glyph's points lie in: the font's box and its em
// square, widened by two ems, within the coordinate limit.
struct ProgramBounds {
    // With an em of 1000 and a box from -200 to 1200, x may run from -2200 to 3200. With an em of
    // 16384 the upper edge is cut back to 16383.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    explicit ProgramBounds(FT_Face face)
    {
        double em = face->units_per_EM;
        FT_BBox box = face->bbox;
        // Taking 0 and the em into the minimum and maximum covers the em square even when the
        // font's box is empty or too small.
        xMin = std::min<double>(0, double(box.xMin)) - 2 * em;
        yMin = std::min<double>(0, double(box.yMin)) - 2 * em;
        xMax = std::max<double>(em, double(box.xMax)) + 2 * em;
        yMax = std::max<double>(em, double(box.yMax)) + 2 * em;
        xMin = std::max(xMin, -kProgramCoordinateLimit);
        yMin = std::max(yMin, -kProgramCoordinateLimit);
        xMax = std::min(xMax, kProgramCoordinateLimit);
        yMax = std::min(yMax, kProgramCoordinateLimit);
    }
    bool Holds(const CurvePoint& p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

struct ProgramPoint {
    CurvePoint at;
    bool onCurve = true;
};

// Collects a glyph's contours from FT_Outline_Decompose in font units,
// cubic curves as quadratic ones. One collector serves a program's glyphs
// one after another (Reset between them), its buffers kept.
class ProgramOutlineCollector
{
public:
    ProgramOutlineCollector(const ProgramBounds& bounds, double tolerance) : m_bounds(bounds), m_tolerance(tolerance)
    {}

    // Only the count of used contours goes back to 0. The vectors keep their storage, and MoveTo
    // clears each one as it takes it again.
    void Reset()
    {
        m_used = 0;
        m_current = CurvePoint{};
        m_points = 0;
        m_sound = true;
    }

    // False when the outline is damaged: points out of bounds, too many.
    bool Collect(FT_Outline* outline)
    {
        // The zeroed shift and delta make FreeType pass coordinates on unchanged. A callback that
        // returns nonzero stops the decomposition, which is how a refused point ends the walk.
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) { return Self(user)->MoveTo(to); };
        funcs.line_to = [](const FT_Vector* to, void* user) { return Self(user)->LineTo(to); };
        funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
            return Self(user)->ConicTo(control, to);
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            return Self(user)->CubicTo(c1, c2, to);
        };
        // A glyph without points, such as a space, is sound and simply has no contours.
        if (outline->n_points == 0)
            return true;
        if (FT_Outline_Decompose(outline, &funcs, this) != 0 || !m_sound)
            return false;
        // No MoveTo follows the last contour, so its repeated closing point is dropped here.
        EndContour();
        return m_sound;
    }

    // The contours in TrueType order (clockwise outside), rounded, with
    // on-curve points that lie midway between their off-curve neighbours
    // left implicit.
    bool Emit(bool reverse, OutlineGlyph& glyph)
    {
        for (size_t c = 0; c < m_used; ++c) {
            const std::vector<ProgramPoint>& contour = m_contours[c];
            std::vector<OutlinePoint>& points = m_emitted;
            points.clear();
            points.reserve(contour.size());
            for (size_t k = 0; k < contour.size(); ++k) {
                // Reversal keeps point 0 in front and walks the rest from the end: four points
                // come out as 0, 3, 2, 1. The contour thus still starts with the on-curve point of
                // its MoveTo.
                const ProgramPoint& p = contour[reverse && k ? contour.size() - k : k];
                points.push_back(OutlinePoint{int16_t(RoundedCoordinate(p.at.x)), int16_t(RoundedCoordinate(p.at.y)),
                                              p.onCurve});
            }
            size_t first = glyph.points.size();
            // The midpoint test runs on the rounded points, because a reader of the font rebuilds
            // the implicit point from those. Between off-curve x values 100 and 200 a point at 150
            // is left out (300 == 300), one at 151 stays. Neighbours come from the full list, not
            // from what has been emitted so far.
            for (size_t k = 0; k < points.size(); ++k) {
                const OutlinePoint& p = points[k];
                // The first point is always written, so each contour begins on the curve.
                if (k > 0 && p.onCurve) {
                    const OutlinePoint& before = points[k - 1];
                    const OutlinePoint& after = points[(k + 1) % points.size()];
                    if (!before.onCurve && !after.onCurve && 2 * p.x == before.x + after.x &&
                        2 * p.y == before.y + after.y)
                        continue;
                }
                glyph.points.push_back(p);
            }
            // Checked before the contour end is stored: with at most 65535 points the last index
            // is 65534, which fits 16 bits.
            if (glyph.points.size() > 0xFFFF)
                return false;
            if (glyph.points.size() > first)
                glyph.contourEnds.push_back(uint16_t(glyph.points.size() - 1));
        }
        return true;
    }

private:
    static ProgramOutlineCollector* Self(void* user) { return static_cast<ProgramOutlineCollector*>(user); }

    // Both the return value and m_sound report a refusal: the first stops FreeType, the second is
    // what Collect tests. Bounds and count are checked before the point is stored, and the count
    // covers all contours of the glyph.
    int Add(CurvePoint at, bool onCurve)
    {
        if (!m_bounds.Holds(at) || ++m_points > 0xFFFF) {
            m_sound = false;
            return 1;
        }
        auto& contour = m_contours[m_used - 1];
        // A line of length 0 adds nothing.
        if (onCurve && !contour.empty() && contour.back().onCurve && contour.back().at.x == at.x &&
            contour.back().at.y == at.y) {
            // The point was counted above but is not stored, so the count is taken back.
            --m_points;
            return 0;
        }
        contour.push_back({at, onCurve});
        return 0;
    }
    static CurvePoint Point(const FT_Vector* v) { return {double(v->x), double(v->y)}; }

    int MoveTo(const FT_Vector* to)
    {
        // The previous contour must be finished while m_used still points at it; afterwards a slot
        // left from an earlier glyph is reused if there is one.
        EndContour();
        if (m_used == m_contours.size())
            m_contours.emplace_back();
        m_contours[m_used++].clear();
        m_current = Point(to);
        return Add(m_current, true);
    }
    int LineTo(const FT_Vector* to)
    {
        m_current = Point(to);
        return Add(m_current, true);
    }
    int ConicTo(const FT_Vector* control, const FT_Vector* to)
    {
        // A quadratic passes on its control and end point only, so the current point may move at
        // once. CubicTo needs the old one as the start of its conversion and moves it last.
        m_current = Point(to);
        if (Add(Point(control), false) != 0)
            return 1;
        return Add(m_current, true);
    }
    int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to)
    {
        CurvePoint p1 = Point(c1), p2 = Point(c2), p3 = Point(to);
        // Control points outside the bounds: the curve may stray; refuse it.
        if (!m_bounds.Holds(p1) || !m_bounds.Holds(p2)) {
            m_sound = false;
            return 1;
        }
        m_curve.clear();
        // A result of 0 means that no curve within the tolerance and the limit on parts was
        // produced; the glyph is then refused rather than approximated more coarsely.
        if (AppendQuadratics(m_current, p1, p2, p3, m_tolerance, kProgramCubicParts, m_curve) == 0) {
            m_sound = false;
            return 1;
        }
        // The curves come as pairs of control and end point, so odd positions are on the curve:
        // two quadratics give off, on, off, on.
        for (size_t i = 0; i < m_curve.size(); ++i)
            if (Add(m_curve[i], i % 2 == 1) != 0)
                return 1;
        m_current = p3;
        return 0;
    }
    // Drops the closing point that repeats the contour's start.
    void EndContour()
    {
        if (m_used == 0)
            return;
        auto& contour = m_contours[m_used - 1];
        // A square drawn with four lines back to its start arrives as five points and keeps four.
        // If the last segment is a curve, its control point becomes the last point and the curve
        // closes onto the first. A contour of one point is left alone.
        if (contour.size() > 1 && contour.back().onCurve && contour.back().at.x == contour.front().at.x &&
            contour.back().at.y == contour.front().at.y) {
            contour.pop_back();
            --m_points;
        }
    }

    // Held by reference, so the bounds must outlive the collector.
    const ProgramBounds& m_bounds;
    double m_tolerance;
    std::vector<std::vector<ProgramPoint>> m_contours;  // the first m_used are the glyph's
    size_t m_used = 0;
    std::vector<OutlinePoint> m_emitted;
    std::vector<CurvePoint> m_curve;
    CurvePoint m_current;
    // Points of the current glyph after cubic conversion, before implicit ones are left out.
    size_t m_points = 0;
    bool m_sound = true;
};

// Glyph indices of CIDs: a pure CID-keyed CFF takes CIDs as indices; an
// OpenType one maps them through its charset; a program that is not
// CID-keyed is taken as ordered by CID.
class ProgramCidMap
{
public:
    explicit ProgramCidMap(FT_Face face) : m_face(face)
    {
        FT_Bool keyed = 0;
        if (FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) != 0 || !keyed || !FT_IS_SFNT(face))
            return;
        m_mapped = true;
        // FreeType answers only from index to CID, so the whole font is walked once to invert it.
        // If glyph 5 has CID 1200, Index(1200) gives 5. When two glyphs report the same CID,
        // emplace keeps the lower index.
        for (FT_Long index = 0; index < face->num_glyphs; ++index) {
            FT_UInt cid = 0;
            if (FT_Get_CID_From_Glyph_Index(face, FT_UInt(index), &cid) == 0)
                m_indices.emplace(cid, FT_UInt(index));
        }
    }
    // An unknown CID, or one beyond the last glyph, gives index 0, the .notdef glyph.
    FT_UInt Index(uint32_t cid) const
    {
        if (m_mapped) {
            auto it = m_indices.find(cid);
            return it == m_indices.end() ? 0 : it->second;
        }
        return cid < uint64_t(m_face->num_glyphs) ? FT_UInt(cid) : 0;
    }

private:
    FT_Face m_face;
    bool m_mapped = false;
    std::unordered_map<uint32_t, FT_UInt> m_indices;
};

// The glyph of a name, else of a code in the program's own encodings first.
FT_UInt ProgramSimpleIndex(FT_Face face, const ProgramGlyph& glyph)
{
    // Index 0 is FreeType's answer for an unknown name, so the search then goes on by code.
    if (!glyph.name.empty() && FT_HAS_GLYPH_NAMES(face)) {
        if (FT_UInt index = FT_Get_Name_Index(face, glyph.name.c_str()))
            return index;
    }
    static const FT_Encoding kOrder[] = {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD,
                                         FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_LATIN_1,
                                         FT_ENCODING_MS_SYMBOL,    FT_ENCODING_APPLE_ROMAN,
                                         FT_ENCODING_UNICODE};
    // The encoding is the outer loop, so its rank decides and not the place of a map in the face:
    // a custom encoding listed last still comes before a Unicode map listed first. The search
    // leaves the last map it tried selected in the face.
    for (FT_Encoding encoding : kOrder) {
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            FT_CharMap map = face->charmaps[i];
            if (map->encoding != encoding || FT_Set_Charmap(face, map) != 0)
                continue;
            if (FT_UInt index = FT_Get_Char_Index(face, glyph.code))
                return index;
            // Symbol maps hold single-byte codes at 0xF000 and up.
            if (encoding == FT_ENCODING_MS_SYMBOL && glyph.code < 0x100) {
                // Code 0x41, for example, is asked for again as 0xF041.
                if (FT_UInt index = FT_Get_Char_Index(face, 0xF000 | glyph.code))
                    return index;
            }
        }
    }
    return 0;
}

// FreeType gives null for a name the font lacks; building a string from null would be undefined.
std::string ProgramText(const char* text)
{
    return text ? std::string(text) : std::string();
}

OutlineFontInfo ProgramFontInfo(FT_Face face)
{
    OutlineFontInfo info;
    info.unitsPerEm = face->units_per_EM;
    info.ascender = face->ascender;
    info.descender = face->descender;
    // The descender is normally negative: a height of 1200 with ascender 800 and descender -200
    // leaves a gap of 200. A height smaller than the two together gives 0.
    info.lineGap = int16_t(std::clamp<int32_t>(int32_t(face->height) - face->ascender + face->descender, 0, 32767));
    info.underlinePosition = face->underline_position;
    info.underlineThickness = face->underline_thickness;
    info.fixedPitch = FT_IS_FIXED_WIDTH(face);
    info.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    PS_FontInfoRec psInfo{};
    // The angle becomes 16.16 fixed point, so -12 degrees is -786432. Clamping before the product
    // keeps it within 32 bits. A face without PostScript information keeps the default.
    if (FT_Get_PS_Font_Info(face, &psInfo) == 0)
        info.italicAngle = int32_t(std::clamp<FT_Long>(psInfo.italic_angle, -90, 90) * 65536);
    info.familyName = ProgramText(face->family_name);
    info.styleName = ProgramText(face->style_name);
    info.postScriptName = ProgramText(FT_Get_Postscript_Name(face));
    return info;
}

}  // namespace

namespace {

// A face opened by the call itself: glyphs loaded as they are asked for.
class OwnProgramFace final : public ProgramFaceSource {
public:
    explicit OwnProgramFace(FT_Face face) : m_face(face) {}
    FT_Face Face() const override { return m_face; }
    // The view shares the points of the face's glyph slot and holds only until the next glyph is
    // loaded, so it must be used up before then. Unscaled loading gives outline and advance in
    // font units.
    bool UnscaledOutline(uint32_t glyph, FT_Outline* view, long* advance) const override
    {
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        *view = m_face->glyph->outline;
        *advance = m_face->glyph->metrics.horiAdvance;
        return true;
    }

private:
    FT_Face m_face;
};

// The conversion of the calls below; without `out` the font is not written,
// only found writable, and the answer is the same.
bool ConvertProgramFace(const ProgramFaceSource& source, FontProgramKind kind,
                        const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                        std::vector<size_t>* emptied, ConvertedOutlines* kept);

// The program opened by a library of the call's own.
bool ConvertProgramBytes(const uint8_t* program, size_t size, FontProgramKind kind,
                         const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                         std::vector<size_t>* emptied, ConvertedOutlines* kept)
{
    // Glyph ids start at 3, so at most 65532 glyphs keep the total within 65535. The size limit
    // keeps the cast to FT_Long from overflowing where that type has 32 bits.
    if (!program || size == 0 || size > size_t(INT32_MAX) || glyphs.size() > 0xFFFF - 3)
        return false;
    // Declared before the face, so it is released after it. FreeType reads the program in place,
    // so the bytes must stay valid until the face is closed.
    ProgramLibrary library;
    FT_Face raw = nullptr;
    if (!library.library || FT_New_Memory_Face(library.library, program, FT_Long(size), 0, &raw) != 0)
        return false;
    ProgramFace face(raw);
    return ConvertProgramFace(OwnProgramFace(raw), kind, glyphs, out, emptied, kept);
}

}  // namespace

bool ConvertFontProgramToTrueType(const uint8_t* program, size_t size, FontProgramKind kind,
                                  const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                                  std::vector<size_t>* emptied, ConvertedOutlines* kept)
{
    if (emptied)
        emptied->clear();
    // A null out has to be refused here, because further down it means that the font is only
    // checked and not written.
    if (!out)
        return false;
    out->clear();
    return ConvertProgramBytes(program, size, kind, glyphs, out, emptied, kept);
}

bool ConvertFontFaceToTrueType(const ProgramFaceSource& source, FontProgramKind kind,
                               const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                               std::vector<size_t>* emptied, ConvertedOutlines* kept)
{
    if (emptied)
        emptied->clear();
    if (!out)
        return false;
    out->clear();
    return ConvertProgramFace(source, kind, glyphs, out, emptied, kept);
}

bool ConvertFontProgramOutlines(const uint8_t* program, size_t size, FontProgramKind kind,
                                const std::vector<ProgramGlyph>& glyphs, ConvertedOutlines* kept)
{
    // Without a list for emptied glyphs, a single damaged glyph makes the answer false.
    return ConvertProgramBytes(program, size, kind, glyphs, nullptr, nullptr, kept);
}

bool ConvertFontFaceOutlines(const ProgramFaceSource& source, FontProgramKind kind,
                             const std::vector<ProgramGlyph>& glyphs, ConvertedOutlines* kept)
{
    return ConvertProgramFace(source, kind, glyphs, nullptr, nullptr, kept);
}

namespace {

bool ConvertProgramFace(const ProgramFaceSource& source, FontProgramKind kind,
                        const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                        std::vector<size_t>* emptied, ConvertedOutlines* kept)
{
    // The face is read in turns with its owner (ProgramFaceSource::Enter).
    struct Turn {
        const ProgramFaceSource& source;
        explicit Turn(const ProgramFaceSource& face) : source(face) { source.Enter(); }
        ~Turn() { source.Leave(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
    };
    // An optional lets a turn end early and a new one begin for each glyph, while a return in
    // between still calls Leave.
    std::optional<Turn> turn(std::in_place, source);
    FT_Face raw = source.Face();
    if (!raw || glyphs.size() > 0xFFFF - 3)
        return false;
    // 16 to 16384 is the range TrueType allows for units per em.
    if (!FT_IS_SCALABLE(raw) || raw->units_per_EM < 16 || raw->units_per_EM > 16384)
        return false;

    FT_Bool cidKeyed = 0;
    // The kind alone settles it for CID-keyed CFF; for other kinds FreeType is asked, so an
    // OpenType font with CID keys is also looked up by cid.
    bool byCid = kind == FontProgramKind::CidCff ||
                 (FT_Get_CID_Is_Internally_CID_Keyed(raw, &cidKeyed) == 0 && cidKeyed);
    std::unique_ptr<ProgramCidMap> cids;
    if (byCid)
        cids = std::make_unique<ProgramCidMap>(raw);

    // Bounds, tolerance and names are copied out, so that the owner can have the face back before
    // the loop. The tolerance is 1 unit for an em of 1000 and 2.048 for 2048.
    ProgramBounds bounds(raw);
    double tolerance = raw->units_per_EM / 1000.0;
    OutlineFontInfo info = ProgramFontInfo(raw);
    turn.reset();
    std::vector<OutlineGlyph> outlines;
    std::vector<uint32_t> codes;
    size_t first = 0;
    // The kept outlines are taken, not copied (a thousand small buffers for
    // a large subset), and given back as they were unless the call replaces
    // them: the glyphs after them are only appended.
    struct KeptScope {
        // The scope refers to outlines and first, so it must be declared after them to be
        // destroyed before them.
        ConvertedOutlines* kept;
        std::vector<OutlineGlyph>& outlines;
        size_t& first;
        bool replaced = false;
        ~KeptScope()
        {
            if (kept && !replaced && first > 0) {
                outlines.resize(first);
                kept->glyphs = std::move(outlines);
            }
        }
    } keptScope{kept, outlines, first};
    // With 40 kept outlines and 45 glyphs only the last five are loaded. If more are kept than
    // asked for, they are left alone and every glyph is converted.
    if (kept && kept->glyphs.size() <= glyphs.size()) {
        outlines = std::move(kept->glyphs);
        kept->glyphs.clear();
        first = outlines.size();
    }
    outlines.reserve(glyphs.size());
    codes.reserve(glyphs.size());
    // The kept outlines carry no codes, so these are taken from the caller's list to keep both
    // vectors in step.
    for (size_t i = 0; i < first; ++i)
        codes.push_back(glyphs[i].code);
    ProgramOutlineCollector collector(bounds, tolerance);
    for (size_t i = first; i < glyphs.size(); ++i) {
        const ProgramGlyph& glyph = glyphs[i];
        turn.emplace(source);
        FT_UInt index = byCid ? cids->Index(glyph.cid) : ProgramSimpleIndex(raw, glyph);
        OutlineGlyph converted;
        FT_Outline outline{};
        long advance = 0;
        const bool loaded = source.UnscaledOutline(index, &outline, &advance);
        bool sound = loaded;
        if (loaded) {
            collector.Reset();
            sound = collector.Collect(&outline) &&
                    collector.Emit((outline.flags & FT_OUTLINE_REVERSE_FILL) != 0, converted);
            // Set even when the outline is damaged, since an emptied glyph keeps its advance. A
            // negative advance becomes 0.
            converted.advanceWidth = uint16_t(std::clamp<FT_Pos>(advance, 0, 0xFFFF));
        }
        // The outline has been copied into converted by now, so the view is no longer needed.
        turn.reset();
        if (!sound) {
            if (!emptied)
                return false;
            // Kept in its place as an empty glyph, so that later glyphs keep their ids.
            const uint16_t advanceWidth = loaded ? converted.advanceWidth : 0;
            // Emit may have added points before it failed; a fresh glyph discards them.
            converted = OutlineGlyph{};
            converted.advanceWidth = advanceWidth;
            emptied->push_back(i);
        }
        outlines.push_back(std::move(converted));
        codes.push_back(glyph.code);
    }

    // Writing and checking take the same input, so that both forms of the call give the same
    // answer.
    const bool written = out ? CTTFReader().WriteOutlineSubset(info, outlines, codes, *out) == 0
                             : CTTFReader::OutlineSubsetFits(info, outlines, codes);
    if (!written) {
        if (out)
            out->clear();
        if (emptied)
            emptied->clear();
        return false;
    }
    // Outlines with an emptied glyph are not kept: a later call would take that glyph as converted
    // and no longer list it. The scope then gives back only the ones it took.
    if (kept && (!emptied || emptied->empty())) {
        kept->glyphs = std::move(outlines);
        keptScope.replaced = true;
    }
    return true;
}

}  // namespace

}  // namespace ttf
