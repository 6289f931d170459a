// The Word structure file run (`docinfo-tool extract`) of a 100-page .docx
// through the LibreOffice host, and the logged run with the paragraph
// structure (`extract-logged ... 1`), next to `soffice --headless
// --convert-to pdf` of the same file. Both are whole processes that start a headless office
// on a fresh profile. The document is the host tests' HTML fixture repeated
// (headings, links, bookmarks, a table, a page break each time), converted
// by the office. Target: the extraction no slower than the export.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/FolderWalk.h"
#include "platform/Process.h"
#include "platform/TempNames.h"

namespace {

struct Document {
    std::string folder, docx;
    int pages = 0;
    ~Document()
    {
        std::error_code ec;
        if (!folder.empty())
            platform::RemoveTree(folder, ec);
    }
};

bool Run(const std::vector<std::string>& argv, const std::string& folder, std::vector<std::string> environment = {})
{
    platform::ProcessOptions options;
    options.workingFolder = folder;
    environment.push_back("HOME=" + folder);
    options.environment = std::move(environment);
    std::error_code ec;
    const auto status = platform::RunProcess(argv, options, 1800000, ec);
    return status && *status == 0;
}

std::string Fixture()
{
    std::ifstream in(DRAVO_SOURCE_DIR "/platform/automation/tests/libreoffice/structured.html");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture's body repeated until the office lays out 100 pages.
const Document& HundredPages()
{
    static Document d;
    static const bool made = [] {
        std::error_code ec;
        d.folder = platform::CreateTempFolder("", "bench-wordx-", ec);
        const std::string html = Fixture();
        const size_t open = html.find("<body>") + 6, close = html.find("</body>");
        const std::string head = html.substr(0, open), body = html.substr(open, close - open);
        std::string text = head;
        for (int k = 0; k < 100; ++k) {
            std::string part = body;
            // Each copy's bookmark has a name of its own.
            for (size_t at = part.find("tides"); at != std::string::npos; at = part.find("tides", at + 6))
                part.replace(at, 5, "tides" + std::to_string(k));
            text += part;
        }
        text += "</body></html>";
        std::ofstream(d.folder + "/long.html") << text;
        const std::string profile = "-env:UserInstallation=file://" + d.folder + "/profile";
        Run({"soffice", profile, "--headless", "--convert-to", "docx:MS Word 2007 XML", "long.html"}, d.folder);
        Run({"soffice", profile, "--headless", "--convert-to", "pdf", "long.docx"}, d.folder);
        platform::RemoveTree(d.folder + "/profile", ec);
        d.docx = d.folder + "/long.docx";
        // The page count of the office's own export.
        Run({"sh", "-c", "pdfinfo long.pdf | sed -n 's/^Pages: *//p' > pages.txt"}, d.folder);
        std::ifstream(d.folder + "/pages.txt") >> d.pages;
        return true;
    }();
    (void)made;
    return d;
}

void Extract(benchmark::State& state, bool structure)
{
    const Document& d = HundredPages();
    if (d.pages < 100) {
        state.SkipWithError("the document was not made");
        return;
    }
    std::ofstream(d.folder + "/registry.ini")
        << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost=libreoffice\n";
    const std::string tool = platform::InstallFolder() + "/docinfo-tool";
    std::vector<std::string> argv = {tool, "extract", d.docx, d.folder + "/out.xml"};
    if (structure)
        argv = {tool, "extract-logged", d.docx, d.folder + "/out.xml", "1"};
    for (auto _ : state)
        if (!Run(argv, d.folder,
                 {"DRAVO_REGISTRY=" + d.folder + "/registry.ini", "XDG_CONFIG_HOME=" + d.folder + "/config"})) {
            state.SkipWithError("the extraction failed");
            break;
        }
    state.counters["pages"] = d.pages;
}

void BM_ExtractThroughLibreOffice(benchmark::State& state)
{
    Extract(state, false);
}

void BM_ExtractWithStructureThroughLibreOffice(benchmark::State& state)
{
    Extract(state, true);
}

void BM_SofficeConvertToPdf(benchmark::State& state)
{
    const Document& d = HundredPages();
    if (d.pages < 100) {
        state.SkipWithError("the document was not made");
        return;
    }
    std::error_code ec;
    for (auto _ : state) {
        // A fresh profile each time, as the host's office has.
        const std::string profile = "-env:UserInstallation=file://" + d.folder + "/peer-profile";
        if (!Run({"soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", d.folder + "/peer", d.docx},
                 d.folder)) {
            state.SkipWithError("the export failed");
            break;
        }
        state.PauseTiming();
        platform::RemoveTree(d.folder + "/peer-profile", ec);
        state.ResumeTiming();
    }
    state.counters["pages"] = d.pages;
}

BENCHMARK(BM_ExtractThroughLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractWithStructureThroughLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SofficeConvertToPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
