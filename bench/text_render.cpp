// Text pages: a Chinese and English text of about 32 KB made into a book by
// ConvertFileToQUIR (A4, 20 points, its fonts embedded as subsets) and every
// page drawn at 150 dpi through the document's RenderPage into one buffer;
// next to it `pdftoppm -r 150` (poppler-utils) on the PDF that `mutool
// convert` makes from the same text as HTML at the same page and font size
// (its time includes starting the program and writing the images). Target:
// the book's pages at least as fast as pdftoppm's. Each reports pages per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BookFiles.h"
#include "TextBooks.h"
#include "api/KernelState.h"
#include "parts/FileObject.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

constexpr double kDpi = 150.0;

const std::u16string& Text()
{
    static const std::u16string text = bench::MixedText(size_t(1) << 15);
    return text;
}

const std::string& Folder() { return bench::ScratchFolder("bench_text_render"); }

const std::string& Book()
{
    static const std::string book = bench::MakeTextBook(Folder(), Text());
    return book;
}

void BM_TextBookPages(benchmark::State& state)
{
    if (Book().empty()) {
        state.SkipWithError("conversion failed");
        return;
    }
    const bool kernel = zem::KernelInitialize(nullptr, nullptr) == 0;
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string path = platform::Utf8ToUtf16(Book()).value();
    IQuirDocument* document = nullptr;
    if (!kernel || file.Open(path.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0 || !document) {
        state.SkipWithError("the book does not open");
        if (kernel)
            zem::KernelDestroy();
        return;
    }
    const int32_t pages = document->PageCount();
    IQuirPage* first = document->GetPage(1);
    QuirRect box{};
    if (!first || first->GetBox(0, &box) != 0) {
        state.SkipWithError("no page box");
    } else {
        const double pixelsPerUnit = document->GetUnit() / 25.4 * kDpi;
        const int width = int(std::ceil((box.right - box.left) * pixelsPerUnit - 0.01));
        const int height = int(std::ceil((box.bottom - box.top) * pixelsPerUnit - 0.01));
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        RenderTarget target;
        target.width = width;
        target.height = height;
        target.pixelFormat = ZEM_PIXELS_OPAQUE;
        target.stride = width * 4;
        target.dpi = int32_t(kDpi);
        target.pixels = pixels.data();
        int64_t ink = 0;
        for (auto _ : state) {
            ink = 0;
            for (int32_t page = 1; page <= pages; ++page) {
                std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
                QuirRenderRecord record{page, ZEM_DEVICE_RASTER, &target, box, 1.0, 1.0, 0.0,
                                        RF_ANTIALIAS | RF_FILTER_BITMAPS, 1.0, 0};
                if (document->RenderPage(&record, nullptr) != 0) {
                    state.SkipWithError("a page did not draw");
                    break;
                }
                document->ReleasePage(page);
                ink += std::count_if(pixels.begin(), pixels.end(),
                                     [](uint32_t p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; });
            }
        }
        state.counters["pages_per_second"] =
            benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["pages"] = pages;
        state.counters["width"] = width;
        // Pixels with ink per page: the text was drawn.
        state.counters["ink_per_page"] = double(ink) / std::max(pages, 1);
    }
    if (first)
        document->ReleasePageObject(first);
    file.Close();
    zem::KernelDestroy();
}
BENCHMARK(BM_TextBookPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Pdftoppm(benchmark::State& state)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        state.SkipWithError("pdftoppm is not installed");
        return;
    }
    const std::string pdf = bench::MakeTextPdf(Folder(), Text());
    if (pdf.empty()) {
        state.SkipWithError("mutool convert failed");
        return;
    }
    const int pages = bench::MutoolPageCount(pdf);
    const std::string command = "pdftoppm -r 150 '" + pdf + "' '" + Folder() + "/ppm'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftoppm failed");
            break;
        }
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
