// Opening a QUIR book and counting its pages through the document kernel
// (Open, GetDocument of document 0, the page count, Close) for books of 100
// and 2,000 pages made by the package builder's example program, next to
// `qpdf --show-npages` on PDFs of as many pages made by img2pdf. Target: the
// kernel at least as fast as qpdf.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ExampleBooks.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"

namespace {

constexpr const int* kPages = ExampleBookPair::kPages;

// The books, and PDFs of as many pages of one picture.
struct Books : ExampleBookPair {
    std::string pdf[2];

    Books() : ExampleBookPair("bench_zem_open")
    {
        const std::string picture = folder + "/page.png";
        if (error.empty() && std::system(("convert -size 64x64 xc:white " + Quote(picture)).c_str()) != 0)
            error = "convert failed";
        for (int i = 0; i < 2 && error.empty(); ++i) {
            pdf[i] = folder + "/pages" + std::to_string(i) + ".pdf";
            const std::string quoted = Quote(picture);
            std::string list;
            for (int n = 0; n < kPages[i]; ++n)
                list.append(1, ' ').append(quoted);
            if (std::system(("img2pdf" + list + " -o " + Quote(pdf[i])).c_str()) != 0)
                error = "img2pdf failed";
        }
    }
};

Books& Files()
{
    static Books books;
    return books;
}

void KernelPageCount(benchmark::State& state)
{
    const int i = static_cast<int>(state.range(0));
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const std::u16string path = platform::Utf8ToUtf16(Files().quir[i]).value_or(u"");
    const std::u16string resources = platform::Utf8ToUtf16(ProgramFolder() + "/").value_or(u"");
    for (auto _ : state) {
        CQuirFile file(resources.c_str(), nullptr);
        IQuirDocument* document = nullptr;
        int32_t pages = 0;
        if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0 ||
            document->GetPageCount(&pages) != 0 || pages != kPages[i]) {
            state.SkipWithError("the book does not open with its pages");
            break;
        }
        file.Close();
    }
    state.counters["pages"] = kPages[i];
}

void QpdfPageCount(benchmark::State& state)
{
    const int i = static_cast<int>(state.range(0));
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const std::string command = "qpdf --show-npages " + Quote(Files().pdf[i]) + " >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("qpdf failed");
    state.counters["pages"] = kPages[i];
}

}  // namespace

BENCHMARK(KernelPageCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QpdfPageCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
