// CTTFReader::WriteOutlineSubset: fonts made from quadratic outlines, read
// back point by point with FreeType and checked by ots-sanitize.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "TrueTypeReader.h"
#include "platform/TempNames.h"

namespace {

using ttf::CTTFReader;
using ttf::OutlineFontInfo;
using ttf::OutlineGlyph;
using ttf::OutlinePoint;

// Writes TrueType fonts from outlines given as points and contour ends, then loads the bytes back
// with FreeType to compare them with the input. Small builders supply the outlines: a square, a
// mixed glyph, dots and a set of malformed ones. Written glyphs are found from index 3 on, as the
// writer puts three glyphs of its own ahead of them. The last tests cover refusals, and hold the
// check that does not write to the same answers as the write.
class LoadedFont
{
public:
    // The bytes are copied into a member because FreeType reads a memory face from the caller's
    // buffer, which must outlive the face.
    explicit LoadedFont(const std::vector<uint8_t>& bytes) : m_bytes(bytes)
    {
        // The face is tried only once the library is up, and a null face is how a failed load
        // shows.
        if (FT_Init_FreeType(&m_library) == 0 &&
            FT_New_Memory_Face(m_library, m_bytes.data(), FT_Long(m_bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~LoadedFont()
    {
        // The face goes before the library that owns it.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FT_Face Face() const { return m_face; }

    // The glyph's points as FreeType reads them; false when it does not load.
    bool Read(FT_UInt index, OutlineGlyph& glyph) const
    {
        // Without scaling, points and advance come in font units, so they can be compared exactly
        // with what was written.
        if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE) != 0)
            return false;
        const FT_Outline& outline = m_face->glyph->outline;
        // Bit 0 of a tag marks a point on the curve. Points are appended, so the glyph passed in
        // should be empty.
        for (int i = 0; i < outline.n_points; ++i)
            glyph.points.push_back(OutlinePoint{int16_t(outline.points[i].x), int16_t(outline.points[i].y),
                                                (outline.tags[i] & 1) != 0});
        for (int k = 0; k < outline.n_contours; ++k)
            glyph.contourEnds.push_back(uint16_t(outline.contours[k]));
        glyph.advanceWidth = uint16_t(m_face->glyph->metrics.horiAdvance);
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

OutlineGlyph Square(int16_t left, int16_t bottom, int16_t size, uint16_t advance)
{
    OutlineGlyph glyph;
    // The points run up the left side and across the top, which is clockwise, the usual direction
    // of a filled TrueType contour.
    glyph.points = {{left, bottom, true},
                    {left, int16_t(bottom + size), true},
                    {int16_t(left + size), int16_t(bottom + size), true},
                    {int16_t(left + size), bottom, true}};
    glyph.contourEnds = {3};
    glyph.advanceWidth = advance;
    return glyph;
}

// Two contours: a curve through off-curve points with long and short
// deltas, and a run of points whose flags repeat.
OutlineGlyph Mixed()
{
    OutlineGlyph glyph;
    // The step from -200 to 900 is 1100 and needs a two-byte delta, while the four steps of 10
    // along y = 10 fit in one byte and share their flags.
    glyph.points = {{-300, -200, true}, {-300, 900, false}, {600, 900, false}, {600, -200, true},
                    {10, 10, true},    {20, 10, true},     {30, 10, true},    {40, 10, true},
                    {50, 10, true},    {50, 20, true},     {10, 20, true}};
    // Ends are indexes of last points: 0 to 3 form the first contour and 4 to 10 the second.
    glyph.contourEnds = {3, 10};
    glyph.advanceWidth = 700;
    return glyph;
}

OutlineFontInfo Info()
{
    OutlineFontInfo info;
    info.unitsPerEm = 1000;
    info.ascender = 800;
    info.descender = -200;
    info.familyName = "Outline Test";
    info.styleName = "Bold";
    // Parentheses are not allowed in a PostScript font name, so fonts made from this info carry
    // that case.
    info.postScriptName = "Outline(Test)";
    info.bold = true;
    return info;
}

TEST(TrueTypeOutlineSubset, GlyphsReadBackPointByPoint)
{
    // The second glyph has an advance but no points, like a space. The first and last share code
    // 0x41, which must lead to index 3 and not 6.
    std::vector<OutlineGlyph> glyphs = {Mixed(), OutlineGlyph{{}, {}, 250}, Square(100, 0, 500, 600), Mixed()};
    std::vector<uint8_t> font;
    CTTFReader writer;
    ASSERT_EQ(writer.WriteOutlineSubset(Info(), glyphs, {0x41, 0x20, 0x42, 0x41}, font), 0);

    LoadedFont loaded(font);
    ASSERT_TRUE(loaded.Face());
    // Four glyphs given plus the writer's three.
    EXPECT_EQ(loaded.Face()->num_glyphs, 7);
    EXPECT_EQ(loaded.Face()->units_per_EM, 1000);
    // The box is the union over the glyphs; both values come from the mixed glyph, 900 from its
    // off-curve points.
    EXPECT_EQ(loaded.Face()->bbox.xMin, -300);
    EXPECT_EQ(loaded.Face()->bbox.yMax, 900);
    EXPECT_TRUE(loaded.Face()->style_flags & FT_STYLE_FLAG_BOLD);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        OutlineGlyph read;
        ASSERT_TRUE(loaded.Read(FT_UInt(3 + i), read));
        EXPECT_EQ(read.points, glyphs[i].points);
        EXPECT_EQ(read.contourEnds, glyphs[i].contourEnds);
        EXPECT_EQ(read.advanceWidth, glyphs[i].advanceWidth);
    }
    // The first use of a code wins.
    EXPECT_EQ(FT_Get_Char_Index(loaded.Face(), 0x41), 3u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.Face(), 0x20), 4u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.Face(), 0x42), 5u);

    std::error_code ec;
    std::string path = platform::CreateTempFile("", "outline-", ec);
    ASSERT_FALSE(path.empty());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), long(font.size()));
    // This is 0 only when the tool ran and accepted the font, so a machine without ots-sanitize
    // fails here as well.
    EXPECT_EQ(std::system(("ots-sanitize '" + path + "' >/dev/null 2>&1").c_str()), 0);
    std::remove(path.c_str());
}

TEST(TrueTypeOutlineSubset, LargeGlyphTablesSwitchToLongOffsets)
{
    OutlineGlyph zigzag;
    // x jumps between -1000 and a value from 0 up, so x deltas take two bytes. With one more for y
    // that is about 6000 bytes a glyph, or 240000 for forty.
    for (int i = 0; i < 2000; ++i)
        zigzag.points.push_back(OutlinePoint{int16_t(i % 2 ? 300 * i % 4000 : -1000), int16_t(i), i % 3 != 0});
    // The pattern would leave point 0 off the curve, since 0 % 3 is 0.
    zigzag.points[0].onCurve = true;
    zigzag.contourEnds = {1999};
    std::vector<OutlineGlyph> glyphs(40, zigzag);
    glyphs.push_back(Square(0, 0, 100, 500));
    std::vector<uint8_t> font;
    CTTFReader writer;
    ASSERT_EQ(writer.WriteOutlineSubset(Info(), glyphs, {}, font), 0);
    // Short offsets store half the value in 16 bits and reach 0x1FFFE at most, so a font this
    // large needs the long form.
    ASSERT_GT(font.size(), size_t(0x20000));
    LoadedFont loaded(font);
    ASSERT_TRUE(loaded.Face());
    OutlineGlyph last;
    // The square comes after the forty zigzags, so it is found only if the offset past them is
    // right.
    ASSERT_TRUE(loaded.Read(FT_UInt(3 + 40), last));
    EXPECT_EQ(last.points, glyphs.back().points);
    OutlineGlyph middle;
    ASSERT_TRUE(loaded.Read(FT_UInt(3 + 20), middle));
    EXPECT_EQ(middle.points, zigzag.points);
}

// Outlines the writer refuses, each alone.
struct MalformedGlyphs {
    OutlineGlyph open = Square(0, 0, 10, 10);  // a contour end short of the points
    OutlineGlyph unordered = Mixed();
    OutlineGlyph noEnds = Square(0, 0, 10, 10);
    OutlineGlyph endsWithoutPoints;
    // No 16-bit delta reaches from -20000 to 20000.
    OutlineGlyph farApart = Square(-20000, 0, 10, 10);
    // Each outline starts from a sound shape or an empty one and gets a single defect, so a
    // refusal can be traced to that defect.
    MalformedGlyphs()
    {
        // Four points with a last end of 2 leave point 3 outside any contour.
        open.contourEnds = {2};
        unordered.contourEnds = {10, 3};
        noEnds.contourEnds.clear();
        endsWithoutPoints.contourEnds = {0};
        // Each coordinate fits in 16 bits, but the step between them is 40000, above the 32767 a
        // signed delta holds.
        farApart.points[1].x = 20000;
    }
};

TEST(TrueTypeOutlineSubset, MalformedOutlinesAndStatesAreRefused)
{
    const MalformedGlyphs bad;
    for (const OutlineGlyph& glyph : {bad.open, bad.unordered, bad.noEnds, bad.endsWithoutPoints, bad.farApart}) {
        // The buffer starts with a byte in it, so finding it empty shows that a refusal clears the
        // output.
        std::vector<uint8_t> font = {1};
        CTTFReader writer;
        EXPECT_EQ(writer.WriteOutlineSubset(Info(), {glyph}, {}, font), 1);
        EXPECT_TRUE(font.empty());
    }

    std::vector<uint8_t> font;
    OutlineFontInfo tiny = Info();
    tiny.unitsPerEm = 8;
    EXPECT_EQ(CTTFReader().WriteOutlineSubset(tiny, {Mixed()}, {}, font), 1);
    // Two codes for one glyph are refused; the code list is either empty or as long as the glyph
    // list.
    EXPECT_EQ(CTTFReader().WriteOutlineSubset(Info(), {Mixed()}, {1, 2}, font), 1);
    // 0xFFFD glyphs plus the writer's three make 0x10000, one more than a 16-bit count holds.
    EXPECT_EQ(CTTFReader().WriteOutlineSubset(Info(), std::vector<OutlineGlyph>(0xFFFD), {}, font), 1);
    CTTFReader opened;
    // Needs this font installed. A reader that already has a font open must refuse to write.
    ASSERT_EQ(opened.OpenFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
    EXPECT_EQ(opened.WriteOutlineSubset(Info(), {Mixed()}, {}, font), 1);
}

// One contour of one point for each of `contours` contours.
OutlineGlyph Dots(size_t contours)
{
    OutlineGlyph glyph;
    for (size_t i = 0; i < contours; ++i) {
        // Wrapping every 1000 points keeps coordinates and steps small, so the number of contours
        // is what gets tested.
        glyph.points.push_back(OutlinePoint{int16_t(i % 1000), int16_t(i / 1000), true});
        glyph.contourEnds.push_back(uint16_t(i));
    }
    glyph.advanceWidth = 500;
    return glyph;
}

// The check without writing answers as the write does, for what it writes
// and for everything it refuses.
TEST(TrueTypeOutlineSubset, TheCheckWithoutWritingAnswersAsTheWrite)
{
    const MalformedGlyphs bad;
    // Far from the origin but with steps of 10 inside, so only the first step, -20000, is large
    // and it still fits a delta.
    OutlineGlyph farFromTheOrigin = Square(-20000, 0, 10, 10);
    OutlineFontInfo tiny = Info();
    tiny.unitsPerEm = 15;
    OutlineFontInfo huge = Info();
    // The accepted range is 16 to 16384, so 15 and 16385 each miss it by one.
    huge.unitsPerEm = 16385;
    OutlineFontInfo smallest = Info();
    smallest.unitsPerEm = 16;
    struct Case {
        const char* label;
        OutlineFontInfo info;
        std::vector<OutlineGlyph> glyphs;
        std::vector<uint32_t> codes;
        bool fits;
    };
    // Some bad glyphs follow a good one, so checking the first glyph alone would not do. The
    // limits come in pairs: 0x7FFF contours pass and 0x8000 fail, 0xFFFC glyphs pass (with three
    // more, 0xFFFF) and 0xFFFD fail.
    const Case cases[] = {
        {"glyphs of every kind", Info(), {Mixed(), OutlineGlyph{{}, {}, 250}, Square(100, 0, 500, 600)}, {1, 2, 3}, true},
        {"no glyph", Info(), {}, {}, true},
        {"units per em at the least", smallest, {Mixed()}, {}, true},
        {"as many contours as a glyph holds", Info(), {Dots(0x7FFF)}, {}, true},
        {"a point 20000 units left of the origin", Info(), {farFromTheOrigin}, {}, true},
        {"one contour more than a glyph holds", Info(), {Square(0, 0, 10, 10), Dots(0x8000)}, {}, false},
        {"a contour end short of the points", Info(), {bad.open}, {}, false},
        {"contour ends out of order", Info(), {bad.unordered}, {}, false},
        {"points without contour ends", Info(), {bad.noEnds}, {}, false},
        {"contour ends without points", Info(), {bad.endsWithoutPoints}, {}, false},
        {"two points further apart than a delta reaches", Info(), {Mixed(), bad.farApart}, {}, false},
        {"units per em too small", tiny, {Mixed()}, {}, false},
        {"units per em too large", huge, {Mixed()}, {}, false},
        {"codes not parallel to the glyphs", Info(), {Mixed()}, {1, 2}, false},
        {"more glyphs than the format holds", Info(), std::vector<OutlineGlyph>(0xFFFD), {}, false},
        {"as many glyphs as the format holds", Info(), std::vector<OutlineGlyph>(0xFFFC), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> font;
        const bool written = CTTFReader().WriteOutlineSubset(c.info, c.glyphs, c.codes, font) == 0;
        EXPECT_EQ(written, c.fits);
        // Compared with what the write did rather than with the table, so a disagreement between
        // the two shows by itself.
        EXPECT_EQ(CTTFReader::OutlineSubsetFits(c.info, c.glyphs, c.codes), written);
    }
}

}  // namespace
