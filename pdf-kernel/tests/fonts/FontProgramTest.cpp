// Embedded font programs: glyph lookup, outlines and rendered glyphs, each
// checked against FreeType's own reading of the same program.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "PdfTestSupport.h"
#include "fonts/FontProgram.h"
#include "fonts/GlyphImages.h"
#include "hul/PdfFont.h"
#include "render/RenderObjects.h"

namespace {

const char* const kTrueType = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kOpenTypeCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kSymbolType1 = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One path segment: 'M', 'L', 'Q', 'C' or 'Z' and its points.
struct Segment {
    char kind;
    std::vector<double> points;
};

// A device path that records what it is given.
class RecordingPath : public IZemRenderPath {
public:
    std::vector<Segment> segments;

    void GetLastPoint(double& x, double& y) override { x = y = 0; }
    void MoveTo(double x, double y) override { segments.push_back({'M', {x, y}}); }
    void LineTo(double x, double y) override { segments.push_back({'L', {x, y}}); }
    void QuadTo(double cx, double cy, double x, double y) override { segments.push_back({'Q', {cx, cy, x, y}}); }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override
    {
        segments.push_back({'C', {c1x, c1y, c2x, c2y, x, y}});
    }
    void AddArc(const double*, double, double, const CFloatMatrix*) override {}
    void Reset() override { segments.clear(); }
    void StartFigure() override {}
    void CloseFigure() override { segments.push_back({'Z', {}}); }
    void AddLine(double, double, double, double) override {}
    void AddBezier(double, double, double, double, double, double, double, double) override {}
    void AddEllipse(double, double, double, double) override {}
    void AddRectangle(double, double, double, double) override {}
    void Rotate(double) override {}
    void AddPath(IZemRenderPath*, bool) override {}
    void SetFillMode(int32_t) override {}
    bool GetBounds(double*, double) override { return false; }
    IZemRenderPath* Clone() override { return nullptr; }
    void Reverse() override {}
    void Widen(IZemRenderPen*) override {}
    bool Flatten(double, std::vector<double>&, std::vector<int32_t>&) override { return false; }
    void Transform(const CFloatMatrix&) override {}
    bool SnapRectangle() override { return false; }
    bool IsVisible(double, double) override { return false; }
    bool IsOutlineVisible(double, double, IZemRenderPen*) override { return false; }
};

// FreeType's own reading of a program, at a pixel size, unhinted.
class FreeTypeReference {
public:
    explicit FreeTypeReference(const std::string& bytes) : m_bytes(bytes)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                           static_cast<FT_Long>(m_bytes.size()), 0, &m_face);
    }
    ~FreeTypeReference()
    {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FT_Face Face() const { return m_face; }

    // The outline at the size, its pixels (y up) mapped by m, as segments
    // closed after each contour.
    std::vector<Segment> Outline(uint32_t glyph, int size, const double m[6])
    {
        std::vector<Segment> out;
        if (!Load(glyph, size, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return out;
        struct Sink {
            std::vector<Segment>* out;
            const double* m;
            void Add(char kind, std::initializer_list<const FT_Vector*> points)
            {
                if (kind == 'M' && !out->empty())
                    out->push_back({'Z', {}});
                Segment s{kind, {}};
                for (const FT_Vector* p : points) {
                    const double x = p->x / 64.0, y = p->y / 64.0;
                    s.points.push_back(m[0] * x + m[2] * y + m[4]);
                    s.points.push_back(m[1] * x + m[3] * y + m[5]);
                }
                out->push_back(s);
            }
        } sink{&out, m};
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* u) { return static_cast<Sink*>(u)->Add('M', {to}), 0; };
        funcs.line_to = [](const FT_Vector* to, void* u) { return static_cast<Sink*>(u)->Add('L', {to}), 0; };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
            return static_cast<Sink*>(u)->Add('Q', {c, to}), 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            return static_cast<Sink*>(u)->Add('C', {c1, c2, to}), 0;
        };
        FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &sink);
        if (!out.empty())
            out.push_back({'Z', {}});
        return out;
    }

    // The glyph rendered at the size, moved by delta (26.6, y up): 8-bit
    // coverage, or one bit a pixel.
    FT_GlyphSlot Render(uint32_t glyph, int size, bool mono, FT_Vector delta = {0, 0})
    {
        FT_Set_Transform(m_face, nullptr, &delta);
        bool loaded = Load(glyph, size, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : 0));
        FT_Set_Transform(m_face, nullptr, nullptr);
        if (!loaded || FT_Render_Glyph(m_face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        return m_face->glyph;
    }

private:
    bool Load(uint32_t glyph, int size, FT_Int32 flags)
    {
        return m_face && FT_Set_Char_Size(m_face, 0, size * 64, 72, 72) == 0 &&
               FT_Load_Glyph(m_face, glyph, flags) == 0;
    }

    std::string m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// A document whose object 4 is a font with a descriptor (5) over the program
// stream (6), and the font made from it.
struct EmbeddedFont {
    EmbeddedFont(const std::string& fontEntries, const std::string& descriptorEntries, const char* fileKey,
                 const std::string& program, bool keepData = false)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {4, "<< /Type /Font " + fontEntries + " /FontDescriptor 5 0 R >>"},
                        {5, "<< /Type /FontDescriptor /FontName /X " + descriptorEntries + " /" + fileKey +
                                " 6 0 R >>"},
                        {6, "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program +
                                "\nendstream"}},
                       "/Root 1 0 R"))
    {
        if (doc.opened) {
            CHULObjectHandle dict = doc.doc.GetXRef()->Fetch(4, 0);
            font = PdfCreateFont(doc.doc.GetXRef(), "F1", nullptr, 0, dict, dict, keepData);
        }
    }
    ~EmbeddedFont()
    {
        if (font)
            font->Release();
    }
    MemoryDoc doc;
    CPDFFont* font = nullptr;
};

