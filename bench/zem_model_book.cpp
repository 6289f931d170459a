// The document kernel's reading of a whole book: every XML part of a
// 2,000-page QUIR_A 1.2 book of the example program read against its
// grammar into the model, next to `xmllint --noout` over the same parts
// written out as files. The aim is to be at least as fast as xmllint. The
// counter peak_rss_mb is the peak resident size of the benchmark process,
// the book's parts held in memory included.
#include <platform/TempNames.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BookReader.h"
#include "schema/PartReader.h"
#include "storage/SaxHandler.h"

namespace {

std::string ProgramFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

struct Part {
    std::u16string path;
    std::string bytes;
    std::string file;
};

struct Fixture {
    std::string folder;
    std::vector<Part> parts;
    size_t bytes = 0;
    int32_t version = 0;
    int32_t subset = 0;
    std::string error;

    Fixture()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench_zem_book", ec);
        std::string command("'");
        command.append(ProgramFolder()).append("/qob_book_example' '").append(folder).append("' 2000 > /dev/null 2>&1");
        if (folder.empty() || std::system(command.c_str()) != 0) {
            error = "the example program did not make its books";
            return;
        }
        CQuirBookReader book;
        if (book.Open((folder + "/book_A_1.2_save.quir").c_str(), error) != 0)
            return;
        version = book.GetVersion();
        subset = book.GetSubset();
        if (!book.ExtractParts([this](const std::u16string& path, const std::string& content) {
                Part part{path, content, folder + "/part" + std::to_string(parts.size()) + ".xml"};
                std::ofstream(part.file, std::ios::binary) << content;
                bytes += content.size();
                parts.push_back(std::move(part));
            }))
            error = "the book's parts did not read";
    }
    ~Fixture()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void PeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_ModelBook(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    CQuirSchema* schema = GetSchema(f.version, f.subset);
    for (auto _ : state) {
        CQuirDiagnostics log;
        for (const Part& part : f.parts) {
            std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
            CQuirPartObject object;
            if (ReadQuirPartBytes(*schema, *reader, part.bytes.data(), part.bytes.size(), part.path.c_str(), log,
                                  object) != 0)
                state.SkipWithError("a part did not read");
            benchmark::DoNotOptimize(object.Object());
        }
        if (log.GetCount() != 0)
            state.SkipWithError("the parts read with diagnostics");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
    state.counters["parts"] = double(f.parts.size());
    PeakMemory(state);
}
BENCHMARK(BM_ModelBook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmllintNoout(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    // One xmllint run over all parts, as many files as a command line takes.
    std::string command = "cd '" + f.folder + "' && ls part*.xml | xargs xmllint --noout";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed or is missing");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
