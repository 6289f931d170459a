/*
 * Runs one HTML or stream processor over pulled content and turns its enumerator's records into
 * plain values the tests can compare. The constructor creates exactly one of the two processors,
 * and the other methods test `html` first and otherwise use `stream`. BlockAfterBlock ties the
 * rest together: it places the content, calls Layout, reads the glyphs and derives from them where
 * the next block starts.
 */
#include "FlowTestSupport.h"

#include <algorithm>

#include "LayoutTestSupport.h"

namespace ostral::test {

FakeFlow::FakeFlow(bool isHtml, double width, double height, IOPFontEngine* engine) {
    const double rect[4] = {0, 0, width, height};
    IOPFontEngine* e = engine ? engine : &fake;
    if (isHtml)
        html = CreateHTMLBlockProcessor(rect, kUnitPixels, 72, &content, &FlowContent::Next, e);
    else
        stream = CreateStreamBlockProcessor(rect, kUnitPixels, 72, &content, &FlowContent::Next, e);
}

FakeFlow::~FakeFlow() {
    // This body runs before the members are destroyed, so `fake` and `content`, whose addresses
    // the processor was given, still exist while it is torn down.
    if (html)
        DestroyHTMLBlockProcessor(html);
    if (stream)
        DestroyStreamBlockProcessor(stream);
}

int FakeFlow::Layout(bool indentFirst, bool measureOnly) {
    const uint8_t indent = indentFirst ? 1 : 0;
    return html ? html->LayoutPulledEx(&indent, measureOnly ? 1 : 0)
                : stream->LayoutPulledEx(&indent, measureOnly ? 1 : 0);
}

std::vector<FlowGlyph> FakeFlow::Glyphs() {
    return html ? ReadGlyphs<FlowGlyph>(html->GetLayoutEnumerator())
                : ReadGlyphs<FlowGlyph>(stream->GetLayoutEnumerator());
}

std::vector<FlowLine> FakeFlow::Lines() {
    return html ? ReadLines<FlowLine>(html->GetLayoutEnumerator()) : ReadLines<FlowLine>(stream->GetLayoutEnumerator());
}

BlockTransform FakeFlow::Summary() {
    BlockTransform t;
    ILayoutEnumerator* e = html ? static_cast<ILayoutEnumerator*>(html->GetLayoutEnumerator())
                                : static_cast<ILayoutEnumerator*>(stream->GetLayoutEnumerator());
    // Without an enumerator the caller gets a default BlockTransform.
    if (e)
        e->GetBlockSummary(&t);
    return t;
}

int FakeFlow::Count() {
    ILayoutEnumerator* e = html ? static_cast<ILayoutEnumerator*>(html->GetLayoutEnumerator())
                                : static_cast<ILayoutEnumerator*>(stream->GetLayoutEnumerator());
    // -1 tells a missing enumerator from a layout that counted 0 characters.
    return e ? e->Count() : -1;
}

std::vector<std::pair<int, char16_t>> NumberedCharacters(const std::vector<FlowGlyph>& glyphs) {
    std::vector<std::pair<int, char16_t>> out;
    int last = -1;
    for (const FlowGlyph& g : glyphs) {
        if (g.kind != 0 && g.kind != 1)
            continue;
        if (g.number == last)
            continue;  // an added hyphen repeats the number before it
        last = g.number;
        out.emplace_back(g.number, static_cast<char16_t>(g.character));
    }
    return out;
}

std::vector<std::pair<int, char16_t>> FakeFlow::BlockAfterBlock(int* blocks, int limit) {
    std::vector<std::pair<int, char16_t>> out;
    int start = 0;
    *blocks = 0;
    bool indent = true;
    while (*blocks < limit) {
        content.StartAt(start);
        const int result = Layout(indent);
        ++*blocks;
        const auto glyphs = Glyphs();
        auto chars = NumberedCharacters(glyphs);
        out.insert(out.end(), chars.begin(), chars.end());
        const int next = NextStart(glyphs, start);
        // Only a full block leads to another one. A full block that moved the start nowhere would
        // otherwise be laid out again until `limit`.
        if (result != kLayoutBlockFull || next == start)
            break;  // done, or no progress: the caller would stop here too
        start = next;
        // The next block opens a paragraph only if this one ended in a newline; a block cut inside
        // a paragraph, or one without characters, continues unindented.
        indent = !chars.empty() && chars.back().second == u'\n';
    }
    return out;
}

} // namespace ostral::test
