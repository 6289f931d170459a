// The archive engine through the exported entry: ZIP and RAR archives of
// images, one page per image in natural order of the names inside the
// archive, read back by the independent reader; damaged, enciphered and
// hostile archives; the extraction's limits.
#include <dirent.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "engines/ArchiveExtract.h"
#include "dravo_test/ScopedEnv.h"

namespace {

// Names of the entries of a folder (without "." and "..").
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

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

class ArchiveTest : public EngineTest
{
protected:
    // Three images of different widths, stored in the archive as 10.jpg,
    // 2.png and 1.bmp (in that order): pages must follow 1, 2, 10.
    void MakeThreeImages()
    {
        RunOk("convert -size 30x12 gradient:red-blue -units PixelsPerInch -density 150 -quality 92 " + Quote("jpg:" + Path("ten.jpg")));
        RunOk("convert -size 20x12 plasma: -seed 7 -depth 8 -units PixelsPerInch -density 150 " + Quote("png:" + Path("two.png")));
        RunOk("convert -size 10x12 gradient:green-white -type TrueColor +set units -strip " +
              Quote("bmp3:" + Path("one.bmp")));
    }
    std::vector<std::string> ThreeEntries() const
    {
        return {"10.jpg=" + Path("ten.jpg"), "2.png=" + Path("two.png"), "1.bmp=" + Path("one.bmp")};
    }
    void ExpectNoTemporaryFolder() { EXPECT_EQ(FolderEntries(Path("work")), std::vector<std::string>{}); }
};

class ArchiveBookTest : public ArchiveTest, public testing::WithParamInterface<std::tuple<const char*, SubsetCase>>
{
};

}  // namespace

// ZIP and RAR in every subset and version: pages in natural order, the JPEG
// kept byte for byte (NoReCompressLossyImage), the others with the source's
// pixels, page sizes from each image's resolution.
TEST_P(ArchiveBookTest, OnePagePerImageInNaturalOrder)
{
    const auto& [kind, subset] = GetParam();
    MakeThreeImages();
    std::string archive = Path(std::string("pages.") + kind);
    MakeArchive(archive, ThreeEntries());
    ConvertOptions options = LosslessOptions(subset.fileType, subset.version);
    options.NoReCompressLossyImage = 1;
    RecordingEstimator progress;
    estimateSink = &progress;
    ASSERT_EQ(Convert(archive, Path("book.quir"), &options, 1, -1, 4), 0);
    ExpectNoTemporaryFolder();

    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_EQ(book.subset, subset.subset);
    EXPECT_EQ(book.version, subset.versionText);
    ASSERT_EQ(book.pages.size(), 3u);
    const char* sources[] = {"one.bmp", "two.png", "ten.jpg"};
    const int32_t widths[] = {10, 20, 30};
    // No resolution counts as 96 dpi; the PNG writer stores 150 dpi as 5905
    // dots per metre (149.99, counted 149), the JPEG stores 150 dpi itself.
    const double dpi[] = {96, 149, 150};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(sources[i]);
        ASSERT_EQ(book.pages[i].objects.size(), 1u);
        const BookObject& image = book.pages[i].objects[0];
        EXPECT_EQ(image.width, widths[i]);
        EXPECT_EQ(image.height, 12);
        EXPECT_NEAR(book.pages[i].width, widths[i] / dpi[i] * 254.0, 0.01);
        EXPECT_NEAR(book.pages[i].height, 12 / dpi[i] * 254.0, 0.01);
        EXPECT_EQ(image.boundary.empty(), subset.version != 0);
        if (i == 2) {
            EXPECT_EQ(image.format, "jpg");
            EXPECT_EQ(image.sha256, Sha256(ReadFile(Path(sources[i]))));
        } else {
            EXPECT_EQ(image.format, "png");
            EXPECT_EQ(DifferentPixels(Path(sources[i]), image.file), 0);
        }
    }
    EXPECT_EQ(pageEvents, (std::vector<int32_t>{4, 5, 6}));
    EXPECT_TRUE(HasMessage("正在解压缩文件...", QUIR_MESSAGE_STATUS));
    EXPECT_EQ(progress.Calls("sub"), std::vector<std::string>{"sub 3 1 1 1"});
    EXPECT_EQ(progress.Calls("end").size(), 3u + 1u) << "one per page, one for the save";
}

