// pdfprobe chars and runs: the text-run records of a page, glyph by glyph
// (origin and device box) or run by run (text, font, sizes, box).
#include <cstdio>
#include <string>

#include "content/ContentStream.h"
#include "hul/Document.h"
#include "hul/PdfFontTables.h"
#include "writer/TextRunList.h"

namespace {

// Encodes by hand, one code point at a time. A surrogate without its partner is not dropped or
// rejected: it falls into the three-byte branch as it stands.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one code point. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, and the extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the bitwise operators, so no brackets are needed.
            // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Fills the caller's list and returns false only for a page number out of range, which both
// callers turn into exit status 2.
bool CollectRuns(CDLDoc* doc, int32_t pageNumber, CPdfTextRunList* list)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return false;
    // Lives across the RunTextRuns call and ends with this function, before the callers read the
    // list.
    CPdfFontTables tables;  // the standard fonts' widths
    doc->GetPageAt(pageNumber - 1)->RunTextRuns(list);
    return true;
}

}  // namespace

// Prints the glyphs in list order, run after run. Of a glyph's unicode array only the first entry
// is shown, and the vertical flag is the run's, repeated for each of its glyphs.
int ShowChars(CDLDoc* doc, int32_t pageNumber)
{
    CPdfTextRunList list;
    if (!CollectRuns(doc, pageNumber, &list))
        return 2;
    for (const CSLTextRunRecord* run = list.First(); run != nullptr; run = run->next)
        for (const CSLGlyphRecord* glyph = run->glyphs; glyph != nullptr; glyph = glyph->next)
            std::printf("char U+%04X origin %.3f %.3f box %.3f %.3f %.3f %.3f vertical=%d\n", glyph->unicode[0],
                        glyph->x, glyph->y, glyph->box[0], glyph->box[1], glyph->box[2], glyph->box[3], run->vertical);
    return 0;
}

// Prints two lines for each run, the measurements and then the text.
int ShowRuns(CDLDoc* doc, int32_t pageNumber)
{
    CPdfTextRunList list;
    if (!CollectRuns(doc, pageNumber, &list))
        return 2;
    for (const CSLTextRunRecord* run = list.First(); run != nullptr; run = run->next) {
        // The count is found by walking the glyph chain, so it can differ from the length of the
        // run's text.
        int32_t glyphs = 0;
        for (const CSLGlyphRecord* glyph = run->glyphs; glyph != nullptr; glyph = glyph->next)
            ++glyphs;
        std::printf("run font=%s base=%s size=%.3f,%.3f render=%d fill=%06x vertical=%d glyphs=%d box %.3f %.3f %.3f "
                    "%.3f\n",
                    Utf8(run->fontName).c_str(), run->baseName.c_str(), run->fontSizeX, run->fontSizeY,
                    run->renderMode, run->fillColor, run->vertical, glyphs, run->box[0], run->box[1], run->box[2],
                    run->box[3]);
        // The text has a line to itself because it may hold spaces, which would blur the fields
        // above.
        std::printf("  text %s\n", Utf8(run->text).c_str());
    }
    return 0;
}
