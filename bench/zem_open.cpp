// Opening a QUIR book and counting its pages through the document kernel
// (Open, GetDocument of document 0, the page count, Close) for books of 100
// and 2,000 pages made by the package builder's example program, next to
// `qpdf --show-npages` on PDFs of as many pages made by img2pdf. Target: the
// kernel at least as fast as qpdf.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"

namespace {

constexpr int kPages[2] = {100, 2000};

std::string ProgramFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

struct Books {
    std::string folder;
    std::string quir[2];
    std::string pdf[2];
    std::string error;

    Books()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench_zem_open", ec);
        if (folder.empty()) {
            error = "no folder";
            return;
        }
        const std::string picture = folder + "/page.png";
        if (std::system(("convert -size 64x64 xc:white " + Quote(picture)).c_str()) != 0) {
            error = "convert failed";
            return;
        }
        for (int i = 0; i < 2; ++i) {
            const std::string books = folder + "/books" + std::to_string(i);
            std::filesystem::create_directory(books, ec);
            const std::string make = Quote(ProgramFolder() + "/qob_book_example") + " " + Quote(books) + " " +
                                     std::to_string(kPages[i]) + " >/dev/null 2>&1";
            quir[i] = books + "/book_A_1.2_save.quir";
            if (std::system(make.c_str()) != 0 || !std::filesystem::exists(quir[i])) {
                error = "the example program did not make its books";
                return;
            }
            pdf[i] = folder + "/pages" + std::to_string(i) + ".pdf";
            const std::string quoted = Quote(picture);
            std::string list;
            for (int n = 0; n < kPages[i]; ++n)
                list.append(1, ' ').append(quoted);
            if (std::system(("img2pdf" + list + " -o " + Quote(pdf[i])).c_str()) != 0) {
                error = "img2pdf failed";
                return;
            }
        }
    }
    ~Books()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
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
