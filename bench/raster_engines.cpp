// A folder of 100 scanned pages (grey JPEG, A4 at 150 dpi) made into one
// book by ConvertFileToQUIR, the folder handed over as a stored ZIP (the
// archive engine: one page per image, in natural order). Range 1 passes the
// JPEG files through unchanged (NoReCompressLossyImage), range 0 converts
// with the default options. Next to it `img2pdf` making one PDF of the same
// files (it passes JPEG through as well), and the floor of reading, writing
// and hashing the same bytes once. Targets: the pass-through book at least
// 1.5 times as fast as img2pdf's PDF, and within 1.5 times the floor. Then
// the system calls per page of the pass-through book, counted by
// `strace -c -f` (target: a handful).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SystemCalls.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

constexpr int kPages = 100;
constexpr int kDistinctPages = 10;

long FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// The folder of pages a parent run hands to the child that counts system calls.
constexpr const char* kPagesVariable = "BENCH_RASTER_PAGES";

long FolderBytes(const std::string& pages)
{
    long bytes = 0;
    for (int page = 1; page <= kPages; ++page)
        bytes += FileSize(pages + "/page" + std::to_string(page) + ".jpg");
    return bytes;
}

// The pages, made once per run: ten distinct scans of lines of text with
// paper noise, copied to page1.jpg .. page100.jpg, and pages.zip of them.
class Scans
{
public:
    Scans()
    {
        if (const char* given = std::getenv(kPagesVariable)) {
            m_root = given;
            m_keep = true;
            m_ok = FileSize(m_root + "/pages.zip") > 0;
            m_bytes = FolderBytes(m_root + "/pages");
            return;
        }
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-raster-", ec);
        std::string pages = m_root + "/pages";
        ::mkdir(pages.c_str(), 0700);
        for (int i = 0; i < kDistinctPages && m_ok; ++i) {
            std::string draw;
            for (int line = 0; line < 40; ++line)
                draw += " -draw 'rectangle 120," + std::to_string(150 + line * 38) + "," +
                        std::to_string(700 + (line * 37 + i * 91) % 480) + "," + std::to_string(168 + line * 38) +
                        "'";
            std::string command = "convert -size 1240x1754 xc:gray96 +noise Gaussian -fill gray20" + draw +
                                  " -colorspace Gray -units PixelsPerInch -density 150 -quality 85 '" + m_root +
                                  "/scan" + std::to_string(i) + ".jpg'";
            m_ok = std::system(command.c_str()) == 0;
        }
        for (int page = 1; page <= kPages && m_ok; ++page) {
            std::string command = "cp '" + m_root + "/scan" + std::to_string(page % kDistinctPages) + ".jpg' '" +
                                  pages + "/page" + std::to_string(page) + ".jpg'";
            m_ok = std::system(command.c_str()) == 0;
        }
        std::string zip = "cd '" + pages + "' && zip -0 -q ../pages.zip page*.jpg";
        m_ok = m_ok && std::system(zip.c_str()) == 0;
        m_bytes = FolderBytes(pages);
    }
    ~Scans()
    {
        std::string command = "rm -rf '" + m_root + "'";
        if (!m_keep && !m_root.empty() && std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", m_root.c_str());
    }
    bool Ok() const { return m_ok; }
    const std::string& Root() const { return m_root; }
    long Bytes() const { return m_bytes; }

private:
    std::string m_root;
    bool m_keep = false;  // the parent's pages
    bool m_ok = true;
    long m_bytes = 0;
};

const Scans& Pages()
{
    static const Scans scans;
    return scans;
}

int g_pages = 0;

void BM_ArchiveOfScansToBook(benchmark::State& state)
{
    const Scans& scans = Pages();
    if (!scans.Ok()) {
        state.SkipWithError("pages not made (ImageMagick and zip are needed)");
        return;
    }
    const std::u16string source = platform::Utf8ToUtf16(scans.Root() + "/pages.zip").value();
    const std::string output = scans.Root() + "/book.quir";
    const std::u16string wideOutput = platform::Utf8ToUtf16(output).value();
    const std::u16string work = platform::Utf8ToUtf16(scans.Root()).value();
    InitQUIRCoreDLL();
    ConvertOptions options;
    options.QUIRFileType = 0;
    options.QUIRVersion = 2;
    options.NoReCompressLossyImage = 1;
    for (auto _ : state) {
        ConvertParams params{};
        params.SourcePath = source.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = wideOutput.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.WorkingFolder = work.c_str();
        params.Options = state.range(0) ? &options : nullptr;
        params.EventCallback = [](const void*) { ++g_pages; };
        g_pages = 0;
        int32_t result = ConvertFileToQUIR(&params);
        if (result != 0 || g_pages != kPages) {
            std::string error = "conversion failed: " + std::to_string(result) + ", " + std::to_string(g_pages) + " pages";
            state.SkipWithError(error.c_str());
            break;
        }
    }
    DestroyQUIRCoreDLL();
    state.SetLabel(state.range(0) ? "JPEG passed through" : "default options");
    state.counters["book_MB"] = double(FileSize(output)) / 1e6;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * scans.Bytes());
}

