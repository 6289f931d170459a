// Font loading and decoding: the input is read as CMap text and as a font
// program, then opened as a PDF whose every font dictionary is loaded, made to
// decode strings (whose glyphs are registered for embedding) and to draw the
// glyphs of its program.
#include <memory>
#include <string_view>
#include <vector>

#include "HULRenderDevice.h"
#include "fonts/FontProgram.h"
#include "fonts/GlyphImages.h"
#include "hul/Document.h"
#include "hul/PdfBodies.h"
#include "hul/PdfCMap.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfFontEmbedRegistry.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFont.h"

namespace {

// One device serves every input: it is made on first use and kept until the process ends, so
// callers must not delete it.
IHULRenderDevice* Device()
{
    static IHULRenderDevice* device = NewHULRenderDevice(1);
    return device;
}

// Outlines, coverage, bitmaps and boxes of a few glyphs.
void DrawGlyphs(const CPDFFont* font, const uint8_t* bytes, size_t size)
{
    // Steps alternate between the two: even ones scale by 24 with y turned over and a fractional
    // offset, odd ones skew and scale unevenly.
    static const double kMatrices[][6] = {{24, 0, 0, -24, 3.5, 30.25}, {7, 3, -2, -9, 0, 0}};
    PdfDecodedChar c;
    // Decode reports in c.bytes how far to advance. The cap of 8 steps bounds the drawing work and
    // would also end the loop if a code took no bytes.
    for (int steps = 0; steps < 8 && font->Decode(bytes, size, &c); ++steps) {
        bytes += c.bytes;
        size -= static_cast<size_t>(c.bytes);
        double box[4] = {1, 1, 1, 1};
        PdfGetGlyphBox(font, c, nullptr, box);
        const double* matrix = kMatrices[steps % 2];
        std::unique_ptr<IHULRenderPath> path(Device()->CreatePath(nullptr));
        font->GetGlyphPath(c.glyphId, matrix, path.get());
        // The rendered glyphs belong to the caller; deleting at once keeps them from piling up
        // over a run, and deleting null does nothing.
        delete font->RenderGlyph(c.glyphId, matrix);
        delete font->RenderGlyphBitmap(c.glyphId, matrix);
    }
}

void DrawProgram(const CPdfFontProgram& program)
{
    const double matrix[6] = {20, 0, 0, -20, 0, 0};
    std::unique_ptr<IHULRenderPath> path(Device()->CreatePath(nullptr));
    PdfRasterGlyph raster;
    double box[4];
    // Covers glyphs 0 to 3, or fewer in a smaller program. Path and raster are reused from glyph
    // to glyph, and the Render flag is true for glyphs 1 and 3 only.
    for (uint32_t glyph = 0; glyph < 4 && glyph < static_cast<uint32_t>(program.GlyphCount()); ++glyph) {
        program.Outline(glyph, matrix, path.get());
        program.Render(glyph, matrix, glyph % 2 != 0, &raster);
        program.Box(glyph, box);
        program.NameOfGlyph(glyph);
    }
    // The glyph count is one past the last valid index, so this asks for the box of a glyph the
    // program does not have.
    program.Box(static_cast<uint32_t>(program.GlyphCount()), box);
    // Steps of 37 give seven codes, 0, 37, 74 and so on to 222; the cmap lookups below then run
    // from 0xF000 to 0xF0DE.
    for (int code = 0; code < 256; code += 37) {
        program.BuiltinGlyph(static_cast<uint8_t>(code));
        program.CmapGlyph(3, 0, 0xF000u + static_cast<uint32_t>(code));
    }
}

// Decodes for its own sake and drops the results, stopping at the first failed decode, which
// includes whatever Decode answers for the empty rest.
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
    // RegisterGlyph takes no font, so the font is registered before its glyphs. The registry is
    // local, so nothing carries over to the next font.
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
    // Built on the first input and kept for the process; nothing below passes it on, so any effect
    // comes from its construction.
    static CPdfFontTables tables;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CPdfCMap map;
    // The callback ignores the name it is given and answers with the first 4096 bytes of this same
    // input, so a CMap that asks for another one gets itself back.
    map.Parse(text, [&text](std::string_view) { return std::string(text.substr(0, 4096)); });
    uint32_t code = 0;
    char32_t unicode[kPdfMaxUnicodePerCode];
    for (size_t at = 0; at < size && at < 4096;) {
        int used = map.NextCode(data + at, size - at, &code);
        // Without this stop a code of no length would leave the offset where it is and the loop
        // would not end.
        if (used <= 0)
            break;
        map.CidOf(code);
        map.UnicodeOf(code, unicode);
        at += static_cast<size_t>(used);
    }

    // The program gets its own copy of the bytes. Input that is no font program is not an error:
    // the run goes on to try it as a PDF.
    if (auto program = CPdfFontProgram::Open(std::vector<uint8_t>(data, data + size)))
        DrawProgram(*program);

    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    uint8_t all[512];
    for (int i = 0; i < 256; ++i) {
        // The table reads 0, 255, 1, 254 and so on: as single bytes each value comes twice, as
        // two-byte codes it gives 0x00FF, 0x01FE up to 0xFF00.
        all[2 * i] = static_cast<uint8_t>(i);
        all[2 * i + 1] = static_cast<uint8_t>(255 - i);
    }
    int fonts = 0;
    // Fonts of one program stream share it, as in the document's object cache.
    CPdfFontProgramStore programs;
    doc.GetXRef()->ForEachObject([&](int32_t, int32_t, const CHULObjectHandle& value) {
        // The count rises for each dictionary, font or not, but not for other objects, so only the
        // first 64 dictionaries are tried; the enumeration itself runs on.
        if (value.GetType() != PDFOBJ_DICTIONARY || ++fonts > 64)
            return;
        CPDFFont* font = PdfCreateFont(doc.GetXRef(), "F", &programs, 0, value, value, false);
        if (!font)
            return;
        DecodeAll(font, all, sizeof(all));
        DecodeAll(font, data, size < 1024 ? size : 1024);
        RegisterAll(font, data, size < 1024 ? size : 1024);
        // The length is passed by hand because the last of the 8 bytes is a zero, which a string
        // length would leave out.
        DrawGlyphs(font, reinterpret_cast<const uint8_t*>("Ag&\x01\x02\x80\xff\x00"), 8);
        font->GetCharProc('A');
        // Each font is released inside the callback, before the program store it was made with
        // goes out of scope.
        font->Release();
    });
    return 0;
}
