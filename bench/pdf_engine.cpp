// The largest PDF of the TeX documentation converted by ConvertFileToQUIR
// (pages per second, and the peak resident size of a process that converts
// it once: all pages, and only the first 20, to show whether the peak grows
// with the page count), next to `mutool convert -o out.pdf` on the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BookFiles.h"
#include "CoreConversion.h"
#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

int g_pages = 0;

void CountPage(const void*)
{
    ++g_pages;
}

// The largest PDF below /usr/share/doc/texlive-doc; empty when there is none.
const std::string& LargestTexPdf()
{
    static const std::string path = [] {
        std::string best;
        uintmax_t bestSize = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/doc/texlive-doc", ec)) {
            std::error_code sizeError;
            const uintmax_t size = entry.path().extension() == ".pdf" ? entry.file_size(sizeError) : 0;
            if (!sizeError && size > bestSize) {
                bestSize = size;
                best = entry.path().string();
            }
        }
        return best;
    }();
    return path;
}

std::string OutputFolder()
{
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec).string();
}

// Pages 1 to last (-1: all) into a book (kept where BENCH_PDF_OUT says); the page count, or -1.
int ConvertPdf(const std::string& path, int32_t last)
{
    const char* keep = std::getenv("BENCH_PDF_OUT");
    const std::string output = keep ? std::string(keep) : OutputFolder() + "/bench_pdf_engine.quir";
    ConvertOptions options;
    g_pages = 0;
    const int result = ConvertPages(path, output, &options, last, &CountPage);
    std::error_code ec;
    if (!keep)
        std::filesystem::remove(output, ec);
    return result == 0 ? g_pages : -1;
}

// A fresh process (this program run again with BENCH_PDF_PEAK="<last> <path>"
// in its environment) converts once before main and exits. BENCH_PDF_OUT
// names a book to keep, to compare the books of two builds.
[[maybe_unused]] const bool kPeakChild = [] {
    const char* request = std::getenv("BENCH_PDF_PEAK");
    if (!request)
        return false;
    char* rest = nullptr;
    const long last = std::strtol(request, &rest, 10);
    InitQUIRCoreDLL();
    ::_exit(rest && *rest == ' ' && ConvertPdf(rest + 1, static_cast<int32_t>(last)) > 0 ? 0 : 1);
}();

// Peak resident size in KiB of a command run under /usr/bin/time (its own
// peak, not this process's memory a fork would carry); -1 on failure.
long PeakOfCommand(const std::string& command)
{
    const std::string report = OutputFolder() + "/bench_pdf_engine_peak.txt";
    if (std::system(("/usr/bin/time -f %M -o '" + report + "' " + command + " >/dev/null 2>&1").c_str()) != 0)
        return -1;
    std::ifstream in(report);
    long peak = -1;
    in >> peak;
    std::error_code ec;
    std::filesystem::remove(report, ec);
    return peak;
}

// This program run again with BENCH_PDF_PEAK: one conversion before main.
long PeakOfConversion(const std::string& path, int32_t last)
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec)
        return -1;
    return PeakOfCommand("env BENCH_PDF_PEAK='" + std::to_string(last) + " " + path + "' '" + self + "'");
}

void BM_ConvertPdf(benchmark::State& state, int32_t last)
{
    const std::string& path = LargestTexPdf();
    if (path.empty()) {
        state.SkipWithError("no TeX documentation PDF (texlive-latex-base-doc)");
        return;
    }
    InitQUIRCoreDLL();
    int64_t pages = 0;
    for (auto _ : state) {
        const int made = ConvertPdf(path, last);
        if (made <= 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        pages += made;
    }
    DestroyQUIRCoreDLL();
    state.SetLabel(std::filesystem::path(path).filename().string());
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / 
                              static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (!state.error_occurred())
        state.counters["peak_rss_mb"] = static_cast<double>(PeakOfConversion(path, last)) / 1024.0;
}

void BM_MutoolConvertPdf(benchmark::State& state)
{
    const std::string& path = LargestTexPdf();
    if (path.empty() || std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("no TeX documentation PDF or no mutool");
        return;
    }
    const std::string pdf = OutputFolder() + "/bench_pdf_engine_mutool.pdf";
    const std::string command = "mutool convert -o '" + pdf + "' '" + path + "' >/dev/null 2>&1";
    const int64_t pages = std::max<int64_t>(bench::RunMutool(state, command, pdf), 0);
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / 
                              static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["peak_rss_mb"] = static_cast<double>(PeakOfCommand(command.substr(0, command.find(" >")))) / 1024.0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_ConvertPdf, all_pages, -1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertPdf, first_20_pages, 20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MutoolConvertPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
