// JPEG members coded again as PNG: those decoded straight into the PNG
// writer give the pictures and pages the image engine makes of the same
// files through the image library, on one thread and on eight; every other
// JPEG (progressive, grey, with a comment, reduced, cut, one that cannot be
// decoded) takes the library's way mid-run; no thread outlives the
// conversion; such a picture is never held as a bitmap; pictures started
// while the archive is read give the book of one thread whatever the
// archive's order, and end with an extraction that fails after them.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "dravo_test/ScopedEnv.h"
#include "engines/ImageEngine.h"
#include "engines/RasterBitmap.h"
#include "platform/PictureCoders.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// The picture pool's threads of the process (named CPictureCoders::kThreadName;
// the book writer's own threads stay for the process and are not counted).
size_t PictureThreadsListed()
{
    size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                count += ReadFile(std::string("/proc/self/task/") + entry->d_name + "/comm") ==
                         std::string(platform::CPictureCoders::kThreadName) + "\n";
        ::closedir(dir);
    }
    return count;
}

// The same once a joined thread's last steps have left the list (the
// kernel lists a thread for a moment after its join returns).
size_t PictureThreads()
{
    size_t count = PictureThreadsListed();
    for (int round = 0; count > 0 && round < 200; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = PictureThreadsListed();
    }
    return count;
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The JPEG's bytes without its quantisation tables: the header reads, the
// decoder fails at its start.
std::string WithoutQuantTables(const std::string& jpeg)
{
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (marker == 0xDA) {
            out += jpeg.substr(at);
            break;
        }
        if (marker != 0xDB)
            out += jpeg.substr(at, 2 + length);
        at += 2 + length;
    }
    return out;
}

