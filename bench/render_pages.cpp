// Scanned pages (A4 at 300 dpi, JPEG) drawn at 150 dpi: the raster render
// device decoding each page and drawing it scaled into a page buffer, next to
// pdftoppm -r 150 and mutool draw -r 150 on the img2pdf PDF of the same
// pages. Target: the device at least as fast as pdftoppm (pages_per_second).
// The pages are made once with ImageMagick; the tools run as child processes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/EosMemoryStream.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "render/RenderDevice.h"

namespace {

constexpr int kPages = 20;
constexpr int kPageWidth = 2480, kPageHeight = 3508;

struct ScannedBook {
    std::string folder;
    std::vector<std::string> pages;
    std::string pdf;
    bool ok = false;

    ScannedBook()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench-render-", ec);
        if (folder.empty())
            return;
        std::string list;
        for (int i = 0; i < kPages; ++i) {
            std::string page = folder + "/page" + std::to_string(i) + ".jpg";
            // Grey paper with noise and dark bands standing for lines of text.
            std::string command = "convert -size " + std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight) +
                                  " xc:gray92 +noise Gaussian -fill black -draw 'rectangle 200," +
                                  std::to_string(300 + i * 10) + " 2280,360' -quality 85 '" + page + "'";
            if (std::system(command.c_str()) != 0)
                return;
            pages.push_back(page);
            list += " '" + page + "'";
        }
        pdf = folder + "/book.pdf";
        ok = std::system(("img2pdf -o '" + pdf + "'" + list).c_str()) == 0;
    }
    ~ScannedBook()
    {
        std::error_code ec;
        if (!folder.empty())
            platform::RemoveTree(folder, ec);
    }
};

ScannedBook& Book()
{
    static ScannedBook book;
    return book;
}

void BM_RasterDevicePages(benchmark::State& state)
{
    ScannedBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the pages were not made");
        return;
    }
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& page : book.pages) {
        std::ifstream in(page, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int width = kPageWidth / 2, height = kPageHeight / 2;
    std::vector<uint32_t> pixels(size_t(width) * height);
    RenderTarget target;
    target.width = width;
    target.height = height;
    target.pixelFormat = 1;
    target.dpi = 150;
    target.pixels = pixels.data();
    IZemRenderDevice* made = nullptr;
    if (CreateRenderDevice(1, &target, &made) != 0) {
        state.SkipWithError("no device");
        return;
    }
    std::unique_ptr<IZemRenderDevice> device(made);
    for (auto _ : state) {
        for (std::vector<uint8_t>& file : files) {
            device->Attach(1, &target, false, 0);
            device->SetRenderFlags(14);
            CEosMemoryStream stream(file.data(), int64_t(file.size()), int64_t(file.size()));
            std::unique_ptr<IZemRenderBitmap> image(device->CreateBitmapFromStream(&stream));
            const double rect[4] = {0, 0, double(width), double(height)};
            device->DrawImage(image.get(), rect, 1, nullptr);
            device->Detach();
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void RunTool(benchmark::State& state, const std::string& command)
{
    ScannedBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the pages were not made");
        return;
    }
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Pdftoppm(benchmark::State& state)
{
    ScannedBook& book = Book();
    RunTool(state, "pdftoppm -r 150 '" + book.pdf + "' '" + book.folder + "/ppm'");
}

void BM_MutoolDraw(benchmark::State& state)
{
    ScannedBook& book = Book();
    RunTool(state, "mutool draw -q -r 150 -o '" + book.folder + "/mu%d.ppm' '" + book.pdf + "'");
}

}  // namespace

BENCHMARK(BM_RasterDevicePages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
