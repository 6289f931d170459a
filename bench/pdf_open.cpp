// A 5,000-page file joined from the TeX documentation (qpdf --empty --pages),
// written once without (argument 0) and once with object streams (1). The
// kernel opens it and counts its pages, next to qpdf --show-npages; the
// kernel opens it and parses every object, next to qpdf --json=2
// --json-key=qpdf. Target: the kernel at least as fast as qpdf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TexDocumentation.h"
#include "hul/Document.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

// Prepares two copies of one document that differ in how their objects are stored, then times the
// kernel and an external command on each. Files() builds both copies on its first call, which each
// benchmark makes ahead of its timed loop, so the joining is not measured. The benchmark argument
// is the index of the copy. A kernel iteration makes and destroys its own CDLDoc and a qpdf
// iteration is a complete process, so each iteration opens the file anew.
constexpr int kPages = 5000;

// Waits for the command to end and returns its status, where 0 means success. The time of a qpdf
// iteration thus includes starting the shell and the process.
int Run(const std::string& command)
{
    return std::system(command.c_str());
}

// The joined files, made once per run: index 0 without, 1 with object streams.
class Joined {
public:
    Joined() {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-pdf-", ec);
        const std::string all = m_root + "/all.pdf";
        JoinTexDocumentation(all);
        for (int streams = 0; streams < 2; ++streams) {
            m_files[streams] = m_root + (streams ? "/objstm.pdf" : "/classic.pdf");
            // Both copies take the same page range from all.pdf, so only the object stream setting
            // sets them apart.
            Run(std::string("qpdf --warning-exit-0 --object-streams=") + (streams ? "generate" : "disable") +
                " --empty --pages " + BenchQuote(all) + " 1-" + std::to_string(kPages) + " -- " +
                BenchQuote(m_files[streams]) + " 2>/dev/null");
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Joined() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& File(int streams) const { return m_files[streams]; }

private:
    std::string m_root;
    std::string m_files[2];
};

const Joined& Files()
{
    // Built once, on first use, and destroyed at normal program exit, which removes the folder.
    static Joined joined;
    return joined;
}

void KernelOpenParseAll(benchmark::State& state)
{
    const std::string& path = Files().File(static_cast<int>(state.range(0)));
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    for (auto _ : state) {
        CDLDoc doc;
        if (!doc.OpenFile(wide.c_str())) {
            state.SkipWithError("the joined file does not open");
            break;
        }
        int32_t pages = doc.GetPageCount();
        int64_t objects = 0;
        // The callback is handed each value and counts those that are not none; DoNotOptimize
        // below keeps the total from being dropped as unused.
        doc.GetXRef()->ForEachObject(
            [&objects](int32_t, int32_t, const CHULObjectHandle& value) { objects += value.IsNone() ? 0 : 1; });
        if (pages != kPages)
            state.SkipWithError("unexpected page count");
        benchmark::DoNotOptimize(objects);
    }
}

void KernelPageCount(benchmark::State& state)
{
    const std::u16string wide = platform::Utf8ToUtf16(Files().File(static_cast<int>(state.range(0)))).value_or(u"");
    for (auto _ : state) {
        CDLDoc doc;
        // The pages are counted only if the open succeeded, because || stops at the first failure.
        if (!doc.OpenFile(wide.c_str()) || doc.GetPageCount() != kPages)
            state.SkipWithError("the joined file does not open with its pages");
    }
}

void QpdfPageCount(benchmark::State& state)
{
    const std::string command = "qpdf --show-npages " + BenchQuote(Files().File(static_cast<int>(state.range(0)))) +
                                " >/dev/null";
    for (auto _ : state)
        if (Run(command) != 0)
            state.SkipWithError("qpdf failed");
}

void QpdfAllObjects(benchmark::State& state)
{
    // The key limits the JSON to the section that holds the objects. Writing that text is part of
    // the measured time, even though it goes to /dev/null.
    const std::string command = "qpdf --json=2 --json-key=qpdf " +
                                BenchQuote(Files().File(static_cast<int>(state.range(0)))) + " >/dev/null";
    for (auto _ : state)
        if (Run(command) != 0)
            state.SkipWithError("qpdf failed");
}

}  // namespace

BENCHMARK(KernelOpenParseAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KernelPageCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed here: the CPU time of a child process is not charged to the benchmark's own
// thread.
BENCHMARK(QpdfPageCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QpdfAllObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
