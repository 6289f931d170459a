// Long books as a user converts them: whole `JobRunner -c -i SRC -o BOOK`
// processes with the default template (which asks for the reflow structure),
// peak resident size from `/usr/bin/time -f %M`, wall time as the iteration
// time. Books of about 100 and 5,000 pages of a Chinese text of about 40 KB
// repeated, of the English GPL-3 text repeated, and of an EPUB whose chapters
// repeat (the EPUB tests' chapters, `make_epub.py FOLDER long COUNT`); next to
// the long EPUB, `mutool convert -o out.pdf` on the same book. Targets: a 5,000-page book peaks at most 1.2 times
// the 100-page one; the EPUB's time per page at 5,000 pages within 1.2 times
// that at 100; against mutool at least as fast with at most its memory.
// BENCH_JOBRUNNER names another JobRunner (an earlier build, for figures
// before a change).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/CodePage.h"
#include "quircore/QUIRCore.h"

namespace {

std::string JobRunner()
{
    const char* other = std::getenv("BENCH_JOBRUNNER");
    return other && *other ? other : DRAVO_JOBRUNNER;
}

// The run's folder, removed at the end.
class RunFolder
{
public:
    RunFolder()
    {
        char name[] = "/tmp/bench_long_books_XXXXXX";
        m_made = ::mkdtemp(name) != nullptr;
        m_path = m_made ? name : "";
    }
    ~RunFolder()
    {
        std::error_code ec;
        if (m_made)
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_made = false;
};

RunFolder& Folder()
{
    static RunFolder folder;
    return folder;
}

struct Run {
    bool ok = false;
    double peakMB = 0;
    double seconds = 0;
    int pages = 0;
};

// Runs `command` under /usr/bin/time; its peak and wall time.
Run Timed(const std::string& command)
{
    Run run;
    const std::string times = Folder().Path() + "/time.txt";
    std::filesystem::remove(times);
    const std::string line = "/usr/bin/time -f '%M %e' -o " + times + " " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    std::ifstream in(times);
    long kilobytes = 0;
    in >> kilobytes >> run.seconds;
    run.peakMB = static_cast<double>(kilobytes) / 1024.0;
    run.ok = status == 0 && kilobytes > 0;
    return run;
}

int BookPages(const std::string& book)
{
    const std::u16string wide = platform::Utf8ToUtf16(book).value_or(std::u16string());
    return GetPageCount(wide.c_str());
}

// One conversion of `source` into a book.
Run Convert(const std::string& source)
{
    const std::string base = Folder().Path() + "/run";
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    std::filesystem::create_directories(base + "/xdg", ec);
    std::filesystem::permissions(base + "/xdg", std::filesystem::perms::owner_all, ec);
    const std::string book = base + "/book.quir";
    Run run = Timed("env XDG_RUNTIME_DIR=" + base + "/xdg " + JobRunner() + " -c -i " + source + " -o " + book +
                    " -td " + base + "/work");
    run.pages = run.ok ? BookPages(book) : 0;
    run.ok = run.ok && run.pages > 0;
    return run;
}

// Chapters of paragraphs of ordinary sentences, about 40 KB in UTF-8.
std::string ChineseText()
{
    static const char* const kSentences[] = {
        "他走进了院子，看见一棵老树静静地立在那里。", "天色渐渐暗了下来，远处传来几声狗叫。",
        "她笑着说：“明天我们一起去城里看看吧！”", "屋里的灯还亮着，桌上放着一本没有读完的书。",
        "雨下了整整一夜，第二天早上路面上全是积水。", "老人慢慢地喝了一口茶，又把目光投向窗外。"};
    std::string text;
    uint64_t state = 88172645463325252ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int chapter = 1; text.size() < 40000; ++chapter) {
        text += "第" + std::to_string(chapter) + "章 新的一天\n";
        for (int p = 0; p < 12; ++p) {
            text += "\u3000\u3000";
            for (uint64_t s = 2 + next() % 6; s > 0; --s)
                text += kSentences[next() % 6];
            text += "\n";
        }
    }
    return text;
}

std::string EnglishText()
{
    std::ifstream in("/usr/share/common-licenses/GPL-3", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A source of `unit` repeated `count` times.
std::string TextSource(const std::string& name, const std::string& unit, int count)
{
    const std::string path = Folder().Path() + "/" + name + std::to_string(count) + ".txt";
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < count; ++i)
            out << unit << "\n";
    }
    return path;
}

std::string EpubSource(int repeats)
{
    const std::string folder = Folder().Path() + "/epub" + std::to_string(repeats);
    const std::string path = folder + "/long.epub";
    if (!std::filesystem::exists(path)) {
        const std::string command = "python3 " DRAVO_SOURCE_DIR "/conversion-core/tests/epub/make_epub.py " + folder +
                                    " long " + std::to_string(repeats);
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

enum Kind { kChinese, kEnglish, kEpub };

std::string SourceOf(Kind kind, int count)
{
    switch (kind) {
    case kChinese: return TextSource("zh", ChineseText(), count);
    case kEnglish: return TextSource("en", EnglishText(), count);
    default: return EpubSource(count);
    }
}

// How many units (text copies, EPUB repeats) make about `pages` pages: measured
// once on one unit.
int UnitsFor(Kind kind, int pages)
{
    static std::map<Kind, int> perUnit;
    if (!perUnit.count(kind)) {
        const Run one = Convert(SourceOf(kind, 1));
        perUnit[kind] = one.ok ? one.pages : 0;
    }
    return perUnit[kind] > 0 ? std::max(1, static_cast<int>(std::lround(double(pages) / perUnit[kind]))) : 0;
}

// The short book's run of each kind, for the long book's ratios.
std::map<Kind, Run>& ShortRuns()
{
    static std::map<Kind, Run> runs;
    return runs;
}

void Report(benchmark::State& state, const Run& run)
{
    state.SetIterationTime(run.seconds);
    state.counters["pages"] = run.pages;
    state.counters["peak_MB"] = run.peakMB;
    state.counters["ms_per_page"] = run.pages > 0 ? 1000.0 * run.seconds / run.pages : 0;
}

void BM_LongBook(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const int pages = static_cast<int>(state.range(1));
    const int units = UnitsFor(kind, pages);
    const std::string source = units > 0 ? SourceOf(kind, units) : std::string();
    if (source.empty()) {
        state.SkipWithError("the source could not be made or converted");
        return;
    }
    for (auto _ : state) {
        const Run run = Convert(source);
        if (!run.ok) {
            state.SkipWithError("JobRunner failed");
            return;
        }
        Report(state, run);
        if (pages <= 100) {
            ShortRuns()[kind] = run;
        } else if (const auto found = ShortRuns().find(kind); found != ShortRuns().end() && found->second.ok) {
            const Run& base = found->second;
            state.counters["peak_vs_100"] = run.peakMB / base.peakMB;
            state.counters["per_page_vs_100"] = (run.seconds / run.pages) / (base.seconds / base.pages);
        }
    }
}

// mutool on the long EPUB, with our figures for the same book beside it.
void BM_MutoolEpub(benchmark::State& state)
{
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool is not installed");
        return;
    }
    const int units = UnitsFor(kEpub, static_cast<int>(state.range(0)));
    const std::string source = units > 0 ? EpubSource(units) : std::string();
    if (source.empty()) {
        state.SkipWithError("the book could not be made");
        return;
    }
    for (auto _ : state) {
        const std::string pdf = Folder().Path() + "/mutool.pdf";
        const Run run = Timed("mutool convert -o " + pdf + " " + source);
        if (!run.ok) {
            state.SkipWithError("mutool failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = run.peakMB;
        const Run ours = Convert(source);
        if (ours.ok) {
            state.counters["ours_s"] = ours.seconds;
            state.counters["ours_peak_MB"] = ours.peakMB;
            state.counters["ours_time_vs_mutool"] = ours.seconds / run.seconds;
            state.counters["ours_peak_vs_mutool"] = ours.peakMB / run.peakMB;
        }
    }
}

}  // namespace

BENCHMARK(BM_LongBook)
    ->ArgNames({"kind", "pages"})
    ->Args({kChinese, 100})
    ->Args({kChinese, 5000})
    ->Args({kEnglish, 100})
    ->Args({kEnglish, 5000})
    ->Args({kEpub, 100})
    ->Args({kEpub, 5000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_MutoolEpub)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
