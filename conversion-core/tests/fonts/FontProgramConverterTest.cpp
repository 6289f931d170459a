// Conversion of Type 1, CFF, CID-keyed CFF, OpenType and TrueType programs:
// each converted glyph keeps its place (3 + i), its advance and, rendered
// by FreeType at 100 px/em, the source glyph's shape; the output passes
// fontTools and the OpenType sanitizer; damaged programs are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "GlyphCoverage.h"
#include "fonts/FontProgramConverter.h"
#include "platform/TempNames.h"

namespace {

using ttf::ConvertedOutlines;
using ttf::ConvertFontProgramToTrueType;
using ttf::FontProgramKind;
using ttf::ProgramGlyph;

const std::string kData = std::string(DRAVO_TEST_DATA) + "/data/";
const char* const kUrw = "/usr/share/fonts/type1/urw-base35/";
const char* const kUrwOtf = "/usr/share/fonts/opentype/urw-base35/";
const char* const kCmr10 = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PFB file as a PDF FontFile stream holds it: the segments' bodies joined
// (cleartext, binary eexec part, zeros), without the segment headers.
std::vector<uint8_t> PfbBodies(const std::vector<uint8_t>& pfb)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at + 6 <= pfb.size() && pfb[at] == 0x80 && pfb[at + 1] != 3) {
        size_t length = size_t(pfb[at + 2]) | size_t(pfb[at + 3]) << 8 | size_t(pfb[at + 4]) << 16 |
                        size_t(pfb[at + 5]) << 24;
        at += 6;
        if (length > pfb.size() - at)
            return {};
        out.insert(out.end(), pfb.begin() + long(at), pfb.begin() + long(at + length));
        at += length;
    }
    return out;
}

// The bytes of one table of an OpenType file ("CFF ": the bare CFF program).
std::vector<uint8_t> SfntTable(const std::vector<uint8_t>& font, const char* tag)
{
    auto u16 = [&](size_t at) { return size_t(font[at]) << 8 | font[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (font.size() < 12)
        return {};
    for (size_t i = 0, count = u16(4); i < count && 12 + 16 * i + 16 <= font.size(); ++i) {
        size_t record = 12 + 16 * i;
        if (std::equal(tag, tag + 4, font.begin() + long(record))) {
            size_t offset = u32(record + 8), length = u32(record + 12);
            if (offset <= font.size() && length <= font.size() - offset)
                return {font.begin() + long(offset), font.begin() + long(offset + length)};
        }
    }
    return {};
}

// A glyph's advance in font units; -1 when it does not load.
long Advance(FT_Face face, FT_UInt index)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0)
        return -1;
    return face->glyph->metrics.horiAdvance;
}

