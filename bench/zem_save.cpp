// Saving a QUIR book whole into a new file through the document kernel
// (SaveAs into its own version and subset) for books of 100 and 2,000 pages
// made by the package builder's example program.
// - Throughput: the items' bytes (every encoding undone) per second of SaveAs
//   next to zlib's deflate of the same bytes, item by item, at its default
//   level. Target: SaveAs at least 0.8 times deflate's rate
//   (SaveAsToDeflateRatio fails below it).
// - Peak memory: each save runs in a child process, whose peak resident size
//   is reported (counter peak_rss_kib). Target: 2,000 pages at most 1.2 times
//   the peak of 100 pages (SavePeakRatio fails above it).
// - BENCH_ZEM_SAVE_OUT=FOLDER keeps each book and its peak run's saved copy
//   there (bookN.quir, savedN.quir).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "package/XdaPackage.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirFile.h"

namespace {

constexpr const int* kPages = ExampleBookPair::kPages;

ExampleBookPair& Files()
{
    static ExampleBookPair books("bench_zem_save");
    return books;
}

std::u16string Resources() { return platform::Utf8ToUtf16(ProgramFolder() + "/").value_or(u""); }

// The book saved as `out`; 0 or the kernel's code.
int32_t SaveBookAs(const std::string& book, const std::string& out)
{
    CQuirFile file(Resources().c_str(), nullptr);
    int32_t result = file.Open(platform::Utf8ToUtf16(book).value_or(u"").c_str(), 0);
    int32_t version = 0, subset = 0;
    if (result == 0)
        result = file.GetVersionAndSubset(&version, &subset);
    auto* saver = result == 0 ? static_cast<IQuirFileSave*>(file.CastTo(100)) : nullptr;
    if (result == 0)
        result = saver ? saver->SaveAsNoProgress(platform::Utf8ToUtf16(out).value_or(u"").c_str(), version, subset)
                       : 8;
    file.Close();
    return result;
}

// Every item of the book with every encoding undone; empty on failure.
std::vector<std::vector<uint8_t>> RawItems(const std::string& book)
{
    std::vector<std::vector<uint8_t>> raw;
    CQuirFile file(Resources().c_str(), nullptr);
    if (file.Open(platform::Utf8ToUtf16(book).value_or(u"").c_str(), 0) != 0)
        return raw;
    IXdaPackage* package = file.GetPackage();
    std::vector<CWideString> items;
    if (!package || package->ListItems(u"/", items) != 0)
        return raw;
    for (const CWideString& item : items) {
        int64_t size = 0;
        XdaKeyInfo all{kXdaRawAll, nullptr};
        if (package->ReadItem(item.GetText(), nullptr, &size, 0, &all) != 0 || size < 0)
            return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
        all = {kXdaRawAll, nullptr};
        if (package->ReadItem(item.GetText(), bytes.data(), &size, 0, &all) != 0)
            return {};
        bytes.resize(static_cast<size_t>(size));
        raw.push_back(std::move(bytes));
    }
    file.Close();
    return raw;
}

int64_t TotalBytes(const std::vector<std::vector<uint8_t>>& items)
{
    int64_t total = 0;
    for (const auto& item : items)
        total += static_cast<int64_t>(item.size());
    return total;
}

// Seconds of one save; negative on failure.
double TimedSave(int i)
{
    const std::string out = Files().folder + "/saved" + std::to_string(i) + ".quir";
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = SaveBookAs(Files().quir[i], out);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::remove(out.c_str());
    return result == 0 ? spent.count() : -1.0;
}

// Seconds of deflating every item; negative on failure.
double TimedDeflate(const std::vector<std::vector<uint8_t>>& items)
{
    std::vector<uint8_t> out;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& item : items) {
        uLongf length = compressBound(static_cast<uLong>(item.size()));
        out.resize(length);
        if (compress2(out.data(), &length, item.data(), static_cast<uLong>(item.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            return -1.0;
        benchmark::DoNotOptimize(out.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

// A saved book and its source kept in the folder BENCH_ZEM_SAVE_OUT names (to
// compare the books of two builds); otherwise the saved book is removed.
void KeepOrRemove(int i, const std::string& out)
{
    const char* keep = std::getenv("BENCH_ZEM_SAVE_OUT");
    std::error_code ec;
    if (keep && *keep) {
        const std::string pages = std::to_string(kPages[i]);
        std::filesystem::create_directories(keep, ec);
        std::filesystem::copy_file(Files().quir[i], std::string(keep) + "/book" + pages + ".quir",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::rename(out, std::string(keep) + "/saved" + pages + ".quir", ec);
    }
    std::filesystem::remove(out, ec);
}

// Peak resident size in KiB of a child process that saves the book; -1 on failure.
long PeakOfSave(int i)
{
    const std::string out = Files().folder + "/peak" + std::to_string(i) + ".quir";
    pid_t child = fork();
    if (child == 0)
        _exit(SaveBookAs(Files().quir[i], out) == 0 ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    pid_t done = wait4(child, &status, 0, &usage);
    KeepOrRemove(i, out);
    if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The peaks first: the parent holds no item bytes while the children fork.
void SavePeak(benchmark::State& state)
{
    const int i = static_cast<int>(state.range(0));
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    long peak = 0;
    for (auto _ : state)
        if ((peak = PeakOfSave(i)) < 0) {
            state.SkipWithError("the book could not be saved");
            return;
        }
    state.counters["pages"] = kPages[i];
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

void SavePeakRatio(benchmark::State& state)
{
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    double ratio = 0;
    for (auto _ : state) {
        const long small = PeakOfSave(0), large = PeakOfSave(1);
        if (small <= 0 || large <= 0) {
            state.SkipWithError("a book could not be saved");
            return;
        }
        ratio = static_cast<double>(large) / static_cast<double>(small);
    }
    state.counters["peak_ratio"] = ratio;
    // The figure goes into the message: a skipped run shows no counters.
    static std::string message;
    message = "2,000 pages need " + std::to_string(ratio) + " times the peak memory of 100 pages (target 1.2)";
    if (ratio > 1.2)
        state.SkipWithError(message.c_str());
}

void KernelSaveAs(benchmark::State& state)
{
    const int i = static_cast<int>(state.range(0));
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const int64_t bytes = TotalBytes(RawItems(Files().quir[i]));
    for (auto _ : state)
        if (TimedSave(i) < 0) {
            state.SkipWithError("SaveAs failed");
            return;
        }
    state.counters["pages"] = kPages[i];
    state.counters["item_mb"] = static_cast<double>(bytes) / (1 << 20);
    state.SetBytesProcessed(bytes * state.iterations());
}

void ZlibDeflate(benchmark::State& state)
{
    const int i = static_cast<int>(state.range(0));
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const auto items = RawItems(Files().quir[i]);
    for (auto _ : state)
        if (TimedDeflate(items) < 0) {
            state.SkipWithError("deflate failed");
            return;
        }
    state.counters["pages"] = kPages[i];
    state.SetBytesProcessed(TotalBytes(items) * state.iterations());
}

// The best of five runs of each, on the 2,000-page book.
void SaveAsToDeflateRatio(benchmark::State& state)
{
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const auto items = RawItems(Files().quir[1]);
    double ratio = 0;
    for (auto _ : state) {
        double save = 1e30, deflate = 1e30;
        for (int run = 0; run < 5; ++run) {
            const double s = TimedSave(1), d = TimedDeflate(items);
            if (s < 0 || d < 0) {
                state.SkipWithError("SaveAs or deflate failed");
                return;
            }
            save = std::min(save, s);
            deflate = std::min(deflate, d);
        }
        // Rates of the same bytes: the ratio of the times, inverted.
        ratio = deflate / save;
    }
    state.counters["save_to_deflate"] = ratio;
    static std::string message;
    message = "SaveAs runs at " + std::to_string(ratio) + " times zlib's deflate of the same bytes (target 0.8)";
    if (ratio < 0.8)
        state.SkipWithError(message.c_str());
}

}  // namespace

BENCHMARK(SavePeak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SavePeakRatio)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KernelSaveAs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZlibDeflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveAsToDeflateRatio)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
