// The template manager opened on a per-user folder of 1,000 templates (the
// folder listed, every template node built, the first template loaded into
// its pages) and a unique name proposed for a template whose suffixes (1) to
// (50) are taken, each as a whole process (this program started again),
// next to a python3 configparser loop that reads the same keys of the same
// files (and, for the proposal, tries the same candidates).
// Target: at least as fast as the python3 loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "ControlHost.h"
#include "FakeHost.h"
#include "TemplateLists.h"
#include "TemplateManager.h"
#include "settings/UniqueTemplateName.h"

namespace {


// The program plays two roles. Started normally, it builds the template folder, points the
// environment at it and runs the benchmarks, each of which launches a shell command per iteration.
// Started with --open or --propose, it does that one job on the folder named by the inherited
// environment and exits with 0 only if the result is as expected, which is how the parent notices
// a wrong answer. In the open role this in-memory window takes the place of a real one, so the
// manager's rules run against fake controls and nothing is drawn.
class MemoryWindow final : public dravoui::ManagerWindow
{
public:
    dravoui::ControlHost& Controls() override { return m_dialog; }
    // A page's host is created on first request. References into a std::map stay valid as others
    // are added, so hosts already handed out can be kept.
    dravoui::ControlHost& PageControls(dravoui::ManagerPage page) override { return m_pages[page]; }
    void ShowPage(dravoui::ManagerPage) override {}
    void SetCaption(const std::u16string&) override {}
    void TreeAdded(int) override {}
    void TreeRemoved(int) override {}
    void TreeSelected(int) override {}
    void TreeRelabelled(int) override {}
    void ReopenLabelEdit(int) override {}
    // Dialogs are answered at once as not carried out, so a run can't wait for a user.
    bool RunNewProfile(dravoui::CAddNewProfile&) override { return false; }
    std::optional<std::u16string> ChooseExportPath(const std::u16string&, const std::u16string&, bool) override
    {
        return std::nullopt;
    }

private:
    FakeHost m_dialog;
    std::map<dravoui::ManagerPage, FakeHost> m_pages;
};

// Set by MakeFolder in the parent only; it stays empty in the --open and --propose processes,
// which find the folder through the environment.
std::string g_root;

// A per-user data folder of 1,000 templates: T0000 ... T0999, and BASE with
// BASE(1) ... BASE(50).
void MakeFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-templates-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(pattern.data()))
        std::exit(1);
    g_root = pattern;
    std::string folder = g_root + "/config/Korrind/Vemra Dravo/5.0/ParamTPL/";
    // The directories must exist before the files are written, because ofstream doesn't create
    // them.
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(g_root + "/config/Korrind/Vemra Dravo/5.0/Sysdata");
    std::ofstream(g_root + "/registry.ini")
        << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";
    auto write = [&](const std::string& file, const std::string& name) {
        std::ofstream(folder + file) << "[GeneralInformation]\nParameterTemplateName=" << name
                                     << "\nQUIRFileType=1\nUsedInputPlugInCount=3\n"
                                     << "[JobOptionGeneral]\nDeviceResolution=600\nPageWidth=148\nPageHeight=210\n";
    };
    // 949 files, T0000 to T0948; with BASE and its 50 numbered copies that makes exactly 1,000.
    // T0500, which OpenManager asks for, is among them.
    for (int i = 0; i < 949; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%04d", i);
        write(std::string(name) + ".tplx", name);
    }
    write("BASE.tplx", "BASE");
    for (int i = 1; i <= 50; ++i)
        write("BASE(" + std::to_string(i) + ").tplx", "BASE(" + std::to_string(i) + ")");
    ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    ::setenv("DRAVO_REGISTRY", (g_root + "/registry.ini").c_str(), 1);
}

