// PDF sources through ConvertFileToQUIR: fixtures made by make_pdf.py and
// TeX documentation PDFs, each book read back by the independent readers and
// checked by pdf_book.py against pdfinfo, pdftotext -raw, pdfimages and
// pikepdf.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../CoreTestSupport.h"
#include "dravo_test/ThreadCount.h"
#include "../fonts/GlyphCoverage.h"
#include "core/ConvertCallbacks.h"
#include "engines/RasterBitmap.h"
#include "engines/pdf/PdfEngine.h"
#include "engines/pdf/PdfImagePixels.h"
#include "hul/HULKernel.h"
#include "hul/PdfDib.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"
#include "quircore/ResultCodes.h"
#include "dravo_test/ScopedEnv.h"

namespace {

constexpr const char* kTexDocs = "/usr/share/doc/texlive-doc/";

std::unique_ptr<ConvertOptions> Subset(int32_t subset, int32_t version)
{
    auto options = std::make_unique<ConvertOptions>();
    options->QUIRFileType = subset;
    options->QUIRVersion = version;
    return options;
}

class PdfEngineTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InitQUIRCoreDLL();
        int status = -1;
        const std::string out = CopyScriptFixtures("conversion-core/tests/pdf/make_pdf.py", m_folder, &status);
        ASSERT_EQ(status, 0) << out;
    }
    void TearDown() override
    {
        DestroyQUIRCoreDLL();
        CoreTest::TearDown();
    }

    int ConvertPath(const std::string& source, const std::string& output, ConvertOptions* options, int32_t first = 1,
                    int32_t last = -1, int32_t firstNumber = 1, CZulEstimateEngine* sink = nullptr)
    {
        return ConvertRecorded(source, output, options, first, last, firstNumber, sink, recorder);
    }
    std::string Messages() const { return recorder.Listing(); }
    bool HasErrorMessage() const { return recorder.HasError(); }

    // Converts pages first..last of the PDF on `threads` threads
    // (DRAVO_THREADS) into the book `name`-`threads`.quir; book_listing.py's
    // listing of it (with `flags`), empty when the conversion or the listing
    // fails (the failure reported).
    std::string ListingOnThreads(const std::string& pdf, const std::string& name, const char* threads,
                                 const char* flags = "", int32_t first = 1, int32_t last = -1)
    {
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        auto options = Subset(0, 2);
        const std::string book = BookOnThreads(name, threads);
        const int converted = ConvertPath(pdf, book, options.get(), first, last);
        EXPECT_EQ(converted, 0) << Messages();
        if (converted != 0)
            return std::string();
        int status = -1;
        const std::string listing =
            ReadBookWith({"conversion-core/tests/engines/identity/book_listing.py"}, book, flags, &status, false);
        EXPECT_EQ(status, 0) << listing;
        return status == 0 ? listing : std::string();
    }
    std::string BookOnThreads(const std::string& name, const char* threads)
    {
        return Path(name + "-" + threads + ".quir");
    }

    // Converts pages first..last of the PDF and checks the book with
    // pdf_book.py; its output. With glyphs, also pdf_glyphs.py's output
    // (the programs it names lie in the folder "glyphs").
    std::string ConvertAndCheck(const std::string& pdf, ConvertOptions* options, int32_t first, int32_t last,
                                std::string* glyphs = nullptr)
    {
        const std::string output = Path("checked.quir");
        std::remove(output.c_str());
        EXPECT_EQ(ConvertPath(pdf, output, options, first, last), 0) << Messages();
        int status = -1;
        const std::string range = " '" + pdf + "' " + std::to_string(first) + " " + std::to_string(last);
        const std::string out = ReadBookWith({"conversion-core/tests/pdf/pdf_book.py",
                                              "conversion-core/tests/epub/epub_book.py",
                                              "conversion-core/tests/text/text_book.py"},
                                             output, range, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(recorder.pageEvents.size(), static_cast<size_t>(last - first + 1));
        if (glyphs)
            *glyphs = ReadGlyphs(output, pdf);
        std::remove(output.c_str());
        return out;
    }

    // pdf_glyphs.py's output on the book of the PDF; the programs it names lie in the folder "glyphs".
    std::string ReadGlyphs(const std::string& book, const std::string& pdf)
    {
        ::mkdir(Path("glyphs").c_str(), 0700);
        int status = -1;
        const std::string out =
            ReadBookWith({"conversion-core/tests/pdf/pdf_glyphs.py", "conversion-core/tests/text/text_book.py"}, book,
                         " '" + pdf + "' '" + Path("glyphs") + "'", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    CallbackRecorder recorder;
};

// The GLYPH lines of pdf_glyphs.py whose book glyph, drawn by FreeType at
// 100 px/em, matches none of its source glyphs (at most 2 pixels differ by
// more than a quarter); compared counts the lines.
std::vector<std::string> MismatchedGlyphs(const std::string& listing, int* compared)
{
    std::map<std::string, std::unique_ptr<GlyphFace>> faces;
    auto face = [&](const std::string& path) {
        std::unique_ptr<GlyphFace>& slot = faces[path];
        if (!slot) {
            const std::string bytes = ReadFile(path);
            slot = std::make_unique<GlyphFace>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        return slot->get();
    };
    std::vector<std::string> mismatched;
    *compared = 0;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag, book, characters, candidates;
        FT_UInt id = 0;
        if (!(fields >> tag >> book >> id >> characters >> candidates) || tag != "GLYPH")
            continue;
        ++*compared;
        FT_Face drawn = face(book);
        const GlyphCoverage glyph = drawn ? RenderGlyph(drawn, id) : GlyphCoverage{};
        bool same = false;
        std::istringstream list(candidates);
        std::string candidate;
        while (!same && std::getline(list, candidate, ',')) {
            const size_t colon = candidate.rfind(':');
            FT_Face source = colon == std::string::npos ? nullptr : face(candidate.substr(0, colon));
            if (!drawn || !source)
                continue;
            const std::string selector = candidate.substr(colon + 1);
            const FT_UInt index = selector.rfind("name=", 0) == 0
                                      ? FT_Get_Name_Index(source, selector.substr(5).c_str())
                                      : FT_UInt(std::strtoul(selector.c_str() + 6, nullptr, 10));
            same = CoverageDifference(RenderGlyph(source, index), glyph).first <= 2;
        }
        if (!same)
            mismatched.push_back(line);
    }
    return mismatched;
}

// The numbers of pdf_glyphs.py's line of that tag for a font name ("IDS": pairs, embedded, characters
// without an id; "MATCH": matched, unmatched); empty when there is none.
std::vector<int> GlyphFacts(const std::string& listing, const std::string& tag, const std::string& name)
{
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string found, ident, font;
        if (!(fields >> found) || found != tag || (tag == "IDS" && !(fields >> ident)) || !(fields >> font) ||
            font != name)
            continue;
        std::vector<int> values;
        for (int value = 0; fields >> value;)
            values.push_back(value);
        return values;
    }
    return {};
}

// The fonts of pdf_glyphs.py's IDS lines that are embedded and show characters without an id.
std::vector<std::string> EmbeddedFontsWithBareCharacters(const std::string& listing)
{
    std::vector<std::string> found;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag, ident, font;
        int ids = 0, embedded = 0, bare = 0;
        if ((fields >> tag >> ident >> font >> ids >> embedded >> bare) && tag == "IDS" && embedded == 1 && bare > 0)
            found.push_back(font);
    }
    return found;
}

