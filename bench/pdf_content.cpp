// Files joined from the TeX documentation (qpdf --empty --pages):
// - 500 pages: the kernel runs every page in the data mode (paths, colours and
//   clips into the page graphic list), next to mutool trace, which interprets
//   every page without rasterising. Target: the kernel faster than mutool trace.
// - 1,000 pages: the kernel captures every page's text (a text-capture run and
//   the merge of fragments) and gives it with line breaks, next to pdftotext
//   -raw, both on one thread. Target: the kernel at least as fast.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "TexDocumentation.h"
#include "content/ContentStream.h"
#include "hul/Document.h"
#include "platform/CodePage.h"
#include "writer/ContentResourceRef.h"

namespace {

// The joined file of a page count, made once per run.
template <int Pages>
const CBenchTexPages& Joined()
{
    static const CBenchTexPages joined(Pages, "bench-pdf-content-");
    return joined;
}

// Opens a joined file of a page count; false (the run skipped) when it does
// not open with its pages.
bool OpenJoined(benchmark::State& state, const std::u16string& file, int pages, CDLDoc* doc)
{
    if (doc->OpenFile(file.c_str()) && doc->GetPageCount() == pages)
        return true;
    state.SkipWithError("the joined file does not open with its pages");
    return false;
}

template <int Pages>
std::u16string JoinedPath()
{
    return platform::Utf8ToUtf16(Joined<Pages>().File()).value_or(u"");
}

// Runs a shell command per iteration.
void Command(benchmark::State& state, const std::string& command, const char* failure)
{
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(failure);
}

void KernelDataRuns(benchmark::State& state)
{
    const std::u16string file = JoinedPath<500>();
    for (auto _ : state) {
        CDLDoc doc;
        if (!OpenJoined(state, file, 500, &doc))
            return;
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
    Command(state, "mutool trace " + BenchQuote(Joined<500>().File()) + " >/dev/null 2>&1", "mutool trace failed");
}

void KernelPageText(benchmark::State& state)
{
    const std::u16string file = JoinedPath<1000>();
    for (auto _ : state) {
        CDLDoc doc;
        if (!OpenJoined(state, file, 1000, &doc))
            return;
        size_t characters = 0;
        for (int32_t i = 0; i < doc.GetPageCount(); ++i)
            characters += doc.GetPageAt(i)->GetPageText(true).size();
        benchmark::DoNotOptimize(characters);
    }
}

void PdftotextRaw(benchmark::State& state)
{
    Command(state, "pdftotext -q -raw " + BenchQuote(Joined<1000>().File()) + " /dev/null", "pdftotext failed");
}

}  // namespace

BENCHMARK(KernelDataRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KernelPageText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdftotextRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
