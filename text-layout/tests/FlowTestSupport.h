#pragma once
// Helpers of the stream and HTML processors' tests: content served through
// the item callback (each item numbered by the characters before it, so that
// a later block can start from any glyph number) and a processor of either
// kind over the fake engine, its records read back.
#include <deque>
#include <string>
#include <vector>

#include "FakeFontEngine.h"
#include "ostral/OstralProcessor.h"

namespace ostral::test {

struct FlowContent {
    BlockContentItem& Text(const std::string& utf8, double size = 10);
    BlockContentItem& LineBreak(double size = 10);
    BlockContentItem& Picture(double width, double height, int placement, int alignment = 0);
    // A ruby group: the first list's text at firstSize, the second's at secondSize.
    BlockContentItem& Ruby(const std::string& first, double firstSize, const std::string& second, double secondSize,
                           int alignment = 0);
    BlockContentItem& Combined(const std::string& text, int lineCount, double size = 10);
    // Characters of an item: one glyph each in a layout.
    static int Characters(const BlockContentItem& item);
    // The next layout pulls from the character numbered `number` on.
    void StartAt(int number);
    static bool Next(void* user, BlockContentItem* item);

    std::vector<BlockContentItem> items;
    int total = 0;  // characters of all items
    size_t next = 0;
    int from = 0;
    int served = 0;  // items handed out
    std::deque<std::u16string> texts;
    std::deque<std::vector<LayoutRun>> runs;
    std::deque<RubyRunLists> rubyLists;
    std::deque<InlineRunList> inlineLists;
};

// Records of a flow enumerator, read back through its own walk.
template <class Enumerator>
std::vector<FlowGlyph> ReadFlowGlyphs(Enumerator* e) {
    std::vector<FlowGlyph> out;
    if (!e)
        return out;
    e->Reset();
    while (e->NextGlyph()) {
        FlowGlyph g;
        e->GetGlyph(&g);
        out.push_back(g);
    }
    return out;
}

template <class Enumerator>
std::vector<FlowLine> ReadFlowLines(Enumerator* e) {
    std::vector<FlowLine> out;
    if (!e)
        return out;
    e->Reset();
    while (e->NextLine()) {
        FlowLine l;
        l.glyphCount = -1;
        e->GetLine(&l);
        if (l.glyphCount < 0)
            break;
        out.push_back(l);
    }
    return out;
}

struct FakeFlow {
    // html: an HTML processor, else a stream processor; engine null: the fake one.
    FakeFlow(bool html, double width, double height, IOPFontEngine* engine = nullptr);
    ~FakeFlow();
    int Layout(bool indentFirst = true, bool measureOnly = false);
    IOstralPart* Part() { return html ? static_cast<IOstralPart*>(html) : stream; }
    std::vector<FlowGlyph> Glyphs();
    std::vector<FlowLine> Lines();
    BlockTransform Summary();
    int Count();
    // Characters of the glyphs (added hyphens and pictures left out) with
    // their numbers, laid out block after block until the content ends.
    std::vector<std::pair<int, char16_t>> BlockAfterBlock(int* blocks, int limit = 10000);

    FakeFontEngine fake;
    FlowContent content;
    IHTMLBlockProcessor* html = nullptr;
    IStreamBlockProcessor* stream = nullptr;
};

// The numbered characters of glyph records (added hyphens and pictures left out).
std::vector<std::pair<int, char16_t>> NumberedCharacters(const std::vector<FlowGlyph>& glyphs);

} // namespace ostral::test
