// The example book's graphic content read back from every subset and
// version by the independent reader (family_book_items.py): the embedded
// fonts still open with FreeType and every picture decodes to the pixels it
// was made from.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../examples/FamilyContent.h"
#include "../examples/FamilyPictures.h"
#include "FamilyTestSupport.h"
#include "base/FileUtils.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "objects/ImageObject.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

namespace {

// Pages of the example's books (every picture kind five times over); the books of
// the CTest run are made once by the example's own check, with this count.
constexpr int kPages = 30;

// Splits text into lines and lines into words. Blank lines are left out, so each entry has at
// least one field and callers may read the first without a check. Since white space separates
// fields, paths in the tools' output must not contain any.
std::vector<std::vector<std::string>> Lines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (words >> word)
            fields.push_back(word);
        if (!fields.empty())
            lines.push_back(fields);
    }
    return lines;
}

// ReadFileBytes results are compared as strings, so expected bytes are brought into the same form.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string ToolPath(const std::string& name)
{
    return std::string(DRAVO_BIN_DIR) + "/" + name;
}

// Ends after the options, so that callers can append their own arguments: pairs of a book and an
// output folder, optionally with a cluster item before them.
std::string ReaderCommand()
{
    return "python3 " + std::string(DRAVO_TEST_DATA) + "/family_book_items.py --reader " + DRAVO_SOURCE_DIR +
           "/builder-kernel/package/tests/xda_reader.py --decoder " + ToolPath("qob_sxc_decode");
}

// The books of one run of the example: those CTest made for every test that reads
// them (DRAVO_EXAMPLE_BOOKS names their folder), or a run of the program's own.
// Its scratch folder is removed when the test program ends.
struct ExampleRun {
    struct Book {
        // Stays -1 until a line of the example's output gives the real result of the save.
        int code = -1;
        std::string path;
    };

    ExampleRun()
    {
        std::error_code ec;
        // Needed even when the books are shared, because the reader unpacks their items into this
        // folder.
        folder = platform::CreateTempFolder("", "qobfamily", ec);
        std::string out;
        const char* shared = std::getenv("DRAVO_EXAMPLE_BOOKS");
        // A variable that is set but empty counts as not set, and the example is then run here.
        if (shared != nullptr && *shared != '\0') {
            out = ReadFileBytes(std::string(shared) + "/saved.txt");
            // No program was run in this branch, so an empty or unreadable list of saves stands
            // for failure.
            status = out.empty() ? -1 : 0;
        } else {
            out = RunCommand(ToolPath("qob_book_example") + " " + folder + " " + std::to_string(kPages), &status);
        }
        for (const auto& fields : Lines(out)) {
            // A line such as "SAVED Full 1.2 pages 0 book.quir" is stored under "Full 1.2 pages"
            // with code 0 and that path. Other lines of the output are passed over.
            if (fields.size() == 6 && fields[0] == "SAVED")
                books[fields[1] + " " + fields[2] + " " + fields[3]] = {std::atoi(fields[4].c_str()), fields[5]};
        }
    }
    // Runs after the thread's code-page converters are gone: no conversions.
    ~ExampleRun()
    {
        std::error_code ec;
        // The variant with an error code keeps a failed removal from throwing out of the
        // destructor.
        platform::RemoveTree(folder, ec);
    }

    std::string folder;
    // The result of the run as a whole. Single saves may fail while this is 0; their codes are in
    // the map.
    int status = -1;
    std::map<std::string, Book> books;
};

class ExampleBooks : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!FileExists(kBodyFontFile) || !FileExists(kMonoFontFile))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        if (std::system("python3 -c pass") != 0)
            GTEST_SKIP() << "python3 is not installed";
        // Made on first use and shared by later tests of the program. It comes after the skips, so
        // a machine without the fonts or Python never starts the example.
        static ExampleRun run;
        m_run = &run;
        ASSERT_EQ(m_run->status, 0);
        // Three subsets times three versions times two ways of saving. Saves that are expected to
        // fail are listed as well.
        ASSERT_EQ(m_run->books.size(), 18u);
    }

    ExampleRun* m_run = nullptr;
};

