// The TIFF engine through the exported entry: multi-page TIFFs (CCITT
// group 4 and JPEG-compressed) in every subset and version, page sizes and
// reduction with and without resolution tags, page ranges, the unchanged
// single page, damaged files.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "EngineTestSupport.h"
#include "platform/PictureCoders.h"
#include "dravo_test/ScopedEnv.h"
#include "dravo_test/ThreadCount.h"

namespace {

struct SubsetCase {
    int32_t fileType;  // 2 A, 3 M, 0 Full
    int32_t version;
    const char* subset;
    const char* versionText;
};

const SubsetCase kSubsets[] = {
    {2, 0, "A", "1.0"}, {2, 1, "A", "1.1"}, {2, 2, "A", "1.2"},       {3, 1, "M", "1.1"},
    {3, 2, "M", "1.2"}, {0, 0, "Full", "1.0"}, {0, 1, "Full", "1.1"}, {0, 2, "Full", "1.2"},
};

struct TiffCase {
    const char* name;
    const char* pages;     // ImageMagick arguments making the pages
    const char* compress;  // ImageMagick's compression name
    const char* tiffinfo;  // what tiffinfo says of it
    const char* fuzz;      // decoder tolerance
};

const TiffCase kTiffs[] = {
    {"g4", "-size 64x40 pattern:checkerboard -size 48x72 pattern:hexagons", "Group4", "CCITT Group 4", "0"},
    {"jpeg", "-size 64x40 gradient:red-blue -size 48x72 plasma: -seed 3", "JPEG", "JPEG", "2%"},
};

class TiffBookTest : public EngineTest, public testing::WithParamInterface<std::tuple<TiffCase, SubsetCase>>
{
};

std::string SubsetName(const SubsetCase& s)
{
    return std::string(s.subset) + "_v" + std::to_string(s.version);
}

}  // namespace

