// A 50-page .docx converted through the print path (`JobRunner -j`: LibreOffice
// prints it into the private print server's QUIR printer, the printer side
// writes the book), next to LibreOffice's own PDF export of the document
// followed by `JobRunner -c` on that PDF. Whole processes; the print server
// runs in the benchmark's own private folder.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessRuns.h"
#include "platform/TempNames.h"

namespace {

using bench::Quote;
using bench::ProgramFolder;
using bench::Run;

// The private folder, its print server and the document (made once).
class COfficeBench {
public:
    COfficeBench()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-office-", ec);
        ::mkdir((m_root + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        // The office profile the host prepares once lies in this cache; the
        // export's profile stays in the folder as well, made by its first run.
        ::setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        // The runner's progress goes to a port nobody holds.
        std::ofstream(m_root + "/registry.ini") << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n";
        ::setenv("DRAVO_REGISTRY", (m_root + "/registry.ini").c_str(), 1);
        const std::string setup = Quote(ProgramFolder() + "/dravo-printer-setup");
        m_server = Run(setup + " start-server") && Run(setup + " remove") && Run(setup + " add");
        std::ofstream html(m_root + "/report.html");
        html << "<html><body>";
        for (int page = 1; page <= 50; ++page) {
            html << "<h1" << (page > 1 ? " style=\"page-break-before: always\"" : "") << ">Chapter " << page << "</h1>";
            for (int paragraph = 0; paragraph < 4; ++paragraph)
                html << "<p>Paragraph " << paragraph + 1 << " of chapter " << page
                     << ": the office prints every page of the report into the virtual printer, and the printer "
                        "side writes the book page by page with its text and its fonts.</p>";
        }
        html << "</body></html>";
        html.close();
        m_document = Office("--infilter='HTML (StarWriter)' --convert-to 'docx:MS Word 2007 XML'", m_root + "/report.html")
                         ? m_root + "/report.docx"
                         : std::string();
        std::ofstream(m_root + "/job.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem>"
                                              "<ZIDFile Type=\"true\">"
                                           << m_root << "/printed.quir</ZIDFile><PSFile>" << m_document
                                           << "</PSFile></ZIDItem><WorkDir>" << m_root
                                           << "</WorkDir><JobID>20077</JobID></Convert>";
    }
    ~COfficeBench()
    {
        Run(Quote(ProgramFolder() + "/dravo-printer-setup") + " stop-server");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    bool Office(const std::string& options, const std::string& source) const
    {
        return Run("cd " + Quote(m_root) + " && HOME=" + Quote(m_root) + " soffice --headless -env:UserInstallation=file://" +
                   m_root + "/profile " + options + " --outdir " + Quote(m_root) + " " + Quote(source));
    }
    bool Ready() const { return m_server && !m_document.empty(); }
    const std::string& Root() const { return m_root; }
    const std::string& Document() const { return m_document; }
    // The document through the print path: `JobRunner -j` on its job script.
    bool RunJob() const { return Run(Quote(ProgramFolder() + "/JobRunner") + " -j " + Quote(m_root + "/job.xml")); }
    // The peer: the office's own PDF export, then `JobRunner -c` on that PDF.
    bool ExportThenConvert() const
    {
        return Office("--convert-to pdf", m_document) &&
               Run(Quote(ProgramFolder() + "/JobRunner") + " -c -i " + Quote(m_root + "/report.pdf") + " -o " +
                   Quote(m_root + "/converted.quir"));
    }

private:
    std::string m_root;
    std::string m_document;
    bool m_server = false;
};

COfficeBench& Bench()
{
    static COfficeBench bench;
    return bench;
}

void BM_PrintPathJob(benchmark::State& state)
{
    COfficeBench& bench = Bench();
    if (!bench.Ready()) {
        state.SkipWithError("no print server or no LibreOffice");
        return;
    }
    for (auto _ : state) {
        if (!bench.RunJob()) {
            state.SkipWithError("the job failed");
            return;
        }
    }
}

void BM_ExportThenConvert(benchmark::State& state)
{
    COfficeBench& bench = Bench();
    if (!bench.Ready()) {
        state.SkipWithError("no print server or no LibreOffice");
        return;
    }
    for (auto _ : state) {
        if (!bench.ExportThenConvert()) {
            state.SkipWithError("the export or the conversion failed");
            return;
        }
    }
}

// The two in turn, seven pairs after one of each not counted (the machine is
// shared: a pair shares its moment): the median of each and of the ratio
// pair by pair, as counters.
void BM_AlternatedPairs(benchmark::State& state)
{
    COfficeBench& bench = Bench();
    if (!bench.Ready()) {
        state.SkipWithError("no print server or no LibreOffice");
        return;
    }
    auto job = [&] { return bench.RunJob(); };
    auto peer = [&] { return bench.ExportThenConvert(); };
    // Seconds of one whole run, negative when it failed.
    auto timed = [](const auto& command) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = command();
        return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
    };
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t half = values.size() / 2;
        return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
    };
    for (auto _ : state) {
        if (timed(job) < 0 || timed(peer) < 0) {
            state.SkipWithError("the job or the export failed");
            return;
        }
        std::vector<double> ours, theirs, ratios;
        for (int pair = 0; pair < 7; ++pair) {
            const double a = timed(job);
            const double b = timed(peer);
            if (a < 0 || b < 0) {
                state.SkipWithError("the job or the export failed");
                return;
            }
            ours.push_back(a);
            theirs.push_back(b);
            ratios.push_back(a / b);
        }
        state.counters["job_s"] = median(ours);
        state.counters["export_convert_s"] = median(theirs);
        state.counters["ratio"] = median(ratios);
    }
}

}  // namespace

BENCHMARK(BM_PrintPathJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportThenConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AlternatedPairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
