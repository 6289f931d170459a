// Pages per second of the reflow story's paginator: a story of about one
// million characters (paragraphs over the page blocks of the example's
// subset M book, taken in turn) cut into 600 x 800 pages, next to
// `mutool convert` of the same paragraphs as one XHTML file into a PDF of
// the same page size. The aim is to be at least as fast as mutool.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/ReflowStory.h"
#include "parts/StoryPaginator.h"
#include "platform/CodePage.h"

namespace {

constexpr double kWidth = 600, kHeight = 800;
// Counted in UTF-16 code units, as the sizes of the paragraph strings are added up.
constexpr size_t kCharacters = 1000000;

// Works byte by byte on UTF-8, which is sound because the bytes of a multi-byte character never
// equal an ASCII one. Line breaks are dropped, not turned into spaces, and text that does not
// convert gives an empty string. Quotes stay as they are, so the result fits element content only.
std::string Escaped(const std::u16string& text)
{
    std::string out;
    for (char c : platform::Utf16ToUtf8(text).value_or("")) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

// Holds the open book, the story laid over it and the same paragraphs as plain text for mutool.
// The constructor stops at the first step that fails and leaves its reason in error; story may
// then be null, so callers check error first.
struct StoryFixture {
    std::string folder;
    std::unique_ptr<CQuirFile> file;
    std::unique_ptr<CQuirReflowStory> story;
    std::vector<std::u16string> paragraphs;
    size_t characters = 0;
    std::string error;

    StoryFixture()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench_story", ec);
        const std::string make = Quote(ProgramFolder() + "/qob_book_example") + " " + Quote(folder) + " 3 >/dev/null 2>&1";
        const std::string book = folder + "/book_M_1.2_save.quir";
        // The example reports some books of other subsets as failed; this one must exist.
        if (folder.empty() || std::system(make.c_str()) == -1 || !std::filesystem::exists(book)) {
            error = "the example program did not make its books";
            return;
        }
        // The final 1 replaces values already in the environment.
        setenv("DRAVO_SOURCE_DIR", DRAVO_SOURCE, 1);
        setenv("DRAVO_BIN_DIR", ProgramFolder().c_str(), 1);
        const OracleView oracle = ReadOracle(book);
        if (oracle.blocks.empty()) {
            error = "the structure oracle read no page blocks";
            return;
        }
        file = std::make_unique<CQuirFile>(u"/nonexistent", nullptr);
        IQuirDocument* view = nullptr;
        const std::u16string path = platform::Utf8ToUtf16(book).value_or(u"");
        if (file->Open(path.c_str(), 0) != 0 || file->GetDocument(&view, 0, nullptr) != 0) {
            error = "the book did not open";
            return;
        }
        auto root = std::make_unique<CQuirStructureRoot>();
        auto story = std::make_unique<CQuirStory>();
        auto section = std::make_unique<CQuirSection>();
        // Goes round the pages until the story is long enough: with three pages, i = 3 takes the
        // first again. A page without blocks adds nothing and is passed over. The last paragraph
        // may carry the total somewhat past kCharacters.
        for (size_t i = 0; characters < kCharacters; ++i) {
            const int32_t page = oracle.pages[i % oracle.pages.size()];
            std::u16string text;
            const std::vector<int32_t> blockIds = BlocksOfPage(oracle, page, &text);
            if (blockIds.empty())
                continue;
            AddBlockPiece(*AddParagraph(*section, page).Fragment.front(), blockIds);
            // The length is taken before the move below, after which the string's content is
            // unspecified.
            characters += text.size();
            paragraphs.push_back(std::move(text));
        }
        // Ownership passes upward, section to story to root, and then into LoadStructure. The
        // section pointer is null from here on, so paragraphs have to be added before this.
        story->Section.push_back(std::move(section));
        root->Story.push_back(std::move(story));
        // The local story hides the member of the same name, hence this->. The cast is unchecked
        // and relies on GetDocument handing out a CQuirDocument.
        this->story = std::make_unique<CQuirReflowStory>(static_cast<CQuirDocument*>(view));
        if (this->story->LoadStructure(std::move(root), std::make_unique<CQuirStyleTable>(), false) != 0)
            error = "the story did not load";
    }

    ~StoryFixture()
    {
        // The story was built on the file's document, so it goes first. Both are reset by hand
        // because members are destroyed only after this body, when the folder with the open book
        // would already be gone.
        story.reset();
        file.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// mutool's pages and seconds converting the paragraphs as XHTML into PDF.
void MutoolRate(const StoryFixture& fixture, double* pages, double* seconds)
{
    *pages = *seconds = 0;
    const std::string html = fixture.folder + "/story.xhtml";
    const std::string pdf = fixture.folder + "/story.pdf";
    {
        // The inner scope closes the stream, so the whole file is written before mutool starts.
        std::ofstream out(html, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<style>body { font-size: 10pt; margin: 0; } p { margin: 0; }</style></head><body>\n";
        for (const auto& p : fixture.paragraphs)
            out << "<p>" << Escaped(p) << "</p>\n";
        out << "</body></html>\n";
    }
    // The casts give "600" and "800"; to_string on the doubles would write "600.000000".
    const std::string size = " -W " + std::to_string(static_cast<int>(kWidth)) + " -H " +
                             std::to_string(static_cast<int>(kHeight)) + " ";
    // Only the mutool run is timed: the XHTML is written before it, and qpdf counts the pages
    // after it. If mutool fails, seconds is set but pages stays 0, which makes the reported rate
    // 0.
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("mutool convert -o " + Quote(pdf) + size + Quote(html) + " >/dev/null 2>&1").c_str());
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0)
        return;
    if (FILE* pipe = popen(("qpdf --show-npages " + Quote(pdf) + " 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", pages) != 1)
            *pages = 0;
        pclose(pipe);
    }
}

void BM_StoryPagination(benchmark::State& state)
{
    // Built on the first call and kept for later ones, outside the measured loop.
    static StoryFixture fixture;
    if (!fixture.error.empty()) {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    CZemPaginator* paginator = fixture.story->GetPaginator();
    double pages = 0;
    for (auto _ : state) {
        paginator->SetPageSize(kWidth, kHeight);
        paginator->Start();
        // Start only sets the work going, so the page count is read after Wait has reported
        // success.
        if (!paginator->Wait()) {
            state.SkipWithError("the pagination failed");
            return;
        }
        pages = paginator->TotalPageCount();
        // The next run lays every section out again.
        state.PauseTiming();
        // With the size at 0 by 0, setting 600 by 800 at the top of the next run is a real change
        // again. The reset happens while the clock is paused.
        paginator->SetPageSize(0, 0);
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(fixture.characters);
    state.counters["pages"] = pages;
    // The counter divides by the elapsed time, so it needs the pages of all iterations: 2 runs of
    // 500 pages in 4 seconds give 250 per second.
    state.counters["pages_per_second"] = benchmark::Counter(pages * static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    // Runs once, after the loop, so its time does not count towards the paginator's.
    double mutoolPages = 0, mutoolSeconds = 0;
    MutoolRate(fixture, &mutoolPages, &mutoolSeconds);
    state.counters["mutool_pages"] = mutoolPages;
    state.counters["mutool_pages_per_second"] = mutoolSeconds > 0 ? mutoolPages / mutoolSeconds : 0;
}
// The paginator works on its own thread: rates go by wall time.
BENCHMARK(BM_StoryPagination)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