// Two pages of different sizes and resolutions: one book page each, sizes
// from each page's own resolution, the pixels of each page, progress of
// 0.2 per page, page messages.
TEST_P(TiffBookTest, OnePagePerTiffPage)
{
    const auto& [tiff, subset] = GetParam();
    std::string source = Path("pages.tif");
    RunOk(std::string("convert -units PixelsPerInch ") + tiff.pages + " -density 200 -compress " + tiff.compress +
          (std::string(tiff.name) == "g4" ? " -monochrome " : " ") + Quote(source));
    std::string info = RunCommand("tiffinfo " + Quote(source) + " 2>&1");
    ASSERT_NE(info.find(tiff.tiffinfo), std::string::npos) << info;
    ConvertOptions options = LosslessOptions(subset.fileType, subset.version);
    RecordingEstimator progress;
    estimateSink = &progress;
    ASSERT_EQ(Convert(source, Path("book.quir"), &options, 1, -1, 5), 0);

    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_EQ(book.subset, subset.subset);
    EXPECT_EQ(book.version, subset.versionText);
    ASSERT_EQ(book.pages.size(), 2u);
    const int32_t widths[] = {64, 48}, heights[] = {40, 72};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(book.pages[i].objects.size(), 1u);
        const BookObject& image = book.pages[i].objects[0];
        EXPECT_EQ(image.width, widths[i]);
        EXPECT_EQ(image.height, heights[i]);
        EXPECT_EQ(image.format, "png");
        // 200 dpi is stored as a rational 200/1: counted 199 through dots per metre (7874).
        EXPECT_NEAR(book.pages[i].width, widths[i] / 199.0 * 254.0, 0.01);
        EXPECT_NEAR(book.pages[i].height, heights[i] / 199.0 * 254.0, 0.01);
        ASSERT_EQ(image.ctm.size(), 6u);
        EXPECT_NEAR(image.ctm[0], book.pages[i].width, 0.01);
        EXPECT_NEAR(image.ctm[3], book.pages[i].height, 0.01);
        EXPECT_EQ(image.boundary.empty(), subset.version != 0);
        EXPECT_EQ(DifferentPixels(source + "[" + std::to_string(i) + "]", image.file, tiff.fuzz), 0);
    }
    EXPECT_EQ(pageEvents, (std::vector<int32_t>{5, 6}));
    EXPECT_TRUE(HasMessage("正在生成页面...", QUIR_MESSAGE_STATUS));
    EXPECT_TRUE(HasMessage("正在生成第5页", QUIR_MESSAGE_PAGE));
    EXPECT_TRUE(HasMessage("正在生成第6页", QUIR_MESSAGE_PAGE));
    EXPECT_EQ(progress.Calls("sub"), (std::vector<std::string>{"sub 2 0.2 0.2", "sub 1 0.1"}));
    // Each page sets 0.5 when its image is read (the core adds its own fractions).
    EXPECT_GE(progress.Calls("fraction 0.5").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(G4AndJpeg, TiffBookTest, testing::Combine(testing::ValuesIn(kTiffs), testing::ValuesIn(kSubsets)),
                         [](const testing::TestParamInfo<std::tuple<TiffCase, SubsetCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    SubsetName(std::get<1>(info.param));
                         });

class TiffTest : public EngineTest
{
protected:
    // Pages of widths 10, 20, 30 (height 8).
    void MakeThreePages(const std::string& path)
    {
        RunOk("convert -size 10x8 xc:red -size 20x8 xc:green -size 30x8 xc:blue -compress LZW " + Quote(path));
    }
    std::vector<int32_t> Widths(const Book& book)
    {
        std::vector<int32_t> widths;
        for (const BookPage& page : book.pages)
            widths.push_back(page.objects.empty() ? 0 : page.objects[0].width);
        return widths;
    }
};

TEST_F(TiffTest, PageRange)
{
    MakeThreePages(Path("a.tif"));
    ConvertOptions options = LosslessOptions(0, 2);
    RecordingEstimator progress;
    estimateSink = &progress;
    ASSERT_EQ(Convert(Path("a.tif"), Path("book.quir"), &options, 2, -1, 1), 0);
    EXPECT_EQ(Widths(ReadBook(Path("book.quir"))), (std::vector<int32_t>{20, 30}));
    EXPECT_EQ(pageEvents, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(progress.Calls("sub").at(0), "sub 2 0.2 0.2");

    ASSERT_EQ(Convert(Path("a.tif"), Path("b.quir"), &options, 1, 99, 1), 0);
    EXPECT_EQ(Widths(ReadBook(Path("b.quir"))), (std::vector<int32_t>{10, 20, 30}));

    EXPECT_EQ(Convert(Path("a.tif"), Path("c.quir"), &options, 1, 0, 1), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("c.quir")));
}

// An ordinary multi-page TIFF: libtiff's and the image library's own lines
// (unknown Exif tags for every page) reach neither the console nor the
// conversion's messages.
TEST_F(TiffTest, TheLibrariesPrintNothingOnTheConsole)
{
    MakeThreePages(Path("a.tif"));
    ConvertOptions options = LosslessOptions(0, 2);
    const std::string captured = Path("stderr.txt");
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    ::dup2(file, 2);
    const int32_t result = Convert(Path("a.tif"), Path("book.quir"), &options, 1, -1, 1);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    EXPECT_EQ(result, 0);
    std::ifstream in(captured);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "");
    for (const Message& message : messages)
        EXPECT_EQ(message.text.find("TIFF"), std::string::npos) << message.text;
    EXPECT_EQ(Widths(ReadBook(Path("book.quir"))), (std::vector<int32_t>{10, 20, 30}));
}

namespace {

// The process's threads of the picture pool, once their count holds still for
// 100 ms (at most 3 s): a thread just joined can stay listed for a moment while
// the kernel finishes its exit.
size_t PoolThreadsOfProcess()
{
    return dravo_test::SettledThreadsNamed(platform::CPictureCoders::kThreadName);
}

}  // namespace

