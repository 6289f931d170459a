// A full save of 10,000 items (1 KB to 1 MB, three quarters text-like, one
// quarter incompressible like pictures) into one package file, next to the
// zip tool (`zip -6`, or Python's zipfile when zip is missing) compressing the
// same files. Each item is deflated, as the builder stores data items.
// Target: the package save is no slower than the zip tool.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/XdaPackage.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/TempNames.h"

namespace fs = std::filesystem;

namespace {

// Corpus sizes spread evenly on a logarithmic scale between the two bounds below, so changing any
// of these three values alters the source bytes both benchmarks report.
constexpr int kItems = 10000;
constexpr double kSmallest = 1024;
constexpr double kLargest = 1024 * 1024;

// Gives an empty string when the text does not convert, so a bad path shows up as a failed package
// call and not as an exception.
std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text).value_or(u""); }

// The source files, made once per run and removed at exit.
class Corpus
{
public:
    Corpus()
    {
        std::error_code ec;
        std::string parent = platform::PrivateTempFolder(ec);
        m_root = platform::CreateTempFolder(parent, "bench-package-", ec);
        fs::create_directories(m_root + "/items");
        // The fixed seed gives the same sizes and contents on every run. It must not be zero:
        // shifts and exclusive-ors of zero stay zero, and every draw would then be the same.
        uint64_t state = 88172645463325252ull;
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        static const char* const kWords[] = {"<Text ", "ID=\"", "Boundary=\"0 0 120.5 14\" ", "Font=\"12\" ",
                                             "<TextCode X=\"12.250\" Y=\"33.5\">", "</TextCode>", "</Text>\n",
                                             "word ", "page ", "content "};
        std::vector<char> buffer;
        for (int i = 0; i < kItems; ++i) {
            double fraction = static_cast<double>(next() % 1000000) / 1000000.0;
            // The fraction lies in [0, 1), so the size is 1024 * 1024^fraction: 0 gives 1,024
            // bytes, 0.5 gives 32,768, and 1 MB itself is not reached. About half of the items are
            // therefore below 32 KB.
            size_t size = static_cast<size_t>(kSmallest * std::pow(kLargest / kSmallest, fraction));
            // Indexes 3, 7, 11 and so on are noise, which makes 2,500 of the 10,000 items.
            bool noise = i % 4 == 3;
            buffer.clear();
            buffer.reserve(size);
            while (buffer.size() < size) {
                uint64_t r = next();
                if (noise) {
                    for (int b = 0; b < 8 && buffer.size() < size; ++b)
                        buffer.push_back(static_cast<char>(r >> (8 * b)));
                } else {
                    // The modulus must match the number of entries in kWords. The inner loops also
                    // test the size, so a word may be cut short but the item ends at exactly the
                    // size drawn.
                    const char* word = kWords[r % 10];
                    for (const char* c = word; *c && buffer.size() < size; ++c)
                        buffer.push_back(*c);
                    // The digit comes from the upper half of r, since the lower digits have
                    // already chosen the word.
                    if (r % 3 == 0 && buffer.size() < size)
                        buffer.push_back(static_cast<char>('0' + (r >> 32) % 10));
                }
            }
            std::string name = "item" + std::to_string(i) + (noise ? ".jpg" : ".xml");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before anything reads it.
            std::ofstream(m_root + "/items/" + name, std::ios::binary).write(buffer.data(), buffer.size());
            m_names.push_back(name);
            m_bytes += size;
        }
    }
    ~Corpus()
    {
        // The overload taking an error code reports a failed removal without throwing, which
        // matters inside a destructor.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const std::string& Root() const { return m_root; }
    const std::vector<std::string>& Names() const { return m_names; }
    uint64_t Bytes() const { return m_bytes; }

private:
    std::string m_root;
    std::vector<std::string> m_names;
    uint64_t m_bytes = 0;
};

// The first call builds the corpus. Both benchmarks call this before their loops, so making the
// files is not part of the measured time.
const Corpus& Files()
{
    static const Corpus corpus;
    return corpus;
}

// range(0): 1 deflates every item, 0 stores them as they are (the container's own cost).
void BM_PackageFullSave(benchmark::State& state)
{
    const Corpus& corpus = Files();
    std::string target = corpus.Root() + "/book.xda";
    std::u16string work = Wide(corpus.Root());
    XdaEcsPair deflate{XDA_ECS_DEFLATE, nullptr};
    const int32_t ecsCount = state.range(0) ? 1 : 0;
    for (auto _ : state) {
        // The parameters point into the buffer of work, which is why that string is made outside
        // the loop and kept alive throughout.
        XdaPackageParams params{work.c_str(), u"/nonexistent", 3, 0, 0};
        IXdaPackage* package = nullptr;
        if (CreateXdaPackage(&params, &package) != 0 ||
            package->Create(u"", kXdaSubsetA, kXdaVersion12, 0, 0) != 0) {
            state.SkipWithError("package not made");
            break;
        }
        bool ok = true;
        for (const std::string& name : corpus.Names()) {
            std::u16string item = Wide("/Doc_1/Res/" + name);
            std::u16string source = Wide(corpus.Root() + "/items/" + name);
            // After the first failure the short circuit stops further adds, and SaveAs below is
            // skipped in the same way.
            ok = ok && package->AddItemFromFile(item.c_str(), source.c_str(), &deflate, ecsCount, 0) == 0;
        }
        ok = ok && package->SaveAs(Wide(target).c_str(), 0, 0) == 0;
        // Deleted before ok is tested, so the package is released after a failed save too; its
        // teardown counts in the time.
        delete package;
        if (!ok) {
            state.SkipWithError("save failed");
            break;
        }
        state.counters["package_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    }
    state.counters["source_MB"] = static_cast<double>(corpus.Bytes()) / 1e6;
    // The rate counts source bytes, not package bytes, so it can be set beside the zip figure
    // whatever the compression achieved.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.Bytes()));
}

// range(0): the zip level, 6 (deflated) or 0 (stored).
void BM_ZipTool(benchmark::State& state)
{
    const Corpus& corpus = Files();
    std::string target = corpus.Root() + "/book.zip";
    bool haveZip = std::system("command -v zip >/dev/null 2>&1") == 0;
    std::string level = std::to_string(state.range(0));
    std::string method = state.range(0) ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED";
    // The old archive is removed first because zip would otherwise update it. Changing into the
    // root keeps the entry names relative, and only items is packed, so book.xda beside it stays
    // out.
    std::string command =
        haveZip ? "cd '" + corpus.Root() + "' && rm -f book.zip && zip -" + level + " -q -r book.zip items"
                : "cd '" + corpus.Root() + "' && rm -f book.zip && python3 -c \"import os, zipfile; "
                  "z = zipfile.ZipFile('book.zip', 'w', " + method + ", compresslevel=" + level + "); "
                  "[z.write(os.path.join('items', n)) for n in sorted(os.listdir('items'))]; z.close()\"";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zip failed");
            break;
        }
        state.counters["zip_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    }
    state.SetLabel(haveZip ? "zip -" + level : "python3 zipfile " + level);
    state.counters["source_MB"] = static_cast<double>(corpus.Bytes()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.Bytes()));
}

}  // namespace

// One iteration is one full save. Wall-clock time is used because zip works in a child process,
// whose processor time the benchmark's own thread does not show.
BENCHMARK(BM_PackageFullSave)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ZipTool)->Arg(6)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
