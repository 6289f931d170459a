// Builds random content item arrays for the complex processor: every kind,
// with and without run lists, zero and huge sizes, negative margins, long
// runs, both writing modes, by either intake. The layout must answer with a
// result code and records that name existing items.
#include <cstdint>
#include <cstdlib>

#include "FixedEngine.h"
#include "FuzzItems.h"
#include "complex/ComplexBlockProcessor.h"
#include "ostral/OstralProcessor.h"

using namespace ostral;
using namespace ostral::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = OP_Initialize(nullptr);
    (void)started;
    if (size < 6)
        return 0;
    Reader in(data, size);
    static const double kBlock[] = {0, 4, 20, 60, 150, 400, 1e6, 1e9};
    const uint8_t settings = in.Byte();
    const double rect[4] = {0, 0, kBlock[in.Byte() % 8], kBlock[in.Byte() % 8]};
    const uint8_t more = in.Byte();
    Content content;
    while (!in.Empty() && content.items.size() < 64)
        ReadItem(in, content);

    // One processor for every input: each layout starts afresh, and its
    // hyphenator keeps the patterns it has read.
    static fuzz::FixedEngine engine;
    static CComplexBlockProcessor& processor = [] () -> CComplexBlockProcessor& {
        static const double kNone[4] = {0, 0, 0, 0};
        static CComplexBlockProcessor p(kNone);
        p.SetUpFonts(&engine, kUnitPixels, 72);
        return p;
    }();
    processor.SetBlockRect(rect);
    processor.SetAcceptOversize(true);
    processor.SetFirstBlock(false);
    processor.SetMeasureMode(false);
    processor.SetOverflowAllowance(-1);
    processor.SetWritingMode(settings & 1);
    processor.SetFlags(settings >> 1 & 15);
    processor.SetPunctuationStyle(settings >> 5 & 3);
    processor.SetBlankMode(settings >> 7);
    processor.SetHyphenation(more % 5);
    const bool measureOnly = more >> 3 & 1, overflow = more >> 4 & 1;
    int result;
    if (more >> 5 & 1) {
        processor.ResetLayoutState();
        processor.SetAcceptOversize(more >> 6 & 1);
        processor.SetFirstBlock(more >> 7);
        processor.SetMeasureMode(true);
        processor.SetMeasureOnly(measureOnly);
        processor.SetOverflow(overflow);
        processor.SetOverflowAllowance(overflow ? 5 : -1);
        processor.TakeItems(content.blocks);
        result = processor.LayoutContent(more >> 6 & 1);
    } else {
        ComplexItemArray array{content.items.data(), static_cast<int32_t>(content.items.size())};
        const uint8_t indent = more >> 6 & 1;
        result = processor.LayoutItemsEx(&array, &indent, measureOnly, overflow);
    }
    if (result < 1 || result > 5)
        abort();
    auto* e = processor.GetLayoutEnumerator();
    if (!e)
        return 0;
    e->Reset();
    int glyphs = 0;
    const int items = static_cast<int>(processor.Content().Items().size());
    while (e->NextGlyph()) {
        ComplexLayoutGlyph g;
        e->GetGlyph(&g);
        if (g.item < 0 || (g.item >= items && items > 0))
            abort();
        ++glyphs;
    }
    if (e->Count() > glyphs)
        abort();
    return 0;
}