int RunQuiet(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// A converted font in a temporary file, for the outside tools.
class FontFile
{
public:
    explicit FontFile(const std::vector<uint8_t>& bytes)
    {
        std::error_code ec;
        m_path = platform::CreateTempFile("", "converted-", ec);
        if (m_path.empty())
            return;
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    ~FontFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct GlyphCase {
    ProgramGlyph glyph;
    const char* sourceName;  // the source glyph, found by name; null: by cid, or by code in the default map
};

struct ProgramCase {
    const char* label;
    std::vector<uint8_t> (*program)();
    FontProgramKind kind;
    std::vector<GlyphCase> glyphs;
};

std::vector<uint8_t> NimbusRomanPfa()
{
    return ReadBytes(std::string(kUrw) + "NimbusRoman-Regular.t1");
}
std::vector<uint8_t> Cmr10Pfb()
{
    return ReadBytes(kCmr10);
}
std::vector<uint8_t> Cmr10FontFile()
{
    return PfbBodies(ReadBytes(kCmr10));
}
std::vector<uint8_t> Cmss9FontFile()
{
    return ReadBytes(kData + "cmss9-subset.fontfile");
}
std::vector<uint8_t> SansOpenType()
{
    return ReadBytes(std::string(kUrwOtf) + "NimbusSans-Regular.otf");
}
std::vector<uint8_t> C059ItalicCff()
{
    return SfntTable(ReadBytes(std::string(kUrwOtf) + "C059-Italic.otf"), "CFF ");
}
std::vector<uint8_t> LmRomanCidCff()
{
    return ReadBytes(kData + "lmroman10-subset.cidcff");
}
std::vector<uint8_t> LiberationSans()
{
    return ReadBytes(kLiberation);
}

ProgramGlyph Named(const char* name, uint32_t code = 0)
{
    return ProgramGlyph{0, name, code};
}
ProgramGlyph Coded(uint32_t code)
{
    return ProgramGlyph{0, "", code};
}
ProgramGlyph Cid(uint32_t cid)
{
    return ProgramGlyph{cid, "", cid};
}

const std::vector<ProgramCase>& Cases()
{
    static const std::vector<ProgramCase> cases = {
        {"Type 1 PFA", NimbusRomanPfa, FontProgramKind::Type1,
         {{Named("A", 65), "A"}, {Named("g", 103), "g"}, {Named("ampersand", 38), "ampersand"},
          {Named("Q", 81), "Q"}, {Named("space", 32), "space"}, {Named("S", 83), "S"}}},
        {"Type 1 PFB", Cmr10Pfb, FontProgramKind::Type1,
         {{Named("a"), "a"}, {Named("ff"), "ff"}, {Named("Omega"), "Omega"}, {Named("parenleft"), "parenleft"}}},
        // Codes in the program's built-in encoding: 11 is "ff", 65 "A".
        {"Type 1 FontFile by code", Cmr10FontFile, FontProgramKind::Type1,
         {{Coded(65), "A"}, {Coded(11), "ff"}, {Coded(38), "ampersand"}}},
        {"Type 1 FontFile of a PDF", Cmss9FontFile, FontProgramKind::Type1,
         {{Named("g"), "g"}, {Named("k"), "k"}, {Named("a"), "a"}}},
        {"OpenType CFF", SansOpenType, FontProgramKind::OpenType,
         {{Named("R", 82), "R"}, {Named("at", 64), "at"}, {Named("germandbls", 0xDF), "germandbls"}}},
        {"bare CFF", C059ItalicCff, FontProgramKind::Cff,
         {{Named("f", 102), "f"}, {Named("Q", 81), "Q"}, {Named("ampersand", 38), "ampersand"}}},
        {"CID-keyed CFF", LmRomanCidCff, FontProgramKind::CidCff, {{Cid(27), nullptr}, {Cid(40), nullptr},
                                                                    {Cid(34), nullptr}, {Cid(27), nullptr}}},
        {"TrueType", LiberationSans, FontProgramKind::TrueType,
         {{Coded('a'), nullptr}, {Coded('S'), nullptr}, {Coded('8'), nullptr}}},
    };
    return cases;
}

FT_UInt SourceIndex(FT_Face face, const ProgramCase& c, const GlyphCase& g)
{
    if (g.sourceName && g.glyph.name.empty()) {
        // Found by code: the code must reach the glyph the case names.
        return FT_Get_Name_Index(face, g.sourceName);
    }
    if (g.sourceName)
        return FT_Get_Name_Index(face, g.sourceName);
    if (c.kind == FontProgramKind::CidCff)
        return g.glyph.cid;  // a bare CID-keyed CFF is indexed by CID
    return FT_Get_Char_Index(face, g.glyph.code);
}

std::vector<ProgramGlyph> GlyphsOf(const ProgramCase& c)
{
    std::vector<ProgramGlyph> glyphs;
    for (const GlyphCase& g : c.glyphs)
        glyphs.push_back(g.glyph);
    return glyphs;
}

TEST(FontProgramConverter, GlyphsKeepTheirPlaceAdvanceAndShape)
{
    for (const ProgramCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> program = c.program();
        ASSERT_FALSE(program.empty());
        std::vector<uint8_t> converted;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, GlyphsOf(c), &converted));

        GlyphFace source(program), result(converted);
        ASSERT_TRUE(source.get() && result.get());
        EXPECT_EQ(result->num_glyphs, long(3 + c.glyphs.size()));
        EXPECT_EQ(result->units_per_EM, source->units_per_EM);
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            const GlyphCase& g = c.glyphs[i];
            SCOPED_TRACE(g.sourceName ? g.sourceName : std::to_string(g.glyph.cid + g.glyph.code));
            FT_UInt sourceIndex = SourceIndex(source.get(), c, g);
            ASSERT_NE(sourceIndex, 0u);
            FT_UInt resultIndex = FT_UInt(3 + i);
            EXPECT_EQ(Advance(result.get(), resultIndex), Advance(source.get(), sourceIndex));
            GlyphCoverage expected = RenderGlyph(source.get(), sourceIndex), actual = RenderGlyph(result.get(), resultIndex);
            auto [differing, covered] = CoverageDifference(expected, actual);
            EXPECT_LE(differing, 2) << covered << " pixels covered";
            if (g.glyph.name != "space") {
                EXPECT_GT(covered, 20);
            }
        }
    }
}