PdfDecodedChar DecodeCode(const CPDFFont* font, uint8_t code)
{
    PdfDecodedChar c;
    EXPECT_TRUE(font->Decode(&code, 1, &c));
    return c;
}

void ExpectSameSegments(const std::vector<Segment>& got, const std::vector<Segment>& want, const std::string& label)
{
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].kind, want[i].kind) << label << " segment " << i;
        ASSERT_EQ(got[i].points.size(), want[i].points.size()) << label << " segment " << i;
        for (size_t k = 0; k < got[i].points.size(); ++k)
            ASSERT_NEAR(got[i].points[k], want[i].points[k], 1.0 / 32) << label << " segment " << i;
    }
}

struct ProgramCase {
    const char* path;
    const char* fileKey;
    const char* fontSubtype;
    PdfProgramFormat format;
};

const ProgramCase kPrograms[] = {
    {kTrueType, "FontFile2", "/TrueType", PdfProgramFormat::TrueType},
    {kOpenTypeCff, "FontFile3", "/Type1", PdfProgramFormat::Cff},
    {kType1, "FontFile", "/Type1", PdfProgramFormat::Type1},
};

// The program case embedded with WinAnsiEncoding.
std::unique_ptr<EmbeddedFont> Embed(const ProgramCase& c, const std::string& program)
{
    return std::make_unique<EmbeddedFont>(std::string("/Subtype ") + c.fontSubtype +
                                              " /BaseFont /X /Encoding /WinAnsiEncoding",
                                          "/Flags 32 /Ascent 900 /Descent -200", c.fileKey, program);
}

TEST(FontProgram, OutlinesEqualFreeTypesPointForPoint)
{
    for (const ProgramCase& c : kPrograms) {
        const std::string program = ReadFile(c.path);
        ASSERT_FALSE(program.empty()) << c.path;
        auto embedded = Embed(c, program);
        ASSERT_NE(embedded->font, nullptr) << c.path;
        const CPDFFont* font = embedded->font;
        ASSERT_NE(font->GetProgram(), nullptr) << c.path;
        EXPECT_EQ(font->GetProgram()->Format(), c.format) << c.path;
        FreeTypeReference reference(program);
        for (char ch : std::string("Ag&@e")) {
            const PdfDecodedChar decoded = DecodeCode(font, static_cast<uint8_t>(ch));
            ASSERT_GT(decoded.glyphId, 0) << c.path << " " << ch;
            EXPECT_EQ(decoded.glyphId, font->GetGlyphId(static_cast<uint8_t>(ch)));
            // Upright, then turned by 30 degrees with a slant: the reference's
            // pixels are mapped by the matrix's linear part over the size.
            const double turn = M_PI / 6, cs = std::cos(turn), sn = std::sin(turn);
            const double pixels[][6] = {{1, 0, 0, -1, 30, 70}, {cs, -sn, -sn + 0.3 * cs, -cs - 0.3 * sn, 30.5, 70.25}};
            for (int size : {12, 50}) {
                for (const auto& m : pixels) {
                    const double matrix[6] = {m[0] * size, m[1] * size, m[2] * size, m[3] * size, m[4], m[5]};
                    RecordingPath path;
                    ASSERT_TRUE(font->GetGlyphPath(decoded.glyphId, matrix, &path)) << c.path << " " << ch;
                    ExpectSameSegments(path.segments, reference.Outline(decoded.glyphId, size, m),
                                       std::string(c.path) + " '" + ch + "' size " + std::to_string(size) +
                                           " matrix " + std::to_string(m[1]));
                }
            }
        }
    }
}

