// CZemFontCache over the installed Debian fonts: advances and glyph ids as
// fontTools reads them, glyph images as FreeType renders them, outlines,
// simulated styles, the default-face fallback, automatic IDs, vertical forms,
// and faces dropped and reopened by the cache manager.
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/FloatMatrix.h"
#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"
#include "FontCacheTestSupport.h"

namespace {

::testing::Environment* const kManager = ::testing::AddGlobalTestEnvironment(new FontManagerEnvironment);

// Every test gets a new fixture and so a new cache, which is why tests can reuse font IDs and
// expect automatic IDs to start from the same number.
class FontCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cache.Init(), 0); }

    // Looks a face up by name and returns the ID the cache gave it. The style found is dropped,
    // since these tests set styles in the request themselves.
    int32_t SystemFont(const char16_t* name)
    {
        int32_t style = 0, id = 0;
        EXPECT_EQ(cache.FindSystemFont(name, style, id), 0);
        return id;
    }
    static ZemFontRequest Request(int32_t id, double size)
    {
        ZemFontRequest request;
        request.fontId = id;
        request.size = size;
        return request;
    }
    // The face of an installed file under an ID of the test's choosing.
    int32_t FileFont(int32_t id, const char* path, int32_t face)
    {
        // Widens byte by byte, which is correct only for ASCII paths such as the ones used here.
        std::u16string wide(path, path + std::strlen(path));
        EXPECT_EQ(cache.LoadFaceFile(id, wide.c_str(), face), 0) << path;
        return id;
    }
    // Returns shared bytes because LoadFaceMemory takes an owner along with the data pointer. A
    // file that cannot be opened yields an empty vector rather than an error.
    static std::shared_ptr<std::vector<uint8_t>> FileBytes(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
    }

    CZemFontCache cache;
};

TEST_F(FontCacheTest, AdvancesAndGlyphsEqualFontTools)
{
    const struct {
        const char16_t* name;
        const char* file;
        int face;
        std::vector<uint32_t> codes;
    } fonts[] = {
        {u"DejaVu Sans", kDejaVuSans, 0, {'A', 'g', 'W', '&', ' ', 0xE9, 0x416}},
        {u"WenQuanYi Zen Hei", kZenHei, 0, {'A', 'y', 0x4E2D, 0x6587, 0x3002, 0xFF0C}},
    };
    for (const auto& font : fonts) {
        const int32_t id = SystemFont(font.name);
        CWideString path;
        int32_t face = -1;
        // Checks that the name led to the same face index as the one the reference is read from;
        // otherwise the numbers below would compare different faces.
        ASSERT_EQ(cache.GetFaceFile(Request(id, 24), path, face), 0);
        EXPECT_EQ(face, font.face);
        for (double size : {13.0, 24.0}) {
            const auto reference = ReadReference(font.file, font.face, size, font.codes);
            // A code without a reference entry would make at() throw further down, so the test
            // stops here first.
            ASSERT_EQ(reference.size(), font.codes.size());
            for (uint32_t code : font.codes) {
                // Starts at -1 so that a call that reports success without writing the advance
                // fails the comparison.
                double advance = -1;
                ASSERT_EQ(cache.GetCharAdvance(Request(id, size), code, CFloatMatrix(), false, advance), 0) << code;
                EXPECT_NEAR(advance, reference.at(code).advance, 1e-6) << code;
                ostral::GlyphMetrics metrics;
                ASSERT_EQ(cache.GetCharMetrics(Request(id, size), code, CFloatMatrix(), false, metrics), 0) << code;
                EXPECT_NEAR(metrics.horzAdvance, reference.at(code).advance, 1e-6) << code;
                // CharToGlyph takes no font ID and answers for the selected face, so the selection
                // has to come directly before it.
                ASSERT_TRUE(cache.SelectFontById(id));
                EXPECT_EQ(int(cache.CharToGlyph(code, false, nullptr)), reference.at(code).glyph) << code;
            }
        }
    }
}

