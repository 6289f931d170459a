// Helpers the engines share: extensions and image formats, the engine
// table, encodings, natural order, matrices, the coordinate converter and
// the FreeType holders.
#include <cmath>

#include "CoreTestSupport.h"
#include "core/CoordConverter.h"
#include "core/EngineTable.h"
#include "core/Extensions.h"
#include "core/FreeTypeHolders.h"
#include "core/ImageReduce.h"
#include "core/MatrixHelpers.h"
#include "core/NaturalCompare.h"
#include "core/OlderContainer.h"
#include "platform/SystemFonts.h"

namespace {

// Only the text after the last dot counts, so "a.tar.gz" matches "gz" but not "tar.gz", and a name
// without a dot matches nothing. A null on either side gives false. The three-character path "a.b"
// is false too, although its tail is the same.
TEST(Extensions, HasExtensionComparesTheWholeTailWithoutCase)
{
    struct Case {
        const char16_t* path;
        const char16_t* ext;
        bool result;
    };
    const Case cases[] = {
        {u"C:\\a.Quir", u"quir", true}, {u"/b/a.quirx", u"quir", false}, {u"a.b", u"b", false},
        {u"abc", u"c", false},          {u"x/a.pdf", u"PDF", true},      {u"a.tar.gz", u"tar.gz", false},
        {u"a.tar.gz", u"gz", true},     {u"noext", u"noext", false},
        {nullptr, u"pdf", false},       {u"x.pdf", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.ext), c.result) << (c.path ? U8(c.path) : "null");
    // The path has 1 + 300 + 4 = 305 characters. Its tail matches, yet the answer is false: length
    // alone can rule a path out.
    std::u16string longPath = std::u16string(u"/").append(300, u'a').append(u".pdf");
    EXPECT_FALSE(HasExtension(longPath.c_str(), u"pdf"));
}

TEST(Extensions, ImageFormatsAndExtensions)
{
    EXPECT_EQ(ImageFormatFromExtension(u"a.PNG"), kImageFormatPng);
    EXPECT_EQ(ImageFormatFromExtension(u"a.jpeg"), kImageFormatJpeg);
    EXPECT_EQ(ImageFormatFromExtension(u"a.tiff"), kImageFormatTiff);
    EXPECT_EQ(ImageFormatFromExtension(u"a.tif"), kImageFormatTiff);
    EXPECT_EQ(ImageFormatFromExtension(u"a.bmp"), kImageFormatBmp);
    // An extension without a format of its own and a name with no extension both end as JPEG, so a
    // JPEG answer does not prove that the name said so.
    EXPECT_EQ(ImageFormatFromExtension(u"scan.gif"), kImageFormatJpeg);
    EXPECT_EQ(ImageFormatFromExtension(u"none"), kImageFormatJpeg);
    EXPECT_TRUE(IsImageExtension(u".JPEG"));
    EXPECT_TRUE(IsImageExtension(u".bmp"));
    // The dot is part of the argument here, and .tif is not accepted even though
    // ImageFormatFromExtension knows it.
    EXPECT_FALSE(IsImageExtension(u".tif"));
    EXPECT_FALSE(IsImageExtension(u"png"));
    EXPECT_EQ(std::u16string(ExtensionOfImageFormat(kImageFormatTiff)), u"tif");
    // GIF has no extension to give, so callers must check for null before they build a name from
    // the result.
    EXPECT_EQ(ExtensionOfImageFormat(kImageFormatGif), nullptr);
}

TEST(EngineTable, TheExtensionChoosesTheEngine)
{
    struct Case {
        const char16_t* path;
        EngineKind kind;
    };
    // The last extension decides: "archive.tar.gz" is looked up as gz and finds no engine. A dot
    // in a folder name does not count, as "dir.pdf/file" shows.
    const Case cases[] = {
        {u"Sample.TXT", EngineKind::Text},   {u"a.pdf", EngineKind::Pdf},      {u"a.ZID", EngineKind::Pdf},
        {u"a.tmp", EngineKind::Pdf},         {u"a.htm", EngineKind::Html},     {u"a.html", EngineKind::Html},
        {u"a.tif", EngineKind::Tiff},        {u"a.TIFF", EngineKind::Tiff},    {u"a.djvu", EngineKind::Djvu},
        {u"a.jpeg", EngineKind::Image},      {u"a.Png", EngineKind::Image},    {u"a.epub", EngineKind::Epub},
        {u"a.rar", EngineKind::Archive},     {u"a.zip", EngineKind::Archive},  {u"archive.tar.gz", EngineKind::None},
        {u"noextension", EngineKind::None},  {u"dir.pdf/file", EngineKind::None}, {u"a.doc", EngineKind::None},
        {nullptr, EngineKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineKindForPath(c.path), c.kind) << (c.path ? U8(c.path) : "null");
}

TEST(ImageEncoding, TheBitDepthChoosesTheOptionAndTheTableTheEncoding)
{
    struct Case {
        int32_t depth;
        int32_t type;
        ImageEncoding expected;
    };
    // Put into the output before each call. A type outside the table must leave these values alone
    // while the call still returns true.
    const ImageEncoding unchanged{-1, -1, -1};
    // The table depends on the depth as well as the type: type 3 gives {0, 0, 0} at depth 1 but
    // {2, 13, 2} at depth 8. Type 4 has an entry at depths 8 and 24 and none at depth 1.
    const Case cases[] = {
        {1, 0, {3, 18, 4096}}, {1, 1, {3, 18, 8192}}, {1, 2, {2, 13, 2}}, {1, 3, {0, 0, 0}}, {1, 4, unchanged},
        {8, 0, {1, 2, 128}},   {8, 1, {1, 2, 512}},   {8, 2, {1, 2, 2048}}, {8, 3, {2, 13, 2}}, {8, 4, {0, 0, 0}},
        {24, 0, {1, 2, 128}},  {32, 3, {2, 13, 2}},   {24, 4, {0, 0, 0}},   {24, 9, unchanged}, {4, -1, unchanged},
    };
    int bitmap = 0;
    for (const Case& c : cases) {
        ConvertOptions options;
        // Depth 1 reads the mono option, depth 8 the gray one and other depths the colour one. The
        // two options that do not apply get 99, a type no row uses, so that reading the wrong one
        // shows.
        options.MonoImageType = c.depth == 1 ? c.type : 99;
        options.GrayImageType = c.depth == 8 ? c.type : 99;
        options.ColorImageType = c.depth != 1 && c.depth != 8 ? c.type : 99;
        ImageEncoding out = unchanged;
        ASSERT_TRUE(ChooseImageEncoding(&bitmap, c.depth, &options, out));
        EXPECT_EQ(out.kind, c.expected.kind) << c.depth << "/" << c.type;
        EXPECT_EQ(out.format, c.expected.format) << c.depth << "/" << c.type;
        EXPECT_EQ(out.flags, c.expected.flags) << c.depth << "/" << c.type;
    }
    ConvertOptions options;
    ImageEncoding out{};
    EXPECT_FALSE(ChooseImageEncoding(nullptr, 24, &options, out));
    EXPECT_FALSE(ChooseImageEncoding(&bitmap, 24, nullptr, out));
}

TEST(NaturalOrder, DigitRunsCompareAsNumbers)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    // Runs of equal value are told apart by their leading zeros, the longer run first: "a01"
    // before "a1", "x00" before "x0". When the runs are the same, the text after them decides, so
    // "img12.png" follows "img12.jpg". Null sorts before "a".
    const Case cases[] = {
        {u"page2", u"page10", -1}, {u"page10", u"page2", 1}, {u"a01", u"a1", -1},  {u"a1", u"a01", 1},
        {u"a1b", u"a1b", 0},       {u"a1b", u"a1c", -1},     {u"a", u"ab", -1},    {u"b", u"a9", 1},
        {u"x007", u"x7", -1},      {u"x0", u"x00", 1},       {u"10", u"9", 1},     {u"", u"", 0},
        {nullptr, u"a", -1},       {u"img12.png", u"img12.jpg", 1},
    };
    for (const Case& c : cases) {
        int32_t result = NaturalCompare(c.a, c.b);
        // Only the sign of the result is the contract, so its size is dropped before comparing.
        int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.sign) << (c.a ? U8(c.a) : "null") << " vs " << U8(c.b);
    }
}

