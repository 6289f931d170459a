/*
 * Converts text for the layout tests and wraps a simple processor over the fake engine, whose
 * glyph and line records it reads back through the enumerator. LineTexts combines both kinds of
 * record into one string per line.
 */
#include "LayoutTestSupport.h"

#include "platform/CodePage.h"

namespace ostral::test {

std::u16string BinFolder() { return Wide(DRAVO_BIN_DIR) + u"/"; }

// Input that cannot be converted becomes an empty string, as it does in Narrow, so a test sees a
// mismatch and not an error.
std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }
std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text).value_or(""); }

FakeProcessor::FakeProcessor(double width, double height, double size) {
    const double rect[4] = {0, 0, width, height};
    processor = CreateSimpleBlockProcessor(rect, kUnitPixels, 72, &engine);
    processor->SetFontFile(1, u"wide", size);
    processor->SetFontFile(0, u"other", size);
}

// `engine` is still alive here, since members are destroyed after this body.
FakeProcessor::~FakeProcessor() { DestroySimpleBlockProcessor(processor); }

std::vector<SimpleLayoutGlyph> FakeProcessor::Glyphs() { return ReadGlyphs<SimpleLayoutGlyph>(Enumerator()); }
std::vector<LayoutLine> FakeProcessor::Lines() { return ReadLines(Enumerator()); }
std::vector<std::u16string> FakeProcessor::LineTexts() { return LineTextsOf(Glyphs(), Lines()); }

} // namespace ostral::test

// fontconfig keeps parts of its parsed configuration unreferenced until exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook for its rules and ignores leaks with this library in their
    // allocation stack.
    return "leak:libfontconfig.so\n";
}