INSTANTIATE_TEST_SUITE_P(ZipAndRar, ArchiveBookTest,
                         testing::Combine(testing::Values("zip", "rar"), testing::ValuesIn(kSubsets)),
                         [](const testing::TestParamInfo<std::tuple<const char*, SubsetCase>>& info) {
                             const SubsetCase& s = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param)) + "_" + s.subset + "_v" +
                                    std::to_string(s.version);
                         });

// Names sort by folder first, digit runs by value; upper-case extensions
// count; non-images and images in folders without a folder entry of their
// own are handled; a page range picks by sorted position.
TEST_F(ArchiveTest, NaturalOrderAcrossFoldersAndPageRange)
{
    const char* names[] = {"b/1.png", "a/10.PNG", "a/2.png", "a/page3.png", "a/page20.png"};
    std::vector<std::string> entries = {"readme.txt=", "a/"};
    for (int i = 0; i < 5; ++i) {
        std::string file = Path("img" + std::to_string(i) + ".png");
        RunOk("convert -size " + std::to_string(10 + i) + "x5 xc:gray " + Quote(file));
        entries.push_back(std::string(names[i]) + "=" + file);
    }
    MakeArchive(Path("pages.zip"), entries);
    ConvertOptions options = LosslessOptions(0, 2);
    // Sorted: a/2.png (12), a/10.PNG (11), a/page3.png (13), a/page20.png (14), b/1.png (10).
    RecordingEstimator progress;
    estimateSink = &progress;
    ASSERT_EQ(Convert(Path("pages.zip"), Path("book.quir"), &options, 3, -1, 11), 0);
    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.pages.size(), 3u);
    std::vector<int32_t> widths;
    for (const BookPage& page : book.pages)
        widths.push_back(page.objects.at(0).width);
    EXPECT_EQ(widths, (std::vector<int32_t>{13, 14, 10}));
    EXPECT_EQ(pageEvents, (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(progress.Calls("sub"), std::vector<std::string>{"sub 3 1 1 1"});
    ExpectNoTemporaryFolder();
}

// An image that does not load gives no page and leaves a gap in the numbering.
TEST_F(ArchiveTest, AnUnreadableImageIsSkipped)
{
    RunOk("convert -size 8x8 xc:white " + Quote(Path("good.png")));
    WriteFile(Path("bad.png"), "not a picture");
    MakeArchive(Path("pages.zip"), {"1.png=" + Path("good.png"), "2.png=" + Path("bad.png"), "3.png=" + Path("good.png")});
    ConvertOptions options = LosslessOptions(0, 2);
    ASSERT_EQ(Convert(Path("pages.zip"), Path("book.quir"), &options), 0);
    EXPECT_EQ(pageEvents, (std::vector<int32_t>{1, 3}));
    Book book = ReadBook(Path("book.quir"));
    EXPECT_EQ(book.pages.size(), 2u);
}

// The pictures are loaded and coded by a pool of threads beside the page
// loop: the book is item for item the book of one thread (DRAVO_THREADS=1),
// and a picture that does not load fails only its own page, as on one thread.
TEST_F(ArchiveTest, PicturesCodedOnSeveralThreadsMakeTheBookOfOneThread)
{
    std::vector<std::string> entries;
    for (int i = 1; i <= 24; ++i) {
        const std::string file = Path("p" + std::to_string(i) + ".jpg");
        if (i == 13) {
            WriteFile(file, "not a picture");
        } else {
            RunOk("convert -size " + std::to_string(40 + 3 * i) + "x" + std::to_string(30 + i) + " plasma: -seed " +
                  std::to_string(i) + " -units PixelsPerInch -density 150 -quality 85 " + Quote("jpg:" + file));
        }
        entries.push_back(std::to_string(i) + ".jpg=" + file);
    }
    MakeArchive(Path("pages.zip"), entries);
    std::map<std::string, std::string> listings;
    for (const char* threads : {"1", "6", "24"}) {
        SCOPED_TRACE(threads);
        const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
        pageEvents.clear();
        ConvertOptions options;
        options.ColorImageType = 3;  // JPEG coded again as PNG, as the default template asks
        const std::string book = Path(std::string("book-") + threads + ".quir");
        ASSERT_EQ(Convert(Path("pages.zip"), book, &options), 0);
        std::vector<int32_t> expected;
        for (int i = 1; i <= 24; ++i)
            if (i != 13)
                expected.push_back(i);
        EXPECT_EQ(pageEvents, expected);
        int status = -1;
        listings[threads] = RunCommand(Python() + " " +
                                           Quote(std::string(DRAVO_SOURCE_DIR) +
                                                 "/conversion-core/tests/engines/identity/book_listing.py") +
                                           " " +
                                           Quote(std::string(DRAVO_SOURCE_DIR) +
                                                 "/builder-kernel/package/tests/xda_reader.py") +
                                           " " + Quote(std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode") + " " +
                                           Quote(book) + " 2>&1",
                                       &status);
        EXPECT_EQ(status, 0) << listings[threads];
    }
    EXPECT_NE(listings["1"].find("Page_23/"), std::string::npos) << listings["1"];
    EXPECT_EQ(listings["6"], listings["1"]);
    EXPECT_EQ(listings["24"], listings["1"]);
    ExpectNoTemporaryFolder();
}

// Members with the same bytes are one picture of the book, in the public
// resources, which every page showing it refers to; a picture shown once
// stays in its page's resources. Coded again or passed through alike.
TEST_F(ArchiveTest, RepeatedPicturesAreStoredOnce)
{
    RunOk("convert -size 40x30 plasma: -seed 5 -units PixelsPerInch -density 150 " + Quote("png:" + Path("a.png")));
    RunOk("convert -size 40x30 plasma: -seed 6 -units PixelsPerInch -density 150 " + Quote("png:" + Path("b.png")));
    RunOk("convert -size 36x28 plasma: -seed 7 -units PixelsPerInch -density 150 -quality 90 " +
          Quote("jpg:" + Path("c.jpg")));
    MakeArchive(Path("pages.zip"), {"1.png=" + Path("a.png"), "2.png=" + Path("a.png"), "3.png=" + Path("b.png"),
                                    "4.png=" + Path("a.png"), "5.jpg=" + Path("c.jpg"), "6.jpg=" + Path("c.jpg")});
    for (bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough);
        ConvertOptions options;
        options.ColorImageType = 3;  // coded again as PNG, as the default template asks
        options.NoReCompressLossyImage = passThrough ? 1 : 0;
        ASSERT_EQ(Convert(Path("pages.zip"), Path("book.quir"), &options), 0);
        EXPECT_EQ(pageEvents, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
        int status = -1;
        const std::string listing = RunCommand(
            Python() + " " + Quote(std::string(DRAVO_SOURCE_DIR) + "/conversion-core/tests/pdf/shared_pictures.py") +
                " " + Quote(std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py") + " " +
                Quote(std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode") + " " + Quote(Path("book.quir")) + " 2>&1",
            &status);
        ASSERT_EQ(status, 0) << listing;
        // a.png for pages 1, 2 and 4 and c.jpg for pages 5 and 6 are public;
        // b.png is page 3's own.
        for (const char* line : {"PUBLIC 2\n", "PAGE 1 P", "LOCAL 1 0\n", "LOCAL 2 0\n", "PAGE 3 L", "LOCAL 3 1\n",
                                 "LOCAL 4 0\n", "LOCAL 5 0\n", "LOCAL 6 0\n", "ITEMS 3\n"})
            EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
        const Book book = ReadBook(Path("book.quir"));
        ASSERT_EQ(book.pages.size(), 6u);
        for (int i : {1, 3})
            EXPECT_EQ(DifferentPixels(Path("a.png"), book.pages[size_t(i)].objects.at(0).file), 0) << i;
        pageEvents.clear();
    }
    ExpectNoTemporaryFolder();
}

TEST_F(ArchiveTest, AnArchiveWithoutImagesBuildsNothing)
{
    WriteFile(Path("a.txt"), "text");
    MakeArchive(Path("texts.zip"), {"a.txt=" + Path("a.txt"), "b.doc=" + Path("a.txt")});
    EXPECT_EQ(Convert(Path("texts.zip"), Path("book.quir")), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    ExpectNoTemporaryFolder();
}

namespace {

struct BadArchive {
    const char* name;
    const char* file;
    std::vector<std::string> entries;  // for make_archive.py; empty: `bytes` is the file
    std::string bytes;
    int32_t code;
};

// Paths in entries are relative to the test folder ("$" is replaced by it).
const BadArchive kBadArchives[] = {
    {"EncipheredZipEntry", "a.zip", {"1.png=$/good.png", "@2.png=$/good.png"}, "", QUIR_E_ARCHIVE_ENCIPHERED},
    {"EncipheredRarMember", "a.rar", {"1.png=$/good.png", "@2.png=$/good.png"}, "", QUIR_E_ARCHIVE_ENCIPHERED},
    {"EmptyFile", "a.zip", {}, "", QUIR_E_ARCHIVE_UNREADABLE},
    {"NotAnArchive", "a.rar", {}, "this is plain text, neither RAR nor ZIP\n", QUIR_E_ARCHIVE_UNREADABLE},
    {"ZipWithoutEntries", "a.zip", {}, std::string("PK\x05\x06", 4) + std::string(18, '\0'),
     QUIR_E_ARCHIVE_UNREADABLE},
    {"TruncatedZip", "a.zip", {"1.png=$/big.png"}, "", QUIR_E_ARCHIVE_UNREADABLE},
    {"TruncatedRar", "a.rar", {"1.png=$/big.png"}, "", QUIR_E_ARCHIVE_UNREADABLE},
};

class BadArchiveTest : public ArchiveTest, public testing::WithParamInterface<BadArchive>
{
};

}  // namespace

// Each gives its code with message 400 ("Failed to extract files!", kind
// 3), no book and no temporary folder.
TEST_P(BadArchiveTest, RefusedWithCodeAndMessage)
{
    const BadArchive& c = GetParam();
    RunOk("convert -size 8x8 xc:white " + Quote(Path("good.png")));
    RunOk("convert -size 200x200 plasma: -seed 9 -depth 8 " + Quote(Path("big.png")));
    std::string archive = Path(c.file);
    if (c.entries.empty()) {
        WriteFile(archive, c.bytes);
    } else {
        std::vector<std::string> entries;
        for (std::string entry : c.entries) {
            size_t at = entry.find('$');
            entries.push_back(entry.replace(at, 1, m_folder));
        }
        MakeArchive(archive, entries);
        if (std::string(c.name).find("Truncated") != std::string::npos) {
            std::string whole = ReadFile(archive);
            WriteFile(archive, whole.substr(0, whole.size() / 2));
        }
    }
    EXPECT_EQ(Convert(archive, Path("book.quir")), c.code);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(HasMessage("解压缩文件失败！", QUIR_MESSAGE_ERROR));
    ExpectNoTemporaryFolder();
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadArchiveTest, testing::ValuesIn(kBadArchives),
                         [](const testing::TestParamInfo<BadArchive>& info) { return info.param.name; });

// Entries that would land outside the extraction folder, or are links, are
// never written; the archive's good image still becomes a page.
TEST_F(ArchiveTest, HostileEntriesAreNeverWritten)
{
    RunOk("convert -size 8x8 xc:white " + Quote(Path("good.png")));
    std::string good = Path("good.png");
    ::mkdir(Path("work").c_str(), 0700);
    MakeArchive(Path("hostile.zip"), {"../escaped.png=" + good, "../../escaped2.png=" + good, "/tmp/absolute.png=" + good,
                                      "C:drive.png=" + good, "a\\..\\..\\back.png=" + good, "->link.png=/etc/passwd",
                                      "->dir/=" + m_folder, "page.png=" + good});
    ConvertOptions options = LosslessOptions(0, 2);
    ASSERT_EQ(Convert(Path("hostile.zip"), Path("book.quir"), &options), 0);
    EXPECT_EQ(pageEvents, std::vector<int32_t>{1});
    for (const char* name : {"escaped.png", "escaped2.png", "back.png", "work/escaped.png"})
        EXPECT_FALSE(FileExists(Path(name))) << name;
    EXPECT_FALSE(FileExists("/tmp/absolute.png"));
    ExpectNoTemporaryFolder();
}

TEST(ArchiveEntryNames, OnlyPlainRelativeNamesAreSafe)
{
    for (const char16_t* name : {u"a.png", u"dir/sub/a.png", u"a..b.png", u"..a.png", u"dir/.../a.png"})
        EXPECT_TRUE(IsSafeEntryName(name));
    for (const char16_t* name : {u"", u"../a.png", u"a/../../b.png", u"a\\..\\b.png", u"/etc/a.png", u"\\a.png",
                                 u"C:a.png", u"c:\\a.png", u"a\nb.png", u"dir/..", u"a:b.png"})
        EXPECT_FALSE(IsSafeEntryName(name)) << std::string(name, name + std::char_traits<char16_t>::length(name)).size();
}

// Against archive bombs: the bytes written and the entry count are capped,
// counted as the data is inflated (a small archive of a large image is
// stopped all the same).
TEST_F(ArchiveTest, ExtractionLimits)
{
    WriteFile(Path("zeros.bmp"), std::string(1 << 20, '\0'));
    MakeArchive(Path("bomb.zip"), {"1.bmp=" + Path("zeros.bmp"), "2.bmp=" + Path("zeros.bmp")});
    EXPECT_LT(ReadFile(Path("bomb.zip")).size(), 10000u);
    ::mkdir(Path("out").c_str(), 0700);
    std::vector<ExtractedImage> images;
    ArchiveLimits limits;
    EXPECT_EQ(ExtractArchiveImages(U16(Path("bomb.zip")), U16(Path("out")), ArchiveKind::Zip, limits, images), 0);
    EXPECT_EQ(images.size(), 2u);

    limits.maxTotalBytes = (1 << 20) + 1000;
    std::error_code ec;
    EXPECT_EQ(ExtractArchiveImages(U16(Path("bomb.zip")), U16(Path("out2")), ArchiveKind::Zip, limits, images),
              QUIR_E_ARGUMENT)
        << "a folder that does not exist";
    ::mkdir(Path("out2").c_str(), 0700);
    EXPECT_EQ(ExtractArchiveImages(U16(Path("bomb.zip")), U16(Path("out2")), ArchiveKind::Zip, limits, images),
              QUIR_E_ARCHIVE_UNREADABLE);
    EXPECT_TRUE(images.empty());

    limits = ArchiveLimits{};
    limits.maxEntries = 1;
    ::mkdir(Path("out3").c_str(), 0700);
    EXPECT_EQ(ExtractArchiveImages(U16(Path("bomb.zip")), U16(Path("out3")), ArchiveKind::Zip, limits, images),
              QUIR_E_ARCHIVE_UNREADABLE);
    // A ZIP is no RAR.
    ::mkdir(Path("out4").c_str(), 0700);
    EXPECT_EQ(ExtractArchiveImages(U16(Path("bomb.zip")), U16(Path("out4")), ArchiveKind::Rar, ArchiveLimits{}, images),
              QUIR_E_ARCHIVE_UNREADABLE);
}

// With English chosen in the user's settings the engine's messages arrive in English.
TEST_F(ArchiveTest, MessagesInTheChosenLanguage)
{
    std::string sysdata = Path("config/Korrind/Vemra Dravo/5.0/Sysdata");
    RunOk("mkdir -p " + Quote(sysdata));
    WriteFile(sysdata + "/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
    RunOk("convert -size 8x8 xc:white " + Quote(Path("good.png")));
    MakeArchive(Path("pages.zip"), {"1.png=" + Path("good.png")});
    ASSERT_EQ(Convert(Path("pages.zip"), Path("book.quir")), 0);
    EXPECT_TRUE(HasMessage("Extracting files...", QUIR_MESSAGE_STATUS));
    WriteFile(Path("bad.zip"), "no archive");
    EXPECT_EQ(Convert(Path("bad.zip"), Path("bad.quir")), QUIR_E_ARCHIVE_UNREADABLE);
    EXPECT_TRUE(HasMessage("Failed to extract files!", QUIR_MESSAGE_ERROR));
}
