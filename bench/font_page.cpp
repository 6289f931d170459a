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
#include "FontPages.h"

namespace {

// Lists and checks in memory; boxes answer OK.
class HeadlessHost final : public dravoui::ControlHost
{
public:
    bool GetCheck(int id) override { return m_checks[id]; }
    void SetCheck(int id, bool checked) override { m_checks[id] = checked; }
    void Enable(int, bool) override {}
    void Show(int, bool) override {}
    std::u16string GetText(int id) override { return m_texts[id]; }
    void SetText(int id, const std::u16string& text) override { m_texts[id] = text; }
    void SetFocus(int) override {}
    void ListClear(int id) override { m_rows[id].clear(); }
    void ListAppend(int id, const std::u16string& text) override { m_rows[id].push_back({text, {}}); }
    void ListInsert(int id, int index, const std::u16string& text) override
    {
        auto& rows = m_rows[id];
        rows.insert(rows.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(rows.size())),
                    {text, {}});
    }
    void ListDelete(int id, int index) override { m_rows[id].erase(m_rows[id].begin() + index); }
    int ListCount(int id) override { return static_cast<int>(m_rows[id].size()); }
    int ListSelection(int id) override { return m_selection[id]; }
    void ListSelect(int id, int index) override { m_selection[id] = index; }
    std::u16string ListText(int id, int index) override { return m_rows[id].at(static_cast<std::size_t>(index)).first; }
    std::u16string ListCell(int id, int row, int column) override
    {
        auto& r = m_rows[id].at(static_cast<std::size_t>(row));
        return column == 0 ? r.first : r.second;
    }
    void ListSetCell(int id, int row, int column, const std::u16string& text) override
    {
        auto& r = m_rows[id].at(static_cast<std::size_t>(row));
        (column == 0 ? r.first : r.second) = text;
    }
    int MessageBox(const std::u16string&, const std::u16string&, dravoui::BoxKind) override { return dravoui::kAnswerOk; }

private:
    std::map<int, bool> m_checks;
    std::map<int, std::u16string> m_texts;
    std::map<int, std::vector<std::pair<std::u16string, std::u16string>>> m_rows;
    std::map<int, int> m_selection;
};

int OpenPage()
{
    TemplateFontSettings fonts;
    dravoui::CDlgQUIRFont page;
    page.SetFontBlock(&fonts);
    HeadlessHost host;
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