TEST(Matrices, InvertDecomposeAndCompose)
{
    const double m[6] = {2, 0.5, -1, 3, 10, 20};
    double inverse[6];
    ASSERT_TRUE(InvertMatrix(m, inverse));
    double x = 4, y = -2;
    // TransformPoint changes x and y in place, so the second call starts from the result of the
    // first and must lead back to (4, -2).
    TransformPoint(x, y, m);
    TransformPoint(x, y, inverse);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, -2, 1e-9);
    // The determinant is 1 * 1.00001 - 1 * 1 = 0.00001. That is not zero, but it is small enough
    // to be refused, and a refused inversion must not write to its output.
    const double flat[6] = {1, 1, 1, 1.00001, 0, 0};
    double untouched[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(InvertMatrix(flat, untouched));
    EXPECT_EQ(untouched[0], 7);
    const float mf[6] = {2, 0, 0, 4, 1, 1};
    float invf[6];
    ASSERT_TRUE(InvertMatrixFloat(mf, invf));
    EXPECT_FLOAT_EQ(invf[0], 0.5f);
    EXPECT_FLOAT_EQ(invf[5], -0.25f);

    double scale, angle, shear, ratio, tx, ty;
    // Composing the six parts again must give the matrix back. The result is in floats, hence the
    // wider tolerance of 1e-4.
    DecomposeMatrix(m, scale, angle, shear, ratio, tx, ty);
    float back[6];
    ComposeMatrix(scale, angle, shear, ratio, tx, ty, back);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back[i], m[i], 1e-4) << i;
    EXPECT_NEAR(scale, std::hypot(2.0, 0.5), 1e-12);

    // The first two entries are zero, so there is no length to divide by and no direction to
    // measure. The parts then take neutral values: ratio 1, shear 0, angle 0.
    const double degenerate[6] = {0, 0, 0, 2, 0, 0};
    DecomposeMatrix(degenerate, scale, angle, shear, ratio, tx, ty);
    EXPECT_EQ(ratio, 1.0);
    EXPECT_EQ(shear, 0.0);
    EXPECT_NEAR(angle, 0.0, 1e-12);

    float sr[6];
    // A quarter turn moves the scales 2 and 3 off the diagonal, and the minus sign on the entry at
    // index 1 fixes the direction of rotation.
    MakeScaleRotateMatrix(2, 3, M_PI / 2, 5, 6, sr);
    EXPECT_NEAR(sr[0], 0, 1e-6);
    EXPECT_NEAR(sr[1], -2, 1e-6);
    EXPECT_NEAR(sr[2], 3, 1e-6);
    EXPECT_NEAR(sr[3], 0, 1e-6);
    EXPECT_EQ(sr[4], 5);
    // X lengths scale by hypot(3, 4) = 5, so 2 becomes 10. Y lengths scale by hypot(0, 2) = 2, and
    // the sign of -1 is dropped.
    const double scaled[6] = {3, 4, 0, 2, 0, 0};
    EXPECT_DOUBLE_EQ(ScaledLengthX(scaled, 2), 10);
    EXPECT_DOUBLE_EQ(ScaledLengthY(scaled, -1), 2);
    EXPECT_DOUBLE_EQ(PointsToMillimetres(72), 25.4);
    // The checks sit on both sides of each limit: 0x0FFF is not above, 0x1000 is, and the
    // surrogates include both 0xD800 and 0xDFFF.
    EXPECT_FALSE(IsAboveU0FFF(0x0FFF));
    EXPECT_TRUE(IsAboveU0FFF(0x1000));
    EXPECT_FALSE(IsNotSurrogate(0xD800));
    EXPECT_FALSE(IsNotSurrogate(0xDFFF));
    EXPECT_TRUE(IsNotSurrogate(0xE000));
}

