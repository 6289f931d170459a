// Load, Open and Paginate of whole books (pages per second, and the peak
// resident size of a child that paginates the book once), next to
// `mutool draw -F stext` of the same book at the same page and font size.
// Books: a generated pandoc book of 100 chapters of Chinese and Latin
// paragraphs with a style sheet and images (about 2 MB of text), and the
// Debian-packaged books when installed.
#include "BookFiles.h"
#include "KernelPagination.h"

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

const bench::PageSetting kSetting;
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

// Peak resident size in KiB of a child that paginates the book once; -1 on failure.
long PeakOfBook(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(bench::PaginateBook(path, kSetting) > 0 ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    const pid_t done = wait4(child, &status, 0, &usage);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_Paginate(benchmark::State& state, const std::string& path)
{
    const int64_t pages = bench::RunPagination(state, path, kSetting);
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(std::max<int64_t>(pages, 0)), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(std::max<int64_t>(pages, 0)) /
                              static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (!state.error_occurred()) {
        JOV_Initialize(nullptr);
        state.counters["peak_rss_kib"] = static_cast<double>(PeakOfBook(path));
        JOV_Destroy();
    }
}

void BM_MutoolStext(benchmark::State& state, const std::string& path)
{
    bench::RunMutoolStext(state, path, kSetting);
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
