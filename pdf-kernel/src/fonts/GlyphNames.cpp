/*
 * Translates between glyph names, character codes and Unicode values, working from constant tables
 * in FontTablesData. Name to code and Unicode to name are hash maps built on first use under a
 * once flag, after which they are only read, so the one shared const instance can serve several
 * threads. Name to Unicode needs no map: the name loses its suffix, is cut into components, and
 * each component goes through the sorted glyph list and then the spelled-out hexadecimal forms.
 * The maps point into the constant tables and copy no text.
 */
#include <algorithm>
#include <cstring>
#include <mutex>

#include "fonts/FontTablesData.h"
#include "hul/PdfFontTables.h"

namespace {

const char* const* EncodingTable(PdfEncodingId encoding)
{
    switch (encoding) {
    case PDFENC_STANDARD: return FontTablesData::kStandard;
    case PDFENC_MACROMAN: return FontTablesData::kMacRoman;
    case PDFENC_WINANSI: return FontTablesData::kWinAnsi;
    case PDFENC_SYMBOL: return FontTablesData::kSymbol;
    case PDFENC_ZAPFDINGBATS: return FontTablesData::kZapfDingbats;
    }
    return nullptr;
}

bool IsSurrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// Upper-case hexadecimal digits only, as glyph names spell them.
bool ParseUpperHex(std::string_view text, uint32_t* value)
{
    // There is no overflow check, so callers must keep the text to eight digits; those here pass
    // at most six. Empty text would succeed with 0.
    uint32_t v = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            v = v * 16 + static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
    }
    *value = v;
    return true;
}

// The Unicode values of one component of a glyph name into out[0..room).
size_t ComponentUnicode(std::string_view part, char32_t* out, size_t room)
{
    const FontTablesData::GlyphUnicode* first = FontTablesData::kGlyphList;
    const FontTablesData::GlyphUnicode* last = first + FontTablesData::kGlyphListSize;
    // The binary search relies on the list being in byte order, which is how string_view compares.
    auto it = std::lower_bound(first, last, part, [](const FontTablesData::GlyphUnicode& e, std::string_view n) {
        return std::string_view(FontTablesData::GlyphListName(e)) < n;
    });
    if (it != last && part == FontTablesData::GlyphListName(*it)) {
        size_t n = std::min<size_t>(it->count, room);
        std::copy_n(it->values, n, out);
        return n;
    }
    // One or more groups of four digits: "uni00410042" gives 0x41 and 0x42. A single bad digit or
    // surrogate rejects the whole component.
    if (part.size() >= 7 && part.substr(0, 3) == "uni" && (part.size() - 3) % 4 == 0) {
        char32_t values[kPdfMaxUnicodePerCode];
        size_t n = 0;
        for (size_t i = 3; i < part.size(); i += 4) {
            uint32_t v = 0;
            if (!ParseUpperHex(part.substr(i, 4), &v) || IsSurrogate(v))
                return 0;
            // Groups beyond the limit are dropped but still parsed, so a bad one late in the name
            // still rejects it.
            if (n < kPdfMaxUnicodePerCode)
                values[n++] = v;
        }
        n = std::min(n, room);
        std::copy_n(values, n, out);
        return n;
    }
    // Four to six digits after the u, so "u1F600" gives 0x1F600. Six digits can exceed the last
    // code point, hence the range test.
    if (part.size() >= 5 && part.size() <= 7 && part[0] == 'u') {
        uint32_t v = 0;
        if (!ParseUpperHex(part.substr(1), &v) || IsSurrogate(v) || v > 0x10FFFF || room == 0)
            return 0;
        out[0] = v;
        return 1;
    }
    return 0;
}

}  // namespace

CPdfGlyphNameTables::CPdfGlyphNameTables() = default;

const std::unordered_map<std::string_view, int>& CPdfGlyphNameTables::Codes(PdfEncodingId encoding) const
{
    // The encoding indexes both arrays unchecked, so callers must validate it first, as CodeOf
    // does.
    std::call_once(m_codesMade[encoding], [this, encoding] {
        const char* const* table = EncodingTable(encoding);
        // Assignment overwrites, so a name found at codes 160 and 32 is left with 32.
        std::unordered_map<std::string_view, int>& codes = m_codes[encoding];
        for (int code = 255; code >= 0; --code)  // the lowest code wins
            if (table[code])
                codes[table[code]] = code;
    });
    return m_codes[encoding];
}

const char* CPdfGlyphNameTables::GlyphName(PdfEncodingId encoding, uint8_t code) const
{
    const char* const* table = EncodingTable(encoding);
    return table ? table[code] : nullptr;
}

int CPdfGlyphNameTables::CodeOf(PdfEncodingId encoding, std::string_view glyph) const
{
    if (encoding < 0 || encoding >= kPdfEncodingCount)
        return -1;
    const std::unordered_map<std::string_view, int>& codes = Codes(encoding);
    auto it = codes.find(glyph);
    return it == codes.end() ? -1 : it->second;
}

int CPdfGlyphNameTables::EncodingByName(std::string_view name)
{
    if (name == "StandardEncoding")
        return PDFENC_STANDARD;
    if (name == "MacRomanEncoding")
        return PDFENC_MACROMAN;
    if (name == "WinAnsiEncoding")
        return PDFENC_WINANSI;
    return -1;
}

size_t CPdfGlyphNameTables::UnicodeOf(std::string_view glyph, char32_t* out) const
{
    // "f_i.alt" becomes "f_i" and yields the values of f and i; ".notdef" becomes empty and yields
    // 0.
    glyph = glyph.substr(0, glyph.find('.'));
    size_t count = 0;
    while (!glyph.empty() && count < kPdfMaxUnicodePerCode) {
        size_t cut = glyph.find('_');
        // An unknown component adds nothing, and the ones after it still count.
        count += ComponentUnicode(glyph.substr(0, cut), out + count, kPdfMaxUnicodePerCode - count);
        if (cut == std::string_view::npos)
            break;
        glyph.remove_prefix(cut + 1);
    }
    return count;
}

const char* CPdfGlyphNameTables::NameOf(char32_t value) const
{
    std::call_once(m_namesMade, [this] {
        for (size_t i = 0; i < FontTablesData::kGlyphListSize; ++i) {
            const FontTablesData::GlyphUnicode& entry = FontTablesData::kGlyphList[i];
            // A name standing for a sequence cannot be the answer for a single value.
            if (entry.count != 1)
                continue;
            auto [it, added] = m_names.emplace(entry.values[0], FontTablesData::GlyphListName(entry));
            // The first name in list order is kept, unless it starts with "afii"; then the next
            // name for the value replaces it.
            if (!added && std::strncmp(it->second, "afii", 4) == 0)
                it->second = FontTablesData::GlyphListName(entry);
        }
    });
    auto it = m_names.find(value);
    return it == m_names.end() ? nullptr : it->second;
}

const CPdfGlyphNameTables* GetGlyphNameTables()
{
    static const CPdfGlyphNameTables tables;
    return &tables;
}