TEST(CoordConverter, ShiftsFlipsAndScales)
{
    CCoordConverter converter;
    // x becomes (5 + 10) * 2 = 30, and y is flipped within the height: (100 - 5 - 20) * 2 = 150.
    converter.SetFrame(100, 10, 20, 2);
    double x = 5, y = 5;
    converter.ConvertPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 30);
    EXPECT_DOUBLE_EQ(y, 150);
    // With zeros in the frame only the scale acts: 4 becomes 2 and 8 becomes 4, with no change of
    // sign.
    converter.SetFrame(0, 0, 0, 0.5);
    double rect[4] = {2, 4, 6, 8};
    converter.ConvertRect(rect);
    EXPECT_DOUBLE_EQ(rect[1], 2);
    EXPECT_DOUBLE_EQ(rect[3], 4);

    // After the step flagged true, DeltaX is the whole x of the next point, 4, and not 4 - 1 = 3.
    converter.Step(0, 1, 1, true);
    converter.Step(1, 4, 5, false);
    EXPECT_DOUBLE_EQ(converter.DeltaX(), 4);
    EXPECT_DOUBLE_EQ(converter.CurrentY(), 5);
    // Kind 6 ignores the point it is given and returns to the starting point (1, 1), so the deltas
    // are -3 and -4.
    converter.Step(6, 0, 0, false);
    EXPECT_DOUBLE_EQ(converter.DeltaX(), 1 - 4);
    EXPECT_DOUBLE_EQ(converter.DeltaY(), 1 - 5);
    EXPECT_DOUBLE_EQ(converter.CurrentX(), 1);
    EXPECT_EQ(converter.Kind(), 6);
}