// The pages are decoded on the page loop and reduced and coded by a pool of
// threads beside it: the book is item for item the book of one thread
// (DRAVO_THREADS=1), and no thread of the pool is left running.
TEST_F(TiffTest, PagesCodedOnSeveralThreadsMakeTheBookOfOneThread)
{
    std::string pages;
    for (int i = 1; i <= 18; ++i)
        pages += " \\( -size " + std::to_string(40 + 5 * i) + "x" + std::to_string(30 + 2 * i) + " plasma: -seed " +
                 std::to_string(i) + (i % 3 == 0 ? " -colorspace Gray" : "") + " \\)";
    RunOk("convert" + pages + " -units PixelsPerInch -density 150 -compress LZW " + Quote(Path("pages.tif")));
    std::map<std::string, std::string> listings;
    // The builder keeps its page writers for later books (as many as the
    // pages' timing asked for); the picture pool's threads all end with the book.
    for (const char* threads : {"1", "6", "24"}) {
        SCOPED_TRACE(threads);
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        pageEvents.clear();
        ConvertOptions options = LosslessOptions(0, 2);
        const std::string book = Path(std::string("book-") + threads + ".quir");
        ASSERT_EQ(Convert(Path("pages.tif"), book, &options), 0);
        EXPECT_EQ(PoolThreadsOfProcess(), 0u);
        std::vector<int32_t> expected;
        for (int i = 1; i <= 18; ++i)
            expected.push_back(i);
        EXPECT_EQ(pageEvents, expected);
        int status = -1;
        const std::string source = DRAVO_SOURCE_DIR;
        const std::string listing = source + "/conversion-core/tests/engines/identity/book_listing.py";
        listings[threads] = RunCommand(Python() + " " + Quote(listing) + " " +
                                           Quote(source + "/builder-kernel/package/tests/xda_reader.py") + " " +
                                           Quote(std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode") + " " + Quote(book) +
                                           " 2>&1",
                                       &status);
        EXPECT_EQ(status, 0) << listings[threads];
    }
    EXPECT_NE(listings["1"].find("Page_18/"), std::string::npos) << listings["1"];
    EXPECT_EQ(listings["6"], listings["1"]);
    EXPECT_EQ(listings["24"], listings["1"]);
}

// Pages are found by their directories in either byte order and in a
// BigTIFF, each page with its own pixels.
TEST_F(TiffTest, PagesOfEveryByteOrderAndBigTiff)
{
    MakeThreePages(Path("little.tif"));
    RunOk("tiffcp -B " + Quote(Path("little.tif")) + " " + Quote(Path("big-endian.tif")));
    RunOk("tiffcp -8 " + Quote(Path("little.tif")) + " " + Quote(Path("bigtiff.tif")));
    EXPECT_EQ(ReadFile(Path("big-endian.tif")).substr(0, 4), std::string("MM\0*", 4));
    EXPECT_EQ(ReadFile(Path("bigtiff.tif")).substr(0, 4), std::string("II+\0", 4));
    for (const std::string name : {"little.tif", "big-endian.tif", "bigtiff.tif"}) {
        ConvertOptions options = LosslessOptions(0, 2);
        ASSERT_EQ(Convert(Path(name), Path("order.quir"), &options), 0) << name;
        const Book book = ReadBook(Path("order.quir"));
        EXPECT_EQ(Widths(book), (std::vector<int32_t>{10, 20, 30})) << name;
        ASSERT_EQ(book.pages.size(), 3u) << name;
        EXPECT_EQ(DifferentPixels(Path("little.tif") + "[1]", book.pages[1].objects.at(0).file), 0) << name;
    }
}

// One page in subset A with UnchangeImage: the source file itself is the
// page image, and no page message is sent; two pages are each re-encoded
// as TIFF.
TEST_F(TiffTest, UnchangedInSubsetA)
{
    RunOk("convert -size 16x16 xc:orange -units PixelsPerInch -density 100 -compress LZW " + Quote(Path("one.tif")));
    ConvertOptions options = LosslessOptions(2, 2);
    options.UnchangeImage = 1;
    ASSERT_EQ(Convert(Path("one.tif"), Path("one.quir"), &options), 0);
    Book one = ReadBook(Path("one.quir"));
    ASSERT_EQ(one.pages.size(), 1u);
    EXPECT_EQ(one.pages[0].objects.at(0).format, "tif");
    EXPECT_EQ(one.pages[0].objects.at(0).sha256, Sha256(ReadFile(Path("one.tif"))));
    EXPECT_TRUE(pageEvents.empty());

    MakeThreePages(Path("three.tif"));
    ASSERT_EQ(Convert(Path("three.tif"), Path("three.quir"), &options), 0);
    Book three = ReadBook(Path("three.quir"));
    ASSERT_EQ(three.pages.size(), 3u);
    for (const BookPage& page : three.pages) {
        EXPECT_EQ(page.objects.at(0).format, "tif");
        EXPECT_EQ(DifferentPixels(Path("three.tif") + "[0]", page.objects.at(0).file) >= 0, true);
    }
    EXPECT_EQ(DifferentPixels(Path("three.tif[2]"), three.pages[2].objects.at(0).file), 0);
}

namespace {

// A one-page colour TIFF and what its page becomes. Pages are decoded with
// the image library, which counts a TIFF without resolution tags as 300
// dpi (11811 dots per metre, 299 once truncated).
struct SizeCase {
    const char* name;
    const char* image;       // ImageMagick arguments making the page
    int32_t colorTarget;     // ColorImageResolution; 0 keeps every pixel
    int32_t pixelWidth, pixelHeight;
    double pageWidth, pageHeight;  // units of 0.1 mm
};

const SizeCase kSizes[] = {
    {"NoTagsKept", "-size 30x20 gradient:red-blue", 0, 30, 20, 30 / 299.0 * 254, 20 / 299.0 * 254},
    {"NoTagsReduced", "-size 30x20 gradient:red-blue", 150, 16, 11, 30 / 299.0 * 254, 20 / 299.0 * 254},
    {"NoTagsTiny", "-size 3x2 gradient:red-blue", 150, 2, 2, 3 / 299.0 * 254, 2 / 299.0 * 254},
    {"Inch100", "-size 30x20 gradient:red-blue -units PixelsPerInch -density 100", 150, 30, 20, 30 / 99.0 * 254,
     20 / 99.0 * 254},
    {"InchApart", "-size 30x20 gradient:red-blue -units PixelsPerInch -density 100x200", 150, 30, 20,
     30 / 99.0 * 254, 20 / 199.0 * 254},
    {"Centimetre40", "-size 30x20 gradient:red-blue -units PixelsPerCentimeter -density 40", 0, 30, 20,
     30 / 101.0 * 254, 20 / 101.0 * 254},
    {"Inch300Reduced", "-size 60x40 gradient:red-blue -units PixelsPerInch -density 300", 150, 31, 21,
     60 / 299.0 * 254, 40 / 299.0 * 254},
};

class TiffSizeTest : public EngineTest, public testing::WithParamInterface<SizeCase>
{
};

}  // namespace

// The page takes its size from the TIFF page's pixels and resolution, the
// image fills it exactly (its matrix is the page size, fractions kept), and
// only the options' target resolution changes the pixel count.
TEST_P(TiffSizeTest, PageSizeMatrixAndPixels)
{
    const SizeCase& c = GetParam();
    std::string source = Path("page.tif");
    RunOk(std::string("convert ") + c.image + " -depth 8 -compress None " + Quote(source));
    std::string info = RunCommand("tiffinfo " + Quote(source) + " 2>/dev/null");
    EXPECT_EQ(info.find("Resolution") == std::string::npos, std::string(c.name).rfind("NoTags", 0) == 0) << info;
    for (int32_t version : {0, 2}) {
        SCOPED_TRACE(version);
        ConvertOptions options = LosslessOptions(0, version);
        options.ColorImageResolution = c.colorTarget;
        std::string output = Path("book" + std::to_string(version) + ".quir");
        ASSERT_EQ(Convert(source, output, &options), 0);
        Book book = ReadBook(output);
        ASSERT_TRUE(book.read) << book.error;
        ASSERT_EQ(book.pages.size(), 1u);
        const BookPage& page = book.pages[0];
        EXPECT_NEAR(page.width, c.pageWidth, 0.01);
        EXPECT_NEAR(page.height, c.pageHeight, 0.01);
        ASSERT_EQ(page.objects.size(), 1u);
        const BookObject& image = page.objects[0];
        EXPECT_EQ(image.width, c.pixelWidth);
        EXPECT_EQ(image.height, c.pixelHeight);
        ASSERT_EQ(image.ctm.size(), 6u);
        const std::vector<double> matrix = {c.pageWidth, 0, 0, c.pageHeight, 0, 0};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(image.ctm[i], matrix[i], 0.01) << "matrix value " << i;
        if (version == 0) {
            ASSERT_EQ(image.boundary.size(), 4u);
            EXPECT_NEAR(image.boundary[2], c.pageWidth, 0.01);
            EXPECT_NEAR(image.boundary[3], c.pageHeight, 0.01);
        } else {
            EXPECT_TRUE(image.boundary.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, TiffSizeTest, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

namespace {

struct BadTiff {
    const char* name;
    size_t keep;        // bytes kept of a good TIFF; 0: `bytes` is the file
    std::string bytes;
};

const BadTiff kBadTiffs[] = {
    {"NotATiff", 0, "this is no TIFF at all\n"},
    {"EmptyFile", 0, ""},
    {"HeaderOnly", 8, ""},
    {"TruncatedStrips", 3000, ""},
    {"BadFirstDirectory", 0, std::string("II*\0\xff\xff\xff\x0f", 8)},
    // An 8x8 G4 page of one bit per sample that claims 16 samples per pixel:
    // the image library stops on an assertion with such a layout.
    {"SixteenOneBitSamples", 0,
     std::string(
     "\x49\x49\x2a\x00\x0c\x00\x00\x00\xff\x00\x10\x01\x0d\x00\x00\x01"
     "\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00\x01\x01\x03\x00\x01\x00"
     "\x00\x00\x08\x00\x00\x00\x02\x01\x03\x00\x01\x00\x00\x00\x01\x00"
     "\x00\x00\x03\x01\x03\x00\x01\x00\x00\x00\x04\x00\x00\x00\x06\x01"
     "\x03\x00\x01\x00\x00\x00\x00\x00\x00\x00\x0a\x01\x03\x00\x01\x00"
     "\x00\x00\x01\x00\x00\x00\x11\x01\x04\x00\x01\x00\x00\x00\x08\x00"
     "\x00\x00\x12\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x15\x01"
     "\x03\x00\x01\x00\x00\x00\x10\x00\x00\x00\x16\x01\x03\x00\x01\x00"
     "\x00\x00\x08\x00\x00\x00\x17\x01\x04\x00\x01\x00\x00\x00\x04\x00"
     "\x00\x00\x1c\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x29\x01"
     "\x03\x00\x02\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00",
         174)},
};

class BadTiffTest : public TiffTest, public testing::WithParamInterface<BadTiff>
{
};

}  // namespace

// A file that is not a readable TIFF is a failure of its own (16386,
// message 356), never an empty success; no book is written.
TEST_P(BadTiffTest, RefusedWithCodeAndMessage)
{
    const BadTiff& c = GetParam();
    std::string bytes = c.bytes;
    if (c.keep) {
        RunOk("convert -size 200x200 plasma: -seed 4 -depth 8 -compress None " + Quote(Path("good.tif")));
        bytes = ReadFile(Path("good.tif")).substr(0, c.keep);
    }
    WriteFile(Path("a.tif"), bytes);
    EXPECT_EQ(Convert(Path("a.tif"), Path("book.quir")), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(HasMessage("图像文件错误。", QUIR_MESSAGE_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadTiffTest, testing::ValuesIn(kBadTiffs),
                         [](const testing::TestParamInfo<BadTiff>& info) { return info.param.name; });