// Each glyph's unscaled outline is FreeType's own load of it in font units,
// kept for the next ask; its box is that of FreeType's load at 1000 pixels an
// em, to the bit, for Type 1 and CFF programs (made from the unscaled
// outline) as for TrueType ones (loaded at that size).
TEST(FontProgram, UnscaledOutlinesAndBoxesAreFreeTypesOwnLoads)
{
    const char* const paths[] = {kTrueType, kOpenTypeCff, kType1, kSymbolType1};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        auto program = CPdfFontProgram::Open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(program, nullptr);
        FreeTypeReference reference(bytes);
        FT_Face face = reference.Face();
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(program->GlyphCount(), face->num_glyphs);
        int outlined = 0;
        for (uint32_t glyph = 0; glyph < uint32_t(face->num_glyphs); ++glyph) {
            SCOPED_TRACE(glyph);
            // The box first for some glyphs, the outline first for others.
            double box[4] = {0, 0, 0, 0};
            const bool boxFirst = glyph % 2 == 0;
            const bool boxed = boxFirst && program->Box(glyph, box);

            ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            const FT_Outline& want = face->glyph->outline;
            for (int ask = 0; ask < 2; ++ask) {
                FT_Outline got;
                long advance = -1;
                {
                    const auto lock = program->Lock();
                    ASSERT_EQ(program->Face(), program->Face());
                    ASSERT_TRUE(program->UnscaledOutline(glyph, &got, &advance));
                }
                EXPECT_EQ(advance, face->glyph->metrics.horiAdvance);
                ASSERT_EQ(got.n_points, want.n_points);
                ASSERT_EQ(got.n_contours, want.n_contours);
                // The precision hint follows the size the face was last set to.
                EXPECT_EQ(got.flags & ~FT_OUTLINE_HIGH_PRECISION, want.flags & ~FT_OUTLINE_HIGH_PRECISION);
                for (int i = 0; i < want.n_points; ++i) {
                    ASSERT_EQ(got.points[i].x, want.points[i].x) << i;
                    ASSERT_EQ(got.points[i].y, want.points[i].y) << i;
                    ASSERT_EQ(got.tags[i], want.tags[i]) << i;
                }
                for (int i = 0; i < want.n_contours; ++i)
                    ASSERT_EQ(got.contours[i], want.contours[i]) << i;
            }

            const bool hasPoints = want.n_points != 0;
            ASSERT_EQ(FT_Set_Char_Size(face, 0, 1000 * 64, 72, 72), 0);
            ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            FT_BBox scaled;
            ASSERT_EQ(FT_Outline_Get_BBox(&face->glyph->outline, &scaled), 0);
            if (!boxFirst)
                std::fill_n(box, 4, 0.0);
            const bool asked = boxFirst ? boxed : program->Box(glyph, box);
            ASSERT_EQ(asked, hasPoints);
            if (!hasPoints)
                continue;
            ++outlined;
            const double unit = 1.0 / 64000;
            EXPECT_EQ(box[0], scaled.xMin * unit);
            EXPECT_EQ(box[1], scaled.yMin * unit);
            EXPECT_EQ(box[2], scaled.xMax * unit);
            EXPECT_EQ(box[3], scaled.yMax * unit);
        }
        EXPECT_GT(outlined, 100);
        // No glyph past the program's.
        FT_Outline none;
        long advance = 0;
        const auto lock = program->Lock();
        EXPECT_FALSE(program->UnscaledOutline(uint32_t(face->num_glyphs), &none, &advance));
        EXPECT_EQ(none.n_points, 0);
    }
}

// The built-in encoding's glyph of every code is FreeType's through that
// charmap, whichever charmap another ask selected in between.
TEST(FontProgram, BuiltInEncodingGlyphsAreThoseOfItsCharmap)
{
    for (const char* path : {kType1, kSymbolType1, kOpenTypeCff}) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadFile(path);
        auto program = CPdfFontProgram::Open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(program, nullptr);
        FreeTypeReference reference(bytes);
        FT_Face face = reference.Face();
        ASSERT_NE(face, nullptr);
        FT_CharMap builtin = nullptr;
        for (FT_Encoding encoding : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_STANDARD})
            for (int i = 0; i < face->num_charmaps && !builtin; ++i)
                if (face->charmaps[i]->encoding == encoding)
                    builtin = face->charmaps[i];
        ASSERT_EQ(program->HasBuiltinEncoding(), builtin != nullptr);
        if (!builtin)
            continue;
        ASSERT_EQ(FT_Set_Charmap(face, builtin), 0);
        int mapped = 0;
        for (int round = 0; round < 2; ++round) {
            for (uint32_t code = 0; code < 256; ++code) {
                EXPECT_EQ(program->BuiltinGlyph(uint8_t(code)), FT_Get_Char_Index(face, code)) << code;
                mapped += FT_Get_Char_Index(face, code) != 0;
                program->CmapGlyph(3, 1, 0x41);
            }
        }
        EXPECT_GT(mapped, 100);
    }
}

