#pragma once
// Helpers of the complex processor's tests: items built from UTF-8 text, a
// processor over the fake engine (size 10: a wide character advances 10, any
// other 5; ascent 8, descent -2, line height 10), and its records read back.
#include <deque>
#include <string>
#include <vector>

#include "FakeFontEngine.h"
#include "ostral/OstralProcessor.h"

namespace ostral::test {

// Items with their texts kept alive.
struct ItemList {
    ComplexLayoutItem& Text(const std::string& utf8, double size = 10);
    ComplexLayoutItem& LineBreak(double size = 10);
    ComplexLayoutItem& Box(double width, double height, int kind = kContentBox);
    ComplexLayoutItem& Combined(const std::vector<std::string>& runs, int lineCount, double size = 10);
    // A ruby group: the first list's text at firstSize, the second's at secondSize.
    ComplexLayoutItem& Ruby(const std::string& first, double firstSize, const std::string& second, double secondSize,
                            int alignment = 0, int order = 0);
    // A horizontal-in-vertical run.
    ComplexLayoutItem& Inline(const std::string& text, bool fitLine, double size = 10);
    LayoutRun* Runs(const std::vector<std::string>& parts, double size);
    ComplexItemArray Array() { return {items.data(), static_cast<int32_t>(items.size())}; }

    std::vector<ComplexLayoutItem> items;
    std::deque<std::u16string> texts;
    std::deque<std::vector<LayoutRun>> runs;
};

struct FakeComplex {
    FakeComplex(double width, double height);
    ~FakeComplex();
    int Layout(ItemList& items, bool measureOnly = false, bool overflow = false);
    IComplexBlockLayoutEnumerator* Enumerator() { return processor->GetLayoutEnumerator(); }
    std::vector<ComplexLayoutGlyph> Glyphs();
    std::vector<LayoutLine> Lines();
    // The characters of each line (added hyphens included).
    std::vector<std::string> LineTexts();

    FakeFontEngine engine;
    IComplexBlockProcessor* processor = nullptr;
};

} // namespace ostral::test