// A program converted for its first glyphs and then for more: the second
// call takes the first glyphs' outlines from the first and writes the bytes
// a single conversion of all glyphs writes.
TEST(FontProgramConverter, AConversionOfMoreGlyphsTakesTheOutlinesKeptByTheFirst)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        std::vector<uint8_t> once;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &once));

        ConvertedOutlines kept;
        std::vector<uint8_t> first;
        const std::vector<ProgramGlyph> firstTwo(all.begin(), all.begin() + 2);
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, firstTwo, &first, nullptr,
                                                 &kept));
        ASSERT_EQ(kept.glyphs.size(), 2u);
        std::vector<uint8_t> more;
        ConvertedOutlines again = kept;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &more, nullptr, &again));
        EXPECT_EQ(more, once);
        EXPECT_EQ(again.glyphs.size(), all.size());

        // The kept outlines are taken as they are, not loaded again.
        ConvertedOutlines altered = kept;
        altered.glyphs[0].points.clear();
        altered.glyphs[0].contourEnds.clear();
        std::vector<uint8_t> taken;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &taken, nullptr,
                                                 &altered));
        EXPECT_NE(taken, once);

        // Outlines of more glyphs than asked for are not used.
        std::vector<uint8_t> fewer;
        ConvertedOutlines tooMany = again;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, firstTwo, &fewer, nullptr,
                                                 &tooMany));
        EXPECT_EQ(fewer, first);
    }
}

// Glyph by glyph: points, contour ends and advance.
bool SameOutlines(const std::vector<ttf::OutlineGlyph>& a, const std::vector<ttf::OutlineGlyph>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].points != b[i].points || a[i].contourEnds != b[i].contourEnds || a[i].advanceWidth != b[i].advanceWidth)
            return false;
    return true;
}

// Glyphs converted in one call come out as each converted alone: nothing of
// one glyph's contours, points or current point carries into the next.
TEST(FontProgramConverter, EachGlyphOfACallConvertsAsItDoesAlone)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        std::vector<uint8_t> out;
        ConvertedOutlines together;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &out, nullptr,
                                                 &together));
        ASSERT_EQ(together.glyphs.size(), all.size());
        size_t points = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(i);
            ConvertedOutlines alone;
            ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, {all[i]}, &out, nullptr,
                                                     &alone));
            EXPECT_TRUE(SameOutlines(alone.glyphs, {together.glyphs[i]}));
            points += alone.glyphs[0].points.size();
        }
        EXPECT_GT(points, 10u);
    }
}

// A face opened elsewhere whose glyphs' unscaled outlines are loaded once and
// served from copies, as the PDF kernel lends its own: counted per glyph.
class KeptOutlineFace final : public ttf::ProgramFaceSource
{
public:
    explicit KeptOutlineFace(std::vector<uint8_t> program) : m_face(std::move(program)) {}
    FT_Face Face() const override { return m_face.get(); }
    bool UnscaledOutline(uint32_t glyph, FT_Outline* view, long* advance) const override
    {
        ++asked;
        auto found = m_kept.find(glyph);
        if (found == m_kept.end()) {
            Kept made;
            if (FT_Load_Glyph(m_face.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                const FT_Outline& o = m_face->glyph->outline;
                made.points.assign(o.points, o.points + o.n_points);
                made.tags.assign(o.tags, o.tags + o.n_points);
                made.contours.assign(o.contours, o.contours + o.n_contours);
                made.outline = o;
                made.advance = m_face->glyph->metrics.horiAdvance;
                made.loaded = true;
            }
            found = m_kept.emplace(glyph, std::move(made)).first;
            ++loads;
        }
        Kept& kept = found->second;
        if (!kept.loaded)
            return false;
        *view = kept.outline;
        view->points = kept.points.data();
        view->tags = kept.tags.data();
        view->contours = kept.contours.data();
        *advance = kept.advance;
        return true;
    }
    mutable int asked = 0, loads = 0;

private:
    struct Kept {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contours;
        FT_Outline outline{};
        long advance = 0;
        bool loaded = false;
    };
    GlyphFace m_face;
    mutable std::map<uint32_t, Kept> m_kept;
};

// A program's face opened elsewhere converts to the bytes its program
// converts to, with the outlines kept by a first conversion or without, and
// its glyphs are asked for once each conversion.
TEST(FontProgramConverter, AFaceOpenedElsewhereConvertsAsItsProgramDoes)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        const std::vector<ProgramGlyph> firstTwo(all.begin(), all.begin() + 2);
        std::vector<uint8_t> once, first;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &once));
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, firstTwo, &first));

        KeptOutlineFace face(program);
        ASSERT_NE(face.Face(), nullptr);
        std::vector<uint8_t> lent;
        ConvertedOutlines kept;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, firstTwo, &lent, nullptr, &kept));
        EXPECT_EQ(lent, first);
        EXPECT_EQ(face.asked, 2);
        std::vector<uint8_t> more;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, all, &more, nullptr, &kept));
        EXPECT_EQ(more, once);
        EXPECT_EQ(face.asked, int(all.size()));
        // All over again without kept outlines: the glyphs come from the face's copies.
        const int loads = face.loads;
        std::vector<uint8_t> again;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, all, &again));
        EXPECT_EQ(again, once);
        EXPECT_EQ(face.loads, loads);
    }
}