// Fonts drawing from one program stream share one program through the
// document's store; another stream of the same bytes has its own, and so
// has a font asked to keep its bytes, or one past the store's bound.
TEST(FontProgram, FontsOfOneStreamShareItsProgram)
{
    const std::string program = ReadFile(kType1);
    ASSERT_FALSE(program.empty());
    const std::string file = "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream";
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                            {3, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor 5 0 R >>"},
                            {4, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding /WinAnsiEncoding "
                                "/FontDescriptor 5 0 R >>"},
                            {5, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile 6 0 R >>"},
                            {6, file},
                            {7, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor 8 0 R >>"},
                            {8, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile 9 0 R >>"},
                            {9, file}},
                           "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    auto make = [&](int number, CPdfFontProgramStore* store, bool keepData) {
        CHULObjectHandle dict = doc.doc.GetXRef()->Fetch(number, 0);
        return PdfCreateFont(doc.doc.GetXRef(), "F", store, 0, dict, dict, keepData);
    };
    CPdfFontProgramStore store;
    CPDFFont* first = make(3, &store, false);
    CPDFFont* second = make(4, &store, false);
    CPDFFont* other = make(7, &store, false);
    CPDFFont* keeping = make(4, &store, true);
    ASSERT_TRUE(first && second && other && keeping);
    ASSERT_NE(first->GetProgram(), nullptr);
    EXPECT_EQ(second->GetProgram(), first->GetProgram());
    EXPECT_NE(other->GetProgram(), nullptr);
    EXPECT_NE(other->GetProgram(), first->GetProgram());
    EXPECT_NE(keeping->GetProgram(), first->GetProgram());
    EXPECT_EQ(keeping->GetProgramData().size(), program.size());
    EXPECT_EQ(store.Bytes(), 2 * first->GetProgram()->Bytes().size());
    // Each font decodes its codes through its own encoding over the shared program.
    EXPECT_GT(DecodeCode(second, 'A').glyphId, 0);
    EXPECT_EQ(DecodeCode(second, 'A').glyphId, DecodeCode(first, 'A').glyphId);
    // A store past its bound keeps nothing more; a cleared one nothing at all.
    CPdfFontProgramStore small(program.size() / 2);
    CPDFFont* a = make(3, &small, false);
    CPDFFont* b = make(4, &small, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetProgram(), b->GetProgram());
    EXPECT_EQ(small.Bytes(), 0u);
    store.Clear();
    EXPECT_EQ(store.Bytes(), 0u);
    CPDFFont* fresh = make(3, &store, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetProgram(), first->GetProgram());
    for (CPDFFont* font : {first, second, other, keeping, a, b, fresh})
        font->Release();
}

TEST(FontProgram, TrueTypeGlyphsOfNamedCodesComeThroughTheUnicodeCmap)
{
    const std::string program = ReadFile(kTrueType);
    auto embedded = Embed(kPrograms[0], program);
    ASSERT_NE(embedded->font, nullptr);
    FreeTypeReference reference(program);
    for (auto [code, unicode] : {std::pair<uint8_t, char32_t>{'A', U'A'}, {0x80, U'\u20AC'}, {0xE9, U'\u00E9'}})
        EXPECT_EQ(embedded->font->GetGlyphId(code),
                  static_cast<int32_t>(FT_Get_Char_Index(reference.Face(), unicode)))
            << int(code);
}

TEST(FontProgram, GlyphsShownAgainAreTheKeptRenderingAtTheirNewPlace)
{
    // The first rendering of each placement is FreeType's; later ones at the
    // same quarter pixel are the kept one, moved by the whole pixels between.
    const std::string program = ReadFile(kPrograms[0].path);
    auto embedded = Embed(kPrograms[0], program);
    ASSERT_NE(embedded->font, nullptr);
    const int32_t glyph = embedded->font->GetGlyphId('g');
    struct Placement {
        double x, y;
    };
    // 0.26 and 0.24 both fall on the quarter; 0.6 rounds to 0.5.
    const Placement firsts[] = {{100.25, 200.5}, {40.6, 10}};
    const Placement agains[] = {{300.26, 50.49}, {1000.6, 3}};
    for (size_t k = 0; k < 2; ++k) {
        for (bool mono : {false, true}) {
            const double at[6] = {30, 0, 0, -30, firsts[k].x, firsts[k].y};
            const double again[6] = {30, 0, 0, -30, agains[k].x, agains[k].y};
            const int32_t dx = int32_t(std::floor(agains[k].x) - std::floor(firsts[k].x));
            const int32_t dy = int32_t(std::floor(agains[k].y) - std::floor(firsts[k].y));
            if (mono) {
                std::unique_ptr<PdfGlyphBitmap> a(embedded->font->RenderGlyphBitmap(glyph, at));
                std::unique_ptr<PdfGlyphBitmap> b(embedded->font->RenderGlyphBitmap(glyph, again));
                ASSERT_TRUE(a && b);
                EXPECT_EQ(b->bits, a->bits) << k;
                EXPECT_EQ(b->left, a->left + dx) << k;
                EXPECT_EQ(b->top, a->top + dy) << k;
            } else {
                std::unique_ptr<PdfGlyphImage> a(embedded->font->RenderGlyph(glyph, at));
                std::unique_ptr<PdfGlyphImage> b(embedded->font->RenderGlyph(glyph, again));
                ASSERT_TRUE(a && b);
                EXPECT_EQ(b->coverage, a->coverage) << k;
                EXPECT_EQ(b->mask.width, a->mask.width);
                EXPECT_EQ(b->mask.coverage, b->coverage.data());
                EXPECT_EQ(b->left, a->left + dx) << k;
                EXPECT_EQ(b->top, a->top + dy) << k;
            }
        }
    }
    // Another size is another rendering.
    const double small[6] = {12, 0, 0, -12, 100.25, 200.5};
    const double large[6] = {30, 0, 0, -30, 100.25, 200.5};
    std::unique_ptr<PdfGlyphImage> a(embedded->font->RenderGlyph(glyph, small));
    std::unique_ptr<PdfGlyphImage> b(embedded->font->RenderGlyph(glyph, large));
    ASSERT_TRUE(a && b);
    EXPECT_LT(a->mask.width, b->mask.width);
}

TEST(FontProgram, CoverageAndBitmapsEqualFreeTypesRendering)
{
    for (const ProgramCase& c : kPrograms) {
        const std::string program = ReadFile(c.path);
        auto embedded = Embed(c, program);
        ASSERT_NE(embedded->font, nullptr) << c.path;
        FreeTypeReference reference(program);
        for (char ch : std::string("Ag&")) {
            const int32_t glyph = embedded->font->GetGlyphId(static_cast<uint8_t>(ch));
            // Sizes at whole and at split pixel origins: the fractions move the
            // outline as FreeType's delta does (26.6, y up).
            struct Placement {
                int size;
                double x, y;
                FT_Vector delta;
            } placements[] = {{9, 100, 200, {0, 0}}, {24, 100, 200, {0, 0}}, {61, 100, 200, {0, 0}},
                              {24, 100.5, 200.25, {32, -16}}};
            for (const Placement& p : placements) {
                const int size = p.size;
                const std::string label = std::string(c.path) + " '" + ch + "' size " + std::to_string(size) + " at " +
                                          std::to_string(p.x) + "," + std::to_string(p.y);
                const double matrix[6] = {double(size), 0, 0, -double(size), p.x, p.y};
                std::unique_ptr<PdfGlyphImage> image(embedded->font->RenderGlyph(glyph, matrix));
                ASSERT_NE(image, nullptr) << label;
                FT_GlyphSlot slot = reference.Render(static_cast<uint32_t>(glyph), size, false, p.delta);
                ASSERT_NE(slot, nullptr) << label;
                ASSERT_EQ(image->mask.width, int32_t(slot->bitmap.width)) << label;
                ASSERT_EQ(image->mask.height, int32_t(slot->bitmap.rows)) << label;
                EXPECT_EQ(image->left, 100 + slot->bitmap_left) << label;
                EXPECT_EQ(image->top, 200 - slot->bitmap_top) << label;
                EXPECT_EQ(image->mask.coverage, image->coverage.data());
                for (int32_t y = 0; y < image->mask.height; ++y)
                    for (int32_t x = 0; x < image->mask.width; ++x)
                        ASSERT_LE(std::abs(int(image->mask.coverage[y * image->mask.pitch + x]) -
                                           int(slot->bitmap.buffer[y * slot->bitmap.pitch + x])),
                                  1)
                            << label << " at " << x << "," << y;

                std::unique_ptr<PdfGlyphBitmap> bitmap(embedded->font->RenderGlyphBitmap(glyph, matrix));
                ASSERT_NE(bitmap, nullptr) << label;
                slot = reference.Render(static_cast<uint32_t>(glyph), size, true, p.delta);
                ASSERT_NE(slot, nullptr) << label;
                const GdiBitmapInfoHeader& h = bitmap->Info()->header;
                EXPECT_EQ(h.size, 40u);
                EXPECT_EQ(h.width, int32_t(slot->bitmap.width)) << label;
                EXPECT_EQ(h.height, -int32_t(slot->bitmap.rows)) << label;
                EXPECT_EQ(h.bitCount, 1);
                EXPECT_EQ(h.planes, 1);
                EXPECT_EQ(h.colorsUsed, 2u);
                EXPECT_EQ(bitmap->Info()->colors[0], 0x00FFFFFFu);
                EXPECT_EQ(bitmap->palette[1], 0u);
                EXPECT_EQ(bitmap->left, 100 + slot->bitmap_left) << label;
                EXPECT_EQ(bitmap->top, 200 - slot->bitmap_top) << label;
                const size_t rowBytes = (size_t(h.width) + 31) / 32 * 4;
                ASSERT_EQ(bitmap->bits.size(), rowBytes * slot->bitmap.rows) << label;
                EXPECT_EQ(h.sizeImage, bitmap->bits.size());
                for (unsigned y = 0; y < slot->bitmap.rows; ++y)
                    for (unsigned x = 0; x < slot->bitmap.width; ++x) {
                        const int got = (bitmap->bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                        const int want = (slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
                        ASSERT_EQ(got, want) << label << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(FontProgram, RenderingRefusesWhatItCannotDraw)
{
    const std::string program = ReadFile(kTrueType);
    auto embedded = Embed(kPrograms[0], program);
    ASSERT_NE(embedded->font, nullptr);
    const CPDFFont* font = embedded->font;
    const int32_t glyph = font->GetGlyphId('A');
    const double kNan = std::nan("");
    const double matrices[][6] = {
        {0.001, 0, 0, -0.001, 0, 0},      // far below a pixel
        {1e6, 0, 0, -1e6, 0, 0},          // far above the largest size
        {0, 0, 0, 0, 0, 0},               // singular
        {kNan, 0, 0, -10, 0, 0},          // not a number
        {20, 0, 0, -20, 1e12, 0},         // origin out of range
        {1e5, 0, 0, -0.001, 0, 0},        // stretched past the transform's range
    };
    for (const auto& m : matrices) {
        EXPECT_EQ(std::unique_ptr<PdfGlyphImage>(font->RenderGlyph(glyph, m)), nullptr) << m[0];
        EXPECT_EQ(std::unique_ptr<PdfGlyphBitmap>(font->RenderGlyphBitmap(glyph, m)), nullptr) << m[0];
    }
    const double plain[6] = {20, 0, 0, -20, 0, 0};
    RecordingPath path;
    EXPECT_FALSE(font->GetGlyphPath(-1, plain, &path));
    EXPECT_FALSE(font->GetGlyphPath(1 << 30, plain, &path));
    EXPECT_FALSE(font->GetGlyphPath(glyph, plain, nullptr));
    EXPECT_TRUE(path.segments.empty());
    // A space has no pixels to draw.
    EXPECT_EQ(std::unique_ptr<PdfGlyphImage>(font->RenderGlyph(font->GetGlyphId(' '), plain)), nullptr);
}

TEST(FontProgram, Type1WithoutEncodingTakesItsBuiltInEncoding)
{
    const std::string program = ReadFile(kSymbolType1);
    EmbeddedFont embedded("/Subtype /Type1 /BaseFont /Symbol", "/Flags 4", "FontFile", program);
    ASSERT_NE(embedded.font, nullptr);
    ASSERT_NE(embedded.font->GetProgram(), nullptr);
    EXPECT_TRUE(embedded.font->GetProgram()->HasBuiltinEncoding());
    FreeTypeReference reference(program);
    const PdfDecodedChar alpha = DecodeCode(embedded.font, 'a');
    EXPECT_STREQ(alpha.glyphName, "alpha");
    ASSERT_EQ(alpha.unicodeCount, 1);
    EXPECT_EQ(alpha.unicode[0], U'\u03B1');
    EXPECT_EQ(alpha.glyphId, static_cast<int32_t>(FT_Get_Name_Index(reference.Face(), "alpha")));
}

// Liberation Sans with the platform of its (3,1) cmap record rewritten.
std::string WithCmapRecordPlatform(const std::string& program, uint16_t platform, uint16_t encoding)
{
    std::string bytes = program;
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1])); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    for (uint16_t t = 0, tables = u16(4); t < tables; ++t) {
        const size_t record = 12 + 16 * size_t(t);
        if (bytes.compare(record, 4, "cmap") != 0)
            continue;
        const size_t cmap = u32(record + 8);
        for (uint16_t s = 0, count = u16(cmap + 2); s < count; ++s) {
            const size_t entry = cmap + 4 + 8 * size_t(s);
            if (u16(entry) == 3 && u16(entry + 2) == 1) {
                bytes[entry] = char(platform >> 8), bytes[entry + 1] = char(platform);
                bytes[entry + 2] = char(encoding >> 8), bytes[entry + 3] = char(encoding);
            }
        }
    }
    return bytes;
}

TEST(FontProgram, SymbolicTrueTypeCodesGoThroughTheSymbolThenTheMacCmap)
{
    const std::string original = ReadFile(kTrueType);
    FreeTypeReference reference(original);
    auto glyphOf = [&](const char* name) { return static_cast<int32_t>(FT_Get_Name_Index(reference.Face(), name)); };
    struct Case {
        const char* label;
        uint16_t platform, encoding;  // the (3,1) record becomes this
        const char* entries;
        uint8_t code;
        const char* glyph;
    } cases[] = {
        // (3,0) takes the code itself, then the code in the symbol page.
        {"symbol cmap", 3, 0, "", 'A', "A"},
        // Without (3,0) the Mac cmap takes the code as a Mac Roman code.
        {"mac cmap", 0, 3, "", 0x80, "Adieresis"},
        // A named encoding goes from the name to its Mac Roman code.
        {"named over mac", 0, 3, "/Encoding /WinAnsiEncoding", 0x80, "Euro"},
    };
    for (const Case& c : cases) {
        const std::string program = WithCmapRecordPlatform(original, c.platform, c.encoding);
        EmbeddedFont embedded(std::string("/Subtype /TrueType /BaseFont /X ") + c.entries, "/Flags 4", "FontFile2",
                              program);
        ASSERT_NE(embedded.font, nullptr) << c.label;
        ASSERT_NE(embedded.font->GetProgram(), nullptr) << c.label;
        EXPECT_EQ(embedded.font->GetGlyphId(c.code), glyphOf(c.glyph)) << c.label;
        // Unnamed codes take the program's own glyph name.
        EXPECT_STREQ(DecodeCode(embedded.font, c.code).glyphName, c.glyph) << c.label;
    }
}

TEST(FontProgram, RefusedProgramsLeaveTheFontWithoutOne)
{
    const std::string trueType = ReadFile(kTrueType);
    const std::string cases[] = {
        "",
        "garbage that is no font program at all",
        trueType.substr(0, 12),
        trueType.substr(0, 400),
        "STARTFONT 2.1\nFONT -x-\nSIZE 10 75 75\nFONTBOUNDINGBOX 1 1 0 0\nCHARS 0\nENDFONT\n",
        std::string(4096, '\xff'),
    };
    for (const std::string& program : cases) {
        for (bool keep : {false, true}) {
            EmbeddedFont embedded("/Subtype /TrueType /BaseFont /Arial /FirstChar 65 /LastChar 65 /Widths [667]",
                                  "/Flags 32", "FontFile2", program, keep);
            ASSERT_NE(embedded.font, nullptr) << program.size();
            const CPDFFont* font = embedded.font;
            EXPECT_EQ(font->GetProgram(), nullptr) << program.size();
            EXPECT_TRUE(font->IsEmbedded());
            EXPECT_EQ(font->GetProgramData().size(), keep ? program.size() : 0u);
            const PdfDecodedChar a = DecodeCode(font, 'A');
            EXPECT_EQ(a.glyphId, -1);
            EXPECT_DOUBLE_EQ(a.advance, 0.667);
            const double m[6] = {20, 0, 0, -20, 0, 0};
            RecordingPath path;
            EXPECT_FALSE(font->GetGlyphPath(0, m, &path));
            EXPECT_EQ(std::unique_ptr<PdfGlyphImage>(font->RenderGlyph(0, m)), nullptr);
            EXPECT_EQ(std::unique_ptr<PdfGlyphBitmap>(font->RenderGlyphBitmap(0, m)), nullptr);
        }
    }
}

TEST(FontProgram, KeptBytesAndTheFontFileReference)
{
    const std::string program = ReadFile(kTrueType);
    EmbeddedFont kept("/Subtype /TrueType /BaseFont /X", "/Flags 32", "FontFile2", program, true);
    ASSERT_NE(kept.font, nullptr);
    EXPECT_EQ(kept.font->GetProgramData(), std::vector<uint8_t>(program.begin(), program.end()));
    EXPECT_NE(kept.font->GetProgram(), nullptr);
    EXPECT_TRUE(kept.font->IsFontFileReference());
    EXPECT_EQ(kept.font->GetFontFileObjNum(), 6);
    CHULObjectHandle ref = kept.font->GetFontFileRef();
    ASSERT_EQ(ref.GetType(), PDFOBJ_REFERENCE);
    EXPECT_EQ(ref.GetRefObjNum(), 6);
    EXPECT_EQ(ref.GetRefGenNum(), 0);
    EmbeddedFont dropped("/Subtype /TrueType /BaseFont /X", "/Flags 32", "FontFile2", program, false);
    ASSERT_NE(dropped.font, nullptr);
    EXPECT_TRUE(dropped.font->GetProgramData().empty());
    EXPECT_NE(dropped.font->GetProgram(), nullptr);
}

TEST(PdfGetGlyphBox, ProgramBoxElseAdvanceAndDescriptorMetrics)
{
    const std::string program = ReadFile(kTrueType);
    auto embedded = Embed(kPrograms[0], program);
    ASSERT_NE(embedded->font, nullptr);
    FreeTypeReference reference(program);
    const PdfDecodedChar a = DecodeCode(embedded->font, 'A');
    double box[4] = {1, 1, 1, 1};
    ASSERT_TRUE(PdfGetGlyphBox(embedded->font, a, nullptr, box));
    FT_Load_Glyph(reference.Face(), static_cast<FT_UInt>(a.glyphId), FT_LOAD_NO_SCALE);
    const double em = reference.Face()->units_per_EM;
    FT_BBox want;
    FT_Outline_Get_CBox(&reference.Face()->glyph->outline, &want);
    EXPECT_NEAR(box[0], want.xMin / em, 1e-4);
    EXPECT_NEAR(box[1], want.yMin / em, 1e-4);
    EXPECT_NEAR(box[2], want.xMax / em, 1e-4);
    EXPECT_NEAR(box[3], want.yMax / em, 1e-4);

    // Without a program: the advance and the descriptor's descent and ascent.
    EmbeddedFont refused("/Subtype /TrueType /BaseFont /X /FirstChar 65 /LastChar 65 /Widths [500]",
                         "/Flags 32 /Ascent 800 /Descent -250", "FontFile2", "no program");
    ASSERT_NE(refused.font, nullptr);
    double plain[4] = {1, 1, 1, 1};
    ASSERT_TRUE(PdfGetGlyphBox(refused.font, DecodeCode(refused.font, 'A'), nullptr, plain));
    EXPECT_DOUBLE_EQ(plain[0], 0);
    EXPECT_DOUBLE_EQ(plain[1], -0.25);
    EXPECT_DOUBLE_EQ(plain[2], 0.5);
    EXPECT_DOUBLE_EQ(plain[3], 0.8);

    // Nothing to go by leaves the box as it came.
    EmbeddedFont bare("/Subtype /TrueType /BaseFont /X", "/Flags 32", "FontFile2", "no program");
    ASSERT_NE(bare.font, nullptr);
    double untouched[4] = {1, 1, 1, 1};
    EXPECT_FALSE(PdfGetGlyphBox(bare.font, DecodeCode(bare.font, 'A'), nullptr, untouched));
    EXPECT_EQ(std::vector<double>(untouched, untouched + 4), std::vector<double>(4, 1.0));
    EXPECT_FALSE(PdfGetGlyphBox(nullptr, a, nullptr, untouched));
}

// The boxes and wide names a simple font keeps per code are those of the
// glyph Decode gives, asked for a first and a second time.
TEST(PdfGetGlyphBox, CodeBoxesAndWideNamesFollowTheDecodedGlyph)
{
    const std::string program = ReadFile(kTrueType);
    auto embedded = Embed(kPrograms[0], program);
    EmbeddedFont refused("/Subtype /TrueType /BaseFont /X /FirstChar 65 /LastChar 66 /Widths [500 0]",
                         "/Flags 32 /Ascent 800 /Descent -250", "FontFile2", "no program");
    EmbeddedFont bare("/Subtype /TrueType /BaseFont /X", "/Flags 32", "FontFile2", "no program");
    for (const CPDFFont* font : {embedded->font, refused.font, bare.font}) {
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(font->HasCodeTable());
        for (int pass = 0; pass < 2; ++pass) {
            for (int code = 0; code < 256; ++code) {
                const PdfDecodedChar decoded = DecodeCode(font, static_cast<uint8_t>(code));
                double want[4] = {1, 1, 1, 1}, got[4] = {1, 1, 1, 1};
                const bool found = PdfGetGlyphBox(font, decoded, nullptr, want);
                EXPECT_EQ(font->GetCodeBox(static_cast<uint8_t>(code), got), found) << code;
                EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(want, want + 4)) << code;
                const std::string name = decoded.glyphName != nullptr ? decoded.glyphName : "";
                EXPECT_EQ(font->GetWideGlyphName(static_cast<uint8_t>(code)), std::u16string(name.begin(), name.end()));
            }
        }
    }
}

// A Type 3 font with its procedures in objects 6 and 7.
std::string Type3Pdf(const std::string& matrix)
{
    const std::string square = "1000 0 d0 0 0 1000 1000 re f";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                     {4, "<< /Type /Font /Subtype /Type3 /FontMatrix " + matrix +
                             " /FontBBox [0 -200 1000 800] /FirstChar 65 /LastChar 67 /Widths [1000 500 500]"
                             " /Encoding << /Differences [65 /square /dot /missing] >>"
                             " /CharProcs << /square 6 0 R /dot 7 0 R >> /Resources << /ProcSet [/PDF] >> >>"},
                     {6, "<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream"},
                     {7, "42"}},
                    "/Root 1 0 R");
}

TEST(Type3Font, ProceduresResourcesAndExtents)
{
    struct Case {
        const char* matrix;
        double low, high, advance;
    } cases[] = {
        {"[0.001 0 0 0.001 0 0]", -0.2, 0.8, 1.0},
        {"[0.0005 0 0 0.002 0 0.1]", -0.3, 1.7, 0.5},
        // A singular matrix is replaced by the default.
        {"[0.001 0.002 0.001 0.002 0 0]", -0.2, 0.8, 1.0},
        {"[1 2 3]", -0.2, 0.8, 1.0},
    };
    for (const Case& c : cases) {
        MemoryDoc doc(Type3Pdf(c.matrix));
        ASSERT_TRUE(doc.opened);
        CHULObjectHandle dict = doc.doc.GetXRef()->Fetch(4, 0);
        CPDFFont* font = PdfCreateFont(doc.doc.GetXRef(), "T3", nullptr, 0, dict, dict, false);
        ASSERT_NE(font, nullptr) << c.matrix;
        EXPECT_EQ(font->GetType(), PDFFONT_TYPE3);
        EXPECT_EQ(font->GetProgram(), nullptr);
        double low = 0, high = 0;
        font->GetType3Extents(&low, &high);
        EXPECT_NEAR(low, c.low, 1e-9) << c.matrix;
        EXPECT_NEAR(high, c.high, 1e-9) << c.matrix;
        EXPECT_NEAR(DecodeCode(font, 'A').advance, c.advance, 1e-9) << c.matrix;
        CHULObjectHandle square = font->GetCharProc('A');
        ASSERT_EQ(square.GetType(), PDFOBJ_STREAM) << c.matrix;
        EXPECT_EQ(square.GetObjNum(), 6);
        EXPECT_TRUE(font->GetCharProc('B').IsNone() || font->GetCharProc('B').GetType() != PDFOBJ_STREAM);
        EXPECT_NE(font->GetCharProc('C').GetType(), PDFOBJ_STREAM);
        EXPECT_NE(font->GetCharProc('D').GetType(), PDFOBJ_STREAM);
        EXPECT_NE(font->GetCharProc(0x141).GetType(), PDFOBJ_STREAM);
        CHULObjectHandle resources = font->GetResources();
        ASSERT_EQ(resources.GetType(), PDFOBJ_DICTIONARY);
        double box[4] = {1, 1, 1, 1};
        ASSERT_TRUE(PdfGetGlyphBox(font, DecodeCode(font, 'A'), nullptr, box));
        EXPECT_NEAR(box[1], c.low, 1e-9);
        EXPECT_NEAR(box[3], c.high, 1e-9);
        font->Release();
    }
}

}  // namespace
