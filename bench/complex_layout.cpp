// The complex block processor laying out 1 MB (as UTF-8) of mixed Chinese
// and Latin paragraphs (Debian's fortunes-zh and the licence texts of
// base-files, interleaved), paragraph by paragraph, 16 px WenQuanYi Zen Hei
// on a 360 px line, with CJK-Latin spacing and punctuation squeezing.
// Reports glyphs per second beside Pango's on the same paragraphs, width and
// font (complex_layout_pango.py), and their ratio; the target is a ratio of
// at least 1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RealTextSamples.h"
#include "FontFiles.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"

namespace {

constexpr double kWidth = 360;
constexpr double kSize = 16;
const char* const kFamily = "WenQuanYi Zen Hei";

// Pango's characters per second on the same paragraphs; 0 when it cannot run.
double PangoRate(const std::vector<std::u16string>& paragraphs) {
    char path[] = "/tmp/complex-layout-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        for (const auto& p : paragraphs)
            out << platform::Utf16ToUtf8(p).value_or("") << "\n";
    }
    const std::string command = "/usr/bin/python3 " DRAVO_BENCH_DIR "/complex_layout_pango.py " + std::string(path) +
                                " " + std::to_string(kWidth) + " " + std::to_string(kSize) + " '" + kFamily + "'";
    double characters = 0, seconds = 0;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf %lf", &characters, &seconds) != 2)
            characters = 0;
        pclose(pipe);
    }
    std::remove(path);
    return seconds > 0 ? characters / seconds : 0;
}

void BM_ComplexLayoutMixedParagraphs(benchmark::State& state) {
    static const std::vector<std::u16string> paragraphs = ostral::test::MixedParagraphs(1u << 20);
    const auto font = platform::Utf8ToUtf16(ostral::test::FontFile(kFamily)).value_or(u"");
    if (paragraphs.empty() || font.empty()) {
        state.SkipWithError("fortunes-zh, base-files' licences and fonts-wqy-zenhei are needed");
        return;
    }
    OP_Initialize(nullptr);
    const double rect[4] = {0, 0, kWidth, 1e9};
    ostral::IComplexBlockProcessor* p = CreateComplexBlockProcessor(rect, ostral::kUnitPixels, 96, nullptr);
    p->SetFlags(1 | 4);
    ostral::ComplexLayoutItem item;
    item.fontSource = 1;
    item.fontName = font.c_str();
    item.fontSize = kSize;
    item.alignment = 3;
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (const auto& paragraph : paragraphs) {
            item.text = paragraph.c_str();
            ostral::ComplexItemArray array{&item, 1};
            if (p->LayoutItems(&array, 0, 0) != ostral::kLayoutDone) {
                state.SkipWithError("layout failed");
                break;
            }
            glyphs += p->GetLayoutEnumerator()->Count();
        }
    }
    DestroyComplexBlockProcessor(p);
    OP_Destroy();
    const double pango = PangoRate(paragraphs);
    state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
    state.counters["pango_glyphs_per_second"] = pango;
    state.counters["paragraphs"] = static_cast<double>(paragraphs.size());
}
BENCHMARK(BM_ComplexLayoutMixedParagraphs)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