TEST(PdfEngineHelpersTest, PageSizeTurnsWithRotationAndScalesWithTheUserUnit)
{
    const double letter[4] = {0, 0, 612, 792};
    const struct {
        int32_t rotate;
        double unit;
        double width, height;
    } cases[] = {{0, 1, 2159.0, 2794.0},   {90, 1, 2794.0, 2159.0}, {180, 1, 2159.0, 2794.0},
                 {270, 1, 2794.0, 2159.0}, {-90, 1, 2794.0, 2159.0}, {0, 2, 4318.0, 5588.0},
                 {0, 0, 2159.0, 2794.0}};
    for (const auto& c : cases) {
        double width = 0, height = 0;
        PdfPageSizeInBook(letter, c.rotate, c.unit, &width, &height);
        EXPECT_NEAR(width, c.width, 0.01) << c.rotate << " " << c.unit;
        EXPECT_NEAR(height, c.height, 0.01) << c.rotate << " " << c.unit;
    }
}

TEST(PdfEngineHelpersTest, ProgressReportFollowsTheRangeLength)
{
    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {8, 0}, {9, 2}, {12, 3}, {39, 9}, {40, 10}, {500, 10}};
    for (const auto& [count, after] : cases)
        EXPECT_EQ(PdfReportAfterPage(count), after) << count;
}

// The PNG of a picture's RGBA rows as the image library's route codes it: a
// 32-bit bitmap, bottom row first, through EncodeBitmap at the engine's level.
std::vector<uint8_t> PngThroughTheImageLibrary(const PdfRgbaImage& image)
{
    BitmapPtr bitmap(
        platform::fi::Allocate(static_cast<int>(image.width), static_cast<int>(image.height), 32, 0, 0, 0));
    std::vector<uint8_t> png;
    if (!bitmap)
        return png;
    for (int64_t y = 0; y < image.height; ++y) {
        BYTE* line = platform::fi::GetScanLine(bitmap.get(), static_cast<int>(image.height - 1 - y));
        const uint8_t* source = &image.pixels[static_cast<size_t>(y * image.width * 4)];
        for (int64_t x = 0; x < image.width; ++x, line += 4, source += 4) {
            line[FI_RGBA_RED] = source[0];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_BLUE] = source[2];
            line[FI_RGBA_ALPHA] = source[3];
        }
    }
    EXPECT_TRUE(EncodeBitmap(bitmap.get(), FIF_PNG, kPdfPictureLevel, png));
    return png;
}

TEST(PdfEngineHelpersTest, PicturesCodeTheBytesTheImageLibrarysBitmapsGave)
{
    // Opaque pictures are RGB, any other alpha makes them RGBA; sizes from
    // one pixel to rows of several thousand.
    enum Alpha { kOpaque, kOneTranslucentPixel, kGradient, kClear };
    const struct {
        int64_t width, height;
        Alpha alpha;
    } cases[] = {{1, 1, kOpaque},    {1, 1, kClear},     {3, 2, kOneTranslucentPixel}, {64, 48, kGradient},
                 {861, 471, kGradient}, {861, 471, kOpaque}, {4000, 3, kOneTranslucentPixel}, {5, 700, kOpaque}};
    for (const auto& c : cases) {
        PdfRgbaImage image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.resize(static_cast<size_t>(c.width * c.height * 4));
        uint32_t seed = 12345;
        for (size_t k = 0; k < image.pixels.size(); ++k) {
            seed = seed * 1103515245u + 12345u;
            // Smooth colours with some noise, as rendered pictures are.
            const size_t pixel = k / 4;
            image.pixels[k] = static_cast<uint8_t>(pixel % static_cast<size_t>(c.width) + (seed >> 29));
            if (k % 4 == 3)
                image.pixels[k] = c.alpha == kGradient ? static_cast<uint8_t>(pixel * 7)
                                  : c.alpha == kClear  ? 0
                                                       : 255;
        }
        if (c.alpha == kOneTranslucentPixel)
            image.pixels[image.pixels.size() - 1] = 254;
        std::vector<uint8_t> png;
        ASSERT_TRUE(PdfRgbaToPng(image, &png)) << c.width << "x" << c.height;
        EXPECT_EQ(png, PngThroughTheImageLibrary(image)) << c.width << "x" << c.height << " alpha " << c.alpha;
    }
    // Rows the pixels do not hold are refused.
    PdfRgbaImage cut;
    cut.width = 10;
    cut.height = 10;
    cut.pixels.resize(10 * 9 * 4);
    std::vector<uint8_t> png;
    EXPECT_FALSE(PdfRgbaToPng(cut, &png));
}

// A decoded bitmap as the kernel gives it: a header with its palette (blue,
// green, red, 0 each) and rows padded to 4 bytes, filled from a seed.
struct TestDib {
    std::vector<uint8_t> header, bits;
};

TestDib MakeTestDib(int32_t width, int32_t height, uint16_t depth, uint32_t colorsUsed, uint32_t seed)
{
    TestDib dib;
    PdfDibHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = depth;
    header.colorsUsed = colorsUsed;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(&header);
    dib.header.assign(start, start + sizeof header);
    const uint32_t entries = depth == 24 ? 0 : colorsUsed != 0 ? colorsUsed : 1u << depth;
    for (uint32_t i = 0; i < entries; ++i)
        dib.header.insert(dib.header.end(), {uint8_t(i * 40 + 1), uint8_t(i * 13 + 2), uint8_t(255 - i * 7), 0});
    const int64_t stride = ((int64_t(width) * depth + 31) / 32) * 4;
    dib.bits.resize(size_t(stride * std::abs(height)));
    for (auto& byte : dib.bits) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 23);
    }
    return dib;
}

// Red, green, blue of the pixel at (x, row from the top), read the plain way.
std::array<uint8_t, 3> TestDibPixel(const TestDib& dib, int64_t x, int64_t top)
{
    PdfDibHeader header;
    std::memcpy(&header, dib.header.data(), sizeof header);
    const int64_t height = std::abs(int64_t(header.height));
    const int64_t row = header.height < 0 ? top : height - 1 - top;
    const int64_t stride = ((int64_t(header.width) * header.bitCount + 31) / 32) * 4;
    const uint8_t* line = dib.bits.data() + row * stride;
    if (header.bitCount == 24)
        return {line[3 * x + 2], line[3 * x + 1], line[3 * x]};
    const int depth = header.bitCount;
    const int64_t bit = x * depth;
    const int64_t entries = header.colorsUsed != 0 ? header.colorsUsed : int64_t(1) << depth;
    const int64_t index = std::min<int64_t>((line[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1), entries - 1);
    const uint8_t* entry = dib.header.data() + sizeof header + 4 * index;
    return {entry[2], entry[1], entry[0]};
}

TEST(PdfEngineHelpersTest, DecodedRowsBecomeRgbaWithTheAlphaOfTheirMasks)
{
    // Every depth, rows bottom-up and top-down, widths that pad their rows,
    // palettes shorter than the depth names (indices past them take the last
    // entry); masks of the image's size and stretched ones.
    const struct {
        int32_t width, height;
        uint16_t depth;
        uint32_t colorsUsed;
        int32_t maskWidth, maskHeight;
        uint16_t maskDepth;
    } cases[] = {{7, 5, 1, 0, 7, 5, 8},     {13, -4, 2, 3, 13, -4, 1}, {9, 6, 4, 11, 3, 2, 8},
                 {33, 3, 8, 200, 33, 3, 24}, {5, -7, 24, 0, 2, 9, 4},  {1, 1, 8, 1, 1, 1, 8},
                 {300, 17, 24, 0, 300, 17, 8}};
    for (const auto& c : cases) {
        const TestDib dib = MakeTestDib(c.width, c.height, c.depth, c.colorsUsed, uint32_t(c.width * 31 + c.depth));
        const TestDib mask = MakeTestDib(c.maskWidth, c.maskHeight, c.maskDepth, 0, uint32_t(c.maskWidth * 7 + 5));
        const PdfDibHeader* header = PdfRecordBitmap(dib.header, dib.bits);
        const PdfDibHeader* maskHeader = PdfRecordBitmap(mask.header, mask.bits);
        ASSERT_NE(header, nullptr);
        ASSERT_NE(maskHeader, nullptr);
        for (const bool whiteHides : {false, true}) {
            PdfRgbaImage image;
            ASSERT_TRUE(PdfPixelsToRgba(header, dib.bits.data(), INT64_MAX, &image));
            PdfApplyMask(maskHeader, mask.bits.data(), INT64_MAX, whiteHides, &image);
            const int64_t height = std::abs(c.height), maskHeight = std::abs(c.maskHeight);
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.height, height);
            ASSERT_EQ(image.pixels.size(), size_t(c.width * height * 4));
            for (int64_t y = 0; y < height; ++y)
                for (int64_t x = 0; x < c.width; ++x) {
                    const auto colour = TestDibPixel(dib, x, y);
                    const uint8_t red = TestDibPixel(mask, x * c.maskWidth / c.width, y * maskHeight / height)[0];
                    const uint8_t* pixel = &image.pixels[size_t((y * c.width + x) * 4)];
                    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4),
                              (std::vector<uint8_t>{colour[0], colour[1], colour[2],
                                                    uint8_t(whiteHides ? 255 - red : red)}))
                        << c.width << "x" << c.height << " depth " << c.depth << " at " << x << "," << y;
                }
        }
    }
}

