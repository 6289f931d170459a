// The exports of libQUIRCore.so: the symbols it shows, the settings record,
// process set-up and the queries, and the entry through the library itself.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <cstring>
#include <set>
#include <sstream>

#include "CoreTestSupport.h"
#include "platform/ImageLibrary.h"

namespace {

const std::string kLibrary = std::string(DRAVO_BIN_DIR) + "/libQUIRCore.so";

TEST(Exports, TheLibraryShowsOnlyItsCFunctions)
{
    int status = 0;
    // awk keeps the names whose type letter is a capital T, D, B or R, which nm uses for global
    // code, data, zeroed data and read-only data. Weak symbols have other letters and are left
    // out. The pipeline has the status of awk, so a failing nm shows up as an empty set below.
    std::string symbols = RunCommand("nm -D --defined-only '" + kLibrary + "' | awk '$2 ~ /^[TDBR]$/ {print $3}'",
                                     &status);
    ASSERT_EQ(status, 0);
    std::set<std::string> names;
    std::istringstream lines(symbols);
    for (std::string line; std::getline(lines, line);)
        names.insert(line);
    EXPECT_EQ(names, (std::set<std::string>{"ConvertFileToQUIR", "CreateEnvironmentEx", "DeleteEnvironmentEx",
                                            "DestroyQUIRCoreDLL", "GetPageCount", "GetQUIRType", "InitQUIRCoreDLL",
                                            "SetPrintInBackGround"}));
}

// A light start: the image, print client and archive libraries (and the
// forty-odd they bring) are mapped by their first call, so nothing links them.
TEST(Exports, TheLibraryLoadsNeitherTheImageNorThePrintLibraryAtStart)
{
    int status = 0;
    // ldd also lists what the linked libraries need in turn, so an image or print library that
    // comes in through another one is found too.
    const std::string libraries = RunCommand("ldd '" + kLibrary + "'", &status);
    ASSERT_EQ(status, 0) << libraries;
    // A library that must be there proves that ldd gave a real list; the searches below would also
    // pass on empty output.
    ASSERT_NE(libraries.find("libSNUParserKernel.so"), std::string::npos) << libraries;
    for (const char* name : {"libfreeimage", "libcups", "libgnutls", "libOpenEXR", "libraw", "libarchive", "libicuuc"})
        EXPECT_EQ(libraries.find(name), std::string::npos) << name << " is linked:\n" << libraries;
}

// Opens the library at run time for each test and looks its functions up by name, so a test calls
// what the library exports and not what is linked into the test program.
class LoadedLibrary : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        m_handle = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp has failed, and the handle is then null.
        if (m_handle != nullptr)
            ::dlclose(m_handle);
        CoreTest::TearDown();
    }
    template <class F>
    F Get(const char* name)
    {
        // The cast is unchecked: F must be the exact function type, and a name that is not found
        // comes back as null.
        return reinterpret_cast<F>(::dlsym(m_handle, name));
    }

    void* m_handle = nullptr;
};

TEST_F(LoadedLibrary, RefusesBadRecordsAndSourcesWithoutEngine)
{
    auto init = Get<int (*)()>("InitQUIRCoreDLL");
    auto convert = Get<int (*)(ConvertParams*)>("ConvertFileToQUIR");
    auto destroy = Get<int (*)()>("DestroyQUIRCoreDLL");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(convert(nullptr), QUIR_E_SOURCE);
    // The content starts like a PDF but the name ends in .abc, so the refusal below shows that the
    // content alone does not make a source acceptable.
    WriteFile(Path("paper.abc"), "%PDF-1.4\n%%EOF\n");
    // The record holds bare pointers into these two strings, so they must live until convert
    // returns.
    std::u16string source = WidePath("paper.abc");
    std::u16string output = WidePath("paper.quir");
    ConvertParams params{};
    params.SourcePath = source.c_str();
    params.OutputPath = output.c_str();
    params.FirstPage = 1;
    params.LastPage = -1;
    params.FirstPageNumber = 1;
    EXPECT_EQ(convert(&params), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("paper.quir")));
    EXPECT_EQ(destroy(), 0);
}

