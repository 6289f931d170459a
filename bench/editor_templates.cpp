// Opening the template manager over 500 user templates (vemdravo-template-list:
// the template list with every user template's name and kind, then the shown
// template's record) next to a python3 configparser loop reading the same two
// keys of each file, both as whole processes. Target: at least as fast.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A per-user data folder with 500 user templates, made once.
const std::string& Config()
{
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/template-manager-bench";
        fs::remove_all(folder);
        const std::string data = folder + "/config/Korrind/Vemra Dravo/5.0/";
        fs::create_directories(data + "ParamTPL");
        fs::create_directories(data + "Sysdata");
        std::ofstream(data + "Sysdata/SysParam.ini") << "[LanguageVersion]\r\nLanguage=ENU\r\n";
        std::ofstream(folder + "/registry.ini") << "";
        for (int i = 0; i < 500; ++i) {
            std::ofstream out(data + "ParamTPL/Template " + std::to_string(i) + ".tplx", std::ios::binary);
            out << "[GeneralInformation]\r\nQUIRFileType=" << (i % 3 + 1) << "\r\nEmbeddedTTFFontCount=0\r\n"
                << "OutputMode=0\r\nParameterTemplateName=Template " << i << "\r\nSubstituteFontCount=0\r\n"
                << "UsedInputPlugInCount=3\r\n[JobOptionGeneral]\r\nPageSizeWidth=210\r\nPageSizeHeight=297\r\n"
                << "[JobOptionImage]\r\nColorImageResolution=150\r\n[InputPlugIn0]\r\nName=Txt2PS\r\n"
                << "FONTSIZE=10.5\r\nFONTLAYER=2\r\n[NormalInformation]\r\nQUIRVersion=2\r\nTXTSac=TRUE\r\n";
        }
        std::ofstream(folder + "/read.py") << "import configparser, glob, sys\n"
                                              "n = 0\n"
                                              "for path in sorted(glob.glob(sys.argv[1] + '/*.tplx')):\n"
                                              "    c = configparser.RawConfigParser(strict=False)\n"
                                              "    c.optionxform = str\n"
                                              "    with open(path, encoding='gbk') as f:\n"
                                              "        c.read_file(f)\n"
                                              "    c.get('GeneralInformation', 'ParameterTemplateName')\n"
                                              "    c.get('GeneralInformation', 'QUIRFileType')\n"
                                              "    n += 1\n"
                                              "print(n)\n";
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