TEST(PdfEngineHelpersTest, KeptBitmapsJoinedWithTheirMasksGiveTheRowsOfThePageLoopsDecode)
{
    // Images of 24 bits and 8-bit palettes with masks of their size (the
    // one-pass join), and what it leaves to the two passes: other depths,
    // stretched masks, stencils and records asking no mask.
    const struct {
        int32_t width, height;
        uint16_t depth;
        uint32_t colorsUsed;
        int32_t maskWidth, maskHeight;
        uint16_t maskDepth;
        int32_t maskKind;  // of the record: 0 none, 1 stencil, 2 soft, 3 colour key, 4 explicit
    } cases[] = {{861, 3, 24, 0, 861, 3, 8, 2},  {7, 5, 24, 0, 7, 5, 24, 4}, {33, 3, 8, 200, 33, 3, 8, 3},
                 {9, 6, 8, 0, 9, 6, 24, 2},       {9, 6, 4, 11, 9, 6, 8, 2}, {13, 4, 24, 0, 5, 2, 8, 2},
                 {1, 1, 8, 1, 1, 1, 8, 4},        {6, 2, 1, 0, 6, 2, 8, 1},  {5, 3, 24, 0, 5, 3, 8, 0},
                 {300, 17, 24, 0, 300, 17, 8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " + std::to_string(c.depth) +
                     " mask " + std::to_string(c.maskDepth) + " kind " + std::to_string(c.maskKind));
        const TestDib dib = MakeTestDib(c.width, c.height, c.depth, c.colorsUsed, uint32_t(c.width * 31 + c.depth));
        const TestDib mask = MakeTestDib(c.maskWidth, c.maskHeight, c.maskDepth, 0, uint32_t(c.maskWidth * 7 + 5));
        const PdfDibHeader* header = PdfRecordBitmap(dib.header, dib.bits);
        const PdfDibHeader* maskHeader = PdfRecordBitmap(mask.header, mask.bits);
        ASSERT_NE(header, nullptr);
        ASSERT_NE(maskHeader, nullptr);
        const bool wantsMask = c.maskKind >= 2;
        PdfKeptImageUse use;
        use.maskKind = c.maskKind;
        use.fill[0] = 10, use.fill[1] = 200, use.fill[2] = 77;
        // What the page loop makes of the widened bitmaps.
        PdfRgbaImage expected;
        ASSERT_TRUE(PdfPixelsToRgba(header, dib.bits.data(), INT64_MAX, &expected));
        if (c.maskKind == 1)
            PdfStencilToAlpha(use.fill[0], use.fill[1], use.fill[2], &expected);
        else if (wantsMask)
            PdfApplyMask(maskHeader, mask.bits.data(), INT64_MAX, c.maskKind != 2, &expected);
        HULKeptPageImage kept;
        kept.header = header;
        kept.bits = dib.bits.data();
        kept.maskHeader = maskHeader;
        kept.maskBits = mask.bits.data();
        kept.servesMask = true;
        kept.owner = std::make_shared<int>(1);
        ASSERT_TRUE(PdfKeptImageServes(kept, c.maskKind, INT64_MAX));
        PdfRgbaImage joined;
        ASSERT_TRUE(PdfKeptImageRgba(kept, use, INT64_MAX, &joined));
        EXPECT_EQ(joined.width, expected.width);
        EXPECT_EQ(joined.height, expected.height);
        EXPECT_TRUE(joined.pixels == expected.pixels);
        std::vector<uint8_t> png, expectedPng;
        ASSERT_TRUE(PdfRgbaToPng(joined, &png));
        ASSERT_TRUE(PdfRgbaToPng(expected, &expectedPng));
        EXPECT_TRUE(png == expectedPng);
        // Filtered straight from the kept rows where the join is one pass.
        const bool direct = (c.depth == 8 || c.depth == 24) && c.maskKind != 1 &&
                            (!wantsMask || (c.maskWidth == c.width && c.maskHeight == c.height &&
                                            (c.maskDepth == 8 || c.maskDepth == 24)));
        std::vector<uint8_t> straight;
        EXPECT_EQ(PdfKeptImageToPng(kept, use, INT64_MAX, &straight), direct);
        EXPECT_TRUE(direct ? straight == expectedPng : straight.empty());
        // A mask white everywhere (palette entry 0) gives the RGB picture of the opaque rows.
        TestDib white = mask;
        std::fill(white.bits.begin(), white.bits.end(), 0);
        kept.maskBits = white.bits.data();
        if (!direct || c.maskDepth != 8 || c.maskKind != 2)
            continue;
        PdfRgbaImage opaque;
        ASSERT_TRUE(PdfKeptImageRgba(kept, use, INT64_MAX, &opaque));
        ASSERT_TRUE(PdfRgbaToPng(opaque, &expectedPng));
        ASSERT_TRUE(PdfKeptImageToPng(kept, use, INT64_MAX, &straight));
        EXPECT_TRUE(straight == expectedPng);
        EXPECT_EQ(straight[25], 2);  // IHDR's colour type: RGB
    }
    // A kept entry whose mask is not answered from it, too many pixels, or no entry serve nothing.
    const TestDib dib = MakeTestDib(4, 4, 24, 0, 3);
    HULKeptPageImage kept;
    kept.header = PdfRecordBitmap(dib.header, dib.bits);
    kept.bits = dib.bits.data();
    PdfRgbaImage out;
    PdfKeptImageUse soft;
    soft.maskKind = 2;
    EXPECT_FALSE(PdfKeptImageServes(kept, 0, INT64_MAX));  // no owner: nothing kept
    kept.owner = std::make_shared<int>(1);
    EXPECT_TRUE(PdfKeptImageServes(kept, 0, INT64_MAX));
    EXPECT_TRUE(PdfKeptImageServes(kept, 1, INT64_MAX));
    EXPECT_FALSE(PdfKeptImageServes(kept, 2, INT64_MAX));
    EXPECT_FALSE(PdfKeptImageServes(kept, 0, 15));
    EXPECT_FALSE(PdfKeptImageRgba(kept, soft, INT64_MAX, &out));
    kept.servesMask = true;  // answered, but the entry keeps no mask: the image alone
    ASSERT_TRUE(PdfKeptImageRgba(kept, soft, INT64_MAX, &out));
    PdfRgbaImage plain;
    ASSERT_TRUE(PdfPixelsToRgba(kept.header, kept.bits, INT64_MAX, &plain));
    EXPECT_TRUE(out.pixels == plain.pixels);
}

