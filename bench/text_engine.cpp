// A Chinese novel of 1 MB (UTF-8 on disk) converted by ConvertFileToQUIR:
// A4 pages, 20-point body text, chapters analysed. Next to it the same text
// in plain HTML paragraphs laid out by `mutool convert` (mupdf-tools) at the
// same page and font size. Each reports pages per second and the peak
// resident size of the process that did the work. Then the peak of a book
// of 100 pages next to one of 5,000 (each made in a child process of its
// own; target: at most 1.2 times), and the system calls per page of the
// conversion counted by `strace -c -f` (target: a handful).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BookFiles.h"
#include "CoreConversion.h"
#include "SystemCalls.h"
#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

// Chapters of paragraphs of ordinary sentences, about `utf8Bytes` long.
std::u16string Novel(size_t utf8Bytes)
{
    static const char16_t* const kSentences[] = {
        u"他走进了院子，看见一棵老树静静地立在那里。", u"天色渐渐暗了下来，远处传来几声狗叫。",
        u"她笑着说：“明天我们一起去城里看看吧！”", u"屋里的灯还亮着，桌上放着一本没有读完的书。",
        u"雨下了整整一夜，第二天早上路面上全是积水。", u"老人慢慢地喝了一口茶，又把目光投向窗外。",
        u"火车在2026年的春天开进了小城，带来了许多陌生人。"};
    std::u16string text;
    uint64_t state = 88172645463325252ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int chapter = 1; text.size() * 3 < utf8Bytes; ++chapter) {
        text += u"第";
        text += platform::Utf8ToUtf16(std::to_string(chapter)).value();
        text += u"章 新的一天\n";
        for (int p = 0; p < 40; ++p) {
            text += u"\u3000\u3000";
            for (uint64_t s = 2 + next() % 6; s > 0; --s)
                text += kSentences[next() % 7];
            text += u"\n";
        }
    }
    return text;
}