// Opening the file is not enough to show that a font survived, so this goes on to map a character
// and draw its glyph.
void ExpectFontOpens(const std::string& path, const char* family)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    EXPECT_STREQ(face->family_name, family);
    EXPECT_GT(face->num_glyphs, 100);
    FT_UInt glyph = FT_Get_Char_Index(face, 'A');
    // Index 0 is the glyph for missing characters, so it would mean that the character map has no
    // "A".
    EXPECT_NE(glyph, 0u);
    // A width of 0 takes the height, giving 16 by 16 pixels. A size has to be set before a glyph
    // can be rendered.
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER), 0);
    // A bitmap with rows shows that an outline was really drawn; an empty glyph would load without
    // an error too.
    EXPECT_GT(face->glyph->bitmap.rows, 0u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Returns no pixels when decoding fails, which the callers notice as a difference from the source.
std::vector<uint8_t> DecodePng(const std::string& data, int32_t* width, int32_t* height)
{
    png_image image{};
    // libpng checks this field when reading begins, so it must be filled in first.
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return pixels;
    // The format is chosen after the header is read and before the buffer is sized, because
    // PNG_IMAGE_SIZE depends on it: three bytes per pixel here.
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return pixels;
}

std::vector<uint8_t> DecodeJpeg(const std::string& data, int32_t* width, int32_t* height)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::vector<uint8_t> pixels;
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        // Reading the header sets a default output colour space, so the choice has to come after
        // it and before decompression starts.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        *width = static_cast<int32_t>(cinfo.output_width);
        *height = static_cast<int32_t>(cinfo.output_height);
        pixels.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
        // The library advances output_scanline with each row it delivers, which both moves the
        // target row and ends the loop. A row takes width * 3 bytes.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &pixels[static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// The largest distance between two bytes at the same place: 10, 200 against 14, 199 gives 4.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Byte values differ by 255 at most, so 256 marks vectors of different length and exceeds any
    // limit a caller could set for real pixels.
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Rebuilds a picture from its name and compares it with what the reader took out of the book. The
// third field tells how the picture was stored and decides what the fields after it mean.
void CheckPicture(const std::vector<std::string>& fields)
{
    const std::string& name = fields[1];
    // The name carries all that is needed to make the picture again: "g8-5" is kind "g8" with seed
    // 5.
    std::string kind = name.substr(0, name.find('-'));
    int32_t seed = std::atoi(name.substr(name.find('-') + 1).c_str());
    SCOPED_TRACE(name);
    // The seed is also the page, so the kind in the name has to be the one the example puts on
    // that page.
    EXPECT_STREQ(family_pictures::KindOfPage(seed), kind.c_str());
    if (fields[2] == "FILE") {
        std::string data = ReadFileBytes(fields[4]);
        int32_t width = 0;
        int32_t height = 0;
        family_pictures::Size size = family_pictures::SizeOf(kind);
        std::vector<uint8_t> source = family_pictures::RgbPixels(kind, seed);
        if (kind == "png") {
            // The file must be stored unchanged, not encoded again. Comparing inside EXPECT_TRUE
            // keeps binary data out of the failure message.
            EXPECT_TRUE(data == Bytes(family_pictures::MakePng(seed))) << "PNG bytes differ";
            EXPECT_TRUE(DecodePng(data, &width, &height) == source) << "PNG pixels differ";
        } else {
            ASSERT_EQ(kind, "jpg");
            EXPECT_TRUE(data == Bytes(family_pictures::MakeJpeg(seed))) << "JPEG bytes differ";
            // JPEG is lossy, so the pixels may be off by up to 8 of 255 levels, whereas the PNG
            // above must match exactly.
            EXPECT_LE(MaxDifference(DecodeJpeg(data, &width, &height), source), 8);
        }
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        return;
    }
    family_pictures::Dib dib = family_pictures::MakeDib(kind, seed);
    if (fields[2] == "BMP") {
        // One bit for "b1", 24 for "r24" and 8 for the other kinds.
        int bits = kind == "b1" ? 1 : kind == "r24" ? 24 : 8;
        EXPECT_EQ(std::atoi(fields[3].c_str()), bits);
        // The first 40 bytes are the bitmap header, and what follows them is the palette.
        EXPECT_TRUE(ReadFileBytes(fields[6]) == std::string(dib.info.begin() + 40, dib.info.end())) << "palette differs";
        EXPECT_TRUE(ReadFileBytes(fields[7]) == Bytes(dib.bits)) << "pixels differ";
    } else {
        ASSERT_EQ(fields[2], "CLUSTER");
        // Kind "c8" must arrive as a bitmap with its own palette, since a cluster would lose its
        // colours.
        EXPECT_NE(kind, "c8") << "a coloured palette must not be clustered as grey";
        EXPECT_TRUE(ReadFileBytes(fields[5]) == Bytes(dib.bits)) << "pixels differ";
    }
}

struct BookReport {
    // How often each element occurs in the book, by element name.
    std::map<std::string, int> counts;
    std::vector<std::vector<std::string>> fonts;
    std::vector<std::vector<std::string>> images;
};

// The reader's lines, book by book.
std::map<std::string, BookReport> SplitReport(const std::string& report)
{
    std::map<std::string, BookReport> books;
    // Points into the map. It stays valid while further books are added, because std::map does not
    // move its entries.
    BookReport* current = nullptr;
    for (const auto& fields : Lines(report)) {
        // Starts a new book; the lines after it belong to that book. Lines before the first such
        // line, or of an unknown kind, are ignored.
        if (fields[0] == "BOOK" && fields.size() == 2)
            current = &books[fields[1]];
        else if (current != nullptr && fields[0] == "COUNT" && fields.size() == 3)
            current->counts[fields[1]] = std::atoi(fields[2].c_str());
        else if (current != nullptr && fields[0] == "FONT")
            current->fonts.push_back(fields);
        else if (current != nullptr && fields[0] == "IMAGE")
            current->images.push_back(fields);
    }
    return books;
}

// The example runs once per test program: one test walks every book.
TEST_F(ExampleBooks, FontsOpenAndPicturesDecodeToTheirSourceInEverySubsetAndVersion)
{
    // "M 1.0" is missing because that save is expected to fail; it is checked after the loop.
    const char* const names[] = {"A 1.0", "A 1.1", "A 1.2", "M 1.1", "M 1.2", "Full 1.0", "Full 1.1", "Full 1.2"};
    std::string command = ReaderCommand();
    std::vector<std::pair<std::string, std::string>> books;
    for (const char* name : names) {
        for (const char* mode : {"save", "pages"}) {
            std::string key = std::string(name) + " " + mode;
            ASSERT_EQ(m_run->books.count(key), 1u) << key;
            const ExampleRun::Book& book = m_run->books[key];
            ASSERT_EQ(book.code, 0) << key;
            books.emplace_back(key, book.path);
            // The book was just added, so the folders are numbered from items1. The reader gets
            // the whole list in one command and is started once.
            command += " " + book.path + " " + m_run->folder + "/items" + std::to_string(books.size());
        }
    }
    int status = 0;
    // Error output is joined to the report so that a failing assertion shows it.
    std::string report = RunCommand(command + " 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    std::map<std::string, BookReport> reports = SplitReport(report);

    for (const auto& [key, path] : books) {
        SCOPED_TRACE(key);
        // The report knows books by path, the map of the run by subset, version and mode; the pair
        // made above links the two.
        ASSERT_EQ(reports.count(path), 1u);
        const BookReport& book = reports[path];
        ASSERT_EQ(book.fonts.size(), 2u);
        EXPECT_EQ(book.fonts[0][2], "FILE");
        EXPECT_EQ(book.fonts[1][2], "CLUSTER");
        for (const auto& fields : book.fonts) {
            // The body font is embedded as a file and the monospaced one in a cluster, so the
            // storage form tells which source to compare with.
            bool mono = fields[2] == "CLUSTER";
            EXPECT_TRUE(ReadFileBytes(fields[3]) == ReadFileBytes(mono ? kMonoFontFile : kBodyFontFile))
                << "font program differs";
            ExpectFontOpens(fields[3], mono ? "DejaVu Sans Mono" : "DejaVu Sans");
        }
        EXPECT_EQ(book.images.size(), static_cast<size_t>(kPages));
        for (const auto& fields : book.images)
            CheckPicture(fields);
        // Every save clusters the small 8- and 24-bit bitmaps again: one image
        // file cluster with its colour space on each of their pages (half the pages).
        // The public resources add a colour space, three shadings, a pattern
        // and a composite unit, and where the subset and version have them a
        // function, media, a table and a script; page 1 adds a path.
        const bool a = key[0] == 'A';
        // The key has the form "A 1.0 save", so the version can be searched for and the subset
        // read from its start.
        const bool v10 = key.find("1.0") != std::string::npos;
        const bool full12 = key.rfind("Full 1.2", 0) == 0;
        // With 30 pages this means 16 colour spaces, 15 image clusters, 61 paths, 60 texts and 90
        // text codes.
        std::map<std::string, int> expected = {
            {"AxialShd", 1}, {"ColorSpace", 1 + kPages / 2}, {"CompositeGraphicUnit", 1}, {"DrawParam", 1},
            {"EmbeddedFontCluster", 1}, {"Font", 2}, {"Image", kPages}, {"ImageFileCluster", kPages / 2},
            {"Path", 2 * kPages + 1}, {"Pattern", 1}, {"RadialShd", 1}, {"Text", 2 * kPages},
            {"TextCode", 3 * kPages}, {"TriShd", 1}};
        // Subset A has no functions, video or audio, whatever the version.
        if (!a) {
            expected["Function"] = 1;
            expected["Video"] = 1;
            expected["Audio"] = 1;
        }
        if (!a && !v10)
            expected["Table"] = 1;
        if (full12)
            expected["Script"] = 1;
        // Comparing whole maps also fails on an element that is counted in the book but not
        // expected here.
        EXPECT_EQ(book.counts, expected);
    }
    for (const char* mode : {"save", "pages"}) {
        const ExampleRun::Book& book = m_run->books[std::string("M 1.0 ") + mode];
        // The other side of the list above: subset M does not exist in version 1.0, so both ways
        // of saving fail and leave no file.
        EXPECT_EQ(book.code, 1);
        EXPECT_FALSE(FileExists(book.path));
    }
}

struct ClusterCase {
    int32_t version;
    // Identifiers of the b1, g8 and r24 pictures added in this order: one
    // group in version 1.1, a group per bit count (in order of first use)
    // in version 1.2.
    int32_t identifiers[3];
};

// Writes a cluster into a package directly, without pages or a saved document around it, once for
// each layout.
class ImageClusterBook : public DocumentTest, public testing::WithParamInterface<ClusterCase>
{
};

// Clustered bitmaps come back from the "!IFC" item with their pixels, under
// the identifiers their images name: grouped by bit count in version 1.2.
TEST_P(ImageClusterBook, ItemsHoldTheBitmapPixels)
{
    if (std::system("python3 -c pass") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const ClusterCase& c = GetParam();
    auto* cluster = Make<CQOBImagePackage>(QOB_KIND_IMAGE_PACKAGE);
    ASSERT_NE(cluster, nullptr);
    // The order matters: it decides the identifiers, and the same index is used for the images,
    // their sources and the expected values.
    const char* const kinds[] = {"b1", "g8", "r24"};
    std::vector<CQOBImage*> images;
    std::vector<family_pictures::Dib> dibs;
    for (const char* kind : kinds) {
        dibs.push_back(family_pictures::MakeDib(kind, 5));
        images.push_back(Make<CQOBImage>(QOB_KIND_IMAGE));
        ASSERT_EQ(images.back()->SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(dibs.back().info.data()),
                                              dibs.back().bits.data()),
                  0);
        // A positive depth says that the bitmap may go into a cluster at all.
        EXPECT_GT(images.back()->GetClusterBitDepth(), 0) << kind;
        // 40 stands for the identifier of the cluster's colour space and must come back in each
        // image element below.
        images.back()->AttachToImageCluster(cluster, 40);
    }
    CPackageWriter* package = LookupPackageWriter(cluster->GetDocumentKey());
    ASSERT_NE(package, nullptr);
    // The package has to be started before the cluster element is written, because writing it also
    // stores the pixel data as an item of the package.
    ASSERT_EQ(package->StartPackage(c.version, QOB_SUBSET_FULL, u""), 0);
    int32_t code = -1;
    std::string xml = WriteInElement(
        u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, cluster, c.version); }, &code);
    ASSERT_EQ(code, 0);
    std::string item = "ImageFileCluster_" + std::to_string(cluster->GetID()) + ".ifc";
    // The element names its item relative to its own place, while the reader below gets it from
    // the root with a slash in front.
    EXPECT_EQ(AttributeOf(xml, "ImageFileCluster", "BaseLoc"), item);
    ASSERT_EQ(package->SavePackageAs(WidePath("cluster.quir").c_str()), 0);
    package->ClosePackage();

    int status = 0;
    std::string report = RunCommand(ReaderCommand() + " --cluster /" + item + " " + Path("cluster.quir") + " " +
                                        Path("items") + " 2>&1",
                                    &status);
    ASSERT_EQ(status, 0) << report;
    // Keyed by identifier, so two items with the same one would collapse and the count of 3 would
    // fail.
    std::map<int32_t, std::vector<std::string>> found;
    for (const auto& fields : Lines(report)) {
        if (fields[0] == "ITEM")
            found[std::atoi(fields[1].c_str())] = fields;
    }
    ASSERT_EQ(found.size(), 3u) << report;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kinds[i]);
        // Writing the cluster gives each image its place in it. The image elements can therefore
        // be written only afterwards.
        ASSERT_TRUE(images[i]->IsBound());
        std::string written = WriteInElement(
            u"Image", [&](IXmlWriter* w) { return WriteImageElement(w, images[i], QOB_SUBSET_FULL, c.version); },
            &code);
        // The image has to name the identifier under which the reader found its pixels; otherwise
        // it would show another picture of the cluster.
        EXPECT_EQ(AttributeOf(written, "ImageFileEx", "Index"), std::to_string(c.identifiers[i]));
        EXPECT_EQ(AttributeOf(written, "ImageFileEx", "ColorSpace"), "40");
        ASSERT_EQ(found.count(c.identifiers[i]), 1u);
        const auto& fields = found[c.identifiers[i]];
        family_pictures::Size size = family_pictures::SizeOf(kinds[i]);
        EXPECT_EQ(std::atoi(fields[2].c_str()), size.width);
        EXPECT_EQ(std::atoi(fields[3].c_str()), size.height);
        EXPECT_TRUE(ReadFileBytes(fields[4]) == Bytes(dibs[i].bits)) << "pixels differ";
    }
}

// Version 1.1 counts straight on. In version 1.2 each new bit count starts a group 256 further on:
// 1, 1 + 256 = 257 and 1 + 512 = 513.
INSTANTIATE_TEST_SUITE_P(Layouts, ImageClusterBook,
                         testing::Values(ClusterCase{QOB_VERSION_11, {1, 2, 3}},
                                         ClusterCase{QOB_VERSION_12, {1, 257, 513}}));

}  // namespace
