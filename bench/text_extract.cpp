// Text extraction: a Chinese and English text of about 256 KB made into a
// book by ConvertFileToQUIR (A4, 20 points) and every page's text taken in
// content order and in reading order through IQuirPage::GetText; next to it
// `pdftotext` (poppler-utils) on the PDF that `mutool convert` makes from the
// same text as HTML at the same page and font size. Each reports pages and
// characters per second (pdftotext's time includes starting the program).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BookFiles.h"
#include "TextBooks.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

const std::u16string& Text()
{
    static const std::u16string text = bench::MixedText(size_t(1) << 18);
    return text;
}

const std::string& Folder() { return bench::ScratchFolder("bench_text_extract"); }

// The book, made once; empty when the conversion fails.
const std::string& Book()
{
    static const std::string book = bench::MakeTextBook(Folder(), Text());
    return book;
}

void BM_PageText(benchmark::State& state)
{
    if (Book().empty()) {
        state.SkipWithError("conversion failed");
        return;
    }
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string path = platform::Utf8ToUtf16(Book()).value();
    IQuirDocument* document = nullptr;
    if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0 || !document) {
        state.SkipWithError("the book does not open");
        return;
    }
    const int32_t pages = document->PageCount();
    int64_t characters = 0, done = 0;
    for (auto _ : state) {
        for (int32_t number = 1; number <= pages; ++number) {
            IQuirPage* page = document->GetPage(number);
            const char16_t* text = nullptr;
            int32_t length = 0;
            if (!page || page->GetText(&text, &length, true, int32_t(state.range(0))) != 0) {
                state.SkipWithError("no page text");
                return;
            }
            characters += length - 1;
            document->ReleasePageObject(page);
        }
        done += pages;
    }
    file.Close();
    state.SetLabel(state.range(0) == 1 ? "content order" : "reading order");
    state.counters["pages_per_second"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["characters_per_second"] = benchmark::Counter(double(characters), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PageText)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Pdftotext(benchmark::State& state)
{
    if (std::system("command -v mutool >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool or pdftotext is not installed");
        return;
    }
    const std::string pdf = bench::MakeTextPdf(Folder(), Text()), out = Folder() + "/text.out";
    if (pdf.empty()) {
        state.SkipWithError("mutool convert failed");
        return;
    }
    const int pages = bench::MutoolPageCount(pdf);
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' '" + out + "'";
    int64_t done = 0, characters = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
        done += pages;
        std::ifstream in(out, std::ios::binary);
        const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        characters += int64_t(platform::Utf8ToUtf16(utf8).value_or(u"").size());
    }
    state.counters["pages_per_second"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["characters_per_second"] = benchmark::Counter(double(characters), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
