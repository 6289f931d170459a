// Pages per second of the printer side without the spooler
// (`dravo-printer-side --print manual.pdf`, whole processes, the job's
// settings in a private QUIRPRINTER.ini) on three TeX manuals, next to
// `mutool convert -o out.pdf` on the same files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRuns.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

using bench::Quote;
using bench::ProgramFolder;

// Prints three manuals per round, either with the printer side or with mutool, and reports pages
// per second. RunManuals holds the loop for both; the flag only selects the command line.
// CPrintFolder has to exist before the first job, because it prepares the environment and the
// settings file, and it is removed when the run ends.
const char* const kManuals[] = {"clsguide.pdf", "cfgguide.pdf", "fntguide.pdf"};
constexpr char kManualFolder[] = "/usr/share/doc/texlive-doc/latex/base/";

// Returns 0 when pdfinfo prints no page line, for instance for a missing file, as the scan then
// finds no number.
int PageCount(const std::string& pdf)
{
    const std::string command = "pdfinfo " + Quote(pdf) + " 2>/dev/null | awk '/^Pages:/ {print $2}'";
    FILE* pipe = ::popen(command.c_str(), "r");
    int pages = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%d", &pages) != 1)
            pages = 0;
        ::pclose(pipe);
    }
    return pages;
}

// A private runtime folder for the jobs (removed with the object).
class CPrintFolder {
public:
    // The environment is changed for this whole process and is not restored; jobs started later
    // through the shell inherit it. It is set before the settings path is asked for.
    CPrintFolder()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-print-", ec);
        ::mkdir((m_root + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        printjob::PrintConfig config;
        config.destFile = platform::Utf8ToUtf16(m_root + "/book.quir").value_or(u"");
        config.tplName = u"QUIR";
        printjob::WritePrintConfig(printjob::PrintJobSettingsPath(ec), config);
    }
    ~CPrintFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

void RunManuals(benchmark::State& state, bool ours)
{
    CPrintFolder folder;
    const std::string program = ProgramFolder() + "/dravo-printer-side";
    int pages = 0;
    for (const char* manual : kManuals)
        pages += PageCount(std::string(kManualFolder) + manual);
    // Reached only if none of the manuals gave a page count. If just some are missing, the job for
    // such a file is what ends the run.
    if (pages == 0) {
        state.SkipWithError("no TeX manuals (texlive-latex-base-doc)");
        return;
    }
    int64_t done = 0;
    for (auto _ : state) {
        for (const char* manual : kManuals) {
            const std::string pdf = std::string(kManualFolder) + manual;
            const std::string command =
                ours ? Quote(program) + " --print " + Quote(pdf)
                     : "mutool convert -o " + Quote(folder.Root() + "/out.pdf") + " " + Quote(pdf);
            if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
                state.SkipWithError("a job failed");
                return;
            }
        }
        // Pages are added only after all three manuals have gone through.
        done += pages;
    }
    // The count already covers all rounds, so a plain rate fits: 3 rounds of 60 pages in 6 seconds
    // give 30.
    state.counters["pages_per_second"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}

void BM_PrinterSide(benchmark::State& state)
{
    RunManuals(state, true);
}

void BM_MutoolConvert(benchmark::State& state)
{
    RunManuals(state, false);
}

}  // namespace

BENCHMARK(BM_PrinterSide)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MutoolConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
