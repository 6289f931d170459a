// Opening the QUIR font page (its font tables from the installed fonts and
// the installation's font-name files, both lists filled) as a whole process,
// next to `fc-list : postscriptname fullname family` over the same fonts.
// Target: at least as fast as fc-list. The page runs over a headless host;
// the process is this program started again with --open-page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "FakeHost.h"
#include "FontPages.h"

namespace {

int OpenPage()
{
    TemplateFontSettings fonts;
    dravoui::CDlgQUIRFont page;
    page.SetFontBlock(&fonts);
    FakeHost host;
    page.Init(host);
    std::printf("%d fonts\n", host.ListCount(dravoui::kIdFontEmbedding));
    return host.ListCount(dravoui::kIdFontEmbedding) > 0 ? 0 : 1;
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

void BM_OpenQuirFontPage(benchmark::State& state)
{
    // Built by appending (GCC's restrict check misreads a chain of + here).
    std::string command = "'";
    command += std::filesystem::read_symlink("/proc/self/exe").string();
    command += "' --open-page";
    RunProcess(state, command);
}

void BM_FcListNames(benchmark::State& state) { RunProcess(state, "fc-list : postscriptname fullname family"); }

}  // namespace

BENCHMARK(BM_OpenQuirFontPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FcListNames)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--open-page") == 0)
        return OpenPage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
