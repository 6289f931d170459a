// Peak memory of a progressive save: a book built and saved page by page,
// each page flushed as soon as it is built, through libQOBKernel.so. Each
// book is made in a child process so that its peak resident size is its
// own; the ratio benchmark fails when 2,000 pages need more than 1.2 times
// the peak of 100 pages.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BookContent.h"
#include "qob/QOBKernel.h"

namespace {

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Builds and saves the book; 0 on success.
int BuildBook(const std::string& folder, int pages)
{
    if (QOB_Initialize(nullptr) != 1)
        return 1;
    IQOBFile* file = QOB_CreateFile(Widen(folder).c_str());
    IQOBDoc* doc = file->AddDocument();
    FillDocument(doc, QOB_SUBSET_FULL, QOB_VERSION_12);
    std::string path = folder + "/book.quir";
    int32_t code = file->BeginSave(Widen(path).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr);
    for (int n = 1; code == 0 && n <= pages; ++n) {
        FillPage(doc, doc->AddPage(), n, QOB_SUBSET_FULL, QOB_VERSION_12);
        code = doc->FlushPages(-1);
    }
    int32_t end = file->EndSave();
    QOB_DeleteFile(file);
    QOB_Destroy();
    std::remove(path.c_str());
    return code != 0 ? code : end;
}

// Peak resident size in KiB of a child that builds the book; -1 on failure.
long PeakOfBook(int pages)
{
    char folder[] = "/tmp/qob_pages_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return -1;
    pid_t child = fork();
    if (child == 0)
        _exit(BuildBook(folder, pages) == 0 ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    pid_t done = wait4(child, &status, 0, &usage);
    std::string command = std::string("rm -rf ") + folder;
    if (std::system(command.c_str()) != 0)
        return -1;
    if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_PageByPagePeak(benchmark::State& state)
{
    long peak = 0;
    for (auto _ : state) {
        peak = PeakOfBook(static_cast<int>(state.range(0)));
        if (peak < 0) {
            state.SkipWithError("the book could not be built");
            return;
        }
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageByPagePeak)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PeakRatio2000To100(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        long small = PeakOfBook(100);
        long large = PeakOfBook(2000);
        if (small <= 0 || large <= 0) {
            state.SkipWithError("a book could not be built");
            return;
        }
        ratio = static_cast<double>(large) / static_cast<double>(small);
    }
    state.counters["peak_ratio"] = ratio;
    if (ratio > 1.2)
        state.SkipWithError("2,000 pages need more than 1.2 times the peak memory of 100 pages");
}
BENCHMARK(BM_PeakRatio2000To100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
