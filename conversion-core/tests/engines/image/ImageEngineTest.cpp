// The image engine through the exported entry: one image file, one page.
// Books are read back with the independent reader; page sizes come from the
// image's resolution; kept files must arrive byte for byte, re-encoded ones
// with the source's pixels.
#include <cmath>

#include "EngineTestSupport.h"

using namespace std::string_literals;

namespace {

constexpr double kUnitsPerInch = 254.0;  // tenths of a millimetre

// Dots per inch as the engine counts them: from dots per metre, truncated.
int32_t CountedDpi(int32_t dotsPerMetre)
{
    return int32_t(dotsPerMetre / 1000.0 * 25.4);
}

// Dots per metre of the file's horizontal and vertical resolution. PNG and
// JPEG writers round the density they are given; a BMP holds whatever its
// writer put into its header, which is read as it is.
std::pair<int32_t, int32_t> StoredDotsPerMetre(const std::string& path, int32_t dpi)
{
    std::string bytes = ReadFile(path);
    if (bytes.size() >= 46 && bytes.compare(0, 2, "BM") == 0) {
        auto le32 = [&](size_t at) {
            return int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                           uint32_t(uint8_t(bytes[at + 3])) << 24);
        };
        return {le32(38), le32(42)};
    }
    int32_t rounded = int32_t(dpi / 0.0254 + 0.5);
    return {rounded, rounded};
}

struct FormatCase {
    const char* name;
    const char* prefix;         // ImageMagick's name of the file format
    const char* extension;
    const char* makeArguments;  // ImageMagick arguments before the output file
    int32_t dpi;
    int32_t width, height;
    const char* fuzz;           // decoder tolerance of the pixel comparison
};

const FormatCase kFormats[] = {
    {"png", "png", "png", "-size 60x40 plasma:fractal -seed 1 -depth 8", 200, 60, 40, "0"},
    {"jpeg", "jpg", "jpg", "-size 64x48 gradient:blue-yellow -quality 90", 300, 64, 48, "1.5%"},
    {"bmp", "bmp3", "bmp", "-size 50x70 gradient:red-green -type TrueColor", 96, 50, 70, "0"},
};

struct SubsetCase {
    int32_t fileType;  // 2 A, 3 M, 0 Full
    int32_t version;   // 0 1.0, 1 1.1, 2 1.2
    const char* subset;
    const char* versionText;
};

const SubsetCase kSubsets[] = {
    {2, 0, "A", "1.0"}, {2, 1, "A", "1.1"}, {2, 2, "A", "1.2"},       {3, 1, "M", "1.1"},
    {3, 2, "M", "1.2"}, {0, 0, "Full", "1.0"}, {0, 1, "Full", "1.1"}, {0, 2, "Full", "1.2"},
};

class ImageFormatTest : public EngineTest, public testing::WithParamInterface<std::tuple<FormatCase, SubsetCase>>
{
};

}  // namespace

// Every format in every subset and version: one page of the right size, the
// image's pixel size, its pixels unchanged (PNG re-encoding), and a boundary
// on the page object only in version 1.0.
TEST_P(ImageFormatTest, OnePageWithTheSourcePixels)
{
    const auto& [format, subset] = GetParam();
    std::string source = Path(std::string("page.") + format.extension);
    RunOk(std::string("convert ") + format.makeArguments + " -units PixelsPerInch -density " +
          std::to_string(format.dpi) + " " + Quote(std::string(format.prefix) + ":" + source));
    ConvertOptions options = LosslessOptions(subset.fileType, subset.version);
    ASSERT_EQ(Convert(source, Path("book.quir"), &options, 1, -1, 7), 0);

    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_EQ(book.subset, subset.subset);
    EXPECT_EQ(book.version, subset.versionText);
    ASSERT_EQ(book.pages.size(), 1u);
    auto [dpmX, dpmY] = StoredDotsPerMetre(source, format.dpi);
    EXPECT_NEAR(book.pages[0].width, format.width / double(CountedDpi(dpmX)) * kUnitsPerInch, 0.01);
    EXPECT_NEAR(book.pages[0].height, format.height / double(CountedDpi(dpmY)) * kUnitsPerInch, 0.01);
    ASSERT_EQ(book.pages[0].objects.size(), 1u);
    const BookObject& image = book.pages[0].objects[0];
    EXPECT_EQ(image.kind, "Image");
    EXPECT_EQ(image.width, format.width);
    EXPECT_EQ(image.height, format.height);
    EXPECT_EQ(image.format, "png");
    ASSERT_EQ(image.ctm.size(), 6u);
    EXPECT_NEAR(image.ctm[0], book.pages[0].width, 0.01);
    EXPECT_NEAR(image.ctm[3], book.pages[0].height, 0.01);
    EXPECT_EQ(image.boundary.empty(), subset.version != 0);

    EXPECT_EQ(DifferentPixels(source, image.file, format.fuzz), 0);
    EXPECT_EQ(pageEvents, std::vector<int32_t>{7});
}

