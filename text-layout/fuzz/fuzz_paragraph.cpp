// Lays arbitrary UTF-16 text out block by block, as the text engine does, with
// settings taken from the first bytes. Every block call must take at least one
// character or finish; the metrics are fixed so that runs are repeatable.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FixedEngine.h"
#include "ostral/OstralProcessor.h"

using namespace ostral;
using fuzz::FixedEngine;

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
