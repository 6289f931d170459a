/*
 * Builds layout items from UTF-8 text, runs them through a processor over the fake engine and
 * reads the result back. The builders append to an ItemList, which owns the strings and run arrays
 * the items point into, so the list has to outlive the layout that uses it. FakeComplex::Layout
 * hands the items to the processor, and Glyphs, Lines and LineTexts then read through its
 * enumerator.
 */
#include "ComplexTestSupport.h"

#include "LayoutTestSupport.h"

namespace ostral::test {

ComplexLayoutItem& ItemList::Text(const std::string& utf8, double size) {
    texts.push_back(Wide(utf8));
    ComplexLayoutItem item;
    item.kind = kContentText;
    // The item borrows this pointer. A deque's push_back leaves existing elements in place, so it
    // stays valid as more texts are added; a vector could move its strings.
    item.text = texts.back().c_str();
    item.fontSource = 1;
    item.fontName = u"fake";
    item.fontSize = size;
    items.push_back(item);
    // The reference lasts only until the next item is added, because items is a vector and may
    // reallocate.
    return items.back();
}

ComplexLayoutItem& ItemList::LineBreak(double size) {
    ComplexLayoutItem item;
    item.kind = kContentLineBreak;
    item.fontSource = 1;
    item.fontName = u"fake";
    item.fontSize = size;
    items.push_back(item);
    return items.back();
}

ComplexLayoutItem& ItemList::Box(double width, double height, int kind) {
    ComplexLayoutItem item;
    item.kind = kind;
    item.boxRect[2] = width;
    item.boxRect[3] = height;
    items.push_back(item);
    return items.back();
}

LayoutRun* ItemList::Runs(const std::vector<std::string>& parts, double size) {
    runs.emplace_back();
    for (const auto& p : parts) {
        texts.push_back(Wide(p));
        LayoutRun run;
        run.text = texts.back().c_str();
        run.fontSource = 1;
        run.fontName = u"fake";
        run.fontSize = size;
        runs.back().push_back(run);
    }
    // Taken after the loop, since each push_back above may move the inner vector's storage. Later
    // calls append to the outer deque and leave this array where it is.
    return runs.back().data();
}

ComplexLayoutItem& ItemList::Ruby(const std::string& first, double firstSize, const std::string& second,
                                  double secondSize, int alignment, int order) {
    ComplexLayoutItem item;
    item.kind = kContentRubyGroup;
    item.firstRuns = Runs({first}, firstSize);
    item.firstRunCount = 1;
    item.secondRuns = Runs({second}, secondSize);
    item.secondRunCount = 1;
    // The alignment travels in the first list's setting and the order of the two lists in the
    // second's.
    item.firstGroupSetting = alignment;
    item.secondGroupSetting = order;
    items.push_back(item);
    return items.back();
}

ComplexLayoutItem& ItemList::Inline(const std::string& text, bool fitLine, double size) {
    ComplexLayoutItem item;
    item.kind = kContentHorizontalInVertical;
    item.runs = Runs({text}, size);
    item.runCount = 1;
    item.fitLine = fitLine ? 1 : 0;
    items.push_back(item);
    return items.back();
}

ComplexLayoutItem& ItemList::Combined(const std::vector<std::string>& parts, int lineCount, double size) {
    Runs(parts, size);
    ComplexLayoutItem item;
    item.kind = kContentCombinedLines;
    item.runs = runs.back().data();
    item.runCount = static_cast<int32_t>(runs.back().size());
    item.lineCount = lineCount;
    item.fontSource = 1;
    item.fontName = u"fake";
    item.fontSize = size;
    items.push_back(item);
    return items.back();
}

FakeComplex::FakeComplex(double width, double height) {
    const double rect[4] = {0, 0, width, height};
    processor = CreateComplexBlockProcessor(rect, kUnitPixels, 72, &engine);
}

// The destructor body runs before the members are destroyed, so the engine the processor was given
// still exists here.
FakeComplex::~FakeComplex() { DestroyComplexBlockProcessor(processor); }

int FakeComplex::Layout(ItemList& items, bool measureOnly, bool overflow) {
    // Made anew for each call, because adding items can change both the address and the count.
    ComplexItemArray array = items.Array();
    return processor->LayoutItems(&array, measureOnly, overflow);
}

std::vector<ComplexLayoutGlyph> FakeComplex::Glyphs() { return ReadGlyphs<ComplexLayoutGlyph>(Enumerator()); }
std::vector<LayoutLine> FakeComplex::Lines() { return ReadLines(Enumerator()); }

std::vector<std::string> FakeComplex::LineTexts() {
    std::vector<std::string> out;
    for (const auto& line : LineTextsOf(Glyphs(), Lines()))
        out.push_back(Narrow(line));
    return out;
}

} // namespace ostral::test
