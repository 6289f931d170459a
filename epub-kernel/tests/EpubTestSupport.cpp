/*
 * Supplies the kernel tests with sample books, shell commands, text conversion and memory streams.
 * The first call that needs the generated books creates a temporary folder and has a Python script
 * fill it; the pandoc and ebooklib books are then built in the same folder. These results live in
 * function-local statics, so the work is done once per program and a failure is not tried again.
 * Failure reaches the caller as an empty string or list. A global test environment removes the
 * folder after the tests.
 */
#include "EpubTestSupport.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace epubtest {

namespace {

// Set as soon as the folder exists, before the script runs, so that TearDown also removes the
// folder of a failed script.
std::string g_books;

// Makes the books once and removes them when the program ends.
class BooksEnvironment : public testing::Environment {
public:
    void TearDown() override
    {
        if (!g_books.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(g_books, ec);
        }
    }
};

// The variable exists only to make the registration run during static initialisation, before the
// tests start. GoogleTest owns the environment and deletes it.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new BooksEnvironment);

}  // namespace

std::u16string U16(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

std::string U8(const char16_t* text)
{
    return text ? platform::Utf16ToUtf8(text).value_or(std::string()) : std::string("(null)");
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text opened again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The status is -1 when the pipe cannot be opened, otherwise the raw value of pclose. That value
// is not the plain exit code, so compare it only with 0, as the callers here do.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return output;
}

bool HaveTool(const std::string& name)
{
    int status = 0;
    RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string Python()
{
    // The system interpreter carries the Debian python3-lxml and python3-ebooklib.
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

bool HaveLxmlAndBooks()
{
    int status = 0;
    RunCommand(Python() + " -c 'import lxml' 2>/dev/null", &status);
    return status == 0 && !BooksFolder().empty();
}

const std::string& BooksFolder()
{
    static const bool made = [] {
        std::error_code ec;
        const std::string folder = platform::CreateTempFolder("", "epubtest", ec);
        if (folder.empty())
            return false;
        g_books = folder;
        int status = 0;
        RunCommand(Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/make_books.py") + " " + Quote(folder), &status);
        return status == 0;
    }();
    static const std::string none;
    return made ? g_books : none;
}

std::string Book(const std::string& name)
{
    return BooksFolder() + "/" + name;
}

std::unique_ptr<IEosStream> MemoryStream(const std::string& bytes)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream), 0);
    if (!stream)
        return nullptr;
    // EXPECT does not stop the function, which is why the null check above is needed before this
    // write.
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    stream->Close();
    return std::unique_ptr<IEosStream>(stream);
}

std::vector<std::string> DebianBooks()
{
    std::vector<std::string> books;
    std::error_code ec;
    // With the error code a folder that is not installed gives an empty iteration instead of an
    // exception. The order of directory entries is unspecified, hence the sort.
    for (const char* folder : {"/usr/share/doc/live-manual/epub", "/usr/share/doc/ubuntu-packaging-guide-epub"})
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".epub")
                books.push_back(entry.path().string());
    std::sort(books.begin(), books.end());
    return books;
}

std::vector<std::string> PandocBooks()
{
    static const std::vector<std::string> books = [] {
        std::vector<std::string> made;
        const std::string folder = BooksFolder();
        if (folder.empty() || !HaveTool("pandoc"))
            return made;
        const std::string source = folder + "/pandoc.md";
        // The '%s' format keeps printf from interpreting backslashes or percent signs in the text;
        // the line feeds are already real characters in the quoted argument.
        RunCommand("printf '%s' " +
                   Quote("---\ntitle: Pandoc Book\nauthor: [One, Two]\nlang: en\n---\n\n# First\n\nText with "
                         "*style*.\n\n## Nested\n\n### Deeper\n\nMore.\n\n# Second\n\n![pic](" + folder +
                         "/pic.png)\n") + " > " + Quote(source));
        // The text refers to pic.png in this folder, so the picture must be unpacked before pandoc
        // runs.
        RunCommand("cd " + Quote(folder) + " && unzip -p valid_book.epub OEBPS/images/cover.png > pic.png");
        for (const char* format : {"epub2", "epub3"}) {
            const std::string book = folder + "/pandoc_" + format + ".epub";
            int status = 0;
            RunCommand("cd " + Quote(folder) + " && pandoc -t " + format + " -o " + Quote(book) + " " +
                           Quote(source) + " 2>/dev/null",
                       &status);
            // A format that fails is just left out, so the list may hold one book only.
            if (status == 0)
                made.push_back(book);
        }
        return made;
    }();
    return books;
}

std::string EbooklibBook()
{
    static const std::string book = [] {
        const std::string path = BooksFolder() + "/ebooklib.epub";
        int status = 0;
        if (BooksFolder().empty())
            return std::string();
        RunCommand(Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/make_ebooklib_book.py") + " " +
                       Quote(path) + " 2>&1",
                   &status);
        return status == 0 ? path : std::string();
    }();
    return book;
}

BookPtr OpenBook(const std::string& path)
{
    const std::u16string wide = U16(path);
    return BookPtr(JOV_CreateFile(wide.c_str(), nullptr));
}

}  // namespace epubtest
