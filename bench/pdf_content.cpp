// A 500-page file joined from the TeX documentation (qpdf --empty --pages):
// the kernel runs every page in the data mode (paths, colours and clips into
// the page graphic list), next to mutool trace, which interprets every page
// without rasterising. Target: the kernel faster than mutool trace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TexDocumentation.h"
#include "content/ContentStream.h"
#include "hul/Document.h"
#include "platform/CodePage.h"
#include "writer/ContentResourceRef.h"

namespace {

constexpr int kPages = 500;

// The joined file, made once per run.
const CBenchTexPages& Files()
{
    static const CBenchTexPages joined(kPages, "bench-pdf-content-");
    return joined;
}

void KernelDataRuns(benchmark::State& state)
{
    const std::u16string wide = platform::Utf8ToUtf16(Files().File()).value_or(u"");
    for (auto _ : state) {
        CDLDoc doc;
        if (!doc.OpenFile(wide.c_str()) || doc.GetPageCount() != kPages) {
            state.SkipWithError("the joined file does not open with its pages");
            return;
        }
        int64_t paths = 0;
        for (int32_t i = 0; i < doc.GetPageCount(); ++i) {
            CPdfContentResourceRef list;
            CDLPage* page = doc.GetPageAt(i);
            page->RunContent(RUN_DATA_OBJECTS, nullptr, &list);
            page->ResetContent();
            for (const PdfPaintedPath* path = list.FirstPath(); path != nullptr; path = path->next)
                ++paths;
        }
        benchmark::DoNotOptimize(paths);
    }
}

void MutoolTrace(benchmark::State& state)
{
    const std::string command = "mutool trace " + BenchQuote(Files().File()) + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("mutool trace failed");
}

}  // namespace

BENCHMARK(KernelDataRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