std::string FormatCaseName(const testing::TestParamInfo<std::tuple<FormatCase, SubsetCase>>& info)
{
    const FormatCase& format = std::get<0>(info.param);
    const SubsetCase& subset = std::get<1>(info.param);
    return std::string(format.name) + "_" + subset.subset + "_v" + std::to_string(subset.version);
}

INSTANTIATE_TEST_SUITE_P(EverySubsetAndVersion, ImageFormatTest,
                         testing::Combine(testing::ValuesIn(kFormats), testing::ValuesIn(kSubsets)), FormatCaseName);

// Subset M exists from version 1.1 on: the kernel refuses 1.0 and no file is left.
TEST_F(EngineTest, SubsetMInVersion10IsRefused)
{
    RunOk("convert -size 8x8 xc:white " + Quote(Path("a.png")));
    ConvertOptions options = LosslessOptions(3, 0);
    EXPECT_NE(Convert(Path("a.png"), Path("book.quir"), &options), 0);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

namespace {

struct KeepCase {
    const char* name;
    const char* file;       // the source's name
    const char* make;       // ImageMagick arguments
    int32_t fileType;
    bool noReCompress, unchange;
    bool kept;              // stored byte for byte
};

const KeepCase kKeepCases[] = {
    {"JpgWithNoRecompress", "a.jpg", "-size 40x30 gradient:red-blue", 0, true, false, true},
    {"JpegWithNoRecompressIsReencoded", "a.jpeg", "-size 40x30 gradient:red-blue", 0, true, false, false},
    {"UpperCaseJpgCounts", "a.JPG", "-size 40x30 gradient:red-blue", 0, true, false, true},
    {"PngUnchangedInSubsetA", "a.png", "-size 40x30 plasma: -seed 2 -depth 8", 2, false, true, true},
    {"JpgUnchangedInSubsetA", "a.jpg", "-size 40x30 gradient:red-blue", 2, false, true, true},
    {"PngUnchangedOnlyInSubsetA", "a.png", "-size 40x30 plasma: -seed 2 -depth 8", 0, false, true, false},
    {"PngUnchangedOnlyInSubsetAnotM", "a.png", "-size 40x30 plasma: -seed 2 -depth 8", 3, false, true, false},
    {"NoOptionKeepsNothing", "a.jpg", "-size 40x30 gradient:red-blue", 0, false, false, false},
};

class KeepSourceTest : public EngineTest, public testing::WithParamInterface<KeepCase>
{
};

}  // namespace

TEST_P(KeepSourceTest, StoredByteForByteOnlyWhereTheOptionsSaySo)
{
    const KeepCase& c = GetParam();
    std::string source = Path(c.file);
    bool png = std::string(c.file).find(".png") != std::string::npos;
    RunOk(std::string("convert ") + c.make + " -density 150 " + Quote((png ? "png:" : "jpg:") + source));
    ConvertOptions options = LosslessOptions(c.fileType, 2);
    options.NoReCompressLossyImage = c.noReCompress;
    options.UnchangeImage = c.unchange;
    ASSERT_EQ(Convert(source, Path("book.quir"), &options), 0);
    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.pages.size(), 1u);
    ASSERT_EQ(book.pages[0].objects.size(), 1u);
    const BookObject& image = book.pages[0].objects[0];
    EXPECT_EQ(image.sha256 == Sha256(ReadFile(source)), c.kept);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 30);
}

