#pragma once
// Helpers of the layout tests: the built resource folder, installed fonts found
// through fontconfig, and a simple processor over the fake engine with the text
// of its lines read back.
#include <string>
#include <vector>

#include "EnumeratorRecords.h"
#include "FakeFontEngine.h"
#include "FontFiles.h"
#include "ostral/OstralProcessor.h"

namespace ostral::test {

// The build's bin/ folder with a trailing '/': Resource/ lies below it.
std::u16string BinFolder();
std::u16string Wide(const std::string& utf8);
std::string Narrow(std::u16string_view text);

// A processor with the fake engine; both fonts set at `size`.
struct FakeProcessor {
    FakeProcessor(double width, double height, double size = 10);
    ~FakeProcessor();
    ISimpleBlockLayoutEnumerator* Enumerator() { return processor->GetLayoutEnumerator(); }
    std::vector<SimpleLayoutGlyph> Glyphs();
    std::vector<LayoutLine> Lines();
    // The characters of each line (glyphs of added hyphens included).
    std::vector<std::u16string> LineTexts();

    FakeFontEngine engine;
    ISimpleBlockProcessor* processor = nullptr;
};

} // namespace ostral::test
