// The collections of an opened book: the style table, the resources and the
// temporary "EK" font files, checked with sha256sum, unzip and ttx.
#include "EpubTestSupport.h"

#include "jov/IJOVResource.h"
#include "platform/TempNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that does not open gives an empty string, so callers check for the file beforehand where
// it matters.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// sha256sum prints 64 hex digits and then a file name; only the digits are kept, so two commands
// are equal when they print the same bytes.
std::string Sha256(const std::string& command)
{
    const std::string out = RunCommand(command + " | sha256sum");
    return out.substr(0, 64);
}

// A book with an embedded font used through @font-face, an image and two styled pages.
std::string WriteBook(const std::string& folder)
{
    const std::string opf =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>F</dc:title>"
        "<dc:identifier id=\"id\">f</dc:identifier></metadata><manifest>"
        "<item id=\"p\" href=\"page.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c\" href=\"style.css\" media-type=\"text/css\"/>"
        "<item id=\"f\" href=\"fonts/sans.ttf\" media-type=\"application/x-font-ttf\"/>"
        "<item id=\"i\" href=\"pic.png\" media-type=\"image/png\"/>"
        "</manifest><spine><itemref idref=\"p\"/></spine></package>";
    // StyleTable reads these values back. The margin is zero on every side but the bottom, and the
    // line height is below 1 on purpose, to see it raised.
    const std::string css = "@font-face { font-family: \"Book Sans\"; src: url(fonts/sans.ttf) }\n"
                            "p { font-family: \"Book Sans\", serif; text-indent: 1.5em; line-height: 0.8em;"
                            " margin: 0 0 10px 0; text-align: right }";
    const std::string page = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>p</title>"
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head>"
                             "<body><p>Text <img src=\"pic.png\"/></p></body></html>";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {"OEBPS/content.opf", opf},
        {"OEBPS/page.xhtml", page},
        {"OEBPS/style.css", css},
        {"OEBPS/fonts/sans.ttf", ReadFile(kFont)},
        {"OEBPS/pic.png", "\x89PNG not really"},
    };
    // Written by python's zipfile (deflated), so that unzip reads it too.
    const std::string source = folder + "/source";
    // Names are collected in the order of the list, which makes mimetype the first entry of the
    // archive.
    std::string names;
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories(std::filesystem::path(source + "/" + name).parent_path());
        std::ofstream(source + "/" + name, std::ios::binary) << bytes;
        names.append(" ").append(Quote(name));
    }
    const std::string path = folder + "/font.epub";
    // The command changes into the source folder first so that the entries get relative names such
    // as OEBPS/content.opf, the form the rootfile path refers to.
    RunCommand("cd " + Quote(source) + " && " + Python() +
               " -c 'import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
               "    [z.write(n) for n in sys.argv[2:]]' " +
               Quote(path) + names);
    return path;
}

// With the error code, a folder that cannot be opened gives an empty list instead of an exception.
std::vector<std::string> EkFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("EK", 0) == 0)
            files.push_back(entry.path().string());
    return files;
}

// Owns a temporary folder for one test. Declare it before the kernel and the book: locals are
// destroyed in reverse order, so the folder is removed after both have gone. The error codes keep
// a failed creation or removal from throwing.
struct Scratch {
    std::string folder;
    Scratch()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "jov_resources", ec);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

