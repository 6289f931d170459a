// The HTML block processor laying out 1 MB (as UTF-8) of Chinese and Latin
// paragraphs (Debian's fortunes-zh and the licence texts of base-files) into
// 600 x 800 px blocks, block after block, in 16 px WenQuanYi Zen Hei. Reports
// pages per second beside mutool's (`mutool draw -F stext -o /dev/null -W 600
// -H 800` over the same paragraphs as XHTML with the same font through
// @font-face), and their ratio; the target is a ratio of at least 1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FlowContent.h"
#include "FontFiles.h"
#include "RealTextSamples.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"

namespace {

// BM_FlowLayoutPages turns the paragraphs into content items, lets one processor pull them block
// by block, and finds each block's start from the glyphs placed by the block before. After the
// timed loop MutoolRate writes the same paragraphs to an XHTML file and runs mutool over it, and
// both results become counters. These constants feed both sides, so a change here keeps the two
// layouts comparable.
constexpr double kWidth = 600, kHeight = 800, kSize = 16;
const char* const kFamily = "WenQuanYi Zen Hei";

// Going byte by byte works because in UTF-8 these three ASCII characters cannot occur inside a
// multi-byte sequence. Text that fails to convert gives an empty string.
std::string Escaped(const std::u16string& text) {
    std::string out;
    for (char c : platform::Utf16ToUtf8(text).value_or("")) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// mutool's pages and seconds for the paragraphs as one XHTML file; 0 pages
// when it cannot run.
void MutoolRate(const std::vector<std::u16string>& paragraphs, const std::string& font, double* pages,
                double* seconds) {
    *pages = *seconds = 0;
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/flow-layout-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string path = std::string(folder) + "/book.xhtml";
    {
        // The inner scope closes and flushes the file before mutool reads it.
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<style>@font-face { font-family: Body; src: url('" << font << "'); }\n"
               "body { font-family: Body; font-size: " << kSize << "px; margin: 0; }\n"
               "p { margin: 0; }</style></head><body>\n";
        for (const auto& p : paragraphs)
            out << "<p>" << Escaped(p) << "</p>\n";
        out << "</body></html>\n";
    }
    // The casts give "600" and "800", where to_string of a double would give "600.000000".
    const std::string size = " -W " + std::to_string(static_cast<int>(kWidth)) + " -H " +
                             std::to_string(static_cast<int>(kHeight)) + " ";
    // The time covers the shell and mutool's start as well as reading and laying out the file.
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("mutool draw -q -F stext -o /dev/null" + size + path + " 2>/dev/null").c_str());
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status == 0) {
        // A second run, outside the measured time, writes to standard output so that grep can
        // count the lines with a page tag.
        const std::string count = "mutool draw -q -F stext -o -" + size + path + " 2>/dev/null | grep -c '<page'";
        if (FILE* pipe = popen(count.c_str(), "r")) {
            if (std::fscanf(pipe, "%lf", pages) != 1)
                *pages = 0;
            pclose(pipe);
        }
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}

void BM_FlowLayoutPages(benchmark::State& state) {
    static const std::vector<std::u16string> paragraphs = ostral::test::MixedParagraphs(1u << 20);
    const std::string fontFile = ostral::test::FontFile(kFamily);
    const auto font = platform::Utf8ToUtf16(fontFile).value_or(u"");
    if (paragraphs.empty() || font.empty()) {
        state.SkipWithError("fortunes-zh, base-files' licences and fonts-wqy-zenhei are needed");
        return;
    }
    ostral::test::FlowContent content;
    for (const auto& p : paragraphs) {
        content.texts.push_back(p + u"\n");
        ostral::BlockContentItem item;
        ostral::InitBlockContentItem(&item);
        // The item holds raw pointers into content.texts and font, so both must stay valid while
        // the processor uses them.
        item.text = content.texts.back().c_str();
        item.fontSource = 1;
        // This is the string FontFile returned, in UTF-16; MutoolRate puts the same one into its
        // @font-face rule.
        item.fontName = font.c_str();
        item.fontSize = kSize;
        content.Add(item);
    }
    OP_Initialize(nullptr);
    const double rect[4] = {0, 0, kWidth, kHeight};
    ostral::IHTMLBlockProcessor* p =
        CreateHTMLBlockProcessor(rect, ostral::kUnitPixels, 96, &content, &ostral::test::FlowContent::Next, nullptr);
    int64_t pages = 0;
    for (auto _ : state) {
        // Starting as "block full" lets the loop run for the first block.
        int start = 0, result = ostral::kLayoutBlockFull;
        std::vector<ostral::FlowGlyph> glyphs;
        while (result == ostral::kLayoutBlockFull) {
            content.StartAt(start);
            result = p->LayoutPulled();
            ++pages;
            ostral::IHTMLBlockLayoutEnumerator* e = p->GetLayoutEnumerator();
            glyphs.clear();
            e->Reset();
            while (e->NextGlyph()) {
                glyphs.emplace_back();
                e->GetGlyph(&glyphs.back());
            }
            const int next = ostral::test::NextStart(glyphs, start);
            // A block that did not advance would repeat forever. If the result is still "block
            // full" at this break, the check after the loop reports a failed layout.
            if (next == start)
                break;
            start = next;
        }
        if (result != ostral::kLayoutDone)
            state.SkipWithError("layout failed");
    }
    DestroyHTMLBlockProcessor(p);
    OP_Destroy();
    double mutoolPages = 0, mutoolSeconds = 0;
    MutoolRate(paragraphs, fontFile, &mutoolPages, &mutoolSeconds);
    const double mutoolRate = mutoolSeconds > 0 ? mutoolPages / mutoolSeconds : 0;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    // pages counts every iteration, so it is divided here to give the pages of one pass.
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["mutool_pages"] = mutoolPages;
    state.counters["mutool_pages_per_second"] = mutoolRate;
}
BENCHMARK(BM_FlowLayoutPages)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