// A face shared with another user, taken in turns under its owner's lock:
// every use of the face falls inside a turn, turns do not nest, and each
// conversion takes one turn for what it reads of the face and one per glyph
// it converts.
class TurnsFace final : public ttf::ProgramFaceSource
{
public:
    TurnsFace(const ttf::ProgramFaceSource& face, std::mutex& lock) : m_face(face), m_lock(lock) {}
    FT_Face Face() const override
    {
        Used();
        return m_face.Face();
    }
    bool UnscaledOutline(uint32_t glyph, FT_Outline* view, long* advance) const override
    {
        Used();
        return m_face.UnscaledOutline(glyph, view, advance);
    }
    void Enter() const override
    {
        if (m_held.owns_lock())
            ++nested;
        else
            m_held = std::unique_lock<std::mutex>(m_lock);
        ++turns;
    }
    void Leave() const override
    {
        if (!m_held.owns_lock())
            ++unmatched;
        else
            m_held.unlock();
    }
    bool Inside() const { return m_held.owns_lock(); }
    mutable int turns = 0, nested = 0, unmatched = 0, outside = 0;

private:
    void Used() const
    {
        if (!m_held.owns_lock())
            ++outside;
    }
    const ttf::ProgramFaceSource& m_face;
    std::mutex& m_lock;
    mutable std::unique_lock<std::mutex> m_held;
};

// Outlines converted a page at a time through a face taken in turns, then
// written, give the font one conversion of all the glyphs writes, for every
// kind of converted program; the face is never used outside a turn.
TEST(FontProgramConverter, OutlinesConvertedPageByPageInTurnsWriteTheFontOfOneConversion)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        std::vector<uint8_t> once;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &once));

        KeptOutlineFace kernel(program);
        ASSERT_NE(kernel.Face(), nullptr);
        std::mutex lock;
        TurnsFace face(kernel, lock);
        ConvertedOutlines kept;
        for (size_t count = 1; count <= all.size(); ++count) {
            SCOPED_TRACE(count);
            const std::vector<ProgramGlyph> page(all.begin(), all.begin() + long(count));
            const int before = face.turns;
            ASSERT_TRUE(ttf::ConvertFontFaceOutlines(face, c.kind, page, &kept));
            EXPECT_EQ(kept.glyphs.size(), count);
            // One turn for the face's values, one for the glyph this page added.
            EXPECT_EQ(face.turns - before, 2);
            EXPECT_FALSE(face.Inside());
        }
        std::vector<uint8_t> written;
        const int before = face.turns;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, all, &written, nullptr, &kept));
        EXPECT_EQ(written, once);
        EXPECT_EQ(face.turns - before, 1);  // nothing left to convert: the face's values only
        EXPECT_EQ(face.outside, 0);
        EXPECT_EQ(face.nested, 0);
        EXPECT_EQ(face.unmatched, 0);
        EXPECT_FALSE(face.Inside());
    }
}

