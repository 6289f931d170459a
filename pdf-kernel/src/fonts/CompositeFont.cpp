/*
 * Loads a composite font from its dictionary and decodes string bytes with it. LoadComposite sets
 * up the CMap, CID widths, glyph map, collection name and ToUnicode map; broken or absent parts
 * fall back to defaults instead of failing the font. DecodeComposite, which needs that setup,
 * turns bytes into a code, the code into a CID, and the CID into a glyph and its advance, then
 * tries several sources for Unicode in a fixed order. Widths are kept in thousandths and divided
 * by 1000 when handed out.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "hul/PdfCodeConverter.h"
#include "hul/PdfFont.h"
#include "hul/PdfNames.h"
#include "hul/PdfPlatform.h"
#include "platform/CodePage.h"

namespace {

constexpr uint32_t kMaxCid = 0xFFFF;
constexpr size_t kMaxCidMetricEntries = 1u << 16;

// Any type other than string gives an empty result, which lets callers join the parts without
// checks.
std::string StringOf(const CHULObjectHandle& value)
{
    return value.GetType() == PDFOBJ_STRING ? value.GetStringBytes() : std::string();
}

}  // namespace

// Returns true in all cases: an encoding that is absent or cannot be loaded is replaced by the
// horizontal identity map, so m_cmap is set whenever DecodeComposite runs.
bool CPDFFont::LoadComposite()
{
    const CHULObjectHandle base = m_dict.DictGet(PdfNames::BaseFont);
    m_baseName = base.GetType() == PDFOBJ_NAME && base.GetName() ? base.GetName() : "";
    m_cmap = std::make_unique<CPdfCMap>();
    CHULObjectHandle encoding = m_dict.DictGet(PdfNames::Encoding);
    if (encoding.GetType() == PDFOBJ_NAME && encoding.GetName()) {
        // The requested name is kept even if its map does not load, because the tests below for
        // Unicode and GBK encodings go by the name.
        m_encodingName = encoding.GetName();
        if (!m_cmap->LoadPredefined(m_encodingName))
            *m_cmap = CPdfCMap::Identity(false);
    } else if (encoding.GetType() == PDFOBJ_STREAM) {
        if (!m_cmap->Parse(PdfReadStreamText(encoding)))
            *m_cmap = CPdfCMap::Identity(false);
        m_encodingName = m_cmap->GetName();
    } else {
        *m_cmap = CPdfCMap::Identity(false);
        m_encodingName = "Identity-H";
    }
    // With names such as UniGB-UCS2-H the character code itself is the Unicode value, which
    // DecodeComposite uses when ToUnicode gives nothing.
    m_unicodeCodes = m_encodingName.rfind("Uni", 0) == 0 &&
                     (m_encodingName.find("UCS2") != std::string::npos ||
                      m_encodingName.find("UTF16") != std::string::npos);

    CHULObjectHandle descendants = m_dict.DictGet(PdfNames::DescendantFonts);
    CHULObjectHandle cidFont =
        descendants.GetType() == PDFOBJ_ARRAY && descendants.ArrayGetCount() > 0 ? descendants.ArrayGetAt(0)
                                                                                 : CHULObjectHandle();
    // Without a usable descendant dictionary this whole part is skipped: no widths or glyph map
    // are read, and decoding works with the defaults.
    if (cidFont.GetType() == PDFOBJ_DICTIONARY) {
        CHULObjectHandle subtype = cidFont.DictGet(PdfNames::Subtype);
        if (subtype.GetType() == PDFOBJ_NAME && subtype.GetName() == std::string_view("CIDFontType2"))
            m_type = PDFFONT_CIDTRUETYPE;
        else if (subtype.GetType() == PDFOBJ_NAME && subtype.GetName() == std::string_view("CIDFontType0"))
            m_type = PDFFONT_CIDTYPE0;
        LoadDescriptor(cidFont.DictGet(PdfNames::FontDescriptor));
        LoadProgram();
        // Registry "Adobe" and Ordering "GB1" join to "Adobe-GB1", the form of name that
        // PdfCidToUnicodeTable knows.
        CHULObjectHandle info = cidFont.DictGet(PdfNames::CIDSystemInfo);
        if (info.GetType() == PDFOBJ_DICTIONARY)
            m_collection = StringOf(info.DictGet(PdfNames::Registry)) + "-" + StringOf(info.DictGet(PdfNames::Ordering));
        LoadCidWidths(cidFont);
        CHULObjectHandle gidMap = cidFont.DictGet(PdfNames::CIDToGIDMap);
        if (gidMap.GetType() == PDFOBJ_STREAM) {
            // Two big-endian bytes for each CID, hence a limit of 131072 bytes. Bytes 00 05 at
            // offset 6 map CID 3 to glyph 5. For any other type, a name included, m_cidToGid stays
            // empty and the CID serves as the glyph.
            std::string bytes = PdfReadStreamText(gidMap, 2 * (kMaxCid + 1));
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                m_cidToGid.push_back(static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                                           static_cast<uint8_t>(bytes[i + 1])));
        }
    }
    if (m_collection.empty() && !m_cmap->GetOrdering().empty())
        m_collection = "Adobe-" + m_cmap->GetOrdering();
    if (m_familyName.empty()) {
        std::string stripped = m_baseName;
        StripSubsetTag(stripped);
        // Cuts the name at the first comma or hyphen, so "Song,Bold" gives "Song". Without either,
        // find_first_of returns npos and the whole name is kept.
        m_familyName = stripped.substr(0, stripped.find_first_of(",-"));
    }
    std::string stripped = m_baseName;
    StripSubsetTag(stripped);
    // Turns on the last fallback in DecodeComposite, which reads the raw bytes as GBK.
    m_legacyGbk = m_encodingName.rfind("GBK", 0) == 0 || PdfIsLegacyGBKFont(stripped.c_str());
    LoadToUnicode();
    return true;
}

// Accepts a predefined map's name or an embedded stream. m_toUnicode is set just when the map
// loads and holds Unicode values, so DecodeComposite need test only the pointer; m_hasToUnicode
// records that the key exists, whether or not its map is usable.
void CPDFFont::LoadToUnicode()
{
    CHULObjectHandle toUnicode = m_dict.DictGet(PdfNames::ToUnicode);
    m_hasToUnicode = m_dict.DictHasKey(PdfNames::ToUnicode);
    if (toUnicode.GetType() == PDFOBJ_NAME && toUnicode.GetName()) {
        auto map = std::make_unique<CPdfCMap>();
        if (map->LoadPredefined(toUnicode.GetName()) && map->HasUnicode())
            m_toUnicode = std::move(map);
        return;
    }
    if (toUnicode.GetType() != PDFOBJ_STREAM)
        return;
    auto map = std::make_unique<CPdfCMap>();
    if (map->Parse(PdfReadStreamText(toUnicode)) && map->HasUnicode())
        m_toUnicode = std::move(map);
}

// Reads the default and per-CID metrics. A default that is missing or not finite leaves the member
// at its earlier value, and DW2 is taken as a whole or not at all.
void CPDFFont::LoadCidWidths(const CHULObjectHandle& cidFont)
{
    CHULObjectHandle dw = cidFont.DictGet(PdfNames::DW);
    if (dw.IsNumber() && std::isfinite(dw.GetNumber()))
        m_defaultWidth = dw.GetNumber();
    CHULObjectHandle dw2 = cidFont.DictGet(PdfNames::DW2);
    if (dw2.GetType() == PDFOBJ_ARRAY && dw2.ArrayGetCount() == 2 && std::isfinite(dw2.ArrayGetAt(0).GetNumber()) &&
        std::isfinite(dw2.ArrayGetAt(1).GetNumber())) {
        m_defaultOriginY = dw2.ArrayGetAt(0).GetNumber();
        m_defaultVertical = dw2.ArrayGetAt(1).GetNumber();
    }

    // W: c [w ...] or c_first c_last w. W2: c [w1y vx vy ...] or c_first c_last w1y vx vy.
    auto load = [](const CHULObjectHandle& array, size_t group, std::map<uint32_t, CidMetric>* out) {
        // Entries are keyed by first CID and hold the last CID and a value. For W, [10 [500 600]
        // 20 30 700] gives 500 to CID 10, 600 to CID 11 and 700 to CIDs 20 to 30.
        if (array.GetType() != PDFOBJ_ARRAY)
            return;
        int32_t n = array.ArrayGetCount();
        for (int32_t i = 0; i < n && out->size() < kMaxCidMetricEntries;) {
            CHULObjectHandle first = array.ArrayGetAt(i);
            // An entry of the wrong type ends the reading, since its length is unknown and the
            // following numbers could not be assigned to CIDs.
            if (first.GetType() != PDFOBJ_INTEGER || i + 1 >= n)
                break;
            int64_t cid = first.GetInteger();
            CHULObjectHandle next = array.ArrayGetAt(i + 1);
            if (next.GetType() == PDFOBJ_ARRAY) {
                int32_t count = next.ArrayGetCount();
                for (int32_t k = 0; k + static_cast<int32_t>(group) <= count; k += static_cast<int32_t>(group)) {
                    // Just the first number of each group is kept. For W2 that is the vertical
                    // advance: 7 [-900 500 880] stores -900 for CID 7, and the two position
                    // numbers are passed over.
                    double value = next.ArrayGetAt(k).GetNumber();
                    int64_t at = cid + k / static_cast<int32_t>(group);
                    if (at >= 0 && at <= kMaxCid && std::isfinite(value) && out->size() < kMaxCidMetricEntries)
                        (*out)[static_cast<uint32_t>(at)] = {static_cast<uint32_t>(at), value};
                }
                i += 2;
            } else if (next.GetType() == PDFOBJ_INTEGER && i + 2 < n) {
                int64_t last = next.GetInteger();
                double value = array.ArrayGetAt(i + 2).GetNumber();
                if (cid >= 0 && cid <= last && last <= kMaxCid && std::isfinite(value))
                    (*out)[static_cast<uint32_t>(cid)] = {static_cast<uint32_t>(last), value};
                // Skips first, last and the group: 3 numbers for W, 5 for W2.
                i += 2 + static_cast<int32_t>(group);
            } else {
                break;
            }
        }
    };
    load(cidFont.DictGet(PdfNames::W), 1, &m_cidWidths);
    load(cidFont.DictGet(PdfNames::W2), 3, &m_cidVerticals);
}

// Gives default width, vertical origin and vertical advance with 1000 scaled to 1.0. For a font
// that is not composite it returns false and leaves out untouched.
bool CPDFFont::GetSizeValues(double out[3]) const
{
    if (!IsComposite())
        return false;
    out[0] = m_defaultWidth / 1000;
    out[1] = m_defaultOriginY / 1000;
    out[2] = m_defaultVertical / 1000;
    return true;
}

// Finds the range with the highest start not above the CID, then checks its end; a CID in no range
// gets the default. The result is still in thousandths.
double CPDFFont::GetCidWidth(uint32_t cid) const
{
    auto it = m_cidWidths.upper_bound(cid);
    if (it != m_cidWidths.begin() && cid <= std::prev(it)->second.last)
        return std::prev(it)->second.value;
    return m_defaultWidth;
}

// Decodes one character and returns false just when no bytes are left. unicodeCount and vertical
// are not reset here, so the caller must pass a fresh out; an old count would suppress the
// fallbacks.
bool CPDFFont::DecodeComposite(const uint8_t* bytes, size_t length, PdfDecodedChar* out) const
{
    uint32_t code = 0;
    out->bytes = m_cmap->NextCode(bytes, length, &code);
    if (out->bytes == 0)
        return false;
    out->code = code;
    uint32_t cid = m_cmap->CidOf(code);
    // A CID beyond the end of the glyph map gives glyph 0. Other font types receive the CID itself
    // as glyphId.
    if (m_type == PDFFONT_CIDTRUETYPE)
        out->glyphId = m_cidToGid.empty() ? static_cast<int32_t>(cid)
                                          : (cid < m_cidToGid.size() ? m_cidToGid[cid] : 0);
    else
        out->glyphId = static_cast<int32_t>(cid);
    out->advance = GetCidWidth(cid) / 1000;
    if (m_cmap->IsVertical()) {
        double vertical = m_defaultVertical;
        auto it = m_cidVerticals.upper_bound(cid);
        if (it != m_cidVerticals.begin() && cid <= std::prev(it)->second.last)
            vertical = std::prev(it)->second.value;
        out->vertical = vertical / 1000;
    }
    // Sources are tried from most to least specific: the font's own ToUnicode map, the code
    // itself, the collection's table, then GBK. Each later step runs just while unicodeCount is 0.
    // If all fail the character still decodes, without Unicode.
    if (m_toUnicode)
        out->unicodeCount = static_cast<int>(m_toUnicode->UnicodeOf(code, out->unicode));
    if (out->unicodeCount == 0 && m_unicodeCodes && code != 0) {
        out->unicode[0] = code;
        out->unicodeCount = 1;
    }
    if (out->unicodeCount == 0 && !m_collection.empty()) {
        const std::vector<char32_t>& table = PdfCidToUnicodeTable(m_collection);
        if (cid < table.size() && table[cid] != 0) {
            out->unicode[0] = table[cid];
            out->unicodeCount = 1;
        }
    }
    if (out->unicodeCount == 0 && m_legacyGbk) {
        std::string_view raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(out->bytes));
        // Uses the raw bytes and not the CID, because the CID may come from the identity fallback
        // and say nothing about the text. A result other than one UTF-16 unit is dropped.
        auto text = platform::CodePageToUtf16(936, raw, platform::OnInvalid::Fail);
        if (text && text->size() == 1) {
            out->unicode[0] = (*text)[0];
            out->unicodeCount = 1;
        }
    }
    return true;
}
