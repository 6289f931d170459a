// Pagination of a table-heavy book by the EPUB kernel in pages per second,
// next to `mutool draw -F stext -o /dev/null` of the same book at the same
// page and font size (target: at least as fast). The book is made with pandoc
// from a few hundred generated Markdown tables of differing widths, each
// after a heading and a paragraph.
#include "BookFiles.h"
#include "KernelPagination.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const bench::PageSetting kSetting;
constexpr int kTables = 300;

// Rows of three to six columns; cells of one word up to a short sentence.
std::string MarkdownTables()
{
    static const char* const words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
                                        "iota", "kappa", "lambda", "mu"};
    std::string text = "% Tables\n\n";
    unsigned seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int t = 1; t <= kTables; ++t) {
        // Built by appending: GCC 12 sees a false overlap in "literal" + std::string.
        if (t % 30 == 1)
            text.append("# Part ").append(std::to_string(t / 30 + 1)).append("\n\n");
        text.append("## Table ").append(std::to_string(t));
        text += "\n\nA paragraph before the table, with *emphasis* and a few words of running text that wrap over "
                "a line or two of the page.\n\n";
        const int columns = 3 + t % 4, rows = 6 + t % 11;
        for (int r = 0; r <= rows; ++r) {
            text += "|";
            for (int c = 0; c < columns; ++c) {
                std::string cell;
                if (r == 0) {
                    cell.append("Column ").append(std::to_string(c + 1));
                } else {
                    const unsigned n = 1 + next() % (c == 0 ? 2 : 7);
                    for (unsigned w = 0; w < n; ++w)
                        cell.append(w ? " " : "").append(words[next() % 12]);
                    if (c == columns - 1)
                        cell.append(" ").append(std::to_string(next() % 10000));
                }
                text.append(" ").append(cell).append(" |");
            }
            text += "\n";
            if (r == 0) {
                text += "|";
                for (int c = 0; c < columns; ++c)
                    text += c == columns - 1 ? "---:|" : "---|";
                text += "\n";
            }
        }
        text += "\n";
    }
    return text;
}

// The pandoc book, made once; empty without pandoc.
const std::string& TablesBook()
{
    static const std::string book = [] {
        const std::string& folder = bench::ScratchFolder("bench_epub_tables");
        return bench::MakePandocEpub(folder, "tables", MarkdownTables());
    }();
    return book;
}

// The pages mutool makes of the book; 0 when it cannot.
int MutoolPages(const std::string& path)
{
    const double w = kSetting.widthMm / 25.4 * 72, h = kSetting.heightMm / 25.4 * 72;
    const std::string command = "mutool draw -q -F stext -o - -W " + std::to_string(w) + " -H " + std::to_string(h) +
                                " -S " + std::to_string(kSetting.points) + " '" + path + "' 2>/dev/null | grep -c '<page '";
    int pages = 0;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%d", &pages) != 1)
            pages = 0;
        ::pclose(pipe);
    }
    return pages;
}

void BM_PaginateTables(benchmark::State& state)
{
    if (TablesBook().empty()) {
        state.SkipWithError("pandoc is not installed");
        return;
    }
    const int64_t pages = std::max<int64_t>(bench::RunPagination(state, TablesBook(), kSetting), 0);
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PaginateTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolStextTables(benchmark::State& state)
{
    if (TablesBook().empty()) {
        state.SkipWithError("pandoc is not installed");
        return;
    }
    const int pages = MutoolPages(TablesBook());
    bench::RunMutoolStext(state, TablesBook(), kSetting);
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_MutoolStextTables)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