TEST_F(PdfEngineTest, FixturesInEverySubsetAndVersionMatchTheOutsideTools)
{
    const struct {
        int32_t subset;
        int32_t version;
    } cases[] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("subset " + std::to_string(c.subset) + " version " + std::to_string(c.version));
        auto options = Subset(c.subset, c.version);
        const std::string pages = ConvertAndCheck(Path("pages.pdf"), options.get(), 1, 4);
        // Forms drawn twice give their text twice; invisible text stays for search.
        EXPECT_NE(pages.find("SIZE 3 ok"), std::string::npos) << pages;
        const std::string images = ConvertAndCheck(Path("jpeg.pdf"), options.get(), 1, 1);
        // The grey and the RGB JPEG pass through; the others become PNG.
        EXPECT_NE(images.find("JPEG 1 2 2"), std::string::npos) << images;
        EXPECT_NE(images.find("PNG 1 6 6"), std::string::npos) << images;
        if (c.subset == 2) {
            EXPECT_NE(pages.find("embedded=1"), std::string::npos) << pages;
        }
        // Miter limits other than the default: books before 1.2 hold none, so their strokes keep it.
        const std::string strokes = ConvertAndCheck(Path("strokes.pdf"), options.get(), 1, 2);
        EXPECT_NE(strokes.find("SIMILARITY 2 1.0000"), std::string::npos) << strokes;
        const bool limits = c.version >= 2;
        EXPECT_NE(strokes.find(limits ? "MITER 1 4 - 1.5\n" : "MITER 1 - - -\n"), std::string::npos) << strokes;
        EXPECT_NE(strokes.find(limits ? "MITER 2 4\n" : "MITER 2 -\n"), std::string::npos) << strokes;
    }
}

TEST_F(PdfEngineTest, MaskedAndInlineImagesBecomePngItemsWithTheirAlpha)
{
    // Explicit masks (one smaller, inverted by Decode), colour keys on RGB,
    // indexed and 4-bit grey samples, inline RGB, 4-bit grey and stencil images.
    auto options = Subset(0, 2);
    const std::string out = ConvertAndCheck(Path("masks.pdf"), options.get(), 1, 5);
    for (const char* line : {"PNG 1 2 2", "PNG 2 3 3", "PNG 3 1 1", "PNG 4 1 1", "PNG 5 1 1"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// shared_pictures.py's listing of a book: where each page's pictures lie.
std::string SharedPictures(const std::string& book, int* status)
{
    return ReadBookWith({"conversion-core/tests/pdf/shared_pictures.py"}, book, "", status, false);
}

// "P7 P7 L12" -> "P1 P1 L2": the same picture, the same number, in order of first use.
std::string Pattern(const std::string& listing)
{
    std::map<std::string, int> seen;
    std::istringstream in(listing);
    std::string out, word;
    while (in >> word) {
        if ((word[0] == 'P' || word[0] == 'L') && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1]))) {
            const auto [place, added] = seen.try_emplace(word, static_cast<int>(seen.size()) + 1);
            word = word.substr(0, 1) + std::to_string(place->second);
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// An image object drawn by several pages is coded once and stored once, in
// the public resources; one drawn by a single page stays in its resources.
// The book draws in the document kernel like pdftoppm draws the source, and
// keeps its pictures through save-as.
TEST_F(PdfEngineTest, PicturesDrawnBySeveralPagesAreStoredOnceInThePublicResources)
{
    auto options = Subset(0, 2);
    const std::string pdf = Path("shared.pdf");
    const std::string book = Path("shared.quir");
    ASSERT_EQ(ConvertPath(pdf, book, options.get()), 0) << Messages();
    int status = -1;
    const std::string listing = SharedPictures(book, &status);
    ASSERT_EQ(status, 0) << listing;
    // The soft-masked image (every page) and the blue stencil (pages 1 and 3)
    // are public, the red stencil (page 2), the grey image (page 5) and the
    // first drawing of an image that a page after the first flush draws again
    // (pages 1 and 10) are the pages' own: six pictures where seventeen were drawn.
    const std::string pattern = Pattern(listing);
    for (const char* line : {"PUBLIC 3", "PAGE 1 P1 P2 L3 LOCAL 1 1", "PAGE 2 P1 P1 L4 LOCAL 2 1",
                             "PAGE 3 P1 P2 LOCAL 3 0", "PAGE 4 P1 LOCAL 4 0", "PAGE 5 P1 L5 LOCAL 5 1",
                             "PAGE 10 P1 P6 LOCAL 10 0", "ITEMS 6"})
        EXPECT_NE(pattern.find(line), std::string::npos) << line << "\n" << listing;
    // The pictures decode to the source's pixels with their masks' alpha.
    const std::string checked = ConvertAndCheck(pdf, options.get(), 1, 10);
    for (const char* line : {"PNG 1 3 3", "PNG 2 3 3", "PNG 5 2 2", "PNG 10 2 2"})
        EXPECT_NE(checked.find(line), std::string::npos) << line << "\n" << checked;
#ifdef ZEMTOOL
    const std::string saved = Path("saved.quir");
    std::string out = RunCommand(std::string(ZEMTOOL) + " save-as '" + book + "' '" + saved + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string again = SharedPictures(saved, &status);
    EXPECT_EQ(status, 0) << again;
    EXPECT_EQ(Pattern(again), pattern) << again;
    for (int page : {1, 2, 5, 10}) {
        SCOPED_TRACE(page);
        for (const std::string& drawn : {book, saved}) {
            out = RunCommand(std::string(ZEMTOOL) + " render '" + drawn + "' --page " + std::to_string(page) +
                                 " --dpi 72 --out '" + Path("mine.png") + "' 2>&1",
                             &status);
            ASSERT_EQ(status, 0) << out;
            out = RunCommand("pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " '" + pdf + "' '" + Path("pdf") + "' 2>&1",
                             &status);
            ASSERT_EQ(status, 0) << out;
            out = RunCommand("compare -metric RMSE '" + Path("mine.png") + "' '" + Path("pdf.png") + "' null: 2>&1",
                             &status);
            const size_t open = out.find('(');
            ASSERT_NE(open, std::string::npos) << out;
            EXPECT_GE(1.0 - std::atof(out.c_str() + open + 1), 0.97) << drawn << ": " << out;
        }
    }
#endif
}

// The pictures are decoded on the page loop and coded by the picture pool
// beside it: the book is item for item the book of one thread
// (DRAVO_THREADS=1); an image that cannot be decoded (page 6) is left out of
// its page as on one thread, and the conversion goes on.
TEST_F(PdfEngineTest, PicturesCodedOnSeveralThreadsMakeTheBookOfOneThread)
{
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        listings[threads] = ListingOnThreads(Path("pictures.pdf"), "pictures", threads);
        ASSERT_FALSE(listings[threads].empty());
        int status = -1;
        const std::string pictures = SharedPictures(BookOnThreads("pictures", threads), &status);
        ASSERT_EQ(status, 0) << pictures;
        for (const char* line : {"LOCAL 1 3\n", "LOCAL 6 3\n", "LOCAL 12 3\n", "ITEMS 36\n"})
            EXPECT_NE(pictures.find(line), std::string::npos) << line << pictures;
    }
    EXPECT_NE(listings["1"].find("Page_12/"), std::string::npos) << listings["1"];
    EXPECT_EQ(listings["8"], listings["1"]);
    // Masked pictures, started on the pool when their page comes.
    for (const char* name : {"masks", "shared"}) {
        std::string one;
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(std::string(name) + " on " + threads);
            const std::string listing = ListingOnThreads(Path(std::string(name) + ".pdf"), name, threads);
            ASSERT_FALSE(listing.empty());
            EXPECT_NE(listing.find(".png"), std::string::npos) << listing;
            if (one.empty()) {
                one = listing;
            } else {
                EXPECT_EQ(listing, one);
            }
        }
    }
}

// The digests of the book's PNG items (book_listing.py's ITEM lines), each once.
std::set<std::string> PngDigests(const std::string& listing)
{
    std::set<std::string> digests;
    std::istringstream lines(listing);
    std::string kind, size, digest, name;
    while (lines >> kind >> size >> digest >> name)
        if (kind == "ITEM" && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            digests.insert(digest);
    return digests;
}

// The pictures of the next pages the page reader has parsed start on the
// pool while the page before them is drawn (ahead.pdf: a soft-masked
// picture of its own on every page, one drawn again after a flush, a
// stencil in colours that change between pages): their PNG items are those
// of each page converted alone (one or two pages have no reader thread, so
// every picture starts with its own page), and the book is item for item
// the book of one thread.
TEST_F(PdfEngineTest, PicturesOfTheNextPagesStartedEarlyAreThoseOfTheirPages)
{
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        listings[threads] = ListingOnThreads(Path("ahead.pdf"), "ahead", threads, " --stored-order");
        ASSERT_FALSE(listings[threads].empty());
    }
    EXPECT_EQ(listings["8"], listings["1"]);
    std::set<std::string> alone;
    for (int32_t page = 1; page <= 14; ++page) {
        SCOPED_TRACE(page);
        auto options = Subset(0, 2);
        const std::string book = Path("ahead-page.quir");
        std::remove(book.c_str());
        ASSERT_EQ(ConvertPath(Path("ahead.pdf"), book, options.get(), page, page), 0) << Messages();
        int status = -1;
        const std::string listing =
            ReadBookWith({"conversion-core/tests/engines/identity/book_listing.py"}, book, "", &status, false);
        EXPECT_EQ(status, 0) << listing;
        const std::set<std::string> digests = PngDigests(listing);
        EXPECT_EQ(digests.size(), page == 3 || page == 12 ? 3u : 2u) << listing;
        alone.insert(digests.begin(), digests.end());
    }
    EXPECT_EQ(PngDigests(listings["8"]), alone) << listings["8"];
}

// The threads of this process named `name`, once their count holds still for
// 100 ms (at most 3 s): a thread just joined can stay listed for a moment.
size_t ThreadsNamed(const std::string& name)
{
    return dravo_test::SettledThreadsNamed(name);
}

// The pictures a first page draws before its text start on the pool while
// the page reader parses that page, as the kernel keeps their bitmaps
// (parsed.pdf: a soft-masked picture, a plain one, a stencil, one with an
// explicit mask; the stencil paints its record's colour and is coded when
// drawn): each has the bytes of the same picture coded again from the store
// after a flush (page 8), the book is item for item the book of one thread,
// and no picture coder is left once the conversion is over.
TEST_F(PdfEngineTest, PicturesStartedWhileTheirPageIsParsedAreThoseCodedWhenDrawn)
{
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        listings[threads] = ListingOnThreads(Path("parsed.pdf"), "parsed", threads, " --stored-order");
        ASSERT_FALSE(listings[threads].empty());
        EXPECT_EQ(ThreadsNamed("PictureCoder"), 0u);
    }
    EXPECT_EQ(listings["8"], listings["1"]);
    // Four pictures, the soft-masked one and the explicitly masked one
    // stored twice (on page 1, and in the public resources from page 8).
    size_t items = 0;
    std::istringstream lines(listings["8"]);
    for (std::string line; std::getline(lines, line);)
        items += line.rfind("ITEM ", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".png") == 0;
    EXPECT_EQ(items, 6u) << listings["8"];
    EXPECT_EQ(PngDigests(listings["8"]).size(), 4u) << listings["8"];
}

// The builder writes the last pages of each flush on its page writers while
// the engine draws the next ones, and stores them at the next flush: 45 pages
// of text, the same with page 20's content stream broken (the page stays
// empty, the conversion goes on) and 35 pages of a TeX manual give the book
// of one thread (DRAVO_THREADS=1: each flush writes its pages itself), item
// for item and in the same order, and once a conversion is over none of the
// builder's page writers is left.
TEST_F(PdfEngineTest, PagesWrittenBesideTheDrawingMakeTheBookOfOneThread)
{
    std::vector<std::string> sources = {Path("long.pdf"), Path("long_damaged.pdf")};
    const std::string manual = std::string(kTexDocs) + "generic/ltxcmds/ltxcmds.pdf";
    if (FileExists(manual))
        sources.push_back(manual);
    for (const std::string& pdf : sources) {
        std::map<std::string, std::string> listings;
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(pdf + ", " + threads + " threads");
            listings[threads] = ListingOnThreads(pdf, "beside", threads, " --stored-order");
            ASSERT_FALSE(listings[threads].empty());
            EXPECT_EQ(ThreadsNamed("PageWriter"), 0u);
        }
        EXPECT_NE(listings["1"].find("Page_35/"), std::string::npos) << listings["1"];
        EXPECT_EQ(listings["8"], listings["1"]) << pdf;
    }
}