TEST(BookResourcesTest, FontFilesAreTheItemsBytesAndGoWithTheBook)
{
    if (!std::filesystem::exists(kFont) || !HaveTool("unzip") || !HaveTool("sha256sum"))
        GTEST_SKIP() << "DejaVu Sans, unzip or sha256sum is missing";
    Scratch scratch;
    ASSERT_FALSE(scratch.folder.empty());
    // The book gets a folder of its own for temporary files, apart from the archive and its
    // sources, so the EK files counted below can only come from the book.
    const std::string work = scratch.folder + "/work";
    std::filesystem::create_directory(work);
    const std::string book = WriteBook(scratch.folder);

    KernelScope kernel;
    const std::u16string path = U16(book), folder = U16(work);
    // Held as a raw pointer because the test deletes the book itself and then looks at what is
    // left in the work folder.
    IJOVBook* opened = JOV_CreateFile(path.c_str(), folder.c_str());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->Load(nullptr, nullptr), 0);
    ASSERT_EQ(opened->Open(96), 0);
    IJOVResource* resource = opened->GetResource();
    ASSERT_NE(resource, nullptr);

    // Font nodes: the face of "Book Sans" with its file; serif and the built-in
    // sheet's monospace without one.
    std::vector<std::string> families;
    int32_t dataId = 0;
    // First places the cursor before the first node, so Current is null until Next has moved it.
    // Every walk here therefore starts with First and then calls Next before reading.
    resource->First(1);
    EXPECT_EQ(resource->Current(1), nullptr);
    while (resource->Next(1)) {
        const auto* node = static_cast<const __EKFONTNODE*>(resource->Current(1));
        families.push_back(U8(node->familyName));
        if (node->hasFiles)
            dataId = node->fontDataId;
    }
    // Compares the order as well as the names.
    EXPECT_EQ(families, (std::vector<std::string>{"Book Sans", "monospace", "serif"}));
    ASSERT_NE(dataId, 0);

    // Kind 2 looks among the font data, while kind 1 above walked the font nodes; the id that
    // links them is the node's fontDataId.
    int32_t kind = 2;
    const auto* data = static_cast<const __EKFONTDATA*>(resource->Find(dataId, &kind));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->tempPath, nullptr);
    const std::string ek = U8(data->tempPath);
    EXPECT_EQ(std::filesystem::path(ek).parent_path(), std::filesystem::path(work));
    // The mask keeps the read, write and execute bits of owner, group and others. The file must be
    // readable and writable by its owner and closed to everyone else.
    EXPECT_EQ(std::filesystem::status(ek).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // unzip unpacks the deflated item independently, so equal sums show that the temporary file
    // holds the unpacked font and not the stored bytes.
    EXPECT_EQ(Sha256("cat " + Quote(ek)), Sha256("unzip -p " + Quote(book) + " OEBPS/fonts/sans.ttf"));
    // A second Find writes no second file.
    EXPECT_EQ(resource->Find(dataId, &kind), data);
    EXPECT_EQ(EkFiles(work).size(), 1u);
    if (HaveTool("ttx")) {
        // Starts at a failing value, so the check below passes only if RunCommand stores a status
        // of 0.
        int status = -1;
        const std::string tables = RunCommand("ttx -l " + Quote(ek) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << tables;
        // glyf is the TrueType outline table; finding it in the listing shows that the file reads
        // as a real font.
        EXPECT_NE(tables.find("glyf"), std::string::npos);
    }

    // The image the page registered, read whole.
    resource->First(0);
    ASSERT_TRUE(resource->Next(0));
    const auto* image = static_cast<const __EKIMAGEDATA*>(resource->Current(0));
    ASSERT_NE(image->data, nullptr);
    // The item is one byte 0x89, then PNG, a space, not, a space and really: 1 + 3 + 1 + 3 + 1 + 6
    // = 15 bytes. It is no valid image, so nothing here depends on decoding it.
    EXPECT_EQ(image->data->size, 15u);
    EXPECT_FALSE(resource->Next(0));
    // Asking again at the end must stay at the end and not start over.
    EXPECT_FALSE(resource->Next(0));
    kind = 3;
    // The id is valid as kind 2, yet gives null as kind 3: the kind takes part in the lookup.
    EXPECT_EQ(resource->Find(dataId, &kind), nullptr);
    EXPECT_FALSE(resource->Next(3));

    JOV_DeleteFile(opened);
    EXPECT_TRUE(EkFiles(work).empty());
}

TEST(BookResourcesTest, StyleTable)
{
    if (!std::filesystem::exists(kFont))
        GTEST_SKIP() << "DejaVu Sans is missing";
    Scratch scratch;
    const std::string book = WriteBook(scratch.folder);
    KernelScope kernel;
    BookPtr opened = OpenBook(book);
    ASSERT_EQ(opened->Load(nullptr, nullptr), 0);
    ASSERT_EQ(opened->Open(96), 0);
    IJOVStructureDoc* structure = opened->GetStructureDoc();
    ASSERT_NE(structure, nullptr);
    // The book is opened but not paginated, and at this point the structure document is expected
    // to be empty.
    EXPECT_EQ(structure->Count(), 0);
    EXPECT_EQ(structure->Current(), nullptr);
    IJOVStyleTable* table = structure->GetStyleTable();
    ASSERT_NE(table, nullptr);
    // An id that is not in the table gives the fallback style with id 0, not null, and Find makes
    // it the current entry.
    const __EKSTYLE* fallback = table->Find(-5);
    EXPECT_EQ(fallback->id, 0);
    EXPECT_EQ(fallback->fontStyle, 1);
    EXPECT_EQ(fallback->fontWeight, 400);
    EXPECT_EQ(fallback->color[1], 255);
    EXPECT_EQ(table->Current(), fallback);

    int entries = 0, paragraphs = 0, margins = 0;
    table->First();
    while (table->Next()) {
        const __EKSTYLE* entry = table->Current();
        ++entries;
        // Find also sets the current entry. Here it finds the same one, so the walk goes on from
        // where it was.
        EXPECT_EQ(table->Find(entry->id), entry);
        // Right alignment and the 1.5 indent both inherit in CSS, so this picks the paragraph's
        // own entry and also those of the content inside it.
        if (entry->textAlign == 2 && entry->firstLineIndent == 1.5) {
            ++paragraphs;
            EXPECT_EQ(entry->lineHeight, 1.0);  // 0.8em is raised to 1
            EXPECT_EQ(U8(entry->fontFamily), "Book Sans");
            // Margins never inherit: only the paragraph's own entries have them.
            margins += std::fabs(entry->margins[1] - 10 * 25.4 / 96) < 1e-6;
        }
    }
    EXPECT_GT(entries, 2);
    // At least one entry must have inherited the alignment and indent without the margin. The next
    // check is needed as well, since this one would also hold if no entry had the margin.
    EXPECT_GT(paragraphs, margins);
    EXPECT_GT(margins, 0);
}
