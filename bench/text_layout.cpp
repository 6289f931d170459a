// Page layout of 1 MB of Chinese text (as UTF-8 on disk) with the simple block
// processor, fed as the text engine feeds it: A4 text area at 96 dpi, 20-point
// body text, chunks of at most 1999 characters after the laid-out position
// until the block is full. Reports pages per second and the peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>


#include <cstdint>
#include <string>

#include "FontFiles.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"

namespace {

// Sentences of common ideographs with full-width punctuation, a few Latin
// words and numbers, and paragraphs of 80 to 400 characters.
std::u16string ChineseText(size_t utf8Bytes) {
    static const std::u16string kIdeographs =
        u"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴切坐输";
    static const std::u16string kMarks = u"，，，，。。、；：？！";
    static const char16_t* const kLatin[] = {u"QUIR", u"2026", u"Linux", u"3.5", u"A4"};
    std::u16string text;
    uint64_t state = 88172645463325252ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    size_t bytes = 0;
    while (bytes < utf8Bytes) {
        size_t paragraph = 80 + next() % 320;
        text += u"\u3000\u3000";
        for (size_t k = 0; k < paragraph; ++k) {
            uint64_t r = next();
            if (r % 97 == 0) {
                text += u"“";
            } else if (r % 89 == 0) {
                text += u"”";
            } else if (r % 13 == 0) {
                text += kMarks[r / 13 % kMarks.size()];
            } else if (r % 151 == 0) {
                text += kLatin[r / 151 % 5];
            } else {
                text += kIdeographs[r / 7 % kIdeographs.size()];
            }
        }
        text += u"。\n";
        bytes = text.size() * 3;
    }
    return text;
}

void BM_LayoutChineseText(benchmark::State& state) {
    static const std::u16string text = ChineseText(1 << 20);
    const std::u16string cjk = platform::Utf8ToUtf16(ostral::test::FontFile("SimSun:lang=zh-cn")).value_or(u"");
    const std::u16string latin = platform::Utf8ToUtf16(ostral::test::FontFile("Times New Roman")).value_or(u"");
    if (cjk.empty() || latin.empty()) {
        state.SkipWithError("no fonts");
        return;
    }
    OP_Initialize(nullptr);
    const int dpi = 96;
    const double pixel = 254.0 / dpi;  // tenths of a millimetre per pixel
    const double area[4] = {0, 0, (2100 - 400) / pixel, (2970 - 500) / pixel};
    const double size = dpi * 20 / 72.0;
    int64_t pages = 0;
    for (auto _ : state) {
        ostral::ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(area, ostral::kUnitPixels, dpi, nullptr);
        p->SetFontFile(1, cjk.c_str(), size);
        p->SetFontFile(0, latin.c_str(), size);
        p->SetFirstLineIndent(2);
        p->SetLineFeedMode(1);
        size_t consumed = 0;
        bool indent = true;
        while (consumed < text.size()) {
            // Chunks that double until the block is full, at most 1999 characters.
            int result = ostral::kLayoutDone;
            size_t chunk = 250;
            ostral::ISimpleBlockLayoutEnumerator* e = nullptr;
            for (;;) {
                std::u16string piece = text.substr(consumed, chunk);
                if (e)
                    e->Clear();
                result = p->LayoutStringEx(piece.c_str(), &indent, 0);
                e = p->GetLayoutEnumerator();
                if (result != ostral::kLayoutDone || consumed + piece.size() >= text.size() || chunk >= 1999)
                    break;
                chunk = std::min<size_t>(chunk * 2, 1999);
            }
            if ((result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull) || !e || e->Count() == 0) {
                state.SkipWithError("layout failed");
                break;
            }
            consumed += e->Count();
            indent = consumed > 0 && text[consumed - 1] == u'\n';
            e->Clear();
            ++pages;
        }
        DestroySimpleBlockProcessor(p);
    }
    OP_Destroy();
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages) / state.iterations();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_LayoutChineseText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