void BM_Img2pdfOfScans(benchmark::State& state)
{
    const Scans& scans = Pages();
    if (std::system("command -v img2pdf >/dev/null 2>&1") != 0) {
        state.SkipWithError("img2pdf is not installed");
        return;
    }
    if (!scans.Ok()) {
        state.SkipWithError("pages not made (ImageMagick and zip are needed)");
        return;
    }
    std::string files;
    for (int page = 1; page <= kPages; ++page)
        files += " '" + scans.Root() + "/pages/page" + std::to_string(page) + ".jpg'";
    const std::string output = scans.Root() + "/book.pdf";
    const std::string command = "img2pdf" + files + " -o '" + output + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("img2pdf failed");
            break;
        }
    }
    state.counters["pdf_MB"] = double(FileSize(output)) / 1e6;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * scans.Bytes());
}

// The floor: the same bytes read, written and hashed once (`cat | tee | md5sum`).
void BM_CopyAndHashScans(benchmark::State& state)
{
    const Scans& scans = Pages();
    if (!scans.Ok()) {
        state.SkipWithError("pages not made (ImageMagick and zip are needed)");
        return;
    }
    const std::string command = "cd '" + scans.Root() + "/pages' && cat page*.jpg | tee ../copy.bin | md5sum >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cat | tee | md5sum failed");
            break;
        }
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * scans.Bytes());
}

// BM_ArchiveOfScansToBook passing JPEG through, run again in a child under
// `strace -c -f` on the same pages: the system calls of the whole child per page.
void BM_PictureSystemCallsPerPage(benchmark::State& state)
{
    const Scans& scans = Pages();
    if (!scans.Ok()) {
        state.SkipWithError("pages not made (ImageMagick and zip are needed)");
        return;
    }
    bench::SystemCallCount count;
    for (auto _ : state)
        count = bench::CountSystemCalls("^BM_ArchiveOfScansToBook/1/", scans.Root(),
                                        std::string(kPagesVariable) + "='" + scans.Root() + "'");
    // The child converts three times (its three iterations).
    const double pages = bench::ReportCounter(count.report, "iterations") * kPages;
    if (count.error.empty() && pages <= 0)
        count.error = "no pages from the child";
    if (!count.error.empty()) {
        state.SkipWithError(count.error.c_str());
        return;
    }
    state.SetLabel("JPEG passed through");
    state.counters["system_calls"] = count.calls;
    state.counters["pages"] = pages;
    state.counters["calls_per_page"] = count.calls / pages;
}

}  // namespace

BENCHMARK(BM_ArchiveOfScansToBook)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Img2pdfOfScans)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyAndHashScans)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PictureSystemCallsPerPage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
