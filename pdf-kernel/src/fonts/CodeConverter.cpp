/*
 * Converts between Unicode and the codes of GBK, Big5 and two Adobe character collections, where
 * the code is a CID. For GBK and Big5 the system's converter is used if it exists; otherwise, and
 * for the collections, lookups go through tables built on first use from resource files and
 * predefined CMaps. Those tables live in one shared converter object guarded by its lock.
 * Throughout, 0 means "no character" or "no code". Helpers for splitting and joining surrogate
 * pairs serve both paths and the run text.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "hul/PdfCodeConverter.h"
#include "hul/PdfPlatform.h"
#include "platform/CodePage.h"

namespace {

constexpr uint32_t kMaxCollectionCid = 0xFFFF;

// Accepts values up to 0x10FFFF except the surrogates, which are halves of a UTF-16 pair and not
// characters.
bool IsUnicodeCharacter(char32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

// Names the collection whose CIDs stand behind a code page. A null result tells TableToUnicode
// that no table exists.
const char* CollectionOfTable(uint32_t codePage)
{
    switch (codePage) {
    case PDFCP_ADOBE_GB1:
    case PDFCP_GBK: return "Adobe-GB1";
    case PDFCP_ADOBE_CNS1:
    case PDFCP_BIG5: return "Adobe-CNS1";
    default: return nullptr;
    }
}

// The bytes of a code as ToUnicode reads it: one byte below 0x100, else two.
std::string CodeBytes(uint32_t code)
{
    if (code < 0x100)
        return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Whether the system converts the code page (iconv has the converter).
bool SystemHasCodePage(uint32_t codePage)
{
    // Each probe converts one letter, once per process, and the answer is kept. Any code page
    // other than GBK gets the Big5 answer, so callers test for these two first.
    static const bool gbk = platform::CodePageToUtf16(PDFCP_GBK, "a").has_value();
    static const bool big5 = platform::CodePageToUtf16(PDFCP_BIG5, "a").has_value();
    return codePage == PDFCP_GBK ? gbk : big5;
}

// One character of UTF-16 text, 0 when the text is not exactly one.
char32_t SingleCharacter(std::u16string_view text)
{
    char32_t values[2];
    // One character takes at most two UTF-16 units. Two separate letters also fit in that length
    // but decode to two values and are refused; a lone surrogate is refused by the check below.
    if (text.empty() || text.size() > 2 || CPdfCodeConverter::ToUnicodeValues(text, 2, values) != 1)
        return 0;
    return IsUnicodeCharacter(values[0]) ? values[0] : 0;
}

std::u16string Utf16Of(char32_t value)
{
    std::u16string text;
    CPdfCodeConverter::AppendUnicodeValues(&value, 1, text);
    return text;
}

}  // namespace

// Returns a table indexed by CID, loaded on first request. The reference stays valid after the
// lock is released, because unordered_map does not move its elements when it grows and a table is
// not changed once loaded.
const std::vector<char32_t>& PdfCidToUnicodeTable(std::string_view collection)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::vector<char32_t>> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto found = tables.find(std::string(collection));
    if (found != tables.end())
        return found->second;
    // The entry is created before the name is checked, so an unknown collection or a file that
    // does not open leaves an empty table, and the file is not tried again.
    std::vector<char32_t>& table = tables[std::string(collection)];
    static const char* const kKnown[] = {"Adobe-GB1", "Adobe-CNS1", "Adobe-Japan1", "Adobe-Korea1"};
    if (std::find(std::begin(kKnown), std::end(kKnown), collection) == std::end(kKnown))
        return table;
    std::ifstream in(PdfResourceFolder() + "CIDToUnicode/" + std::string(collection));
    // The line's position is the CID: the first line is CID 0, the eleventh CID 10. Each line is
    // read as hex, and one without a number gives 0, meaning no character. Reading stops after
    // 65536 lines.
    for (std::string line; std::getline(in, line) && table.size() <= kMaxCollectionCid;)
        table.push_back(static_cast<char32_t>(std::strtoul(line.c_str(), nullptr, 16)));
    return table;
}

CPdfCodeConverter& CPdfCodeConverter::Get()
{
    static CPdfCodeConverter converter;
    return converter;
}

// Builds the tables of a code page on first use. Both callers hold m_lock, which they must, since
// loading changes shared members. Returns null for a code page without tables.
CPdfCodeConverter::CodePageTables* CPdfCodeConverter::TablesOf(uint32_t codePage)
{
    CodePageTables* tables = nullptr;
    const char* cmapName = nullptr;
    switch (codePage) {
    case PDFCP_GBK: tables = &m_gbk; cmapName = "GBK-EUC-H"; break;
    case PDFCP_BIG5: tables = &m_big5; cmapName = "ETen-B5-H"; break;
    case PDFCP_ADOBE_GB1: tables = &m_gb1; break;
    case PDFCP_ADOBE_CNS1: tables = &m_cns1; break;
    default: return nullptr;
    }
    if (tables->loaded)
        return tables;
    // Set before the work starts, so a failed load is not repeated; the tables then stay empty and
    // lookups find nothing.
    tables->loaded = true;
    const std::vector<char32_t>& unicode = PdfCidToUnicodeTable(CollectionOfTable(codePage));
    if (cmapName == nullptr) {
        // The lowest CID of each value.
        for (size_t cid = unicode.size(); cid-- > 1;)
            if (unicode[cid] != 0)
                tables->codeOfUnicode[unicode[cid]] = static_cast<uint32_t>(cid);
        return tables;
    }
    if (!tables->cmap.LoadPredefined(cmapName))
        return tables;
    // The lowest code of each value (codes are visited in ascending order).
    tables->cmap.ForEachCid([&](uint32_t code, uint32_t cid) {
        // Joins the two sources: the CMap gives code to CID, the collection table CID to Unicode.
        // emplace keeps an existing entry, so the first code seen for a value wins.
        if (cid < unicode.size() && unicode[cid] != 0)
            tables->codeOfUnicode.emplace(unicode[cid], code);
    });
    return tables;
}

// Goes from code to CID to Unicode. For GBK and Big5 the CMap supplies the CID; for the Adobe
// collections the code already is the CID. Returns false with *out at 0 when a step finds nothing.
bool CPdfCodeConverter::TableToUnicode(uint32_t codePage, uint32_t code, char32_t* out)
{
    *out = 0;
    const char* collection = CollectionOfTable(codePage);
    if (collection == nullptr)
        return false;
    uint32_t cid = code;
    if (codePage == PDFCP_GBK || codePage == PDFCP_BIG5) {
        // Single bytes are ASCII (the CMaps give them the full-width CIDs).
        if (code < 0x80) {
            *out = code;
            return code != 0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        CodePageTables* tables = TablesOf(codePage);
        cid = code <= 0xFFFF ? tables->cmap.CidOf(code) : 0;
    }
    const std::vector<char32_t>& unicode = PdfCidToUnicodeTable(collection);
    if (cid != 0 && cid < unicode.size() && IsUnicodeCharacter(unicode[cid]))
        *out = unicode[cid];
    return *out != 0;
}

// The reverse lookup, using the map that TablesOf prepared. ASCII is answered first, matching
// TableToUnicode, so single bytes convert the same way in both directions.
bool CPdfCodeConverter::TableFromUnicode(uint32_t codePage, char32_t value, uint32_t* out)
{
    *out = 0;
    if ((codePage == PDFCP_GBK || codePage == PDFCP_BIG5) && value < 0x80) {
        *out = value;
        return value != 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    CodePageTables* tables = TablesOf(codePage);
    if (tables == nullptr || value == 0)
        return false;
    auto found = tables->codeOfUnicode.find(value);
    if (found != tables->codeOfUnicode.end())
        *out = found->second;
    return *out != 0;
}

bool CPdfCodeConverter::ToUnicode(uint32_t codePage, uint32_t code, char32_t* out)
{
    *out = 0;
    if (codePage != PDFCP_GBK && codePage != PDFCP_BIG5)
        return TableToUnicode(codePage, code, out);
    if (!SystemHasCodePage(codePage))
        return TableToUnicode(codePage, code, out);
    if (code == 0 || code > 0xFFFF)
        return false;
    // The converter is told to fail on invalid input instead of substituting, so a replacement
    // character cannot pass for a real mapping.
    const auto text = platform::CodePageToUtf16(codePage, CodeBytes(code), platform::OnInvalid::Fail);
    *out = text ? SingleCharacter(*text) : 0;
    return *out != 0;
}

bool CPdfCodeConverter::FromUnicode(uint32_t codePage, char32_t value, uint32_t* out)
{
    *out = 0;
    if (codePage != PDFCP_GBK && codePage != PDFCP_BIG5)
        return TableFromUnicode(codePage, value, out);
    if (!SystemHasCodePage(codePage))
        return TableFromUnicode(codePage, value, out);
    if (value == 0 || !IsUnicodeCharacter(value))
        return false;
    const auto bytes = platform::Utf16ToCodePage(codePage, Utf16Of(value), platform::OnInvalid::Fail);
    if (!bytes || bytes->empty() || bytes->size() > 2)
        return false;
    // Joins the bytes with the lead byte on top, the inverse of CodeBytes: B0 A1 gives 0xB0A1.
    // Results longer than two bytes were refused above, as these codes hold at most 16 bits.
    for (char byte : *bytes)
        *out = (*out << 8) | static_cast<uint8_t>(byte);
    return *out != 0;
}

// Exchanges the two bytes of a code: 0xA1B0 gives 0xB0A1. Values that do not fit two bytes give 0.
uint32_t CPdfCodeConverter::MapSwappedCode(uint32_t code)
{
    return code > 0xFFFF ? 0 : ((code & 0xFF) << 8) | (code >> 8);
}

bool CPdfCodeConverter::IsMappedCode(uint32_t code)
{
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    // The ranges of GBK lead and trail bytes; 0x7F is not used as a trail. A code above 0xFFFF has
    // a lead above 0xFE and fails here too. This cheap test spares the conversion for codes that
    // cannot be valid.
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return false;
    char32_t value = 0;
    return ToUnicode(PDFCP_GBK, code, &value);
}

// Decodes UTF-16 into at most maximum values and returns how many were written. Pairs are joined,
// D840 DC00 giving 0x20000, but a lone surrogate is passed through, so callers that need real
// characters must check.
size_t CPdfCodeConverter::ToUnicodeValues(std::u16string_view text, size_t maximum, char32_t* out)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size() && count < maximum; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out[count++] = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else {
            out[count++] = unit;
        }
    }
    return count;
}

void CPdfCodeConverter::AppendUnicodeValues(const char32_t* values, size_t count, std::u16string& text)
{
    for (size_t i = 0; i < count; ++i) {
        const char32_t value = values[i];
        // Zeros and invalid values are skipped, so the text may receive fewer characters than
        // count.
        if (value == 0 || !IsUnicodeCharacter(value))
            continue;
        if (value < 0x10000) {
            text += static_cast<char16_t>(value);
        } else {
            // Splits a value above 0xFFFF into a pair: 0x20000 less 0x10000 is 0x10000, whose
            // upper bits give D840 and lower ten bits DC00.
            text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
    }
}

int32_t CPdfCodeConverter::BuildRunText(const CPdfRunValueBuffer& buffer, std::u16string& text)
{
    const std::vector<char32_t>& values = buffer.GetValues();
    // All values are checked before anything is appended, so on -1 the text is unchanged. Zeros
    // are allowed and add nothing.
    if (!std::all_of(values.begin(), values.end(), [](char32_t v) { return v == 0 || IsUnicodeCharacter(v); }))
        return -1;
    const size_t before = text.size();
    AppendUnicodeValues(values.data(), values.size(), text);
    // Counts UTF-16 units, not values: 0x41, 0 and 0x20000 add three units.
    return static_cast<int32_t>(text.size() - before);
}

// A null pointer and a failed conversion both give an empty string, so callers cannot tell failure
// from empty input.
std::u16string CPdfCodeConverter::Convert(const char* bytes, unsigned codePage)
{
    if (bytes == nullptr)
        return {};
    if (codePage == PDFCP_ANSI)
        return platform::AnsiToUtf16(bytes).value_or(std::u16string());
    return platform::CodePageToUtf16(codePage, bytes).value_or(std::u16string());
}
