// The per-page structure reads of a Word-structure file as print capture makes
// them (two calls per page: the count with the page's area, then the
// paragraphs), for files of 100 and 1,000 pages with six paragraphs a page,
// next to one `xmllint --noout` pass over the same file. Target: the whole job
// no slower than one xmllint pass, and the time per page independent of the
// file's length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WordInfoCore.h"
#include "docinfo/DocInfoProbe.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

namespace {

std::string MakeInfo(const std::string& folder, int64_t pages)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><StructureInfo ParagraphCount=\"" +
                       std::to_string(pages * 6) + "\" PageCount=\"" + std::to_string(pages) + "\">";
    for (int64_t p = 1; p <= pages; ++p)
        text += "<PageInfo OwnerPage=\"" + std::to_string(p) +
                "\" SrcTop=\"72\" SrcLeft=\"90\" SrcRight=\"505.3\" SrcBottom=\"769.9\" ParagraphCount=\"6\" />";
    for (int64_t p = 1; p <= pages; ++p) {
        text += "<Page OwnerPage=\"" + std::to_string(p) + "\">";
        for (int k = 0; k < 6; ++k)
            text += "<Paragraph SrcTop=\"" + std::to_string(72 + k * 110) + "\" SrcBottom=\"" +
                    std::to_string(170 + k * 110) +
                    "\" SrcLeft=\"90\" SrcRight=\"505.3\" IsTitle=\"0\" Type=\"1\" Align=\"1\" Indent=\"21\" "
                    "IsPreviors=\"0\" IsNext=\"0\" IsListNum=\"0\" />";
        text += "</Page>";
    }
    text += "</StructureInfo></WordInfo>";
    const std::string path = folder + "/info-" + std::to_string(pages) + ".xml";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

void BM_StructureByPage(benchmark::State& state)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "bench-wordinfo-", ec);
    const std::string path = MakeInfo(folder, state.range(0));
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    std::vector<ParagraphInfoRecord> records(64);
    for (auto _ : state) {
        // Each job parses the file once, as a print job does.
        docinfo::ForgetLoadedInfo();
        for (int32_t page = 1; page <= state.range(0); ++page) {
            int32_t count = 0;
            PageInfoRecord area{};
            GetWordStructInfoByPageNum(wide.c_str(), page, &count, nullptr, &area);
            if (count != 6) {
                state.SkipWithError("the page was not read");
                break;
            }
            GetWordStructInfoByPageNum(wide.c_str(), page, &count, records.data(), &area);
        }
    }
    platform::RemoveTree(folder, ec);
    state.counters["pages_per_second"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_XmllintNoout(benchmark::State& state)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "bench-wordinfo-", ec);
    const std::string path = MakeInfo(folder, state.range(0));
    const std::string command = "xmllint --noout '" + path + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
    }
    platform::RemoveTree(folder, ec);
}

BENCHMARK(BM_StructureByPage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmllintNoout)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
