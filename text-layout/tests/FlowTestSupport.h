#pragma once
// Helpers of the stream and HTML processors' tests: a processor of either
// kind over the fake engine with content served by FlowContent, its records
// read back.
#include <string>
#include <vector>

#include "EnumeratorRecords.h"
#include "FakeFontEngine.h"
#include "FlowContent.h"
#include "ostral/OstralProcessor.h"

namespace ostral::test {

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
