#pragma once
// Books of the package builder's example program (beside the benchmark
// programs) for the document kernel's benchmarks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/TempNames.h"

inline std::string ProgramFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The example's QUIR_A 1.2 book of `pages` pages, made in `folder`; empty
// when the example fails.
inline std::string MakeExampleBook(const std::string& folder, int pages)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string make = Quote(ProgramFolder() + "/qob_book_example") + " " + Quote(folder) + " " +
                             std::to_string(pages) + " >/dev/null 2>&1";
    const std::string book = folder + "/book_A_1.2_save.quir";
    if (std::system(make.c_str()) != 0 || !std::filesystem::exists(book))
        return {};
    return book;
}

// The example's books of 100 and 2,000 pages in a temporary folder, removed
// with the object; `error` says what failed.
struct ExampleBookPair {
    static constexpr int kPages[2] = {100, 2000};
    std::string folder;
    std::string quir[2];
    std::string error;

    explicit ExampleBookPair(const char* prefix)
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", prefix, ec);
        if (folder.empty()) {
            error = "no folder";
            return;
        }
        for (int i = 0; i < 2 && error.empty(); ++i)
            if ((quir[i] = MakeExampleBook(folder + "/books" + std::to_string(i), kPages[i])).empty())
                error = "the example program did not make its books";
    }
    ~ExampleBookPair()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    ExampleBookPair(const ExampleBookPair&) = delete;
    ExampleBookPair& operator=(const ExampleBookPair&) = delete;
};
