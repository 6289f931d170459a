// ParsePage on a generated 2 MB XHTML spine item with a book style sheet
// (elements per second), next to `xmlwf` (Expat's own checker) on the same file.
#include "StoredArchive.h"
#include "jov/JOVKernel.h"
#include "package/BookModel.h"
#include "package/PageDocument.h"
#include "style/DefaultStyleSheet.h"

#include "platform/TempNames.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A lower bound, not the exact size: 2 * 1,048,576 = 2,097,152 bytes.
constexpr std::size_t kPageBytes = 2u << 20;

// Every selector here matches something MakePage writes; for instance "div.box > p + p" takes the
// second paragraph of each section and "li p" the first list item. Changing the markup or the
// sheet alone can leave rules that match nothing.
const char* const kSheet =
    "body { margin: 0 2em; font-family: Georgia, serif } h2 { font-size: 1.4em; page-break-before: always }"
    " p { text-indent: 1.5em; margin: 0 } p.first { text-indent: 0 } .note em { color: #555 }"
    " div.box > p + p { margin-top: .5em } a:link { text-decoration: none } span.sc { font-variant: small-caps }"
    " table td { padding: 2px; border: 1px solid black } li p { margin-left: 1em }";

// The page and the number of its elements.
std::pair<std::string, int64_t> MakePage()
{
    std::string page = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                       "<head><title>Bench</title><link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"
                       "</head><body>\n";
    int64_t elements = 4;
    // The size is tested before a section is added, so the page passes kPageBytes by less than one
    // section plus the closing tags. The number n keeps the heading ids unique, and each section's
    // link points at its own heading.
    for (int n = 0; page.size() < kPageBytes; ++n) {
        page += "<h2 id=\"s" + std::to_string(n) + "\">Section " + std::to_string(n) + "</h2>\n";
        page += "<div class=\"box note\"><p class=\"first\">The <em>first</em> paragraph of section " +
                std::to_string(n) + " with <a href=\"#s" + std::to_string(n) +
                "\">a link</a> and <span class=\"sc\">small capitals</span>.</p>\n";
        page += "<p>A second paragraph with <b>bold</b>, <i>italic</i> and plain text that runs on for a while "
                "so that runs have some length to them.</p></div>\n";
        page += "<ul><li><p>Item</p></li><li>Other <code>code</code></li></ul>"
                "<table><tr><td>1</td><td style=\"color: red\">2</td></tr></table>\n";
        elements += 22;
    }
    page += "</body></html>\n";
    return {page, elements};
}

// Holds the same page twice: in memory for ParsePage and as a file for xmlwf, so both benchmarks
// work on identical bytes.
class Fixture {
public:
    Fixture()
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "bench_epub_documents", ec);
        if (m_folder.empty())
            throw std::runtime_error("no scratch folder");
        std::tie(m_page, m_elements) = MakePage();
        m_file = m_folder + "/page.xhtml";
        FILE* file = std::fopen(m_file.c_str(), "wb");
        if (!file)
            throw std::runtime_error("page not written");
        std::fwrite(m_page.data(), 1, m_page.size(), file);
        // Closing flushes the buffered bytes, so xmlwf later finds the whole page on disk.
        std::fclose(file);
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string m_folder, m_file, m_page;
    int64_t m_elements = 0;
};

const Fixture& TheFixture()
{
    // Built on the first call and shared by later ones, since the library may run a benchmark
    // function several times while it settles the iteration count. The folder goes when the static
    // is destroyed at exit.
    static const Fixture fixture;
    return fixture;
}

void BM_ParsePage(benchmark::State& state)
{
    JOV_Initialize(u"/nonexistent-resources/");
    const Fixture& f = TheFixture();
    std::string archive;
    storedzip::AppendEntry(archive, "OEBPS/page.xhtml", f.m_page);
    // The page links "book.css" relative to itself, so the sheet has to sit beside it in OEBPS.
    storedzip::AppendEntry(archive, "OEBPS/book.css", kSheet);
    for (auto _ : state) {
        state.PauseTiming();
        // A new model for each iteration, so nothing the book holds from one parse reaches the
        // next. Building it, reading the directory and parsing the default sheet stay outside the
        // timed part.
        auto book = std::make_unique<EKBookModel>(u"bench.epub", u"/nonexistent-work/");
        book->container->ReadDirectory(storedzip::ArchiveStream(archive));
        CWideString sheet;
        LoadDefaultStyleText(sheet);
        book->styleParser->ParseStyleText(book.get(), sheet.GetText(), CWideString(kDefaultSheetName), 0);
        auto item = std::make_unique<ManifestItem>();
        item->href = u"OEBPS/page.xhtml";
        SpineEntry entry;
        // The entry gets a plain pointer; the unique_ptr keeps ownership, so item must live until
        // the parse is over.
        entry.item = item.get();
        state.ResumeTiming();
        if (book->pageParser->ParsePage(book->container.get(), book.get(), &entry) != 0)
            state.SkipWithError("parse failed");
        state.PauseTiming();
        // The parsed document is freed here by hand, before its book is reset and with the timer
        // stopped. Deleting a null pointer does nothing, should a parse have left no document.
        delete entry.document;
        entry.document = nullptr;
        book.reset();
        // The timer must be running again when the iteration ends, because the library stops it
        // itself after the last one.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(f.m_elements * state.iterations());
    // Counts the page's bytes alone, without the style sheet, which keeps the figure comparable
    // with BM_Xmlwf.
    state.SetBytesProcessed(static_cast<int64_t>(f.m_page.size()) * state.iterations());
    JOV_Destroy();
}
BENCHMARK(BM_ParsePage)->Unit(benchmark::kMillisecond);

void BM_Xmlwf(benchmark::State& state)
{
    // One iteration is a whole process: shell, program start, reading the file and checking it,
    // with no style work.
    const Fixture& f = TheFixture();
    const std::string command = "xmlwf '" + f.m_file + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmlwf failed");
    state.SetItemsProcessed(f.m_elements * state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(f.m_page.size()) * state.iterations());
}
BENCHMARK(BM_Xmlwf)->Unit(benchmark::kMillisecond);

}  // namespace
