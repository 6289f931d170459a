// Font loading and decoding: the input is read as CMap text, then opened as a
// PDF whose every font dictionary is loaded and made to decode strings, whose
// glyphs are registered for embedding.
#include <string_view>

#include "hul/Document.h"
#include "hul/PdfBodies.h"
#include "hul/PdfCMap.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfFontEmbedRegistry.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFont.h"

namespace {

void DecodeAll(const CPDFFont* font, const uint8_t* bytes, size_t size)
{
    PdfDecodedChar c;
    for (int steps = 0; steps < 4096 && font->Decode(bytes, size, &c); ++steps) {
        bytes += c.bytes;
        size -= static_cast<size_t>(c.bytes);
    }
}

// The embedding registry, the style of the font's name and the run text.
void RegisterAll(const CPDFFont* font, const uint8_t* bytes, size_t size)
{
    CPdfFontManager::StripStyle(font->GetBaseName());
    CPdfFontEmbedRegistry registry;
    registry.RegisterFont(font->GetBaseName(), false, font->GetDict(), font->GetFontFileObjNum());
    CPdfRunValueBuffer run(1);
    PdfDecodedChar c;
    for (int steps = 0; steps < 4096 && font->Decode(bytes, size, &c); ++steps) {
        registry.RegisterGlyph(c.code, c.glyphId, c.glyphName);
        run.Append(c.unicode, static_cast<size_t>(c.unicodeCount));
        bytes += c.bytes;
        size -= static_cast<size_t>(c.bytes);
    }
    std::u16string text;
    CPdfCodeConverter::BuildRunText(run, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CPdfFontTables tables;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CPdfCMap map;
    map.Parse(text, [&text](std::string_view) { return std::string(text.substr(0, 4096)); });
    uint32_t code = 0;
    char32_t unicode[kPdfMaxUnicodePerCode];
    for (size_t at = 0; at < size && at < 4096;) {
        int used = map.NextCode(data + at, size - at, &code);
        if (used <= 0)
            break;
        map.CidOf(code);
        map.UnicodeOf(code, unicode);
        at += static_cast<size_t>(used);
    }

    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    uint8_t all[512];
    for (int i = 0; i < 256; ++i) {
        all[2 * i] = static_cast<uint8_t>(i);
        all[2 * i + 1] = static_cast<uint8_t>(255 - i);
    }
    int fonts = 0;
    doc.GetXRef()->ForEachObject([&](int32_t, int32_t, const CHULObjectHandle& value) {
        if (value.GetType() != PDFOBJ_DICTIONARY || ++fonts > 64)
            return;
        CPDFFont* font = PdfCreateFont(doc.GetXRef(), "F", nullptr, 0, value, value, false);
        if (!font)
            return;
        DecodeAll(font, all, sizeof(all));
        DecodeAll(font, data, size < 1024 ? size : 1024);
        RegisterAll(font, data, size < 1024 ? size : 1024);
        font->Release();
    });
    return 0;
}