TEST(FreeType, FacesMeasureAndMapCharacters)
{
    std::u16string file = platform::MatchSystemFont(u"DejaVu Sans");
    if (file.empty())
        GTEST_SKIP() << "no installed font";
    // Declared before the faces so that it is destroyed after them: a FreeType face must not
    // outlive its library.
    FreeTypeLibraryHolder library;
    ASSERT_TRUE(library.Init());
    FreeTypeFace face(library.Get());
    ASSERT_TRUE(face.OpenFile(U8(file)));
    uint32_t glyph = face.MapUnicode(u'A');
    EXPECT_NE(glyph, 0u);
    double advance = face.GetAdvance(glyph, 10.0);
    EXPECT_GT(advance, 1.0);
    EXPECT_LT(advance, 10.0);
    // Glyph 0 is FreeType's answer for a character the font does not map.
    EXPECT_EQ(face.MapUnicode(0x10FFFD), 0u);
    face.Close();
    // A closed face measures 0 instead of reaching for the font it has released.
    EXPECT_EQ(face.GetAdvance(glyph, 10.0), 0.0);
    FreeTypeFace bad(library.Get());
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(bad.OpenMemory(junk, sizeof junk));
    EXPECT_FALSE(bad.OpenFile("/nonexistent.ttf"));
}

TEST(OlderContainer, TheVersionComesFromTheLibrary)
{
    // The folder is a setting shared by the whole process, which is why the test clears it again
    // at the end.
    SetOlderContainerFolder(QUIRCORE_FAKES_DIR);
    uint8_t major = 0, minor = 0;
    EXPECT_TRUE(GetZidVersion(u"/x/book.zid", major, minor));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 1);
    // The second lookup must fail although the first one worked, so an earlier answer may not be
    // kept across a change of folder.
    SetOlderContainerFolder("/nonexistent-folder");
    EXPECT_FALSE(GetZidVersion(u"/x/book.zid", major, minor));
    SetOlderContainerFolder("");
}

}  // namespace
