// ZID writes as whole processes next to cp of the same bytes: a middle item
// of a 1 GB file replaced (razuz-tool item), and a 200 MB file of the 2.x
// layout converted to 4.0 (razuz-tool convert, on a fresh copy each time,
// the copy timed apart). Target: neither is slower than cp of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/TempNames.h"

namespace {

void Put32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>(v >> (8 * k)));
}

// A ZID file of three items: 1 MB, a middle item, then a last item. The 4.0
// file's middle item has 64 KB and its last `bulk` bytes; the 2.x file (data
// right after the index) has `bulk` bytes in the middle and an old store
// with a hundred links last.
bool MakeZid(const std::string& path, uint64_t bulk, bool layout2x)
{
    const uint32_t first = layout2x ? 22 + 3 * 17 : 1722;
    std::string store;
    if (layout2x) {
        store = std::string("\x01\x00", 2);  // store version 1
        Put32(store, 100);
        for (int k = 0; k < 100; ++k) {
            Put32(store, 1);  // go-to-page
            store += std::string("\x01\x00", 2);
            Put32(store, 0);
            Put32(store, static_cast<uint32_t>(k + 1));
            Put32(store, 0);
            Put32(store, 255);
            store += std::string(16, '\0');
            store.push_back(0);  // empty text
            store += std::string("\0\0", 2);
            Put32(store, static_cast<uint32_t>(k + 2));
        }
    }
    const uint64_t sizes[3] = {1 << 20, layout2x ? bulk : 64 << 10, layout2x ? store.size() : bulk};
    const uint8_t types[3] = {2, 99, static_cast<uint8_t>(layout2x ? 255 : 98)};
    std::string head = "Korrind ZID" + std::string(3, '\0');
    head.push_back(static_cast<char>(layout2x ? 2 : 3));
    head.push_back(0);
    Put32(head, layout2x ? 3 * 17 : 1700);
    head += std::string("\x03\x00", 2);
    uint64_t at = first;
    for (int k = 0; k < 3; ++k) {
        head.push_back(static_cast<char>(types[k]));
        head += k == 2 && layout2x ? std::string("\xAC\xA0\x15\x84\x05\x00\x00\x00", 8) : std::string(8, '\0');
        Put32(head, static_cast<uint32_t>(at));
        Put32(head, static_cast<uint32_t>(sizes[k]));
        at += sizes[k];
    }
    head.resize(first, '\0');
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    std::vector<char> block(1 << 20);
    for (int k = 0; k < 3 && ok; ++k) {
        if (k == 2 && layout2x) {
            ok = std::fwrite(store.data(), 1, store.size(), f) == store.size();
            break;
        }
        for (uint64_t left = sizes[k]; left > 0 && ok;) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 31 + left) & 0xFF);
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
            ok = std::fwrite(block.data(), 1, n, f) == n;
            left -= n;
        }
    }
    return std::fclose(f) == 0 && ok;
}

struct Files {
    std::string folder, big, middle, old, work, copy;
    bool made = false;
};

Files& Setup()
{
    static Files files = [] {
        Files f;
        std::error_code ec;
        f.folder = platform::CreateTempFolder("", "bench-zid-", ec);
        f.big = f.folder + "/big.zid";
        f.middle = f.folder + "/middle.bin";
        f.old = f.folder + "/old.zid";
        f.work = f.folder + "/work.zid";
        f.copy = f.folder + "/copy.zid";
        std::string middle(64 << 10, 'm');
        FILE* m = std::fopen(f.middle.c_str(), "wb");
        f.made = m && std::fwrite(middle.data(), 1, middle.size(), m) == middle.size();
        if (m)
            std::fclose(m);
        f.made = f.made && MakeZid(f.big, (1ull << 30) - (1 << 20) - (64 << 10) - 1722, false) &&
                 MakeZid(f.old, (200ull << 20) - (1 << 20), true);
        std::atexit([] {
            std::string command = "rm -rf '" + Setup().folder + "'";
            if (std::system(command.c_str()) != 0)
                std::fputs("bench_zid_items: the temporary folder stays\n", stderr);
        });
        return f;
    }();
    return files;
}

void Run(benchmark::State& state, const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        state.SkipWithError(("failed: " + command).c_str());
}

void BM_ReplaceMiddleItemOf1GB(benchmark::State& state)
{
    Files& f = Setup();
    if (!f.made)
        return state.SkipWithError("the files were not made");
    for (auto _ : state)
        Run(state, std::string(RAZUZ_TOOL) + " item '" + f.big + "' 99 - '" + f.middle + "'");
}

void BM_CpOf1GB(benchmark::State& state)
{
    Files& f = Setup();
    if (!f.made)
        return state.SkipWithError("the files were not made");
    for (auto _ : state)
        Run(state, "cp '" + f.big + "' '" + f.copy + "'");
}

void BM_Convert200MB2X(benchmark::State& state)
{
    Files& f = Setup();
    if (!f.made)
        return state.SkipWithError("the files were not made");
    for (auto _ : state) {
        state.PauseTiming();
        Run(state, "cp '" + f.old + "' '" + f.work + "'");
        state.ResumeTiming();
        Run(state, std::string(RAZUZ_TOOL) + " convert '" + f.work + "'");
    }
}

void BM_CpOf200MB(benchmark::State& state)
{
    Files& f = Setup();
    if (!f.made)
        return state.SkipWithError("the files were not made");
    for (auto _ : state)
        Run(state, "cp '" + f.old + "' '" + f.copy + "'");
}

}  // namespace

BENCHMARK(BM_ReplaceMiddleItemOf1GB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpOf1GB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Convert200MB2X)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpOf200MB)->Unit(benchmark::kMillisecond)->Iterations(5);
