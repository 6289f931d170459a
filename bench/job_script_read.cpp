// Reading a run-form job script of many sources with PARAMS_ParserJobDeck_Ex:
// 20,000 and 200,000 PSFile entries into one book, each named again in the
// PSItem list (where templates are matched to sources). Target: the time
// grows in proportion to the script's size (the reported complexity is O(N)).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

namespace {

// A script of `sources` sources, written once per size.
std::string MakeScript(const std::string& folder, int64_t sources)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem>"
                       "<ZIDFile Type=\"true\">/out/book.quir</ZIDFile>";
    for (int64_t i = 0; i < sources; ++i)
        text += "<PSFile>/in/s" + std::to_string(i) + ".tif</PSFile>";
    text += "</ZIDItem><PSItem>";
    for (int64_t i = 0; i < sources; ++i)
        text += "<PSFile>/in/s" + std::to_string(i) + ".tif</PSFile>";
    text += "</PSItem><WorkDir>/work</WorkDir><JobID>20001</JobID></Convert>";
    const std::string path = folder + "/sources-" + std::to_string(sources) + ".job";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

void BM_ReadJobScript(benchmark::State& state)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "bench-jobscript-", ec);
    const std::string path = MakeScript(folder, state.range(0));
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    for (auto _ : state) {
        JobParamEx job{};
        const int read = PARAMS_ParserJobDeck_Ex(wide.c_str(), &job);
        PARAMS_DeleteJobParam_Ex(&job);
        if (read != 1) {
            state.SkipWithError("the script was not read");
            break;
        }
    }
    platform::RemoveTree(folder, ec);
    state.SetComplexityN(state.range(0));
    state.counters["sources_per_second"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReadJobScript)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