// While its owner loads glyphs of the face on another thread (as the PDF
// kernel's parse does, under the face's lock), a conversion in turns gives
// the bytes of one alone; the sanitizer build would report a use outside
// the lock.
TEST(FontProgramConverter, AConversionInTurnsBesideTheFacesOwnerGivesTheSameFont)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        std::vector<uint8_t> once;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &once));
        KeptOutlineFace kernel(program);
        ASSERT_NE(kernel.Face(), nullptr);
        std::mutex lock;
        std::atomic<bool> stop{false};
        std::thread owner([&] {
            FT_Face raw = kernel.Face();
            for (int round = 0; !stop.load(); ++round) {
                std::lock_guard guard(lock);
                FT_Set_Char_Size(raw, 0, (10 + round % 20) * 64, 72, 72);
                FT_Load_Glyph(raw, FT_UInt(round % std::max<FT_Long>(raw->num_glyphs, 1)), FT_LOAD_DEFAULT);
                FT_Set_Charmap(raw, raw->num_charmaps > 0 ? raw->charmaps[round % raw->num_charmaps] : nullptr);
            }
        });
        TurnsFace face(kernel, lock);
        for (int round = 0; round < 20; ++round) {
            ConvertedOutlines kept;
            std::vector<uint8_t> written;
            const std::vector<ProgramGlyph> firstTwo(all.begin(), all.begin() + 2);
            EXPECT_TRUE(ttf::ConvertFontFaceOutlines(face, c.kind, firstTwo, &kept));
            EXPECT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, all, &written, nullptr, &kept));
            EXPECT_EQ(written, once);
        }
        stop.store(true);
        owner.join();
        EXPECT_EQ(face.outside, 0);
    }
}

// A conversion judged without writing its font answers as the written one
// and keeps the same outlines, from the program's bytes or from a face opened
// elsewhere; the font written later from them is the font written at once.
TEST(FontProgramConverter, AJudgedConversionAnswersAsTheWrittenOneAndKeepsItsOutlines)
{
    for (const ProgramCase& c : Cases()) {
        if (c.kind == FontProgramKind::TrueType)
            continue;
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> program = c.program();
        const std::vector<ProgramGlyph> all = GlyphsOf(c);
        const std::vector<ProgramGlyph> firstTwo(all.begin(), all.begin() + 2);
        std::vector<uint8_t> once;
        ConvertedOutlines written;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &once, nullptr,
                                                 &written));

        ConvertedOutlines judged;
        ASSERT_TRUE(ttf::ConvertFontProgramOutlines(program.data(), program.size(), c.kind, all, &judged));
        EXPECT_TRUE(SameOutlines(judged.glyphs, written.glyphs));
        std::vector<uint8_t> later;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, all, &later, nullptr,
                                                 &judged));
        EXPECT_EQ(later, once);

        KeptOutlineFace face(program);
        ASSERT_NE(face.Face(), nullptr);
        ConvertedOutlines lent;
        ASSERT_TRUE(ttf::ConvertFontFaceOutlines(face, c.kind, all, &lent));
        EXPECT_TRUE(SameOutlines(lent.glyphs, written.glyphs));
        // Judged on the first glyphs, written at the end with more.
        ConvertedOutlines first;
        ASSERT_TRUE(ttf::ConvertFontFaceOutlines(face, c.kind, firstTwo, &first));
        ASSERT_EQ(first.glyphs.size(), 2u);
        std::vector<uint8_t> more;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, c.kind, all, &more, nullptr, &first));
        EXPECT_EQ(more, once);
        EXPECT_EQ(first.glyphs.size(), all.size());
    }
}

TEST(FontProgramConverter, OutputPassesFontToolsAndTheSanitizer)
{
    for (const ProgramCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> program = c.program();
        std::vector<uint8_t> converted;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), c.kind, GlyphsOf(c), &converted));
        FontFile file(converted);
        ASSERT_FALSE(file.Path().empty());
        EXPECT_EQ(RunQuiet("ttx -l " + Quote(file.Path())), 0);
        EXPECT_EQ(RunQuiet("ots-sanitize " + Quote(file.Path())), 0);
        std::string codes;
        for (const GlyphCase& g : c.glyphs)
            codes += " " + std::to_string(g.glyph.code);
        EXPECT_EQ(std::system(("/usr/bin/python3 " FONT_PROGRAM_CHECK " " + Quote(file.Path()) + codes).c_str()), 0);
    }
}

TEST(FontProgramConverter, MissingGlyphsBecomeTheNotdefGlyph)
{
    std::vector<uint8_t> program = Cmr10Pfb();
    std::vector<uint8_t> converted;
    std::vector<ProgramGlyph> glyphs = {Named("no-such-glyph", 0x4E2D), Coded(0x4E2D)};
    ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::Type1, glyphs,
                                             &converted));
    GlyphFace source(program), result(converted);
    ASSERT_TRUE(result.get());
    EXPECT_EQ(result->num_glyphs, 5);
    EXPECT_EQ(Advance(result.get(), 3), Advance(source.get(), 0));
    EXPECT_EQ(Advance(result.get(), 4), Advance(source.get(), 0));

    std::vector<uint8_t> empty;
    ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::Type1, {}, &empty));
    GlyphFace none(empty);
    ASSERT_TRUE(none.get());
    EXPECT_EQ(none->num_glyphs, 3);
}