// Pages go to the builder's writers as soon as they are drawn, but a page
// keeping a picture of its own (a JPEG passed through, which waits for no
// coding) stays until the engine's usual flush: kept_jpeg.pdf's picture of
// pages 2 and 4 is stored once, in the public resources, the one of pages 1
// and 9 twice (a flush lies between them), the one of page 8 in its page, as
// on one thread, and the book is item for item, in order, the book of one
// thread.
TEST_F(PdfEngineTest, PagesFlushedAsDrawnShareTheirPicturesAsOnOneThread)
{
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        listings[threads] = ListingOnThreads(Path("kept_jpeg.pdf"), "kept", threads, " --stored-order");
        ASSERT_FALSE(listings[threads].empty());
        int status = -1;
        const std::string pictures = SharedPictures(BookOnThreads("kept", threads), &status);
        ASSERT_EQ(status, 0) << pictures;
        const std::string pattern = Pattern(pictures);
        for (const char* line : {"PUBLIC 2", "PAGE 1 L1 LOCAL 1 1", "PAGE 2 P2 LOCAL 2 0", "PAGE 4 P2 LOCAL 4 0",
                                 "PAGE 8 L3 LOCAL 8 1", "PAGE 9 P4 LOCAL 9 0", "ITEMS 4"})
            EXPECT_NE(pattern.find(line), std::string::npos) << line << "\n" << pictures;
    }
    EXPECT_EQ(listings["8"], listings["1"]);
}

