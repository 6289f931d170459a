// The face-name list of the template dialogs (CollectFontFaceNames, through
// the program vemdravo-face-names) next to `fc-list : family`, both as whole
// processes over the installed fonts. Target: at least as fast as fc-list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void RunProcess(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system((command + " >/dev/null").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void BM_FaceNameList(benchmark::State& state) { RunProcess(state, std::string(DRAVO_BIN_DIR) + "/vemdravo-face-names"); }

void BM_FcListFamily(benchmark::State& state) { RunProcess(state, "fc-list : family"); }

}  // namespace

BENCHMARK(BM_FaceNameList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FcListFamily)->Unit(benchmark::kMillisecond)->UseRealTime();
