#include "LayoutTestSupport.h"

#include <fontconfig/fontconfig.h>

#include "platform/CodePage.h"

namespace ostral::test {

std::u16string BinFolder() { return Wide(DRAVO_BIN_DIR) + u"/"; }

std::string FontFile(const std::string& pattern) {
    FcInit();
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p)
        return {};
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string file;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(p);
    return file;
}

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }
std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text).value_or(""); }

FakeProcessor::FakeProcessor(double width, double height, double size) {
    const double rect[4] = {0, 0, width, height};
    processor = CreateSimpleBlockProcessor(rect, kUnitPixels, 72, &engine);
    processor->SetFontFile(1, u"wide", size);
    processor->SetFontFile(0, u"other", size);
}

FakeProcessor::~FakeProcessor() { DestroySimpleBlockProcessor(processor); }

std::vector<SimpleLayoutGlyph> FakeProcessor::Glyphs() {
    std::vector<SimpleLayoutGlyph> out;
    auto* e = Enumerator();
    if (!e)
        return out;
    e->Reset();
    while (e->NextGlyph()) {
        SimpleLayoutGlyph g;
        e->GetGlyph(&g);
        out.push_back(g);
    }
    return out;
}

std::vector<LayoutLine> FakeProcessor::Lines() {
    std::vector<LayoutLine> out;
    auto* e = Enumerator();
    if (!e)
        return out;
    e->Reset();
    while (e->NextLine()) {
        LayoutLine l;
        l.glyphCount = -1;
        e->GetLine(&l);
        if (l.glyphCount < 0)
            break;  // no line records
        out.push_back(l);
    }
    return out;
}

std::vector<std::u16string> FakeProcessor::LineTexts() {
    auto glyphs = Glyphs();
    std::vector<std::u16string> out;
    for (const auto& l : Lines()) {
        std::u16string text;
        for (int k = l.firstGlyph; k < l.firstGlyph + l.glyphCount && k < static_cast<int>(glyphs.size()); ++k)
            text += static_cast<char16_t>(glyphs[k].character);
        out.push_back(text);
    }
    return out;
}

} // namespace ostral::test

// fontconfig keeps parts of its parsed configuration unreferenced until exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