TEST(FontProgramConverter, DamagedProgramsAreRefused)
{
    std::vector<uint8_t> pfb = Cmr10Pfb(), cff = C059ItalicCff(), cid = LmRomanCidCff();
    std::mt19937 random(20);
    std::vector<uint8_t> noise(4000);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    const std::vector<ProgramGlyph> glyphs = {Named("a", 97), Cid(27)};
    struct Damaged {
        const char* label;
        std::vector<uint8_t> bytes;
        FontProgramKind kind;
    };
    const Damaged damaged[] = {
        {"Type 1 cut in its header", {pfb.begin(), pfb.begin() + 200}, FontProgramKind::Type1},
        {"CFF cut in half", {cff.begin(), cff.begin() + long(cff.size() / 2)}, FontProgramKind::Cff},
        {"CID-keyed CFF cut short", {cid.begin(), cid.begin() + 40}, FontProgramKind::CidCff},
        {"random bytes", noise, FontProgramKind::Type1},
        {"random bytes as CFF", noise, FontProgramKind::Cff},
        {"text", {'h', 'e', 'l', 'l', 'o'}, FontProgramKind::OpenType},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.label);
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(ConvertFontProgramToTrueType(d.bytes.data(), d.bytes.size(), d.kind, glyphs, &out));
        EXPECT_TRUE(out.empty());
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(ConvertFontProgramToTrueType(nullptr, 10, FontProgramKind::Type1, glyphs, &out));
    EXPECT_FALSE(ConvertFontProgramToTrueType(pfb.data(), pfb.size(), FontProgramKind::Type1, glyphs, nullptr));
}

// Programs fontTools makes (font_program_check.py --make), in a temporary
// folder for the suite.
class MadeProgramsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::error_code ec;
        s_folder = platform::CreateTempFolder("", "font-programs-", ec);
        if (!s_folder.empty())
            RunQuiet("/usr/bin/python3 " FONT_PROGRAM_CHECK " --make " + Quote(s_folder));
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        if (!s_folder.empty())
            std::filesystem::remove_all(s_folder, ec);
    }
    static std::vector<uint8_t> Made(const char* name) { return ReadBytes(s_folder + "/" + name); }

    static std::string s_folder;
};
std::string MadeProgramsTest::s_folder;

// One glyph beyond what a sound outline holds: points far past the font's
// box, or more points than a TrueType glyph holds once its curves are made
// quadratic.
TEST_F(MadeProgramsTest, OutlinesPastTheLimitsAreRefused)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        std::vector<uint8_t> out;
        EXPECT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::OpenType,
                                                 {Named("sound")}, &out));
        EXPECT_FALSE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::OpenType,
                                                  {Named("sound"), Named("damaged")}, &out));
        EXPECT_TRUE(out.empty());
    }
}

// Judged without writing, a program is refused where its conversion is
// refused, and the outlines kept before come back as they were.
TEST_F(MadeProgramsTest, AJudgedConversionRefusesWhatTheWrittenOneRefuses)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        const auto kind = FontProgramKind::OpenType;
        ConvertedOutlines kept;
        ASSERT_TRUE(ttf::ConvertFontProgramOutlines(program.data(), program.size(), kind, {Named("sound")}, &kept));
        ASSERT_EQ(kept.glyphs.size(), 1u);
        const ConvertedOutlines first = kept;
        EXPECT_FALSE(ttf::ConvertFontProgramOutlines(program.data(), program.size(), kind,
                                                     {Named("sound"), Named("damaged")}, &kept));
        EXPECT_TRUE(SameOutlines(kept.glyphs, first.glyphs));
        EXPECT_FALSE(ttf::ConvertFontProgramOutlines(program.data(), program.size(), kind, {Named("damaged")},
                                                     nullptr));
    }
    std::vector<uint8_t> pfb = Cmr10Pfb();
    const std::vector<uint8_t> cut(pfb.begin(), pfb.begin() + 200);
    EXPECT_FALSE(ttf::ConvertFontProgramOutlines(cut.data(), cut.size(), FontProgramKind::Type1, {Named("a", 97)},
                                                 nullptr));
    EXPECT_FALSE(ttf::ConvertFontProgramOutlines(nullptr, 10, FontProgramKind::Type1, {Named("a", 97)}, nullptr));
    EXPECT_TRUE(ttf::ConvertFontProgramOutlines(pfb.data(), pfb.size(), FontProgramKind::Type1, {Named("a", 97)},
                                                nullptr));
}