TEST_F(FontCacheTest, GlyphImagesEqualFreeTypeRenders)
{
    const struct {
        const char16_t* name;
        const char* file;
        int face;
        uint32_t code;
        unsigned pixels;
    } cases[] = {
        {u"DejaVu Sans", kDejaVuSans, 0, 'A', 24}, {u"DejaVu Sans", kDejaVuSans, 0, 'g', 13},
        {u"DejaVu Sans", kDejaVuSans, 0, '&', 40}, {u"WenQuanYi Zen Hei", kZenHei, 0, 0x4E2D, 32},
        {u"WenQuanYi Zen Hei", kZenHei, 0, 0x9F98, 17},
    };
    for (const auto& c : cases) {
        const int32_t id = SystemFont(c.name);
        const ReferenceImage reference = RenderWithFreeType(c.file, c.face, c.code, c.pixels);
        ASSERT_TRUE(reference.ok);
        ZemGlyphImage image;
        int32_t left = 0, top = 0;
        // With an identity matrix and a whole pixel size, the cache should add nothing of its own,
        // so size, position and every pixel must match FreeType exactly.
        ASSERT_EQ(cache.RenderChar(Request(id, c.pixels), c.code, CFloatMatrix(), true, false, 0, &image, &left, &top),
                  0);
        EXPECT_EQ(image.mode, 0);
        EXPECT_EQ(image.width, reference.width) << c.code;
        EXPECT_EQ(image.rows, reference.rows) << c.code;
        EXPECT_EQ(left, reference.left) << c.code;
        EXPECT_EQ(top, reference.top) << c.code;
        EXPECT_EQ(ImagePixels(image), reference.pixels) << c.code;
        // The caller owns the image and must release it. Release also clears the three pointers,
        // so the struct holds no address of freed memory afterwards.
        ReleaseGlyphImage(image);
        EXPECT_EQ(image.buffer, nullptr);
        EXPECT_EQ(image.outlineGlyph, nullptr);
        EXPECT_EQ(image.bitmapGlyph, nullptr);
    }
}

TEST_F(FontCacheTest, MonochromeImagesComeBackAsEightBitCoverage)
{
    const int32_t id = SystemFont(u"DejaVu Sans");
    ZemGlyphImage image;
    // Antialiasing is off here, and the two null pointers show that a caller may leave out the
    // left and top offsets.
    ASSERT_EQ(cache.RenderChar(Request(id, 20), 'R', CFloatMatrix(), false, false, 0, &image, nullptr, nullptr), 0);
    EXPECT_EQ(image.mode, 0);
    const std::vector<uint8_t> pixels = ImagePixels(image);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0 || p == 255; }));
    // all_of also holds for an image with no pixels or only blank ones, so this makes sure that
    // something was drawn.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 255), 0);
    ReleaseGlyphImage(image);
}

TEST_F(FontCacheTest, NegativeScaleDrawsMirroredGlyphs)
{
    const int32_t id = SystemFont(u"DejaVu Sans");
    ZemGlyphImage plain, mirrored;
    int32_t left = 0, top = 0, mirroredLeft = 0, mirroredTop = 0;
    ASSERT_EQ(cache.RenderChar(Request(id, 30), 'F', CFloatMatrix(), true, false, 0, &plain, &left, &top), 0);
    // The first matrix entry of -1 flips x about the origin and leaves y alone, so the size and
    // top stay and only the left edge moves.
    ASSERT_EQ(cache.RenderChar(Request(id, 30), 'F', CFloatMatrix(-1, 0, 0, 1, 0, 0), true, false, 0, &mirrored,
                               &mirroredLeft, &mirroredTop),
              0);
    ASSERT_EQ(mirrored.width, plain.width);
    ASSERT_EQ(mirrored.rows, plain.rows);
    EXPECT_EQ(mirroredTop, top);
    // A glyph covering left to left + width covers -(left + width) to -left once flipped. With
    // left 3 and width 14, the mirrored image starts at -17.
    EXPECT_EQ(mirroredLeft, -(left + plain.width));
    // Column x of the plain image faces column width - 1 - x of the mirrored one. Each image is
    // indexed with its own pitch, as a row in memory may be longer than its width. A difference of
    // 2 in 255 is allowed for rounding in the rasteriser.
    int worst = 0;
    for (int y = 0; y < plain.rows; ++y)
        for (int x = 0; x < plain.width; ++x)
            worst = std::max(worst, std::abs(int(plain.buffer[y * plain.pitch + x]) -
                                             int(mirrored.buffer[y * mirrored.pitch + plain.width - 1 - x])));
    EXPECT_LE(worst, 2);
    ReleaseGlyphImage(plain);
    ReleaseGlyphImage(mirrored);
}