INSTANTIATE_TEST_SUITE_P(Options, KeepSourceTest, testing::ValuesIn(kKeepCases),
                         [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// 11811 dots per metre counts as 299 dpi, and no resolution at all as 96.
TEST_F(EngineTest, PageSizeFromTruncatedResolution)
{
    RunOk("convert -size 2480x3508 xc:white -units PixelsPerCentimeter -density 118.11 " + Quote(Path("a.png")));
    RunOk("convert -size 96x48 xc:white +set units -strip " + Quote("bmp3:" + Path("b.bmp")));
    ConvertOptions options = LosslessOptions(0, 2);
    ASSERT_EQ(Convert(Path("a.png"), Path("a.quir"), &options), 0);
    ASSERT_EQ(Convert(Path("b.bmp"), Path("b.quir"), &options), 0);
    Book a = ReadBook(Path("a.quir")), b = ReadBook(Path("b.quir"));
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    EXPECT_NEAR(a.pages[0].width, 2106.76, 0.01);
    EXPECT_NEAR(a.pages[0].height, 2980.04, 0.01);
    EXPECT_NEAR(b.pages[0].width, 254.0, 0.01);
    EXPECT_NEAR(b.pages[0].height, 127.0, 0.01);
}

// The options choose the stored encoding by bit depth.
TEST_F(EngineTest, EncodingChosenByBitDepth)
{
    RunOk("convert -size 64x64 gradient:white-black -colorspace Gray -type Grayscale " + Quote(Path("gray.png")));
    RunOk("convert -size 64x64 pattern:checkerboard -monochrome -type Bilevel " + Quote(Path("mono.png")));
    RunOk("convert -size 64x64 plasma: -seed 3 -depth 8 -type TrueColor " + Quote(Path("color.png")));
    ConvertOptions options = LosslessOptions(0, 2);
    options.ColorImageType = 0;  // JPEG
    options.GrayImageType = 3;   // PNG
    options.MonoImageType = 1;   // TIFF, CCITT group 4
    struct {
        const char* source;
        const char* format;
    } cases[] = {{"color.png", "jpg"}, {"gray.png", "png"}, {"mono.png", "tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(Convert(Path(c.source), Path("book.quir"), &options), 0);
        Book book = ReadBook(Path("book.quir"));
        ASSERT_EQ(book.pages.size(), 1u);
        const BookObject& image = book.pages[0].objects.at(0);
        EXPECT_EQ(image.format, c.format);
        if (std::string(c.format) == "tif") {
            std::string info = RunCommand("tiffinfo " + Quote(image.file) + " 2>&1");
            EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
        }
        if (std::string(c.format) != "jpg") {
            EXPECT_EQ(DifferentPixels(Path(c.source), image.file), 0);
        }
    }
}

// A colour image of 254 dpi (exactly 10000 dots per metre) with a target of
// 127 dpi is stored at half its pixel size; the page keeps its size.
TEST_F(EngineTest, ReducedToTheTargetResolution)
{
    RunOk("convert -size 300x200 plasma: -seed 4 -depth 8 -units PixelsPerCentimeter -density 100 " +
          Quote(Path("a.png")));
    ConvertOptions options = LosslessOptions(0, 2);
    options.ColorImageResolution = 127;
    ASSERT_EQ(Convert(Path("a.png"), Path("book.quir"), &options), 0);
    Book book = ReadBook(Path("book.quir"));
    ASSERT_EQ(book.pages.size(), 1u);
    const BookObject& image = book.pages[0].objects.at(0);
    EXPECT_EQ(image.width, 150);
    EXPECT_EQ(image.height, 100);
    EXPECT_NEAR(book.pages[0].width, 300.0, 0.01);
    EXPECT_NEAR(book.pages[0].height, 200.0, 0.01);
}

// An image has one page: from page 2 on nothing is built, and nothing saved.
TEST_F(EngineTest, FirstPageBeyondTheImageBuildsNothing)
{
    RunOk("convert -size 8x8 xc:white " + Quote(Path("a.png")));
    ConvertOptions options = LosslessOptions(0, 2);
    EXPECT_EQ(Convert(Path("a.png"), Path("book.quir"), &options, 2), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(pageEvents.empty());
}

TEST_F(EngineTest, HtmlSourceBuildsNothing)
{
    WriteFile(Path("a.html"), "<html><body>text</body></html>");
    EXPECT_EQ(Convert(Path("a.html"), Path("book.quir")), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

namespace {

struct BadImage {
    const char* name;
    const char* file;
    // Made from a good file of ImageMagick's format `good`: its first `keep`
    // bytes (0: none), then `tail`.
    const char* good;
    size_t keep;
    std::string tail;
};

const BadImage kBadImages[] = {
    {"TruncatedPng", "a.png", "png", 100, ""},
    {"TruncatedJpegKept", "a.jpg", "jpg", 300, ""},
    {"TruncatedBmp", "a.bmp", "bmp3", 80, ""},
    {"EmptyFile", "a.png", nullptr, 0, ""},
    {"TextNamedPng", "a.png", nullptr, 0, "this is not an image\n"},
    {"PngHeaderOnly", "a.png", "png", 33, ""},
    // After the header, a text chunk that claims almost 2 GB the file does not hold.
    {"PngChunkLongerThanFile", "a.png", "png", 33, "\x7f\xff\xff\xf0tEXtabc"s},
    // A BMP header claiming a width of 2^31 - 1 pixels and a negative height.
    {"BmpWithGarbageHeader", "a.bmp", nullptr, 0,
     "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xff\xff\xff\x7f\x01\0\0\x80\x01\0\x18\0"s},
};

class BadImageTest : public EngineTest, public testing::WithParamInterface<BadImage>
{
};

}  // namespace

// Damaged sources give 16386 with message 356 ("Image file error.", kind 3)
// and no book.
TEST_P(BadImageTest, RefusedWithCodeAndMessage)
{
    const BadImage& c = GetParam();
    std::string bytes;
    if (c.good) {
        std::string good = Path("good");
        RunOk("convert -size 300x200 plasma: -seed 5 -depth 8 " + Quote(std::string(c.good) + ":" + good));
        bytes = ReadFile(good).substr(0, c.keep);
    }
    bytes += c.tail;
    WriteFile(Path(c.file), bytes);
    ConvertOptions options = LosslessOptions(0, 2);
    options.NoReCompressLossyImage = 1;
    EXPECT_EQ(Convert(Path(c.file), Path("book.quir"), &options), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(HasMessage("图像文件错误。", QUIR_MESSAGE_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadImageTest, testing::ValuesIn(kBadImages),
                         [](const testing::TestParamInfo<BadImage>& info) { return info.param.name; });

// A JPEG cut short and decoded (not kept) still makes its page, padded with
// grey by the decoder, and says so with a warning that names the file.
TEST_F(EngineTest, TruncatedJpegDecodedWithAWarningNamingIt)
{
    RunOk("convert -size 300x200 plasma: -seed 5 -depth 8 " + Quote("jpg:" + Path("good")));
    WriteFile(Path("cut.jpg"), ReadFile(Path("good")).substr(0, 2000));
    EXPECT_EQ(Convert(Path("cut.jpg"), Path("book.quir")), 0);
    EXPECT_TRUE(FileExists(Path("book.quir")));
    EXPECT_TRUE(HasMessage("JPEG文件不完整，缺少的部分以灰色填充：" + Path("cut.jpg"), QUIR_MESSAGE_WARNING));

    WriteFile(Path("whole.jpg"), ReadFile(Path("good")));
    messages.clear();
    EXPECT_EQ(Convert(Path("whole.jpg"), Path("book2.quir")), 0);
    for (const Message& message : messages)
        EXPECT_NE(message.kind, QUIR_MESSAGE_WARNING) << message.text;
}

// A PNG whose header claims 100000 x 100000 pixels is refused before any
// pixel is decoded.
TEST_F(EngineTest, OversizedImageRefused)
{
    RunOk("convert -size 1x1 xc:white " + Quote(Path("small.png")));
    std::string png = ReadFile(Path("small.png"));
    // IHDR width and height at bytes 16..23, its CRC at 29..32.
    const unsigned char size[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    png.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    WriteFile(Path("huge.png"), png);
    // Fix the CRC so that only the size is unusual.
    RunOk(Python() + " -c \"import zlib,sys;d=bytearray(open(sys.argv[1],'rb').read());"
          "d[29:33]=zlib.crc32(bytes(d[12:29])).to_bytes(4,'big');open(sys.argv[1],'wb').write(d)\" " +
          Quote(Path("huge.png")));
    EXPECT_EQ(Convert(Path("huge.png"), Path("book.quir")), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}