// Asked to keep going, a damaged glyph stays in its place as an empty glyph
// with its advance, and the glyphs after it keep their ids.
TEST_F(MadeProgramsTest, DamagedGlyphsCanBeLeftEmptyInTheirPlace)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        std::vector<uint8_t> out;
        std::vector<size_t> emptied = {7};
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::OpenType,
                                                 {Named("sound"), Named("damaged"), Named("sound")}, &out, &emptied));
        EXPECT_EQ(emptied, std::vector<size_t>{1});
        GlyphFace source(program), result(out);
        ASSERT_TRUE(source.get() && result.get());
        EXPECT_EQ(result->num_glyphs, 6);
        ASSERT_EQ(FT_Load_Glyph(result.get(), 4, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(result->glyph->outline.n_points, 0);
        EXPECT_EQ(result->glyph->metrics.horiAdvance, 600);
        const FT_UInt sound = FT_Get_Name_Index(source.get(), "sound");
        for (FT_UInt id : {3u, 5u}) {
            auto [differing, covered] = CoverageDifference(RenderGlyph(source.get(), sound), RenderGlyph(result.get(), id));
            EXPECT_LE(differing, 2) << id;
            EXPECT_GT(covered, 20) << id;
        }
        // Sound glyphs leave the list empty.
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::OpenType,
                                                 {Named("sound")}, &out, &emptied));
        EXPECT_TRUE(emptied.empty());
    }
}

// The outlines a first conversion kept are given back as they were by a
// later one that fails or empties a glyph (they still serve the next call),
// and replaced by all its glyphs' outlines by one that succeeds.
TEST_F(MadeProgramsTest, KeptOutlinesComeBackWhenALaterConversionFailsOrEmpties)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        const auto kind = FontProgramKind::OpenType;
        std::vector<uint8_t> out;
        ConvertedOutlines kept;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, {Named("sound")}, &out,
                                                 nullptr, &kept));
        ASSERT_EQ(kept.glyphs.size(), 1u);
        const ConvertedOutlines first = kept;

        EXPECT_FALSE(ConvertFontProgramToTrueType(program.data(), program.size(), kind,
                                                  {Named("sound"), Named("damaged")}, &out, nullptr, &kept));
        EXPECT_TRUE(SameOutlines(kept.glyphs, first.glyphs));

        const std::vector<ProgramGlyph> middle = {Named("sound"), Named("damaged"), Named("sound")};
        std::vector<uint8_t> plain, withKept;
        std::vector<size_t> emptied;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, middle, &plain, &emptied));
        ASSERT_TRUE(
            ConvertFontProgramToTrueType(program.data(), program.size(), kind, middle, &withKept, &emptied, &kept));
        EXPECT_EQ(emptied, std::vector<size_t>{1});
        EXPECT_EQ(withKept, plain);
        EXPECT_TRUE(SameOutlines(kept.glyphs, first.glyphs));

        const std::vector<ProgramGlyph> twice = {Named("sound"), Named("sound")};
        std::vector<uint8_t> fresh;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, twice, &fresh));
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, twice, &out, nullptr, &kept));
        EXPECT_EQ(out, fresh);
        ASSERT_EQ(kept.glyphs.size(), 2u);
        EXPECT_TRUE(SameOutlines({kept.glyphs[0]}, first.glyphs));
        EXPECT_TRUE(SameOutlines({kept.glyphs[1]}, first.glyphs));
    }
}

// The CID-keyed program of the fixture in an OpenType file, where glyph ids
// are not CIDs: each CID reaches the glyph the bare program holds under it.
TEST_F(MadeProgramsTest, CidKeyedOpenTypeFindsGlyphsThroughItsCharset)
{
    std::vector<uint8_t> program = Made("cid.otf"), bare = LmRomanCidCff();
    ASSERT_FALSE(program.empty());
    const std::vector<ProgramGlyph> glyphs = {Cid(40), Cid(27), Cid(34)};
    for (FontProgramKind kind : {FontProgramKind::OpenType, FontProgramKind::CidCff}) {
        std::vector<uint8_t> converted;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, glyphs, &converted));
        GlyphFace source(bare), result(converted);
        ASSERT_TRUE(source.get() && result.get());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            SCOPED_TRACE(glyphs[i].cid);
            EXPECT_EQ(Advance(result.get(), FT_UInt(3 + i)), Advance(source.get(), glyphs[i].cid));
            auto [differing, covered] =
                CoverageDifference(RenderGlyph(source.get(), glyphs[i].cid), RenderGlyph(result.get(), FT_UInt(3 + i)));
            EXPECT_LE(differing, 2);
            EXPECT_GT(covered, 20);
        }
    }
}

