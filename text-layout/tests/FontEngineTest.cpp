// The FreeType engine on installed fonts, the vertical decorator, and the
// parser of vertical substitutions on hand-made GSUB tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "LayoutTestSupport.h"
#include "font/FontEngine.h"
#include "font/FontEngineDecorator.h"
#include "font/GsubVertical.h"

namespace ostral::test {
namespace {

// FontFile gives a narrow path and the engine takes UTF-16, hence Wide; with no match the path is
// empty and the ASSERT on selecting it stops the test.
std::u16string LatinFont() { return Wide(FontFile("Liberation Serif")); }
std::u16string CjkFont() { return Wide(FontFile("SimSun:lang=zh-cn")); }

// Failed selections are tried both before any face is open and after one is, because the second
// case must also keep the earlier state.
TEST(FontEngine, SelectsFilesOnceAndFailsCleanly) {
    COPFontEngine engine(96, kUnitPixels);
    ASSERT_EQ(engine.Init(), 0);
    EXPECT_EQ(engine.GetAdvance(u'a'), 0.0);  // nothing selected yet
    EXPECT_FALSE(engine.SetSize(12));
    EXPECT_FALSE(engine.SelectFontFile(nullptr, 12, 1, 1));
    EXPECT_FALSE(engine.SelectFontFile(u"/nonexistent.ttf", 12, 1, 1));
    // A family name is refused here; the tests select fonts by file path.
    EXPECT_FALSE(engine.SelectFontByName(u"Liberation Serif", 12, 1, 1));
    std::u16string latin = LatinFont();
    ASSERT_TRUE(engine.SelectFontFile(latin.c_str(), 12, 1, 1));
    // The same file at another size reuses the open face, so the count below stays at 1.
    ASSERT_TRUE(engine.SelectFontFile(latin.c_str(), 14, 1, 1));
    EXPECT_EQ(engine.FacesOpened(), 1);
    // Taken at size 14. The failing call that follows asks for 12, so an equal advance afterwards
    // shows that neither the face nor its size was touched.
    double advance = engine.GetAdvance(u'a');
    EXPECT_FALSE(engine.SelectFontFile(u"/nonexistent.ttf", 12, 1, 1));
    EXPECT_DOUBLE_EQ(engine.GetAdvance(u'a'), advance);  // the previous face stays
    EXPECT_EQ(engine.Done(), 0);
}

TEST(FontEngine, UnitsAndResolution) {
    std::u16string latin = LatinFont();
    // The four engines form two pairs. 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, which
    // matches `pixels` at size 16, and a resolution of 0 must act like 72.
    COPFontEngine points(96, kUnitPoints), pixels(96, kUnitPixels), zeroDpi(0, kUnitPixels), at72(72, kUnitPixels);
    for (auto* e : {&points, &pixels, &zeroDpi, &at72})
        e->Init();
    ASSERT_TRUE(points.SelectFontFile(latin.c_str(), 12, 1, 1));   // 16 pixels
    ASSERT_TRUE(pixels.SelectFontFile(latin.c_str(), 16, 1, 1));
    ASSERT_TRUE(zeroDpi.SelectFontFile(latin.c_str(), 12, 1, 1));
    ASSERT_TRUE(at72.SelectFontFile(latin.c_str(), 12, 1, 1));
    for (char16_t ch : std::u16string(u"aWm.")) {
        // Both engines render at 16 pixels, but `points` reports its results in points: 72 / 96 =
        // 0.75 of the pixel value.
        EXPECT_DOUBLE_EQ(points.GetAdvance(ch), pixels.GetAdvance(ch) * 0.75);
        EXPECT_DOUBLE_EQ(zeroDpi.GetAdvance(ch), at72.GetAdvance(ch));
    }

    // Unscaled font units times the pixel size over the em.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, Narrow(latin).c_str(), 0, &face), 0);
    // FT_LOAD_NO_SCALE leaves the metrics in font units, free of the rounding to whole pixels that
    // hinting brings. With an em of 2048 units, an advance of 1024 would give 1024 * 16 / 2048 = 8
    // pixels.
    FT_Load_Char(face, 'W', FT_LOAD_NO_SCALE);
    double expected = face->glyph->metrics.horiAdvance * 16.0 / face->units_per_EM;
    EXPECT_DOUBLE_EQ(pixels.GetAdvance(u'W'), expected);
    EXPECT_DOUBLE_EQ(points.GetAdvance(u'W'), expected * 72 / 96);
    EXPECT_DOUBLE_EQ(pixels.GetLineHeight(), face->height * 16.0 / face->units_per_EM);
    // FreeType's descender is negative below the baseline, and GetDescent keeps that sign.
    EXPECT_DOUBLE_EQ(pixels.GetDescent(), face->descender * 16.0 / face->units_per_EM);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    GlyphMetrics m;
    pixels.GetGlyphMetrics(u'W', &m);
    EXPECT_DOUBLE_EQ(m.horzAdvance, expected);
    EXPECT_GT(m.width, 0);
    GlyphMetrics untouched;
    // 1 << 20 is 1048576, beyond the 65535 that a 16-bit glyph index can reach. The lookup fails
    // and the struct keeps its defaults, a horzBearingY of 1 and a width of 0.
    pixels.GetGlyphMetricsById(1 << 20, &untouched);
    EXPECT_EQ(untouched.horzBearingY, 1.0);
    EXPECT_EQ(untouched.width, 0.0);
}

TEST(FontEngine, VerticalGlyphWithoutGsub) {
    COPFontEngine engine(72, kUnitPixels);
    engine.Init();
    std::u16string latin = LatinFont();
    ASSERT_TRUE(engine.SelectFontFile(latin.c_str(), 12, 1, 1));
    // Starts as true so that the check below proves the call clears it. The character's ordinary
    // glyph still comes back, and it is above 0 because glyph 0 stands for a missing character.
    bool found = true;
    int glyph = engine.GetVerticalGlyph(u'(', &found);
    EXPECT_FALSE(found);
    EXPECT_GT(glyph, 0);
}

// A font made by fontTools with a 'vert' substitution of U+FF08.
TEST(FontEngine, VerticalGlyphFromTheVertFeature) {
    std::string font = ::testing::TempDir() + "ostral-vert.ttf";
    std::string command = "python3 " DRAVO_TEST_DATA "/make_vert_font.py '" + font + "' 2>/dev/null";
    // A missing interpreter and a failing script both give a nonzero status, so either one skips
    // the test instead of failing it.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "python3 with fontTools is needed to make the test font";
    COPFontEngine engine(72, kUnitPixels);
    engine.Init();
    ASSERT_TRUE(engine.SelectFontFile(Wide(font).c_str(), 12, 1, 1));
    bool found = false;
    EXPECT_EQ(engine.GetVerticalGlyph(u'\uFF08', &found), 3);
    EXPECT_TRUE(found);
    EXPECT_EQ(engine.GetVerticalGlyph(u'\uFF09', &found), 2);
    // This character has no substitute: its own glyph is returned and `found` must be false.
    EXPECT_EQ(engine.GetVerticalGlyph(u'\u4E2D', &found), 4);
    EXPECT_FALSE(found);
    std::remove(font.c_str());
}

TEST(FontEngineDecorator, VerticalMetrics) {
    std::u16string cjk = CjkFont();
    ASSERT_FALSE(cjk.empty());
    // The plain pointer is kept so that the undecorated values can be read next to the decorated
    // ones.
    auto* engine = new COPFontEngine(72, kUnitPixels);
    COPFontEngineDecorator decorator(engine, false);
    decorator.Init();
    ASSERT_TRUE(decorator.SelectFontFile(cjk.c_str(), 20, 1, 1));
    double height = engine->GetLineHeight();
    double ascent = engine->GetAscent();
    EXPECT_DOUBLE_EQ(decorator.GetAscent(), ascent);
    decorator.SetVertical(true);
    double columnHeight = decorator.GetLineHeight();
    EXPECT_GE(columnHeight, height);
    // A column's baseline runs through its middle, so the line height splits evenly: a height of
    // 24 gives an ascent of 12 and a descent of -12.
    EXPECT_DOUBLE_EQ(decorator.GetAscent(), columnHeight / 2);
    EXPECT_DOUBLE_EQ(decorator.GetDescent(), -columnHeight / 2);
    // A Latin letter is set turned: its horizontal advance along the column.
    EXPECT_DOUBLE_EQ(decorator.GetAdvance(u'a'), engine->GetAdvance(u'a'));
    EXPECT_GT(decorator.GetAdvance(u'中'), 0);
    EXPECT_TRUE(decorator.IsUpright(u'中'));
    // A corner bracket, unlike an ideograph, does not stand upright in a column.
    EXPECT_FALSE(decorator.IsUpright(u'「'));
    decorator.Done();
}

// GSUB table builder: header, one 'vert' feature, one type 1 lookup.
std::vector<uint8_t> Gsub(const std::vector<uint8_t>& subtable) {
    // Version 1.0 followed by the offsets of the script, feature and lookup lists. They are fixed
    // numbers, so a change in the size of one part below means changing the offsets of what
    // follows. The feature list takes 14 bytes from 12 to 26, and the subtable begins at byte 38.
    std::vector<uint8_t> t = {0, 1, 0, 0, 0, 10, 0, 12, 0, 26};
    auto u16 = [&](uint16_t v) {
        // OpenType numbers are big-endian, so the high byte goes first.
        t.push_back(v >> 8);
        t.push_back(v & 0xFF);
    };
    u16(0);                                              // script list (10): empty
    u16(1);                                              // feature list (12): one record
    t.insert(t.end(), {'v', 'e', 'r', 't'});
    u16(8);                                              // feature at 12 + 8
    u16(0), u16(1), u16(0);                              // params, one lookup: index 0
    u16(1), u16(4);                                      // lookup list (26): one lookup at +4
    u16(1), u16(0), u16(1), u16(8);                      // type 1, flag, one subtable at +8
    t.insert(t.end(), subtable.begin(), subtable.end());
    return t;
}

TEST(GsubVertical, SingleSubstitutions) {
    // Format 1, delta 1, coverage format 1 of glyph 100.
    auto delta = Gsub({0, 1, 0, 6, 0, 1, 0, 1, 0, 1, 0, 100});
    VerticalSubstitution v = ParseVerticalSubstitution(delta.data(), delta.size());
    ASSERT_EQ(v.lookups, (std::vector<uint16_t>{0}));
    bool found = false;
    EXPECT_EQ(v.Lookup(100, &found), 101);
    EXPECT_TRUE(found);
    // Cleared by hand, so the next check shows only that a miss does not set it. An uncovered
    // glyph comes back unchanged.
    found = false;
    EXPECT_EQ(v.Lookup(7, &found), 7);
    EXPECT_FALSE(found);

    // Format 2 with a range coverage: glyphs 10-12 become 20, 21, 22.
    auto list = Gsub({0, 2, 0, 12, 0, 3, 0, 20, 0, 21, 0, 22, 0, 2, 0, 1, 0, 10, 0, 12, 0, 0});
    v = ParseVerticalSubstitution(list.data(), list.size());
    // The range starts at glyph 10 with coverage index 0, so glyph 11 has index 1 and takes the
    // second entry of the list, 21.
    EXPECT_EQ(v.Lookup(11, &found), 21);
    EXPECT_EQ(v.Lookup(12, &found), 22);
}

TEST(GsubVertical, DamagedTables) {
    auto good = Gsub({0, 1, 0, 6, 0, 1, 0, 1, 0, 1, 0, 100});
    auto old = good;
    old[1] = 2;  // not version 1.0
    EXPECT_TRUE(ParseVerticalSubstitution(old.data(), old.size()).subtables.empty());
    // Tries each shorter prefix of the 50-byte table. The parser must either still find the
    // substitution and give 101, or report nothing and give 100 back; no cut may lead to a third
    // glyph.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        VerticalSubstitution v = ParseVerticalSubstitution(good.data(), cut);
        bool found = false;
        EXPECT_EQ(v.Lookup(100, &found), found ? 101 : 100) << cut;
    }
    // A coverage of huge ranges is cut, not expanded without end.
    auto huge = Gsub({0, 1, 0, 6, 0, 1, 0, 2, 0, 3, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0});
    // Three ranges of 0 to 65535 name 196608 glyphs in all, while 16-bit glyph ids allow only
    // 65536 different ones. The loop also passes if the parser drops the subtable.
    VerticalSubstitution v = ParseVerticalSubstitution(huge.data(), huge.size());
    for (const auto& s : v.subtables)
        EXPECT_LE(s.coverage.size(), 65536u);
}

} // namespace
} // namespace ostral::test
