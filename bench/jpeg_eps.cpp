// RasterInput's streamed method as a whole process: a 20 MB JPEG to a
// level-2 EPS through the plug-in's pipe (ipn-host), next to ImageMagick's
// level-2 EPS writer on the same file. Target: at least as fast.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/TempNames.h"

namespace {

struct Files {
    std::string folder, jpeg, out;
    double megabytes = 0;
    bool made = false;
};

Files& Setup()
{
    static Files files = [] {
        Files f;
        std::error_code ec;
        f.folder = platform::CreateTempFolder("", "bench-jpeg-eps-", ec);
        f.jpeg = f.folder + "/in.jpg";
        f.out = f.folder + "/out.eps";
        // Colour noise compresses badly: 4200 x 2800 pixels at quality 92 give about 20 MB.
        std::string make = "convert -size 4200x2800 xc:red +noise Random -quality 92 '" + f.jpeg + "'";
        struct stat st {};
        f.made = !ec && std::system(make.c_str()) == 0 && stat(f.jpeg.c_str(), &st) == 0;
        f.megabytes = f.made ? double(st.st_size) / (1 << 20) : 0;
        std::atexit([] {
            std::string command = "rm -rf '" + Setup().folder + "'";
            if (std::system(command.c_str()) != 0)
                std::fputs("bench_jpeg_eps: the temporary folder stays\n", stderr);
        });
        return f;
    }();
    return files;
}

void Run(benchmark::State& state, const std::string& command)
{
    Files& f = Setup();
    if (!f.made)
        return state.SkipWithError("the JPEG was not made");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(f.megabytes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = f.megabytes;
}

void BM_RasterInputStreamed(benchmark::State& state)
{
    Files& f = Setup();
    Run(state, std::string(IPN_HOST) + " '" + RASTER_INPUT + "' '" + f.jpeg + "' '" + f.out + "' --piece 65536");
}

void BM_ImageMagickEps2(benchmark::State& state)
{
    Files& f = Setup();
    Run(state, "convert '" + f.jpeg + "' 'eps2:" + f.out + "'");
}

}  // namespace

BENCHMARK(BM_RasterInputStreamed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImageMagickEps2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