// Damaged glyphs of a lent face are refused, or left empty in their place,
// as those of the program's bytes are; a face that is missing converts nothing.
TEST_F(MadeProgramsTest, ALentFaceRefusesAndEmptiesAsItsProgramDoes)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        const std::vector<ProgramGlyph> glyphs = {Named("sound"), Named("damaged"), Named("sound")};
        std::vector<uint8_t> fromBytes, fromFace;
        std::vector<size_t> bytesEmptied, faceEmptied;
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), FontProgramKind::OpenType, glyphs,
                                                 &fromBytes, &bytesEmptied));
        KeptOutlineFace face(program);
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, FontProgramKind::OpenType, glyphs, &fromFace, &faceEmptied));
        EXPECT_EQ(fromFace, fromBytes);
        EXPECT_EQ(faceEmptied, bytesEmptied);
        EXPECT_FALSE(ttf::ConvertFontFaceToTrueType(face, FontProgramKind::OpenType, glyphs, &fromFace));
        EXPECT_TRUE(fromFace.empty());
    }
    KeptOutlineFace none(std::vector<uint8_t>{1, 2, 3});
    ASSERT_EQ(none.Face(), nullptr);
    std::vector<uint8_t> out = {1};
    EXPECT_FALSE(ttf::ConvertFontFaceToTrueType(none, FontProgramKind::Type1, {Named("a")}, &out));
    EXPECT_TRUE(out.empty());
}

// A refused program or glyph ends its turn as a converted one does: the
// lock is free again, and the outlines kept come back as they were.
TEST_F(MadeProgramsTest, ARefusalInTurnsLeavesTheFaceFreeAndTheKeptOutlines)
{
    for (const char* name : {"far.otf", "many-points.otf"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> program = Made(name);
        ASSERT_FALSE(program.empty());
        KeptOutlineFace kernel(program);
        std::mutex lock;
        TurnsFace face(kernel, lock);
        const auto kind = FontProgramKind::OpenType;
        ConvertedOutlines kept;
        ASSERT_TRUE(ttf::ConvertFontFaceOutlines(face, kind, {Named("sound")}, &kept));
        const ConvertedOutlines first = kept;
        EXPECT_FALSE(ttf::ConvertFontFaceOutlines(face, kind, {Named("sound"), Named("damaged")}, &kept));
        EXPECT_TRUE(SameOutlines(kept.glyphs, first.glyphs));
        EXPECT_FALSE(face.Inside());
        EXPECT_TRUE(lock.try_lock());
        lock.unlock();
        // The end then empties the glyph, as it does without the turns.
        const std::vector<ProgramGlyph> glyphs = {Named("sound"), Named("damaged"), Named("sound")};
        std::vector<uint8_t> inTurns, plain;
        std::vector<size_t> emptied, plainEmptied;
        ASSERT_TRUE(ttf::ConvertFontFaceToTrueType(face, kind, glyphs, &inTurns, &emptied, &kept));
        ASSERT_TRUE(ConvertFontProgramToTrueType(program.data(), program.size(), kind, glyphs, &plain, &plainEmptied));
        EXPECT_EQ(inTurns, plain);
        EXPECT_EQ(emptied, plainEmptied);
        EXPECT_EQ(face.outside, 0);
        EXPECT_EQ(face.nested, 0);
        EXPECT_EQ(face.unmatched, 0);
    }
    // A face that did not open: refused, and no turn is left held.
    KeptOutlineFace none(std::vector<uint8_t>(300, 0x5A));
    ASSERT_EQ(none.Face(), nullptr);
    std::mutex lock;
    TurnsFace face(none, lock);
    ConvertedOutlines kept;
    EXPECT_FALSE(ttf::ConvertFontFaceOutlines(face, FontProgramKind::Type1, {Named("a")}, &kept));
    EXPECT_FALSE(face.Inside());
    EXPECT_EQ(face.turns, 1);
    EXPECT_EQ(face.unmatched, 0);
}

}  // namespace
