// The batch page's scan of a folder pair (vemdravo-batch-scan: every *.png of
// a tree of 20,000 files queued as a job, with its mirrored output name)
// next to `find IN -type f -name '*.png' | wc -l`, both as whole processes.
// Target: at least as fast as find.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// 100 folders of 200 files each (150 *.png, 50 *.txt), made once.
const std::string& Tree()
{
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/batch-scan-bench";
        fs::remove_all(folder);
        for (int d = 0; d < 100; ++d) {
            const std::string sub = folder + "/in/part" + std::to_string(d % 10) + "/folder" + std::to_string(d);
            fs::create_directories(sub);
            for (int f = 0; f < 200; ++f)
                std::ofstream(sub + "/page" + std::to_string(f) + (f % 4 == 3 ? ".txt" : ".png")) << "x";
        }
        fs::create_directories(folder + "/out");
        return folder;
    }();
    return root;
}

void RunProcess(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system((command + " >/dev/null").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void BM_BatchScan(benchmark::State& state)
{
    RunProcess(state, std::string(DRAVO_BIN_DIR) + "/vemdravo-batch-scan '" + Tree() + "/in' '" + Tree() +
                          "/out' '*.png'");
}

void BM_FindPng(benchmark::State& state)
{
    RunProcess(state, "find '" + Tree() + "/in' -type f -name '*.png' | wc -l");
}

}  // namespace

BENCHMARK(BM_BatchScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindPng)->Unit(benchmark::kMillisecond)->UseRealTime();
