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
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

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
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    stream->Close();
    return std::unique_ptr<IEosStream>(stream);
}

std::vector<std::string> DebianBooks()
{
    std::vector<std::string> books;
    std::error_code ec;
    for (const char* folder : {"/usr/share/doc/live-manual/epub", "/usr/share/doc/ubuntu-packaging-guide-epub"})
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".epub")
                books.push_back(entry.path().string());
    std::sort(books.begin(), books.end());
    return books;
}

BookPtr OpenBook(const std::string& path)
{
    const std::u16string wide = U16(path);
    return BookPtr(JOV_CreateFile(wide.c_str(), nullptr));
}

}  // namespace epubtest
