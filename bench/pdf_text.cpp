// A 1,000-page file joined from the TeX documentation (qpdf --empty --pages):
// the kernel captures every page's text (a text-capture run, the merge of
// fragments) and gives it with line breaks, next to pdftotext -raw on one
// thread. Target: the kernel at least as fast as pdftotext -raw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "TexDocumentation.h"
#include "hul/Document.h"
#include "platform/CodePage.h"

namespace {

constexpr int kPages = 1000;

const CBenchTexPages& Files()
{
    static const CBenchTexPages joined(kPages, "bench-pdf-text-");
    return joined;
}

void KernelPageText(benchmark::State& state)
{
    const std::u16string wide = platform::Utf8ToUtf16(Files().File()).value_or(u"");
    for (auto _ : state) {
        CDLDoc doc;
        if (!doc.OpenFile(wide.c_str()) || doc.GetPageCount() != kPages) {
            state.SkipWithError("the joined file does not open with its pages");
            return;
        }
        size_t characters = 0;
        for (int32_t i = 0; i < doc.GetPageCount(); ++i)
            characters += doc.GetPageAt(i)->GetPageText(true).size();
        benchmark::DoNotOptimize(characters);
    }
}

void PdftotextRaw(benchmark::State& state)
{
    const std::string command = "pdftotext -q -raw " + BenchQuote(Files().File()) + " /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pdftotext failed");
}

}  // namespace

BENCHMARK(KernelPageText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdftotextRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