// The subsets of a book's fonts are built on the picture pool a few programs
// ahead of the embedding (ten Type 1 programs: more than are read at once):
// the book is item for item the book of one thread, and every glyph of the
// subsets draws its source glyph; the same for its first page alone, whose
// fonts are all written at the end from the outlines their first use
// converted. The same books for programs.pdf (a program that is noise among
// four sound ones) and damaged.pdf (a glyph that fails conversion only on
// page 2, after its font's first use kept the outlines of page 1).
TEST_F(PdfEngineTest, SubsetsBuiltOnSeveralThreadsMakeTheBookOfOneThread)
{
    const std::string manual = std::string(kTexDocs) + "latex/amsmath/amsldoc.pdf";
    const struct {
        std::string pdf;
        int32_t last;
    } cases[] = {{manual, 3}, {manual, 1}, {Path("programs.pdf"), 2}, {Path("damaged.pdf"), 2}};
    for (const auto& c : cases) {
        if (!FileExists(c.pdf))
            continue;
        SCOPED_TRACE(c.pdf + " to page " + std::to_string(c.last));
        std::map<std::string, std::string> listings;
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(threads);
            listings[threads] = ListingOnThreads(c.pdf, "fonts", threads, "", 1, c.last);
            ASSERT_FALSE(listings[threads].empty());
        }
        EXPECT_NE(listings["1"].find("EmbeddedFontCluster"), std::string::npos) << listings["1"];
        EXPECT_EQ(listings["8"], listings["1"]);
        if (c.pdf != manual)
            continue;
        const std::string glyphs = ReadGlyphs(BookOnThreads("fonts", "8"), c.pdf);
        EXPECT_EQ(EmbeddedFontsWithBareCharacters(glyphs), std::vector<std::string>{}) << glyphs;
        int compared = 0;
        const std::vector<std::string> mismatched = MismatchedGlyphs(glyphs, &compared);
        EXPECT_GE(compared, 100) << glyphs;
        EXPECT_TRUE(mismatched.empty()) << mismatched.size() << " of " << compared << ", first: " << mismatched[0];
    }
}

// The outlines of glyphs later pages add, converted ahead on the page loop
// (before every page, or while it waits for a parse) and the fonts written
// for the glyphs so far, give the book of fonts converted at the end: every
// kind of program, fonts first shown on later pages, a glyph that fails
// only on a later page (emptied in its place, with the same messages), on
// one thread and on several.
TEST_F(PdfEngineTest, FontsConvertedAheadMakeTheBookOfFontsConvertedAtTheEnd)
{
    const std::string manual = std::string(kTexDocs) + "latex/amsmath/amsldoc.pdf";
    const struct {
        std::string pdf;
        int32_t last;
    } cases[] = {{Path("programs.pdf"), 2}, {Path("first_fonts.pdf"), 5}, {Path("damaged.pdf"), 2},
                 {Path("damaged_late.pdf"), 3}, {manual, 6}};
    for (const auto& c : cases) {
        if (!FileExists(c.pdf))
            continue;
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(c.pdf + " on " + threads);
            std::map<std::string, std::string> listings, messages;
            for (const char* ahead : {"0", "1", ""}) {
                const dravo_test::ScopedEnv setting(
                    "DRAVO_FONTS_AHEAD", *ahead ? std::optional<std::string>(ahead) : std::nullopt);
                recorder = {};
                listings[ahead] = ListingOnThreads(c.pdf, std::string("ahead") + ahead, threads, "", 1, c.last);
                ASSERT_FALSE(listings[ahead].empty()) << ahead;
                messages[ahead] = Messages();
            }
            EXPECT_NE(listings["0"].find("EmbeddedFontCluster"), std::string::npos) << listings["0"];
            EXPECT_EQ(listings["1"], listings["0"]);
            EXPECT_EQ(listings[""], listings["0"]);
            EXPECT_EQ(messages["1"], messages["0"]);
            EXPECT_EQ(messages[""], messages["0"]);
        }
    }
    // Converted ahead, the damaged glyph still stays in its place, empty.
    const dravo_test::ScopedEnv setting("DRAVO_FONTS_AHEAD", "1");
    auto options = Subset(0, 2);
    ASSERT_EQ(ConvertPath(Path("damaged_late.pdf"), Path("damaged-ahead.quir"), options.get()), 0) << Messages();
    const std::string glyphs = ReadGlyphs(Path("damaged-ahead.quir"), Path("damaged_late.pdf"));
    EXPECT_EQ(GlyphFacts(glyphs, "IDS", "Limit"), (std::vector<int>{2, 1, 0})) << glyphs;
    int compared = 0;
    const std::vector<std::string> mismatched = MismatchedGlyphs(glyphs, &compared);
    ASSERT_EQ(mismatched.size(), 1u) << glyphs;
    EXPECT_NE(mismatched[0].find(" 4 42"), std::string::npos) << mismatched[0];
}

TEST_F(PdfEngineTest, RangeNumbersItsPagesFromTheFirstPageNumber)
{
    auto options = Subset(0, 2);
    const std::string out = ConvertAndCheck(Path("pages.pdf"), options.get(), 2, 3);
    EXPECT_NE(out.find("PAGE 2 box=0,0,2116.67,1411.11"), std::string::npos) << out;
    ASSERT_EQ(ConvertPath(Path("pages.pdf"), Path("range.quir"), options.get(), 2, 3, 7), 0) << Messages();
    EXPECT_EQ(recorder.pageEvents, (std::vector<int32_t>{7, 8}));
}

TEST_F(PdfEngineTest, TmpSourcesOwnerPasswordFilesAndRepairedTablesConvert)
{
    auto options = Subset(0, 2);
    // The kernel rebuilds an overwritten cross-reference table from the objects.
    ConvertAndCheck(Path("xref.pdf"), options.get(), 1, 4);
    ASSERT_EQ(ConvertPath(Path("pages.tmp"), Path("tmp.quir"), options.get()), 0) << Messages();
    EXPECT_TRUE(FileExists(Path("tmp.quir")));
    ConvertAndCheck(Path("owner.pdf"), options.get(), 1, 4);
}

TEST_F(PdfEngineTest, TexDocumentationMatchesTheOutsideTools)
{
    const struct {
        const char* name;
        int32_t first, last;
    } cases[] = {{"latex/base/ltnews11.pdf", 1, 1}, {"latex/base/lppl.pdf", 2, 4},
                 {"latex/amsmath/amsldoc.pdf", 1, 3}, {"generic/ltxcmds/ltxcmds.pdf", 1, 3}};
    for (const auto& c : cases) {
        const std::string pdf = std::string(kTexDocs) + c.name;
        if (!FileExists(pdf))
            GTEST_SKIP() << pdf << " missing (texlive-latex-base-doc)";
        SCOPED_TRACE(c.name);
        auto options = Subset(0, 2);
        const std::string out = ConvertAndCheck(pdf, options.get(), c.first, c.last);
        // Their Type 1 programs are converted and embedded.
        EXPECT_EQ(out.find("embedded=0"), std::string::npos) << out;
        EXPECT_NE(out.find("embedded=1"), std::string::npos) << out;
    }
}

// Chinese text reads as pdftotext -raw reads it: on Identity-H with its
// embedded TrueType program (embedded in every subset), and through the
// predefined GBK and UCS-2 CMaps of a font without a program (the installed
// substitute face, embedded in subset A).
TEST_F(PdfEngineTest, ChineseTextOnIdentityAndPredefinedCMapsMatchesPdftotext)
{
    const struct {
        int32_t subset;
        int32_t version;
    } subsets[] = {{0, 2}, {2, 1}, {3, 2}};
    for (const char* name : {"cjk_identity.pdf", "cjk_cmap.pdf"}) {
        if (!FileExists(Path(name)))
            GTEST_SKIP() << name << " not written (WenQuanYi Zen Hei missing)";
        for (const auto& c : subsets) {
            SCOPED_TRACE(std::string(name) + " subset " + std::to_string(c.subset));
            auto options = Subset(c.subset, c.version);
            const std::string out = ConvertAndCheck(Path(name), options.get(), 1, 1);
            EXPECT_NE(out.find("SIMILARITY 1 1.0000"), std::string::npos) << out;
            if (c.subset == 2 || std::string(name) == "cjk_identity.pdf") {
                EXPECT_EQ(out.find("embedded=0"), std::string::npos) << out;
                EXPECT_NE(out.find("embedded=1"), std::string::npos) << out;
            }
        }
    }
}

