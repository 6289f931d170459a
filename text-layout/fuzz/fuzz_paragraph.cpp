// Lays arbitrary UTF-16 text out block by block, as the text engine does, with
// settings taken from the first bytes. Every block call must take at least one
// character or finish; the metrics are fixed so that runs are repeatable.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ostral/OstralProcessor.h"
#include "text/CharClass.h"

namespace {

using namespace ostral;

class FixedEngine final : public IOPFontEngine {
public:
    int Init() override { return 0; }
    int Done() override { return 0; }
    bool SelectFontByName(const char16_t*, double s, int, int) override { return SetSize(s); }
    bool SelectFontFile(const char16_t*, double s, int, int) override { return SetSize(s); }
    bool SelectFontMemory(const void*, double, int, int) override { return false; }
    bool Reserved5(const char16_t*) override { return false; }
    bool Reserved6(const void*) override { return false; }
    bool SetScriptHint(int) override { return true; }
    bool SetSize(double s) override {
        size_ = s;
        return true;
    }
    bool Reserved9(int) override { return true; }
    bool Reserved10(int) override { return true; }
    double GetGlyphTop(char16_t) override { return 0.8 * size_; }
    double GetGlyphBottom(char16_t) override { return 0.2 * size_; }
    double GetAscent() override { return 0.8 * size_; }
    double GetDescent() override { return -0.2 * size_; }
    double GetLineHeight() override { return size_; }
    double GetMaxAdvance() override { return size_; }
    double GetAdvance(char16_t ch) override { return IsWideChar(ch) ? size_ : (ch % 7 + 1) * size_ / 8; }
    bool HasKerning() override { return true; }
    bool GetKerning(char16_t l, char16_t r, double* dx, double* dy) override {
        *dx = ((l + r) % 3 - 1) * size_ / 20;
        *dy = 0;
        return true;
    }
    bool HasVerticalMetrics() override { return false; }
    void GetGlyphMetrics(char16_t ch, GlyphMetrics* out) override {
        out->width = GetAdvance(ch) * 0.6;
        out->height = 0.7 * size_;
        out->horzBearingX = GetAdvance(ch) * 0.1;
        out->horzBearingY = 0.7 * size_;
        out->horzAdvance = GetAdvance(ch);
        out->vertAdvance = size_;
    }
    void GetGlyphMetricsById(int glyph, GlyphMetrics* out) override { GetGlyphMetrics(static_cast<char16_t>(glyph), out); }
    int GetVerticalGlyph(char16_t ch, bool* found) override {
        *found = ch % 2 == 0;
        return ch;
    }

private:
    double size_ = 10;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = OP_Initialize(nullptr);
    (void)started;
    if (size < 8)
        return 0;
    const double width = 1 + data[0] % 200;
    const double height = data[1] % 120;  // 0 is an empty block, below 10 lower than one line
    const int flags = data[2] & 15;
    const int alignment = data[3] % 4;
    const double indent = (data[4] % 16) - 2;
    const int lineFeedMode = data[5] % 3;
    const int hyphenation = data[6] % 5;
    const int writingMode = data[7] & 1;
    std::u16string text((size - 8) / 2, u'\0');
    std::memcpy(text.data(), data + 8, text.size() * 2);
    text.push_back(u'\0');

    // One processor for the whole run, as one conversion keeps one: its
    // hyphenator reads each pattern file once.
    static FixedEngine engine;
    static ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(nullptr, kUnitPixels, 96, &engine);
    const double rect[4] = {0, 0, width, height};
    p->SetBlockRect(rect);
    p->SetFontFile(1, u"wide", 10);
    p->SetFontFile(0, u"other", data[4] % 2 ? 10 : 12);
    p->SetFlags(flags);
    p->SetAlignment(alignment);
    p->SetFirstLineIndent(indent);
    p->SetLineFeedMode(lineFeedMode);
    p->SetHyphenation(hyphenation);
    p->SetWritingMode(writingMode);
    p->SetTabWidth(data[5] % 4 - 1);
    p->SetLineSpacing((data[6] % 4) * 0.5);

    size_t done = 0;
    const size_t length = text.size() - 1;
    for (int block = 0; done < length; ++block) {
        int result = p->LayoutString(text.c_str() + done, data[3] & 0x80 ? 1 : 0);
        auto* e = p->GetLayoutEnumerator();
        int count = e ? e->Count() : 0;
        if (result == kLayoutBadArguments || result == kLayoutFontFailed)
            break;
        if (result == kLayoutBlockFull && count == 0)
            abort();  // a full block that took nothing would loop for ever
        if (e) {
            e->Reset();
            SimpleLayoutGlyph g;
            while (e->NextGlyph())
                e->GetGlyph(&g);
            e->Clear();
        }
        if (result == kLayoutDone)
            break;
        done += count;
    }
    return 0;
}
