// Pages of files joined from the TeX documentation (qpdf --empty --pages):
// - GetPageData for every page of the first 100, 250 and 500 pages (second
//   argument 1: each page's records released after reading, as a converter
//   walking the document does), next to mutool trace of the 500 pages.
//   Target: faster than mutool trace, with the peak memory of a run (counter
//   peak_heap_mb: the most heap in use after a page, above the heap in use
//   before the run) flat in the page count.
// - Every page of a 40-page file drawn at 150 dpi through the processing
//   document on one thread, next to pdftoppm -r 150 and mutool draw -r 150
//   (one thread each, PPM files). Target: no slower than pdftoppm.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TexDocumentation.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "platform/CodePage.h"

namespace {

template <int Pages>
const CBenchTexPages& Joined()
{
    static const CBenchTexPages joined(Pages, "bench-pdf-pages-");
    return joined;
}

template <int Pages>
bool OpenJoined(benchmark::State& state, CDLDoc* doc)
{
    const std::u16string file = platform::Utf8ToUtf16(Joined<Pages>().File()).value_or(u"");
    if (doc->OpenFile(file.c_str()) && doc->GetPageCount() == Pages)
        return true;
    state.SkipWithError("the joined file does not open with its pages");
    return false;
}

// The bytes the heap holds for the process (the resident size does not
// shrink when memory is freed, so runs would see each other's peaks).
int64_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

void Command(benchmark::State& state, const std::string& command, const char* failure)
{
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(failure);
}

void KernelPageData(benchmark::State& state)
{
    const int32_t pages = static_cast<int32_t>(state.range(0));
    const bool release = state.range(1) != 0;
    int64_t peak = 0;
    Joined<500>();  // joined before the timing
    for (auto _ : state) {
        CDLDoc doc;
        if (!OpenJoined<500>(state, &doc))
            return;
        const int64_t before = HeapBytes();
        int64_t records = 0;
        for (int32_t i = 0; i < pages; ++i) {
            CHULDataObjs objects;
            CHULFontResMap fonts;
            CHULImageResMap images;
            CDLPage* page = doc.GetPageAt(i);
            page->GetPageData(&objects, &fonts, &images);
            records += objects.GetCount() + fonts.GetCount() + images.GetCount();
            peak = std::max(peak, HeapBytes() - before);
            if (release)
                page->ReleasePageData();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["peak_heap_mb"] = static_cast<double>(peak) / (1 << 20);
}

void MutoolTrace(benchmark::State& state)
{
    Command(state, "mutool trace " + BenchQuote(Joined<500>().File()) + " >/dev/null 2>&1", "mutool trace failed");
}

constexpr int kDrawnPages = 40;
constexpr double kDrawDpi = 150;

void KernelDraw(benchmark::State& state)
{
    Joined<kDrawnPages>();  // joined before the timing
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0)
        return;
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        CDLDoc doc;
        if (!OpenJoined<kDrawnPages>(state, &doc))
            break;
        proc->SetDocument(&doc);
        for (int32_t i = 0; i < kDrawnPages; ++i) {
            HULRenderPageRecord record;
            record.pageIndex = i;
            record.dpi = kDrawDpi;
            if (!proc->GetPageSize(i, kDrawDpi, 1, 1, &record.width, &record.height))
                continue;
            pixels.resize(size_t(record.width) * size_t(record.height));
            record.pixels = pixels.data();
            proc->RenderPages(&record, 1);
        }
        proc->SetDocument(nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    HUL_DestroyProcDoc(&proc);
}

std::string ScratchStem()
{
    return BenchQuote(Joined<kDrawnPages>().File() + "-drawn");
}

void Pdftoppm(benchmark::State& state)
{
    Command(state, "pdftoppm -r 150 " + BenchQuote(Joined<kDrawnPages>().File()) + " " + ScratchStem(),
            "pdftoppm failed");
}

void MutoolDraw(benchmark::State& state)
{
    Command(state,
            "mutool draw -q -r 150 -o " + BenchQuote(Joined<kDrawnPages>().File() + "-m%d.ppm") + " " +
                BenchQuote(Joined<kDrawnPages>().File()) + " >/dev/null 2>&1",
            "mutool draw failed");
}

}  // namespace

BENCHMARK(KernelPageData)->ArgsProduct({{100, 250, 500}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KernelDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
