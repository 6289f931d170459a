// EPUB books converted by ConvertFileToQUIR (pages per second, and the peak
// resident size of a child that converts the book once), next to
// `mutool convert -o out.pdf book.epub` at the same page and font size
// (target: at least as fast). Books, made with pandoc: about 2 MB of Chinese
// and Latin chapters with a style sheet and pictures, and an image-heavy
// book of 60 photographs-sized PNG and JPEG pictures between short paragraphs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "BookFiles.h"
#include "CoreConversion.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

constexpr float kWidthMm = 148.0f, kHeightMm = 210.0f, kPoints = 12.0f;
constexpr int kPictures = 60;

std::string Folder()
{
    return bench::ScratchFolder("bench_epub_engine");
}

const std::string& TextBook()
{
    static const std::string book = bench::MakePandocEpub(Folder(), "text", bench::MixedChapters(Folder(), 2u << 20));
    return book;
}

// Pictures of 1024 x 768 pixels with noisy gradients (about 1 MB each as PNG),
// every other one also as JPEG; empty when python3 or pandoc is missing.
const std::string& ImageBook()
{
    static const std::string book = [] {
        const std::string script =
            "import random, struct, sys, zlib\n"
            "w, h = 1024, 768\n"
            "for n in range(" + std::to_string(kPictures) + "):\n"
            "    rnd = random.Random(n)\n"
            "    rows = b''.join(b'\\0' + bytes((x * 255 // w + rnd.randrange(40)) % 256 if c == n % 3 else\n"
            "        (y * 255 // h + c * 60) % 256 for x in range(w) for c in range(3)) for y in range(h))\n"
            "    def chunk(t, d):\n"
            "        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
            "    png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))\n"
            "    png += chunk(b'IDAT', zlib.compress(rows, 6)) + chunk(b'IEND', b'')\n"
            "    open(sys.argv[1] + '/pic%d.png' % n, 'wb').write(png)\n";
        const std::string folder = Folder();
        const std::string scriptPath = folder + "/pictures.py";
        if (std::FILE* out = std::fopen(scriptPath.c_str(), "w")) {
            std::fputs(script.c_str(), out);
            std::fclose(out);
        }
        if (std::system(("/usr/bin/python3 '" + scriptPath + "' '" + folder + "'").c_str()) != 0)
            return std::string();
        const bool haveJpeg = std::system("command -v convert >/dev/null 2>&1") == 0;
        std::string text = "% Pictures\n\n";
        for (int n = 0; n < kPictures; ++n) {
            std::string picture = "pic" + std::to_string(n) + ".png";
            if (haveJpeg && n % 2 == 1) {
                const std::string jpeg = "pic" + std::to_string(n) + ".jpg";
                const std::string command =
                    "convert '" + folder + "/" + picture + "' -quality 85 '" + folder + "/" + jpeg + "' 2>/dev/null";
                if (std::system(command.c_str()) == 0)
                    picture = jpeg;
            }
            if (n % 10 == 0)
                text += "# Pictures " + std::to_string(n / 10 + 1) + "\n\n";
            text += "A short paragraph before picture " + std::to_string(n) + ", lorem ipsum dolor sit amet.\n\n";
            text += "![Picture " + std::to_string(n) + "](" + picture + ")\n\n";
        }
        return bench::MakePandocEpub(folder, "images", text);
    }();
    return book;
}

int g_pages = 0;
void CountPage(const void*)
{
    ++g_pages;
}

// Converts the book in subset `subset` (2 A, 0 Full); the page count, or -1.
int ConvertBook(const std::string& path, int32_t subset)
{
    const std::string output = path + ".quir";
    ConvertOptions options;
    options.PageSizeWidth = kWidthMm;
    options.PageSizeHeight = kHeightMm;
    options.FONTSIZE = kPoints;
    options.QUIRFileType = subset;
    g_pages = 0;
    return ConvertPages(path, output, &options, -1, &CountPage) == 0 ? g_pages : -1;
}

// Peak resident size in KiB of a child that converts the book once; -1 on failure.
long PeakOfConversion(const std::string& path, int32_t subset)
{
    const pid_t child = ::fork();
    if (child == 0) {
        InitQUIRCoreDLL();
        ::_exit(ConvertBook(path, subset) > 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    const pid_t done = child > 0 ? ::wait4(child, &status, 0, &usage) : -1;
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_ConvertEpub(benchmark::State& state, const std::string& path, int32_t subset)
{
    if (path.empty()) {
        state.SkipWithError("pandoc or python3 is not installed");
        return;
    }
    InitQUIRCoreDLL();
    int64_t pages = 0;
    for (auto _ : state) {
        const int made = ConvertBook(path, subset);
        if (made <= 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        pages += made;
    }
    DestroyQUIRCoreDLL();
    state.SetLabel(subset == 0 ? "subset Full" : "subset A");
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (!state.error_occurred())
        state.counters["peak_rss_mb"] = static_cast<double>(PeakOfConversion(path, subset)) / 1024.0;
}

// The same book made into a PDF by mutool at the same page size and font size.
void BM_MutoolConvertEpub(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("pandoc or python3 is not installed");
        return;
    }
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return;
    }
    const std::string pdf = path + ".pdf";
    const double w = kWidthMm / 25.4 * 72, h = kHeightMm / 25.4 * 72;
    const std::string command = "mutool convert -W " + std::to_string(w) + " -H " + std::to_string(h) + " -S " +
                                std::to_string(kPoints) + " -o '" + pdf + "' '" + path + "' >/dev/null 2>&1";
    const int64_t pages = std::max<int64_t>(bench::RunMutool(state, command, pdf), 0);
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const bool kRegistered = [] {
    const struct {
        const char* name;
        const std::string& (*book)();
    } books[] = {{"text", &TextBook}, {"images", &ImageBook}};
    for (const auto& b : books) {
        const std::string& path = b.book();
        for (int32_t subset : {2, 0})
            benchmark::RegisterBenchmark((std::string("BM_ConvertEpub/") + b.name + "/" + std::to_string(subset)).c_str(),
                                         BM_ConvertEpub, path, subset)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2)
                ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_MutoolConvertEpub/") + b.name).c_str(), BM_MutoolConvertEpub, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