// Texts of fonts whose programs are embedded carry glyph ids of the embedded
// subset (pdf_glyphs.py: each id within the subset, by fontTools), and each
// id draws what the source program draws for its characters (FreeType); a
// program FreeType refuses leaves its texts to the substitute face, by
// Unicode alone.
TEST_F(PdfEngineTest, EmbeddedProgramsGiveTheirTextsTheSubsetsGlyphIds)
{
    const struct {
        int32_t subset;
        int32_t version;
    } subsets[] = {{0, 2}, {2, 1}, {3, 1}};
    for (const auto& c : subsets) {
        SCOPED_TRACE("subset " + std::to_string(c.subset));
        auto options = Subset(c.subset, c.version);
        std::string glyphs;
        const std::string out = ConvertAndCheck(Path("programs.pdf"), options.get(), 1, 2, &glyphs);
        EXPECT_NE(out.find("SIMILARITY 1 1.0000"), std::string::npos) << out;
        EXPECT_NE(out.find("SIMILARITY 2 1.0000"), std::string::npos) << out;
        // Every character has its id; every id its source glyph.
        for (const char* font : {"CMSS9", "C059-Italic", "LMRoman10-Regular", "LiberationSans"}) {
            SCOPED_TRACE(font);
            const std::vector<int> ids = GlyphFacts(glyphs, "IDS", font);
            ASSERT_EQ(ids.size(), 3u) << glyphs;
            EXPECT_GT(ids[0], 4) << glyphs;
            EXPECT_EQ(ids[1], 1) << glyphs;
            EXPECT_EQ(ids[2], 0) << glyphs;
            EXPECT_EQ(GlyphFacts(glyphs, "MATCH", font), (std::vector<int>{ids[0], 0})) << glyphs;
        }
        // The noise program: no ids; the substitute stands in (embedded in subset A).
        EXPECT_EQ(GlyphFacts(glyphs, "IDS", "Refused"), (std::vector<int>{0, c.subset == 2 ? 1 : 0, 19})) << glyphs;
        int compared = 0;
        const std::vector<std::string> mismatched = MismatchedGlyphs(glyphs, &compared);
        EXPECT_GE(compared, 40) << glyphs;
        EXPECT_TRUE(mismatched.empty()) << mismatched.size() << " of " << compared << ", first: " << mismatched[0];
    }
    // A TrueType subset on Identity-H, fonts first shown on later pages than
    // the first that lists them, and Type 1 programs of TeX documentation.
    const std::pair<std::string, int32_t> more[] = {{Path("cjk_identity.pdf"), 1},
                                                    {Path("first_fonts.pdf"), 5},
                                                    {std::string(kTexDocs) + "latex/base/lppl.pdf", 2}};
    for (const auto& [pdf, last] : more) {
        if (!FileExists(pdf))
            continue;
        SCOPED_TRACE(pdf);
        auto options = Subset(0, 2);
        std::string glyphs;
        ConvertAndCheck(pdf, options.get(), 1, last, &glyphs);
        EXPECT_EQ(EmbeddedFontsWithBareCharacters(glyphs), std::vector<std::string>{}) << glyphs;
        int compared = 0;
        const std::vector<std::string> mismatched = MismatchedGlyphs(glyphs, &compared);
        EXPECT_GE(compared, 20) << glyphs;
        EXPECT_TRUE(mismatched.empty()) << mismatched.size() << " of " << compared << ", first: " << mismatched[0];
    }
}