// Sizes between whole pixels are drawn at their size, and an image can be
// shifted right by a part of a pixel: the coverage moves by that much.
TEST_F(FontCacheTest, GlyphImagesTakeFractionalSizesAndShifts)
{
    const int32_t id = SystemFont(u"DejaVu Sans");
    // Measures the outline instead of an image because image widths are whole pixels and would
    // hide a change of 0.4 pixels in size.
    auto outlineWidth = [&](double size) {
        RecordingSink sink;
        EXPECT_EQ(cache.CharOutline(Request(id, size), 'O', &sink, CFloatMatrix(), true, false), 0);
        return sink.maxX - sink.minX;
    };
    // 20.4 / 20 is 1.02 and 20.6 / 20 is 1.03. Were sizes rounded to whole pixels, the ratios
    // would be near 1.00 and 1.05, both outside the tolerance.
    EXPECT_NEAR(outlineWidth(20.4) / outlineWidth(20), 1.02, 0.004);
    EXPECT_NEAR(outlineWidth(20.6) / outlineWidth(20), 1.03, 0.004);

    // The coverage-weighted centre of an image, in pixels from the origin.
    auto centre = [&](int32_t shiftX) {
        ZemGlyphImage image;
        int32_t left = 0, top = 0;
        EXPECT_EQ(cache.RenderChar(Request(id, 30), 'I', CFloatMatrix(), true, false, 0, &image, &left, &top, shiftX),
                  0);
        // Each pixel counts with its coverage at its middle, hence the 0.5, and left puts it
        // relative to the glyph origin. An image without coverage gives -1, which the check on at0
        // catches.
        double sum = 0, weighted = 0;
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.width; ++x) {
                const double c = image.buffer[y * image.pitch + x];
                sum += c;
                weighted += c * (left + x + 0.5);
            }
        ReleaseGlyphImage(image);
        return sum > 0 ? weighted / sum : -1;
    };
    const double at0 = centre(0);
    ASSERT_GT(at0, 0);
    // The shift is in 64ths of a pixel: 16, 32 and 48 move the centre by 0.25, 0.5 and 0.75. The
    // tolerance of 0.05 is well below one such step.
    for (int32_t shift : {16, 32, 48})
        EXPECT_NEAR(centre(shift) - at0, shift / 64.0, 0.05) << shift;
}

