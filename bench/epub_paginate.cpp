// Load, Open and Paginate of whole books (pages per second, and the peak
// resident size of a child that paginates the book once), next to
// `mutool draw -F stext` of the same book at the same page and font size.
// Books: a generated pandoc book of 100 chapters of Chinese and Latin
// paragraphs with a style sheet and images (about 2 MB of text), and the
// Debian-packaged books when installed.
#include "BookFiles.h"
#include "jov/IJOVBook.h"
#include "jov/JOVKernel.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kWidthMm = 120, kHeightMm = 160, kMarginMm = 10, kPoints = 10;
constexpr std::size_t kTextBytes = 2u << 20;

std::string Folder()
{
    return bench::ScratchFolder("bench_epub_paginate");
}

// The pandoc book, made once; empty without pandoc.
const std::string& PandocBook()
{
    static const std::string book = bench::MakePandocEpub(Folder(), "pandoc", bench::MixedChapters(Folder(), kTextBytes));
    return book;
}

std::vector<std::string> Books()
{
    std::vector<std::string> books;
    if (!PandocBook().empty())
        books.push_back(PandocBook());
    std::vector<std::string> debian;
    for (const char* folder : {"/usr/share/doc/live-manual/epub", "/usr/share/doc/ubuntu-packaging-guide-epub"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".epub")
                debian.push_back(entry.path().string());
    }
    std::sort(debian.begin(), debian.end());
    books.insert(books.end(), debian.begin(), debian.end());
    return books;
}

// Load, Open and Paginate; the page count, or -1.
int32_t Paginate(const std::string& path)
{
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(std::u16string());
    IJOVBook* book = JOV_CreateFile(wide.c_str(), nullptr);
    if (!book)
        return -1;
    int32_t pages = -1;
    if (book->Load(nullptr, nullptr) == 0) {
        const double rect[4] = {0, 0, kWidthMm, kHeightMm};
        const double margins[4] = {kMarginMm, kMarginMm, kMarginMm, kMarginMm};
        book->SetMargins(margins);
        book->SetPageRect(rect);
        book->SetBaseFontSize(kPoints);
        if (book->Open(96) == 0 && book->Paginate() == 0)
            pages = book->CountPages();
    }
    JOV_DeleteFile(book);
    return pages;
}

// Peak resident size in KiB of a child that paginates the book once; -1 on failure.
long PeakOfBook(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(Paginate(path) > 0 ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    const pid_t done = wait4(child, &status, 0, &usage);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_Paginate(benchmark::State& state, const std::string& path)
{
    JOV_Initialize(nullptr);
    int64_t pages = 0;
    for (auto _ : state) {
        const int32_t made = Paginate(path);
        if (made <= 0) {
            state.SkipWithError("pagination failed");
            break;
        }
        pages += made;
    }
    JOV_Destroy();
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (!state.error_occurred()) {
        JOV_Initialize(nullptr);
        state.counters["peak_rss_kib"] = static_cast<double>(PeakOfBook(path));
        JOV_Destroy();
    }
}

void BM_MutoolStext(benchmark::State& state, const std::string& path)
{
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool is not installed");
        return;
    }
    const double w = kWidthMm / 25.4 * 72, h = kHeightMm / 25.4 * 72;
    const std::string command = "mutool draw -q -F stext -o /dev/null -W " + std::to_string(w) + " -H " +
                                std::to_string(h) + " -S " + std::to_string(kPoints) + " '" + path + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mutool failed");
            break;
        }
}

const bool kRegistered = [] {
    for (const std::string& path : Books()) {
        const std::string name = std::filesystem::path(path).filename().string();
        benchmark::RegisterBenchmark(("BM_Paginate/" + name).c_str(), BM_Paginate, path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_MutoolStext/" + name).c_str(), BM_MutoolStext, path)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
