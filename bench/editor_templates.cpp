// Opening the template manager over 500 user templates (vemdravo-template-list:
// the template list with every user template's name and kind, then the shown
// template's record) next to a python3 configparser loop reading the same two
// keys of each file, both as whole processes. Target: at least as fast.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "UserTemplates.h"

namespace {

namespace fs = std::filesystem;

// A per-user data folder with 500 user templates, made once.
const std::string& Config()
{
    static const std::string root = bench::MakeUserTemplateFolder("template-manager-bench", 500);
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

void BM_TemplateManagerOpen(benchmark::State& state)
{
    RunProcess(state, "XDG_CONFIG_HOME='" + Config() + "/config' DRAVO_REGISTRY='" + Config() + "/registry.ini' " +
                          DRAVO_BIN_DIR "/vemdravo-template-list 'Template 7'");
}

void BM_ConfigparserTwoKeys(benchmark::State& state)
{
    RunProcess(state, "/usr/bin/python3 '" + Config() + "/read.py' '" + Config() +
                          "/config/Korrind/Vemra Dravo/5.0/ParamTPL'");
}

}  // namespace

BENCHMARK(BM_TemplateManagerOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConfigparserTwoKeys)->Unit(benchmark::kMillisecond)->UseRealTime();