class ArchiveJpegTest : public EngineTest
{
protected:
    // The book's items as the identity listing gives them.
    std::string Listing(const std::string& book)
    {
        int status = -1;
        const std::string listing = RunCommand(
            Python() + " " +
                Quote(std::string(DRAVO_SOURCE_DIR) + "/conversion-core/tests/engines/identity/book_listing.py") + " " +
                Quote(std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py") + " " +
                Quote(std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode") + " " + Quote(book) + " --stored-order 2>&1",
            &status);
        EXPECT_EQ(status, 0) << listing;
        return listing;
    }
    // `count` small plain JPEGs, member i named "<i>.jpg", in the archive in
    // reverse order of their names when asked.
    std::vector<std::string> Members(int count, bool reversed)
    {
        std::vector<std::string> entries;
        for (int i = 1; i <= count; ++i) {
            const std::string file = Path("m" + std::to_string(i) + ".jpg");
            RunOk("convert -size " + std::to_string(30 + i) + "x" + std::to_string(20 + 2 * i) + " plasma: -seed " +
                  std::to_string(i) + " -units PixelsPerInch -density 150 -quality 85 " + Quote("jpg:" + file));
            entries.push_back(std::to_string(i) + ".jpg=" + file);
        }
        if (reversed)
            std::reverse(entries.begin(), entries.end());
        return entries;
    }
    static ConvertOptions PngOptions()
    {
        ConvertOptions options;
        options.ColorImageType = 3;  // JPEG coded again as PNG, as the default template asks
        options.GrayImageType = 3;
        options.ColorImageResolution = 300;
        return options;
    }
};

}  // namespace

TEST_F(ArchiveJpegTest, PicturesFromLibjpegsRowsAreThoseOfTheImageLibrarysBitmaps)
{
    struct Case {
        const char* name;
        const char* convert;  // ImageMagick options of the JPEG, or "" for a file made below
        bool page;
    };
    const Case cases[] = {
        {"plain", "-size 90x70 plasma: -seed 3 -units PixelsPerInch -density 150 -quality 85 -sampling-factor 2x2", true},
        {"full chroma", "-size 61x47 plasma: -seed 4 -units PixelsPerInch -density 96 -quality 90 -sampling-factor 1x1",
         true},
        {"no density", "-size 40x33 plasma: -seed 5 +set units -strip -quality 80", true},
        {"progressive", "-size 70x50 plasma: -seed 6 -units PixelsPerInch -density 150 -interlace JPEG", true},
        {"grey", "-size 50x40 gradient:black-white -colorspace Gray -units PixelsPerInch -density 150", true},
        {"a comment", "-size 50x40 plasma: -seed 7 -units PixelsPerInch -density 150 -set comment scanned", true},
        {"reduced", "-size 240x120 plasma: -seed 8 -units PixelsPerInch -density 600 -quality 85", true},
        {"cut", "", true},
        {"no quantisation tables", "", false},
        {"plain again", "-size 90x70 plasma: -seed 9 -units PixelsPerInch -density 200 -quality 75", true},
    };
    const std::string plainPath = Path("0.jpg");
    std::vector<std::string> entries;
    std::map<int, std::vector<std::string>> alone;  // page: picture bytes, format, page size
    int index = 0;
    for (const Case& c : cases) {
        const std::string file = Path(std::to_string(++index) + ".jpg");
        if (std::string(c.convert).empty()) {
            RunOk("convert -size 120x90 plasma: -seed 11 -units PixelsPerInch -density 150 -quality 85 " +
                  Quote("jpg:" + plainPath));
            const std::string plain = ReadFile(plainPath);
            WriteFile(file, c.page ? plain.substr(0, plain.size() * 3 / 5) : WithoutQuantTables(plain));
        } else {
            RunOk(std::string("convert ") + c.convert + " " + Quote("jpg:" + file));
        }
        entries.push_back(std::to_string(index) + ".jpg=" + file);
        // The image engine codes a JPEG alone through the image library.
        ConvertOptions options = PngOptions();
        const std::string book = Path("alone" + std::to_string(index) + ".quir");
        const int32_t result = Convert(file, book, &options);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(result == 0, c.page) << result;
        if (!c.page)
            continue;
        const Book read = ReadBook(book);
        ASSERT_EQ(read.pages.size(), 1u) << read.error;
        ASSERT_EQ(read.pages[0].objects.size(), 1u);
        const BookObject& picture = read.pages[0].objects[0];
        alone[index] = {ReadFile(picture.file), picture.format, std::to_string(read.pages[0].width) + " x " +
                                                                  std::to_string(read.pages[0].height)};
        EXPECT_EQ(picture.format, "png");
    }
    MakeArchive(Path("pages.zip"), entries);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        pageEvents.clear();
        ConvertOptions options = PngOptions();
        const std::string book = Path(std::string("book-") + threads + ".quir");
        ASSERT_EQ(Convert(Path("pages.zip"), book, &options), 0);
        EXPECT_EQ(PictureThreads(), 0u);
        std::vector<int32_t> expected;
        for (const auto& [page, unused] : alone)
            expected.push_back(page);
        EXPECT_EQ(pageEvents, expected);
        const Book read = ReadBook(book);
        ASSERT_EQ(read.pages.size(), alone.size()) << read.error;
        size_t at = 0;
        for (const auto& [page, picture] : alone) {
            SCOPED_TRACE(cases[page - 1].name);
            const BookPage& placed = read.pages[at++];
            ASSERT_EQ(placed.objects.size(), 1u);
            EXPECT_TRUE(ReadFile(placed.objects[0].file) == picture[0]);
            EXPECT_EQ(placed.objects[0].format, picture[1]);
            EXPECT_EQ(std::to_string(placed.width) + " x " + std::to_string(placed.height), picture[2]);
        }
    }
}

// A large colour JPEG coded as PNG never holds its bitmap (3000 x 3000
// pixels: 27 MB at three bytes a pixel): the conversion's peak stays well
// under it. The second of two conversions is measured, so that the first
// has mapped and started what a conversion needs.
TEST_F(ArchiveJpegTest, APictureFromLibjpegsRowsIsNeverHeldAsABitmap)
{
    RunOk("convert -size 3000x3000 gradient:navy-khaki -units PixelsPerInch -density 300 -quality 90 " +
          Quote("jpg:" + Path("large.jpg")));
    MakeArchive(Path("large.zip"), {"1.jpg=" + Path("large.jpg")});
    const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string("1"));
    ConvertOptions options = PngOptions();
    ASSERT_EQ(Convert(Path("large.zip"), Path("first.quir"), &options), 0);
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    const bool reset = clear && std::fputs("5", clear) >= 0;
    if (clear && std::fclose(clear) != 0)
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    if (!reset)
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const long before = StatusKb("VmRSS");
    ASSERT_EQ(Convert(Path("large.zip"), Path("second.quir"), &options), 0);
    const long peak = StatusKb("VmHWM");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 14 * 1024) << "peak " << peak << " kB, before " << before << " kB";
    EXPECT_EQ(pageEvents, std::vector<int32_t>{1});
}