// A glyph that fails conversion after its font's first use stays in its
// place as an empty glyph, and the other ids still draw their source glyphs;
// a font whose first text shows such a glyph takes the substitute.
TEST_F(PdfEngineTest, GlyphsFailingAfterTheFirstUseStayInPlaceEmpty)
{
    auto options = Subset(0, 2);
    ASSERT_EQ(ConvertPath(Path("damaged.pdf"), Path("damaged.quir"), options.get()), 0) << Messages();
    const std::string glyphs = ReadGlyphs(Path("damaged.quir"), Path("damaged.pdf"));
    EXPECT_EQ(GlyphFacts(glyphs, "IDS", "Limit"), (std::vector<int>{2, 1, 0})) << glyphs;
    EXPECT_EQ(GlyphFacts(glyphs, "IDS", "LimitToo"), (std::vector<int>{0, 0, 2})) << glyphs;
    int compared = 0;
    const std::vector<std::string> mismatched = MismatchedGlyphs(glyphs, &compared);
    EXPECT_EQ(compared, 2) << glyphs;
    // "A" (id 3) draws the sound glyph; "B" (id 4, hex 42) nothing.
    ASSERT_EQ(mismatched.size(), 1u) << glyphs;
    std::istringstream fields(mismatched[0]);
    std::string tag, book, characters;
    FT_UInt id = 0;
    ASSERT_TRUE(fields >> tag >> book >> id >> characters) << mismatched[0];
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(characters, "42");
    const std::string bytes = ReadFile(book);
    GlyphFace face(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(face.get());
    EXPECT_EQ(face->num_glyphs, 5);
    EXPECT_EQ(RenderGlyph(face.get(), id).gray.size(), 0u);
}

// Links and outline of the book against qpdf and pikepdf (pdf_links.py):
// the fixture of every action kind whole and in a range, and TeX documentation.
TEST_F(PdfEngineTest, LinksAndOutlineMatchQpdfAndPikepdf)
{
    const std::string tex = kTexDocs;
    const struct {
        std::string pdf;
        int32_t first, last;
        int32_t subset, version;
        const char* expect;  // a line the check prints
    } cases[] = {
        {Path("links.pdf"), 1, 4, 0, 2, "LINKS 1 8"},      {Path("links.pdf"), 1, 4, 2, 0, "LINKS 1 7"},
        {Path("links.pdf"), 1, 4, 3, 1, "OUTLINE 8 7"},    {Path("links.pdf"), 2, 3, 0, 2, "OUTLINE 8 3"},
        {tex + "latex/amsmath/amsldoc.pdf", 1, 40, 0, 2, nullptr},
        {tex + "generic/ltxcmds/ltxcmds.pdf", 1, 12, 3, 2, nullptr},
        {tex + "latex/base/lppl.pdf", 2, 6, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        if (!FileExists(c.pdf))
            GTEST_SKIP() << c.pdf << " missing (texlive-latex-base-doc)";
        SCOPED_TRACE(c.pdf + " " + std::to_string(c.first) + "-" + std::to_string(c.last) + " subset " +
                     std::to_string(c.subset));
        auto options = Subset(c.subset, c.version);
        const std::string output = Path("links.quir");
        std::remove(output.c_str());
        ASSERT_EQ(ConvertPath(c.pdf, output, options.get(), c.first, c.last), 0) << Messages();
        int status = -1;
        const std::string out = ReadBookWith({"conversion-core/tests/pdf/pdf_links.py"}, output,
                                             " '" + c.pdf + "' " + std::to_string(c.first) + " " +
                                                 std::to_string(c.last) + " " + std::to_string(c.subset),
                                             &status, false);
        EXPECT_EQ(status, 0) << out;
        if (c.expect) {
            EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        }
    }
    // GoToR, Launch and Named links are left out and reported once.
    auto options = Subset(0, 2);
    recorder = CallbackRecorder();
    ASSERT_EQ(ConvertPath(Path("links.pdf"), Path("noted.quir"), options.get()), 0) << Messages();
    EXPECT_EQ(recorder.CountText(MessageText(kMsgFirstUnsupportedFeature + 2)), 1u) << Messages();
    // An outline whose chains loop ends where an item returns (on a page
    // without content, which is empty).
    const std::string loop = Path("outline_loop.pdf");
    ASSERT_EQ(ConvertPath(loop, Path("loop.quir"), options.get()), 0) << Messages();
    int status = -1;
    const std::string out =
        ReadBookWith({"conversion-core/tests/pdf/pdf_links.py"}, Path("loop.quir"), " '" + loop + "' 1 1 0", &status,
                     false);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("OUTLINE 3 3"), std::string::npos) << out;
}

// Type 3 glyphs are the graphics of their procedures: the book's page drawn by
// the document kernel against pdftoppm of the source page (similarity 1 -
// RMSE at least 0.97); their text stays, invisible, for search.
TEST_F(PdfEngineTest, Type3GlyphsDrawTheirProceduresAndKeepTheirText)
{
#ifndef ZEMTOOL
    GTEST_SKIP() << "zemtool is not built";
#else
    const char* cases[] = {"type3_repeated",  "type3_matrix_step", "type3_tj_adjustment", "type3_without_resources",
                           "type3_rotated",   "type3_font_matrix", "type3_under_cm",      "type3_missing_code",
                           "type3_invisible", "type3_text"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        auto options = Subset(0, 2);
        const std::string pdf = Path(std::string(name) + ".pdf");
        ASSERT_EQ(ConvertPath(pdf, Path("type3.quir"), options.get()), 0) << Messages();
        int status = -1;
        std::string out = RunCommand(std::string(ZEMTOOL) + " render '" + Path("type3.quir") +
                                         "' --page 1 --dpi 72 --out '" + Path("mine.png") + "' 2>&1",
                                     &status);
        ASSERT_EQ(status, 0) << out;
        out = RunCommand("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + Path("pdf") + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        out = RunCommand("compare -metric RMSE '" + Path("mine.png") + "' '" + Path("pdf.png") + "' null: 2>&1",
                         &status);
        const size_t open = out.find('(');
        ASSERT_NE(open, std::string::npos) << out;
        EXPECT_GE(1.0 - std::atof(out.c_str() + open + 1), 0.97) << out;
    }
    // The text reads as pdftotext -raw reads it ("XYZ").
    auto options = Subset(0, 2);
    const std::string text = ConvertAndCheck(Path("type3_text.pdf"), options.get(), 1, 1);
    EXPECT_NE(text.find("SIMILARITY 1 1.0000"), std::string::npos) << text;
#endif
}

TEST_F(PdfEngineTest, BadSourcesEndWithACodeAndAMessageAndNoBook)
{
    const struct {
        const char* name;
        int32_t first, last;
        int32_t code;
    } cases[] = {
        {"truncated.pdf", 1, -1, QUIR_E_PDF_DAMAGED}, {"text.pdf", 1, -1, QUIR_E_PDF_DAMAGED},
        {"zip.pdf", 1, -1, QUIR_E_PDF_DAMAGED},       {"epub.pdf", 1, -1, QUIR_E_PDF_DAMAGED},
        {"empty.pdf", 1, -1, QUIR_E_PDF_NO_PAGES},    {"pages.pdf", 5, 9, QUIR_E_PDF_RANGE},
        {"book.zid", 1, -1, QUIR_E_ZID_SOURCE},       {"user.pdf", 1, -1, QUIR_E_PDF_PASSWORD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = Subset(0, 2);
        const std::string output = Path(std::string(c.name) + ".quir");
        const int result = ConvertPath(Path(c.name), output, options.get(), c.first, c.last);
        EXPECT_EQ(result, c.code) << Messages();
        EXPECT_TRUE(HasErrorMessage()) << Messages();
        EXPECT_FALSE(FileExists(output));
    }
    // A source that is not there is refused by the entry before the engine.
    auto missing = Subset(0, 2);
    EXPECT_EQ(ConvertPath(Path("missing.pdf"), Path("missing.quir"), missing.get()), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("missing.quir")));
    // The password's message is the table's.
    auto options = Subset(0, 2);
    ConvertPath(Path("user.pdf"), Path("bad.quir"), options.get());
    EXPECT_EQ(recorder.CountText(MessageText(kMsgEncrypted)), 1u) << Messages();
}

TEST_F(PdfEngineTest, ProgressReportsOnceAndSendsOnePageEventPerPage)
{
    const struct {
        const char* name;
        int32_t last;
        const char* report;  // null: none
    } cases[] = {{"long.pdf", -1, "report 10 35"}, {"short.pdf", -1, "report 3 9"}, {"long.pdf", 8, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.last));
        RecordingSink sink;
        auto options = Subset(0, 2);
        ASSERT_EQ(ConvertPath(Path(c.name), Path("progress.quir"), options.get(), 1, c.last, 1, &sink), 0)
            << Messages();
        const auto reports = std::count_if(sink.calls.begin(), sink.calls.end(),
                                           [](const std::string& call) { return call.rfind("report ", 0) == 0; });
        EXPECT_EQ(reports, c.report ? 1 : 0);
        if (c.report) {
            EXPECT_NE(std::find(sink.calls.begin(), sink.calls.end(), c.report), sink.calls.end());
        }
        const size_t all = std::string(c.name) == "long.pdf" ? 45u : 12u;
        const size_t pages = c.last == -1 ? all : static_cast<size_t>(c.last);
        EXPECT_EQ(recorder.pageEvents.size(), pages);
    }
}

TEST_F(PdfEngineTest, LayoutAnalysisIsReportedAsFailed)
{
    auto options = Subset(0, 2);
    options->PDFSegmenta = 1;
    ASSERT_EQ(ConvertPath(Path("short.pdf"), Path("layout.quir"), options.get()), 0) << Messages();
    EXPECT_EQ(options->LayoutAnalysisFailed, 1);
}

TEST_F(PdfEngineTest, AnnotatedPagesOfEveryKindConvert)
{
    // The PDF kernel's annotation fixtures: all 21 Subtypes on two pages, and
    // a page whose annotations draw appearances (a BBox off the origin, a
    // turned Matrix, appearance states, a hidden one).
    int status = -1;
    const std::string out = RunCommand(
        "/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import annot_fixture; "
        "annot_fixture.make_fixture(sys.argv[2]); annot_fixture.make_render_fixture(sys.argv[3])' '" DRAVO_SOURCE_DIR
        "/pdf-kernel/tests/annotations' '" + Path("kinds.pdf") + "' '" + Path("appearances.pdf") + "' 2>&1",
        &status);
    ASSERT_EQ(status, 0) << out;
    auto options = Subset(0, 2);
    const std::string kinds = ConvertAndCheck(Path("kinds.pdf"), options.get(), 1, 2);
    EXPECT_NE(kinds.find("SIZE 2 ok"), std::string::npos) << kinds;
    EXPECT_EQ(kinds.find("FAIL"), std::string::npos) << kinds;
    const std::string drawn = ConvertAndCheck(Path("appearances.pdf"), options.get(), 1, 1);
    EXPECT_NE(drawn.find("SIZE 1 ok"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("FAIL"), std::string::npos) << drawn;
    // The book's page, drawn by zemtool, against pdftoppm.
    const std::string zemtool = DRAVO_BIN_DIR "/zemtool";
    if (::access(zemtool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "zemtool is not built";
    ASSERT_EQ(ConvertPath(Path("appearances.pdf"), Path("appearances.quir"), options.get()), 0) << Messages();
    std::string run = RunCommand("'" + zemtool + "' render '" + Path("appearances.quir") + "' --page 1 --dpi 72 --out '" +
                                     Path("book.png") + "' 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << run;
    run = RunCommand("pdftoppm -r 72 -png -singlefile '" + Path("appearances.pdf") + "' '" + Path("pdf") + "' 2>&1",
                     &status);
    ASSERT_EQ(status, 0) << run;
    run = RunCommand("compare -metric RMSE '" + Path("book.png") + "' '" + Path("pdf.png") + "' null: 2>&1", &status);
    const size_t open = run.find('(');
    ASSERT_NE(open, std::string::npos) << run;
    EXPECT_GE(1.0 - std::atof(run.c_str() + open + 1), 0.97) << run;
}

}  // namespace