TEST_F(FontCacheTest, SimulatedBoldWidensAndItalicShears)
{
    const int32_t id = SystemFont(u"DejaVu Sans");
    // Returns the width of the drawn image of 'I', a plain upright stroke, so that added boldness
    // or slant shows directly as extra columns.
    auto widthOf = [&](int32_t style, int32_t weight, int32_t angle) {
        ZemFontRequest request = Request(id, 72);
        request.style = style;
        request.weight = weight;
        request.italicAngle = angle;
        ZemGlyphImage image;
        EXPECT_EQ(cache.RenderChar(request, 'I', CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 0);
        const int width = image.width;
        ReleaseGlyphImage(image);
        return width;
    };
    const int regular = widthOf(0, 400, 0);
    // 72 px: an em of 4608 in 26.6 units, 4608 / 72 * 3 = 192, three pixels.
    EXPECT_NEAR(widthOf(1, 700, 0) - regular, 3, 1);
    // The italic style alone changes nothing at angle 0: the shear comes from italicAngle.
    EXPECT_EQ(widthOf(2, 400, 0), regular);
    // 'I' stands about 52 pixels tall: tan 12 degrees adds about 11.
    EXPECT_NEAR(widthOf(2, 400, 12) - regular, 11, 2);
}

TEST_F(FontCacheTest, OutlinesCloseEveryFigureBeforeMoving)
{
    const int32_t id = SystemFont(u"DejaVu Sans");
    const ReferenceImage reference = RenderWithFreeType(kDejaVuSans, 0, 'O', 50);
    RecordingSink sink;
    // The matrix only moves the outline, by 100 and 200, so the bounds checked below also prove
    // that the translation is applied.
    ASSERT_EQ(cache.CharOutline(Request(id, 50), 'O', &sink, CFloatMatrix(1, 0, 0, 1, 100, 200), true, false), 0);
    ASSERT_GE(sink.steps.size(), 4u);
    // A close comes even before the first move, when no figure is open yet. A sink therefore has
    // to accept a close with nothing to close.
    EXPECT_EQ(sink.steps.front().verb, 'Z');
    EXPECT_EQ(sink.steps.back().verb, 'Z');
    int moves = 0;
    for (size_t i = 0; i < sink.steps.size(); ++i)
        if (sink.steps[i].verb == 'M') {
            ++moves;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(sink.steps[i - 1].verb, 'Z');
        }
    // 'O' has two contours, the outer ring and the hole.
    EXPECT_EQ(moves, 2);
    // The outline lies within the rendered image's pixels, y downwards.
    EXPECT_NEAR(sink.minX, 100 + reference.left, 1.0);
    EXPECT_NEAR(sink.maxX, 100 + reference.left + reference.width, 1.0);
    // top counts upwards from the baseline while the sink's y grows downwards, so the upper edge
    // is 200 - top and the lower edge lies rows further down. One pixel of slack covers the
    // image's rounding out to whole pixels.
    EXPECT_NEAR(sink.minY, 200 - reference.top, 1.0);
    EXPECT_NEAR(sink.maxY, 200 - reference.top + reference.rows, 1.0);
}

TEST_F(FontCacheTest, MissingFontsDrawWithDefaultFacesByCharacter)
{
    // No font was loaded under 77. Selecting it still succeeds, but marks the ID as missing and
    // leaves the choice of face to each character.
    ZemFontRequest request = Request(77, 20);
    ASSERT_EQ(cache.SelectFont(request), 0);
    EXPECT_TRUE(cache.IsMissingFont(77));
    EXPECT_NE(cache.GetGlyphIndex(request, 'A', nullptr), 0);
    // The lookup itself changes the current font: 'A' switches to default face -10000 and the
    // Chinese character to -10001. Code that relies on the current font must select it again after
    // such a lookup.
    EXPECT_EQ(cache.GetCurrentFontId(), -10000);
    EXPECT_NE(cache.GetGlyphIndex(request, 0x4E2D, nullptr), 0);
    EXPECT_EQ(cache.GetCurrentFontId(), -10001);
    // The switch to a default face does not turn 77 into a loaded font; it stays missing, and the
    // next character chooses again.
    EXPECT_TRUE(cache.IsMissingFont(77));
    ZemGlyphImage image;
    ASSERT_EQ(cache.RenderChar(request, 0x4E2D, CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 0);
    EXPECT_GT(image.width, 0);
    ReleaseGlyphImage(image);
}

TEST_F(FontCacheTest, FaceMetricsOfMissingFontsComeFromTheMaskedDefaults)
{
    auto ascender = [&](int32_t id) {
        double value = 0;
        EXPECT_EQ(cache.GetAscender(Request(id, 20), value), 0);
        return value;
    };
    ZemFontRequest missing = Request(78, 20);
    // Selecting first makes the cache record 78 as missing, so that its metrics are taken from the
    // default faces.
    ASSERT_EQ(cache.SelectFont(missing), 0);
    const double arial = ascender(-10000), simsun = ascender(-10001);
    // If the two defaults had equal ascenders, the comparisons below could not tell which face
    // answered.
    EXPECT_NE(arial, simsun);
    EXPECT_DOUBLE_EQ(ascender(78), simsun);
    cache.SetDefaultMask(1);
    EXPECT_DOUBLE_EQ(ascender(78), arial);
    // Mask 3 takes in both default faces. The larger ascender and the smaller descender are used,
    // so that a line has room for glyphs from either face.
    cache.SetDefaultMask(3);
    EXPECT_DOUBLE_EQ(ascender(78), std::max(arial, simsun));
    double descender = 0, arialDescender = 0, simsunDescender = 0;
    ASSERT_EQ(cache.GetDescender(Request(-10000, 20), arialDescender), 0);
    ASSERT_EQ(cache.GetDescender(Request(-10001, 20), simsunDescender), 0);
    ASSERT_EQ(cache.GetDescender(missing, descender), 0);
    EXPECT_DOUBLE_EQ(descender, std::min(arialDescender, simsunDescender));
    cache.SetDefaultMask(0);
    double value = 0;
    // With mask 0 there is no face left to ask, and the call reports failure with 1 instead of
    // giving a zero height.
    EXPECT_EQ(cache.GetAscender(missing, value), 1);
}

TEST_F(FontCacheTest, AutomaticIdsCountUpFromMinus9999)
{
    EXPECT_EQ(SystemFont(u"DejaVu Sans"), -9999);
    // A second lookup of the same name returns the ID already given and uses up no new one, which
    // is why the next name gets -9998.
    EXPECT_EQ(SystemFont(u"DejaVu Sans"), -9999);
    EXPECT_EQ(SystemFont(u"Liberation Serif"), -9998);
    const int32_t unknown = SystemFont(u"No Such Face Qzx");
    // A name that matches no installed face still takes the next number; the ID is valid but
    // marked missing, so text in it is drawn with the default faces.
    EXPECT_EQ(unknown, -9997);
    EXPECT_TRUE(cache.IsMissingFont(unknown));
}

TEST_F(FontCacheTest, VerticalFormsEqualTheVertSubstitutionsOfGsub)
{
    const std::vector<uint32_t> codes = {'A', 0x4E2D, 0x3001, 0x3002, 0x2026, 0xFF0C, 0x300C, 0xFF08, 0x2014};
    const auto reference = ReadReference(kUming, 0, 24, codes);
    ASSERT_EQ(reference.size(), codes.size());
    const int32_t id = FileFont(500, kUming, 0);
    int substitutions = 0;
    for (uint32_t code : codes) {
        bool substituted = false;
        // GetGlyphIndex gives the vertical form where the font has one and says so through the
        // flag. CharToGlyph, called below for the same code, keeps to the upright glyph.
        const int32_t glyph = cache.GetGlyphIndex(Request(id, 24), code, &substituted);
        const ReferenceChar& ref = reference.at(code);
        // A negative vertical entry in the reference means that the font has no substitute for
        // this code, so the ordinary glyph is expected.
        EXPECT_EQ(glyph, ref.vertical >= 0 ? ref.vertical : ref.glyph) << code;
        EXPECT_EQ(substituted, ref.vertical >= 0) << code;
        substitutions += substituted;
        ASSERT_TRUE(cache.SelectFontById(id));
        EXPECT_EQ(int(cache.CharToGlyph(code, false, nullptr)), ref.glyph) << code;
    }
    // Without this the test would also pass on a font that substitutes nothing.
    EXPECT_GE(substitutions, 2);
}

TEST_F(FontCacheTest, FacesDroppedByTheCacheManagerReopen)
{
    // More faces than the cache manager keeps open (6).
    const char* files[] = {kDejaVuSans,
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"};
    std::vector<std::vector<uint8_t>> first;
    // The first pass loads and draws all eight faces and keeps their pixels. The second draws them
    // in the same order without loading, so by the time a face comes round again seven others have
    // been used and it has to be reopened from what the cache remembers.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(files); ++i) {
            const int32_t id = int32_t(i) + 1;
            if (pass == 0)
                FileFont(id, files[i], 0);
            ZemGlyphImage image;
            // Each face has its own size, 20 to 27, so drawing with a wrong face or a left-over
            // size changes the pixels.
            ASSERT_EQ(cache.RenderChar(Request(id, 20 + int(i)), 'a', CFloatMatrix(), true, false, 0, &image, nullptr,
                                       nullptr),
                      0);
            if (pass == 0)
                first.push_back(ImagePixels(image));
            else
                EXPECT_EQ(ImagePixels(image), first[i]) << files[i];
            ReleaseGlyphImage(image);
        }
    ASSERT_TRUE(cache.SelectFontById(3));
    cache.RemoveFont(3);
    // Removing the selected font leaves no selection, shown as -1. Its name and ID are gone, while
    // the other fonts can still be selected.
    EXPECT_EQ(cache.GetCurrentFontId(), -1);
    EXPECT_FALSE(cache.SelectFontById(3));
    EXPECT_TRUE(cache.GetFaceName(3).IsEmpty());
    EXPECT_TRUE(cache.SelectFontById(4));
}

TEST_F(FontCacheTest, MemoryFacesKeepTheirBytesAndAnswerFromTheirCodeMap)
{
    auto bytes = FileBytes(kDejaVuSans);
    ASSERT_GT(bytes->size(), 1000u);
    const uint8_t* data = bytes->data();
    const size_t size = bytes->size();
    ASSERT_EQ(cache.LoadFaceMemory(42, u"Embedded", bytes, data, size, nullptr), 0);
    const ReferenceImage reference = RenderWithFreeType(kDejaVuSans, 0, 'k', 26);
    // The test gives up its own reference. FreeType reads memory fonts in place, so the drawing
    // below needs the cache to have kept the bytes alive.
    bytes.reset();
    // Crowd the face out of the cache manager, then draw from it again.
    for (int32_t id = 1; id <= 7; ++id) {
        FileFont(id, kDejaVuSans, 0);
        ASSERT_TRUE(cache.SelectFontById(id));
    }
    ZemGlyphImage image;
    ASSERT_EQ(cache.RenderChar(Request(42, 26), 'k', CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 0);
    EXPECT_EQ(ImagePixels(image), reference.pixels);
    ReleaseGlyphImage(image);
    EXPECT_EQ(cache.GetFaceName(42), CWideString(u"Embedded"));

    // A code map answers alone: the code it maps, nothing else.
    const auto reference36 = ReadReference(kDejaVuSans, 0, 10, {'A'});
    const int glyphA = reference36.at('A').glyph;
    auto again = FileBytes(kDejaVuSans);
    // Maps a Chinese character to the glyph of 'A'. The font's own table knows 'A' but is not
    // consulted, so 'A' itself gives glyph 0, as does the neighbouring code 4E2E.
    const std::vector<std::pair<int32_t, int32_t>> map = {{0x4E2D, glyphA}, {0x20, 3}};
    ASSERT_EQ(cache.LoadFaceMemory(43, u"Mapped", again, again->data(), again->size(), &map), 0);
    ASSERT_TRUE(cache.SelectFontById(43));
    EXPECT_EQ(int(cache.CharToGlyph(0x4E2D, false, nullptr)), glyphA);
    EXPECT_EQ(cache.CharToGlyph('A', false, nullptr), 0u);
    EXPECT_EQ(cache.CharToGlyph(0x4E2E, false, nullptr), 0u);
}

TEST_F(FontCacheTest, BadFacesAndSizesFailCleanly)
{
    auto garbage = std::make_shared<std::vector<uint8_t>>(4096, uint8_t(0x5A));
    EXPECT_EQ(cache.LoadFaceMemory(60, u"Bad", garbage, garbage->data(), garbage->size(), nullptr), 1);
    // The pointer is valid but the length is 0, which must be refused just like bytes that are no
    // font.
    EXPECT_EQ(cache.LoadFaceMemory(61, u"Empty", garbage, garbage->data(), 0, nullptr), 1);
    // A truncated font: FreeType refuses it or its glyphs, never crashes.
    auto cut = FileBytes(kDejaVuSans);
    cut->resize(cut->size() / 3);
    // Either result is accepted here; the test only asks that nothing crashes. ReleaseGlyphImage
    // runs whether or not the drawing worked, so it must cope with an image that was never filled.
    if (cache.LoadFaceMemory(62, u"Cut", cut, cut->data(), cut->size(), nullptr) == 0) {
        ZemGlyphImage image;
        cache.RenderChar(Request(62, 20), 0x416, CFloatMatrix(), true, false, 0, &image, nullptr, nullptr);
        ReleaseGlyphImage(image);
    }
    EXPECT_EQ(cache.LoadFaceFile(63, u"/nonexistent/font.ttf", -1), 1);
    const int32_t id = SystemFont(u"DejaVu Sans");
    ZemGlyphImage image;
    // Three requests with no usable image, each failing with 1: a size far too large, a size of 0,
    // and a matrix that squeezes the glyph to a point.
    EXPECT_EQ(cache.RenderChar(Request(id, 1e7), 'A', CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 1);
    EXPECT_EQ(cache.RenderChar(Request(id, 0), 'A', CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 1);
    EXPECT_EQ(cache.RenderChar(Request(id, 20), 'A', CFloatMatrix(0, 0, 0, 0, 0, 0), true, false, 0, &image, nullptr,
                               nullptr),
              1);
    RecordingSink sink;
    // An outline needs no bitmap, so a size of 20,000 still succeeds.
    EXPECT_EQ(cache.CharOutline(Request(id, 2e4), 'A', &sink, CFloatMatrix(), true, false), 0);
}

TEST_F(FontCacheTest, GlyphsReachingFarPastTheirEmGetNoImage)
{
    // "A" spans 2,000 ems: its bitmap would hold a billion pixels.
    const std::string path = ::testing::TempDir() + "far_glyph.ttf";
    // The font is generated by a script, so the test needs Python at this path. The macro and the
    // text after it are joined by the compiler into one literal before the additions take place.
    const std::string command =
        std::string("/usr/bin/python3 ") + DRAVO_TEST_DATA "/far_glyph_font.py " + path;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(cache.LoadFaceFile(64, wide.c_str(), 0), 0);
    for (const bool antialias : {true, false}) {
        ZemGlyphImage image;
        // At 18 pixels per em, 2,000 ems are 36,000 pixels, and a square of that side has about
        // 1.3 billion. The limit has to act on the glyph's real extent, as the requested size is
        // quite ordinary.
        EXPECT_EQ(cache.RenderChar(Request(64, 18), 'A', CFloatMatrix(), antialias, false, 0, &image, nullptr,
                                   nullptr),
                  1);
        // The refusal concerns one glyph, not the face: 'B' from the same font is drawn straight
        // afterwards.
        ASSERT_EQ(cache.RenderChar(Request(64, 18), 'B', CFloatMatrix(), antialias, false, 0, &image, nullptr,
                                   nullptr),
                  0);
        EXPECT_GT(image.width, 0);
        ReleaseGlyphImage(image);
    }
    RecordingSink sink;
    // The outline of the same glyph is still delivered, so a caller can fill it as a path when no
    // image is to be had.
    EXPECT_EQ(cache.CharOutline(Request(64, 18), 'A', &sink, CFloatMatrix(), true, false), 0);
    std::remove(path.c_str());
}

}  // namespace

namespace {

TEST_F(FontCacheTest, ForgottenResourcesDropTheirFacesAtTheNextSelection)
{
    FileFont(5, kDejaVuSans, 0);
    ASSERT_TRUE(cache.SelectFontById(5));
    // Nothing is registered for 5: forgetting someone else's font changes nothing.
    cache.ForgetFontResource(5, reinterpret_cast<const CQuirFont*>(&cache));
    EXPECT_TRUE(cache.SelectFontById(5));
    // Removal is only noted here. The face keeps its name until the next selection, which drops it
    // before selecting the other font, so the order of the following four checks matters.
    cache.RemoveFontResource(5);
    EXPECT_FALSE(cache.GetFaceName(5).IsEmpty());
    ASSERT_TRUE(cache.SelectFontById(-10000));
    EXPECT_TRUE(cache.GetFaceName(5).IsEmpty());
    EXPECT_FALSE(cache.SelectFontById(5));
}

TEST_F(FontCacheTest, DefaultFacesOfTheThreeCharsetsCanBeReplaced)
{
    EXPECT_EQ(CWideString(DefaultFaceForCharset(0)), CWideString(u"Arial"));
    EXPECT_EQ(CWideString(DefaultFaceForCharset(134)), CWideString(u"SimSun"));
    EXPECT_EQ(CWideString(DefaultFaceForCharset(136)), CWideString(u"MingLiu"));
    // Charsets without a name of their own, such as 128, still get a face name and never null.
    EXPECT_NE(DefaultFaceForCharset(128), nullptr);
    SetDefaultFaceForCharset(u"DejaVu Sans", &cache, 0);
    EXPECT_EQ(CWideString(DefaultFaceForCharset(0)), CWideString(u"DejaVu Sans"));
    // Replacing a default face clears the selection, so a caller must select a font again before
    // asking for glyphs.
    EXPECT_EQ(cache.GetCurrentFontId(), -1);
    const auto reference = ReadReference(kDejaVuSans, 0, 20, {0x416});
    // -10000 is the default face of charset 0. Its glyph number for this Cyrillic letter now
    // matches DejaVu Sans, which shows that the new face was opened and not just its name stored.
    ASSERT_TRUE(cache.SelectFontById(-10000));
    EXPECT_EQ(int(cache.CharToGlyph(0x416, false, nullptr)), reference.at(0x416).glyph);
    // Neither call may change anything: the first names a face that is not installed, the second a
    // charset that is not one of the three.
    SetDefaultFaceForCharset(u"No Such Face Qzx", &cache, 0);
    SetDefaultFaceForCharset(u"Liberation Sans", &cache, 130);
    EXPECT_EQ(CWideString(DefaultFaceForCharset(0)), CWideString(u"DejaVu Sans"));
    // The names are read without a cache, so they outlive this test's fixture. Arial is put back
    // for the tests that run after this one in the same process.
    SetDefaultFaceForCharset(u"Arial", &cache, 0);
    EXPECT_EQ(CWideString(DefaultFaceForCharset(0)), CWideString(u"Arial"));
}

}  // namespace

namespace {

TEST_F(FontCacheTest, SystemFontResourcesTakeTheirStyledFileAndSimulateTheRest)
{
    // -1 in Italic or Weight means the style is on, 0 that it is off. DejaVu Sans has a file for
    // each combination listed, so nothing is left to simulate. The ending in the name matters:
    // "DejaVuSans.ttf" is not contained in "DejaVuSans-Bold.ttf".
    const struct {
        int32_t italic, weight;
        const char* family;
        int32_t simulate;
    } cases[] = {{0, -1, "DejaVuSans-Bold.ttf", 0}, {-1, -1, "DejaVuSans-BoldOblique.ttf", 0},
                 {0, 0, "DejaVuSans.ttf", 0}};
    int32_t id = 20;
    for (const auto& c : cases) {
        CQuirFont font;
        // Each case has its own ID, 21 to 23, so that no face loaded for an earlier case can
        // answer for it.
        font.ID = ++id;
        font.FontName = u"DejaVu Sans";
        font.Italic = c.italic;
        font.Weight = c.weight;
        cache.RegisterFontResource(font.ID, &font);
        // The first round has to load the file, the second finds the font already known. Both must
        // report the same style and file.
        for (int round = 0; round < 2; ++round) {
            ZemFontRequest request;
            MakeFontRequest(request, &font);
            request.size = 12;
            ASSERT_EQ(cache.SelectFont(request), 0);
            EXPECT_FALSE(cache.IsMissingFont(font.ID));
            // After SelectFont the request holds the style still to be simulated. If bold stayed
            // set with the bold file in use, the strokes would be thickened twice.
            EXPECT_EQ(request.style, c.simulate) << c.family << " " << round;
            CWideString path;
            int32_t face = -1;
            ASSERT_EQ(cache.GetFaceFile(request, path, face), 0);
            const std::u16string wide = path.GetText();
            EXPECT_NE(wide.find(std::u16string(c.family, c.family + std::strlen(c.family))), std::u16string::npos)
                << c.family;
        }
        // The cache was given the address of a local object, so the registration must end before
        // font goes out of scope.
        cache.RemoveFontResource(font.ID);
    }
}

}  // namespace