TEST(Environment, RecordsHaveTheirDefaults)
{
    std::unique_ptr<CZulEnvironment, void (*)(CZulEnvironment*)> first(CreateEnvironmentEx(ENVIRONMENT_TYPE_1),
                                                                       &DeleteEnvironmentEx);
    std::unique_ptr<CZulEnvironment, void (*)(CZulEnvironment*)> other(CreateEnvironmentEx(ENVIRONMENT_TYPE_0),
                                                                       &DeleteEnvironmentEx);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // Some fields are read at fixed byte offsets and others by name, which checks the layout of
    // the record as well as its values.
    const auto* bytes = reinterpret_cast<const uint8_t*>(first.get());
    int32_t type;
    std::memcpy(&type, bytes, 4);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(other->Flag8, 1);
    EXPECT_EQ(other->Flag14, 1);
    double width;
    std::memcpy(&width, bytes + 32, 8);
    EXPECT_EQ(width, 148.0);
    EXPECT_EQ(first->PageHeight, 210.0);
    EXPECT_EQ(first->Mode64, 3);
    EXPECT_EQ(other->Mode68, 1);
    EXPECT_EQ(first->ResolutionX, 150);
    EXPECT_EQ(first->Resolution84, 300);
    EXPECT_EQ(first->Switch89, 1);
    EXPECT_EQ(other->Switch89, 0);
    EXPECT_EQ(first->FontSize, 10.5);
    EXPECT_EQ(std::u16string(first->FontFace), u"宋体");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes + 168)), u"Times New Roman");
    EXPECT_EQ(first->Value232, 2.0f);
    EXPECT_EQ(first->Value236, 2);
    EXPECT_EQ(first->Value240, 0.5f);
    EXPECT_EQ(first->Path[0], 0);
    DeleteEnvironmentEx(nullptr);
}

TEST(ProcessSetUp, StartsTheImageLibraryOnce)
{
    EXPECT_EQ(InitQUIRCoreDLL(), 0);
    EXPECT_TRUE(platform::IsImageLibraryStarted());
    EXPECT_FALSE(platform::StartImageLibrary()) << "a second start does nothing";
    EXPECT_EQ(InitQUIRCoreDLL(), 0);
    EXPECT_EQ(DestroyQUIRCoreDLL(), 0);
    // Starts are not counted: after two InitQUIRCoreDLL calls one DestroyQUIRCoreDLL stops the
    // library, and a further one still answers 0.
    EXPECT_FALSE(platform::IsImageLibraryStarted());
    EXPECT_EQ(DestroyQUIRCoreDLL(), 0);
    EXPECT_EQ(SetPrintInBackGround(0x101), 0);
}

TEST(Queries, AnswerNothingForFilesTheyCannotRead)
{
    // The cast gives the null the same type as the literals; with a bare nullptr the list has no
    // common element type and does not compile.
    for (const char16_t* path : {u"x.doc", u"x.quir", u"x.zid", u"x.pdf", u"", static_cast<const char16_t*>(nullptr)})
        EXPECT_EQ(GetPageCount(path), 0);
    EXPECT_EQ(GetQUIRType(u"x.pdf"), QUIR_TYPE_NONE);
    EXPECT_EQ(GetQUIRType(u"x.quir"), QUIR_TYPE_NONE);
    EXPECT_EQ(GetQUIRType(nullptr), QUIR_TYPE_NONE);
}

}  // namespace

namespace {

// PDF page counts agree with pdfinfo; other files named ".pdf" count 0.
TEST(Queries, CountsThePagesOfPdfFiles)
{
    const auto folder = std::filesystem::temp_directory_path() / ("core-pages-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // Widens byte by byte, which is right only for ASCII paths.
    auto wide = [](const std::string& path) { return std::u16string(path.begin(), path.end()); };
    const std::string smoke = "/usr/share/doc/texlive-doc/latex/base/ltnews18.pdf";
    if (std::filesystem::exists(smoke)) {
        std::string info;
        std::FILE* pipe = popen(("pdfinfo '" + smoke + "'").c_str(), "r");
        char line[256];
        while (pipe && std::fgets(line, sizeof(line), pipe))
            info += line;
        if (pipe)
            pclose(pipe);
        const size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos);
        const std::string copy = (folder / "News.PDF").string();
        std::filesystem::copy_file(smoke, copy);
        // After the six characters of "Pages:" come blanks and the number; stoi skips the blanks
        // and stops at the line end. The name of the copy ends in .PDF, so capitals in the
        // extension are covered too.
        EXPECT_EQ(GetPageCount(wide(copy).c_str()), std::stoi(info.substr(at + 6)));
    }
    const std::string text = write("text.pdf", "Plain text, not a document.\n");
    // The length 8 is needed because the bytes contain zeros: without it the string would end
    // after the fifth byte. With the padding the file has 108 bytes.
    const std::string zip = write("archive.pdf", std::string("PK\x03\x04\x14\x00\x00\x00", 8).append(100, '\0'));
    EXPECT_EQ(GetPageCount(wide(text).c_str()), 0);
    EXPECT_EQ(GetPageCount(wide(zip).c_str()), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
