// Random item sequences pulled by the HTML and stream processors: every kind
// with and without run lists, pictures on lines of their own, inside lines and
// floating on both sides, zero and huge boxes, blocks from nothing to
// unbounded, both writing modes, block after block and measured. Each call
// must answer with a result code and finite records.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FixedEngine.h"
#include "FuzzItems.h"
#include "ostral/OstralProcessor.h"

using namespace ostral;
using namespace ostral::fuzz;

namespace {

struct Served {
    Content* content = nullptr;
    size_t next = 0;
    int calls = 0;
};

Served served;

bool NextItem(void* user, BlockContentItem* item) {
    auto* s = static_cast<Served*>(user);
    // A caller that never ends is the caller's fault; this one ends.
    if (!s->content || s->next >= s->content->blocks.size() || ++s->calls > 4096)
        return false;
    *item = s->content->blocks[s->next++];
    return true;
}

bool Finite(const FlowGlyph& g) {
    for (double v : {g.x, g.y, g.scale, g.boxLeft, g.boxTop, g.boxRight, g.boxBottom})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Walks the records; the next block starts at the item after the last
// numbered one.
template <class Enumerator>
size_t Check(Enumerator* e, int result, bool finiteBlock) {
    if (result < 1 || result > 5)
        abort();
    if (!e)
        return 0;
    int last = -1;
    e->Reset();
    while (e->NextGlyph()) {
        FlowGlyph g;
        e->GetGlyph(&g);
        if (finiteBlock && !Finite(g))
            abort();
        last = std::max(last, g.number);
    }
    e->Reset();
    for (int k = 0; e->NextLine(); ++k) {
        FlowLine l;
        e->GetLine(&l);
        if (finiteBlock && !(std::isfinite(l.top) && std::isfinite(l.bottom) && std::isfinite(l.start)))
            abort();
        if (k > e->GetLineCount())
            abort();
    }
    return last < 0 ? 0 : static_cast<size_t>(last) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = OP_Initialize(nullptr);
    (void)started;
    if (size < 6)
        return 0;
    Reader in(data, size);
    static const double kBlock[] = {0, 4, 20, 60, 150, 400, 1e6, 1.7976931348623157e308};
    const uint8_t settings = in.Byte();
    const uint8_t w = in.Byte(), h = in.Byte();
    const double rect[4] = {0, 0, kBlock[w % 8], kBlock[h % 8]};
    const uint8_t more = in.Byte();
    Content content;
    while (!in.Empty() && content.items.size() < 48) {
        ReadItem(in, content);
        BlockContentItem& item = content.blocks.back();
        const uint8_t b = in.Byte();
        item.boxPlacement = b % 3;
        item.boxAlignment = b >> 2 & 3;
        item.spaceBefore = b >> 4 & 3;
        item.lineHeight = (b >> 6) * 0.5;
        item.itemNumber = static_cast<int32_t>(content.blocks.size() - 1);
        if (item.kind == kContentText && !item.text)
            item.kind = 2;
    }

    static fuzz::FixedEngine engine;
    static IHTMLBlockProcessor* html =
        CreateHTMLBlockProcessor(kBlock, kUnitPixels, 72, &served, &NextItem, &engine);
    static IStreamBlockProcessor* stream =
        CreateStreamBlockProcessor(kBlock, kUnitPixels, 72, &served, &NextItem, &engine);
    IOstralPart* part = settings & 1 ? static_cast<IOstralPart*>(html) : stream;
    part->SetBlockRect(rect);
    part->SetWritingMode(settings >> 1 & 1);
    part->SetFlags(settings >> 2 & 15);
    part->SetPunctuationStyle(settings >> 6 & 3);
    part->SetBlankMode(more & 1);
    part->SetHyphenation(more >> 1 & 1);
    const int measureOnly = more >> 2 & 1;
    const bool finite = w % 8 != 7 && h % 8 != 7;
    served = Served{&content, 0, 0};
    if ((settings & 1) && (more >> 3 & 1)) {
        double minWidth = 0, maxWidth = 0;
        const int result = html->MeasurePulled(nullptr, &minWidth, &maxWidth);
        if (result < 1 || result > 5 || !std::isfinite(minWidth) || !std::isfinite(maxWidth))
            abort();
        served = Served{&content, 0, 0};
    }
    // Block after block, a bounded number of them.
    for (int block = 0; block < 24 && served.next <= content.blocks.size(); ++block) {
        const uint8_t indent = block == 0 ? more >> 4 & 1 : 0;
        size_t from;
        int result;
        if (settings & 1) {
            result = html->LayoutPulledEx(&indent, measureOnly);
            from = Check(html->GetLayoutEnumerator(), result, finite);
        } else {
            result = stream->LayoutPulledEx(&indent, measureOnly);
            from = Check(stream->GetLayoutEnumerator(), result, finite);
        }
        if (result != kLayoutBlockFull || from == 0)
            break;
        served = Served{&content, from, 0};
    }
    served = Served{};
    return 0;
}