int OpenManager()
{
    // Declared before the rules that are given a reference to it, so it outlives them.
    MemoryWindow window;
    dravoui::TemplateManagerRules rules(u"T0500", 1, 0);
    rules.Init(window);
    std::printf("%zu templates\n", rules.Names().size());
    // The count is checked so that an open which misses templates fails instead of looking fast.
    return rules.Names().size() >= 1000 ? 0 : 1;
}

int Propose()
{
    // One folder listing per proposal, as the manager makes it.
    dravoui::NameList names, files;
    dravoui::ListQuirTemplates(names, files, 0, false);
    std::u16string name = MakeUniqueTemplateName(u"BASE", names);
    std::printf("%zu\n", name.size());
    // With (1) to (50) taken, the first free name is BASE(51), and the line printed above is its
    // length, 8.
    return name == u"BASE(51)" ? 0 : 1;
}

// The script takes the folder as its first argument; any second one switches it from counting
// names to proposing one. It compares names in lower case and counts n up from 1, stopping at 51
// here.
const char kPythonOpen[] = R"(
import configparser, os, sys
folder = sys.argv[1]
names = []
for f in sorted(os.listdir(folder)):
    if f.endswith('.tplx'):
        p = configparser.RawConfigParser(strict=False, interpolation=None)
        with open(os.path.join(folder, f), encoding='gbk') as h:
            p.read_file(h)
        names.append(p.get('GeneralInformation', 'ParameterTemplateName', fallback=f[:-5]))
        p.getint('GeneralInformation', 'QUIRFileType', fallback=1)
if len(sys.argv) > 2:
    taken = {n.lower() for n in names}
    n = 1
    while 'base(%d)' % n in taken:
        n += 1
    print('BASE(%d)' % n)
else:
    print(len(names))
)";

void RunProcess(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        // system waits for the command to end, so an iteration covers process start, work and
        // exit. Standard output is dropped, but error messages still reach the terminal.
        if (std::system((command + " >/dev/null").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

std::string Self(const char* mode)
{
    std::string command = "'";
    // Resolved here and not inside the command, where /proc/self/exe would refer to the shell. The
    // quotes keep a path with spaces in one piece.
    command += std::filesystem::read_symlink("/proc/self/exe").string();
    command += "' ";
    command += mode;
    return command;
}

std::string Python(bool propose)
{
    std::string script = g_root + "/loop.py";
    // Written on the first call only. The commands are built before RunProcess starts its loop, so
    // this isn't timed.
    if (!std::filesystem::exists(script))
        std::ofstream(script) << kPythonOpen;
    std::string command = "python3 '";
    command += script;
    command += "' '";
    command += g_root;
    command += "/config/Korrind/Vemra Dravo/5.0/ParamTPL'";
    if (propose)
        command += " propose";
    return command;
}

void BM_OpenManager1000(benchmark::State& state) { RunProcess(state, Self("--open")); }
void BM_PythonReadKeys1000(benchmark::State& state) { RunProcess(state, Python(false)); }
void BM_ProposeName50Taken(benchmark::State& state) { RunProcess(state, Self("--propose")); }
void BM_PythonProposeName50Taken(benchmark::State& state) { RunProcess(state, Python(true)); }

}  // namespace

// The work happens in child processes, whose CPU time isn't in this process's own, so wall-clock
// time is what has to be measured.
BENCHMARK(BM_OpenManager1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PythonReadKeys1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProposeName50Taken)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PythonProposeName50Taken)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Both modes return before MakeFolder and the benchmark setup; otherwise every child would
    // build a folder and start the benchmarks again.
    if (argc == 2 && std::strcmp(argv[1], "--open") == 0)
        return OpenManager();
    if (argc == 2 && std::strcmp(argv[1], "--propose") == 0)
        return Propose();
    // Comes before the benchmarks run, because their child processes inherit the variables it
    // sets.
    MakeFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // With an error code, a failed removal doesn't throw and the exit status stays 0.
    std::filesystem::remove_all(g_root, ec);
    return 0;
}
