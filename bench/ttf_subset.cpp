// Subset writing: the characters of a Latin page from DejaVu Sans and 3,000
// ideographs from WenQuanYi Zen Hei (collection face 1) through
// TrueTypeSubsetter (open, add the characters, write the file), next to
// `pyftsubset` making a subset of the same characters from the same face
// (one process per subset, as a conversion would run it). Target: at least
// as fast as pyftsubset.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TrueTypeSubsetter.h"
#include "platform/CodePage.h"

namespace {

// One font face and the code points to keep from it, shared by both benchmarks so that they subset
// the same input. file points to a string literal and is not owned.
struct SubsetCase {
    const char* file;
    uint32_t face;
    std::vector<uint32_t> codes;
};

// Maps the benchmark argument to a case: 0 is the Latin one, any other value the ideographs.
SubsetCase CaseOf(int64_t which)
{
    SubsetCase c;
    if (which == 0) {
        c.file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        c.face = 0;
        // 0x20 to 0x7E, the 95 printable ASCII characters; 0x7F is a control character and stays
        // out.
        for (uint32_t code = 0x20; code < 0x7F; ++code)
            c.codes.push_back(code);
    } else {
        c.file = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
        c.face = 1;
        // 3,000 consecutive code points, 0x4E00 to 0x59B7.
        for (uint32_t code = 0x4E00; code < 0x4E00 + 3000; ++code)
            c.codes.push_back(code);
    }
    return c;
}

std::string Folder()
{
    // The static initialiser runs once, so later calls return the same folder. The process id in
    // the name keeps simultaneous runs apart.
    static const std::string folder = [] {
        std::string made = std::filesystem::temp_directory_path().string() + "/ttf_subset_bench_" +
                           std::to_string(::getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

void BM_SubsetWriter(benchmark::State& state)
{
    const SubsetCase c = CaseOf(state.range(0));
    const std::u16string path = platform::Utf8ToUtf16(c.file).value();
    const std::u16string output = platform::Utf8ToUtf16(Folder() + "/subset.ttf").value();
    for (auto _ : state) {
        // A new subsetter on each pass, so that opening the font is measured each time, as it is
        // for a new pyftsubset process. The face is chosen before Open and the output path set
        // before Write.
        ttf::TrueTypeSubsetter subsetter(0);
        subsetter.SetFaceIndex(c.face);
        if (subsetter.Open(path.c_str()) != 0) {
            state.SkipWithError("the font does not open");
            return;
        }
        subsetter.AddChars(c.codes.data(), uint32_t(c.codes.size()));
        subsetter.SetOutputPath(output.c_str());
        if (subsetter.Write() != 0) {
            state.SkipWithError("the subset was not written");
            return;
        }
        subsetter.Close();
    }
    // Each pass overwrites the same file, so this is the size of the last subset, read after
    // timing has ended.
    state.counters["bytes"] = double(std::filesystem::file_size(Folder() + "/subset.ttf"));
}
BENCHMARK(BM_SubsetWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pyftsubset(benchmark::State& state)
{
    if (std::system("command -v pyftsubset >/dev/null 2>&1") != 0) {
        state.SkipWithError("pyftsubset (python3-fonttools) is not installed");
        return;
    }
    const SubsetCase c = CaseOf(state.range(0));
    const std::string unicodes = Folder() + "/unicodes.txt", output = Folder() + "/pyft.ttf";
    {
        // The inner block closes the stream, which flushes the list to disk before pyftsubset
        // reads it.
        std::ofstream list(unicodes);
        for (uint32_t code : c.codes)
            list << std::hex << "U+" << code << "\n";
    }
    // to_string writes the face number in decimal, so the ideograph case passes --font-number=1.
    const std::string command = "pyftsubset '" + std::string(c.file) + "' --font-number=" + std::to_string(c.face) +
                                " --unicodes-file='" + unicodes + "' --output-file='" + output +
                                "' --layout-features='' --notdef-outline 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pyftsubset failed");
            return;
        }
    state.counters["bytes"] = double(std::filesystem::file_size(output));
}
// Wall time is needed here because the work happens in a child process, whose CPU time is not
// counted for this one.
BENCHMARK(BM_Pyftsubset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