// A member past the extraction's memory bound is read from its file: made
// ready from it, a JPEG gives the page it gives from memory, the PNG the
// image library's bitmap codes to; a cut one and one that cannot be decoded
// as from memory.
TEST_F(ArchiveJpegTest, PagesFromTheirFilesAreThePagesFromMemory)
{
    RunOk("convert -size 83x61 plasma: -seed 12 -units PixelsPerInch -density 150 -quality 85 " +
          Quote("jpg:" + Path("plain.jpg")));
    const std::string plain = ReadFile(Path("plain.jpg"));
    struct Case {
        const char* name;
        std::string bytes;
        bool page;
    } cases[] = {
        {"plain", plain, true},
        {"cut", plain.substr(0, plain.size() / 2), true},
        {"no quantisation tables", WithoutQuantTables(plain), false},
    };
    ConvertOptions options = PngOptions();
    CImage2QUIREngine engine;
    engine.options = &options;
    const double unit = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("page.jpg");
        WriteFile(file, c.bytes);
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        std::vector<uint8_t> expected;
        if (BitmapPtr bitmap = LoadBitmapFromMemory(bytes.data(), bytes.size(), FIF_JPEG)) {
            ASSERT_TRUE(EncodeBitmap(bitmap.get(), FIF_PNG, 2, expected));
        }
        for (bool inMemory : {true, false}) {
            SCOPED_TRACE(inMemory ? "in memory" : "from its file");
            CImage2QUIREngine::PreparedPage page;
            engine.PreparePage(U16(file).c_str(), FIF_JPEG, inMemory ? &bytes : nullptr, unit, page, true);
            ASSERT_EQ(page.loaded, c.page);
            if (!c.page)
                continue;
            EXPECT_TRUE(page.encoded);
            EXPECT_EQ(page.storedFormat, FIF_PNG);
            EXPECT_TRUE(page.stored == expected);
            EXPECT_EQ(page.width, 83);
            EXPECT_EQ(page.height, 61);
            EXPECT_FALSE(page.key.empty());
        }
    }
}

// The pictures of a whole archive start while it is read, in the archive's
// order (here the reverse of the pages'), beside those the page loop starts:
// the book is item for item the book of one thread.
TEST_F(ArchiveJpegTest, PicturesStartedWhileTheArchiveIsReadGiveTheBookOfOneThread)
{
    MakeArchive(Path("pages.zip"), Members(20, true));
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        ConvertOptions options = PngOptions();
        const std::string book = Path(std::string("book-") + threads + ".quir");
        ASSERT_EQ(Convert(Path("pages.zip"), book, &options), 0);
        EXPECT_EQ(PictureThreads(), 0u);
        std::vector<int32_t> expected;
        for (int i = 1; i <= 20; ++i)
            expected.push_back(i);
        EXPECT_EQ(pageEvents, expected);
        listings[threads] = Listing(book);
    }
    EXPECT_NE(listings["1"].find("Page_19/"), std::string::npos) << listings["1"];
    EXPECT_EQ(listings["2"], listings["1"]);
    EXPECT_EQ(listings["8"], listings["1"]);
}

// An extraction that fails after the pictures it started (an enciphered
// member after twelve plain ones) gives its code, no book, no temporary
// folder, and leaves no thread running.
TEST_F(ArchiveJpegTest, AnExtractionFailingAfterPicturesItStartedLeavesNothingRunning)
{
    std::vector<std::string> entries = Members(12, false);
    entries.push_back("@13.jpg=" + Path("m1.jpg"));
    MakeArchive(Path("pages.zip"), entries);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        ConvertOptions options = PngOptions();
        EXPECT_EQ(Convert(Path("pages.zip"), Path("book.quir"), &options), QUIR_E_ARCHIVE_ENCIPHERED);
        EXPECT_EQ(PictureThreads(), 0u);
        EXPECT_FALSE(FileExists(Path("book.quir")));
        EXPECT_TRUE(pageEvents.empty());
    }
}