// The run's own folder, removed when the program ends (forked children leave
// through _exit and keep it).
class RunFolder
{
public:
    RunFolder()
    {
        char name[] = "/tmp/bench_text_engine_XXXXXX";
        m_made = ::mkdtemp(name) != nullptr;
        m_path = m_made ? name : "/tmp";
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

const std::string& Folder()
{
    static const RunFolder folder;
    return folder.Path();
}

const std::u16string& Text()
{
    static const std::u16string text = Novel(1 << 20);
    return text;
}

int g_pages = 0;
void CountPage(const void*)
{
    ++g_pages;
}

// Subsets: 2 A, 0 Full (its parts are binary XML).
int ConvertText(const std::u16string& text, const std::string& name, int32_t lastPage = -1, int32_t subset = 2);

// Converts `text` into a book with the benchmark's options; the page count, or -1.
int ConvertText(const std::u16string& text, const std::string& name, int32_t lastPage, int32_t subset)
{
    const std::string source = Folder() + "/" + name + ".txt", output = Folder() + "/" + name + ".quir";
    std::ofstream(source, std::ios::binary) << platform::Utf16ToUtf8(text).value();
    ConvertOptions options;
    options.PageSizeWidth = 210.0f;
    options.PageSizeHeight = 297.0f;
    options.FONTSIZE = 20.0f;
    options.IndentCharSize = 2.0f;
    options.OutlineAnalyse = 1;
    options.QUIRFileType = subset;
    g_pages = 0;
    return ConvertPages(source, output, &options, lastPage, &CountPage) == 0 ? g_pages : -1;
}

void BM_ConvertChineseText(benchmark::State& state)
{
    InitQUIRCoreDLL();
    int64_t pages = 0;
    for (auto _ : state) {
        int made = ConvertText(Text(), "novel", -1, int32_t(state.range(0)));
        if (made < 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        pages += made;
    }
    DestroyQUIRCoreDLL();
    state.SetLabel(state.range(0) == 0 ? "subset Full" : "subset A");
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["characters_per_second"] = benchmark::Counter(
        static_cast<double>(Text().size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_ConvertChineseText)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same text in <p> paragraphs, A4 (595 x 842 points) with the same
// margins (20 mm at the sides, 25 mm at the top and bottom) and 20 points.
void BM_MutoolHtmlChineseText(benchmark::State& state)
{
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return;
    }
    const std::string html = Folder() + "/novel.html", pdf = Folder() + "/novel.pdf";
    {
        std::string body = "<html><head><meta charset=\"utf-8\"><style>@page { margin: 25mm 20mm } "
                           "body { font-size: 20pt; margin: 0 } p { margin: 0; text-indent: 2em }</style>"
                           "</head><body>\n";
        const std::u16string& text = Text();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = text.size();
            body += "<p>" + platform::Utf16ToUtf8(text.substr(start, end - start)).value() + "</p>\n";
            start = end + 1;
        }
        std::ofstream(html, std::ios::binary) << body << "</body></html>\n";
    }
    const std::string command = "mutool convert -W 595 -H 842 -S 20 -o '" + pdf + "' '" + html + "' >/dev/null 2>&1";
    const int64_t pages = std::max<int64_t>(bench::RunMutool(state, command, pdf), 0);
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["characters_per_second"] = benchmark::Counter(
        static_cast<double>(Text().size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_MutoolHtmlChineseText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The first state.range(0) pages of a text of about 5,000 made into a book
// in a child process: its peak resident size. Both page counts run one
// after the other, so their figures stand next to each other.
void BM_TextBookPeakMemory(benchmark::State& state)
{
    // 1 MB of the text makes about 600 pages.
    static const std::u16string text = Novel(size_t(5000) * (size_t(1) << 20) / 600);
    state.SetLabel("subset Full");
    int pages = 0;
    long peak = 0;
    for (auto _ : state) {
        int channel[2];
        if (::pipe(channel) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            InitQUIRCoreDLL();
            int made = ConvertText(text, "pages" + std::to_string(state.range(0)), int32_t(state.range(0)), 0);
            ssize_t written = ::write(channel[1], &made, sizeof made);
            ::_exit(written == sizeof made ? 0 : 1);
        }
        ::close(channel[1]);
        int made = -1;
        if (child < 0 || ::read(channel[0], &made, sizeof made) != sizeof made)
            made = -1;
        ::close(channel[0]);
        int status = 0;
        rusage usage{};
        if (child > 0)
            ::wait4(child, &status, 0, &usage);
        if (made <= 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        pages = made;
        peak = std::max(peak, usage.ru_maxrss);
    }
    state.counters["pages"] = pages;
    state.counters["peak_rss_mb"] = peak / 1024.0;
    state.counters["kb_per_page"] = pages > 0 ? static_cast<double>(peak) / pages : 0.0;
}
BENCHMARK(BM_TextBookPeakMemory)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// BM_ConvertChineseText run again in a child under `strace -c -f`: the
// system calls of the whole child per page made.
void BM_TextSystemCallsPerPage(benchmark::State& state)
{
    bench::SystemCallCount count;
    for (auto _ : state)
        count = bench::CountSystemCalls("^BM_ConvertChineseText/" + std::to_string(state.range(0)) + "/", Folder());
    // The child converts twice (its two iterations).
    const double pages = bench::ReportCounter(count.report, "pages") * 2;
    if (count.error.empty() && pages <= 0)
        count.error = "no pages from the child";
    if (!count.error.empty()) {
        state.SkipWithError(count.error.c_str());
        return;
    }
    state.SetLabel(state.range(0) == 0 ? "subset Full" : "subset A");
    state.counters["system_calls"] = count.calls;
    state.counters["pages"] = pages;
    state.counters["calls_per_page"] = count.calls / pages;
}
BENCHMARK(BM_TextSystemCallsPerPage)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
