/*
 * Turns PDF font dictionaries into font objects and decodes the bytes of shown text into
 * characters. PdfCreateFont picks the font type from the subtype and loads a Type0 font through
 * LoadComposite, any other through LoadSimple. LoadSimple reads the descriptor, program, encoding,
 * widths and glyph ids in that order, because later steps use what earlier ones stored.
 * LoadDecodedFacts runs last and, for a font without a CMap, builds a table of 256 finished
 * characters, which Decode then copies from. Fonts are reference counted and delete themselves on
 * the last Release.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>
#include <string_view>
#include <type_traits>

#include "fonts/FontProgram.h"
#include "hul/PdfFont.h"
#include "hul/PdfNames.h"

namespace {

// The view borrows the characters GetName points at and owns nothing. Any other type, or a null
// name, gives an empty view.
std::string_view NameText(const CHULObjectHandle& value)
{
    if (value.GetType() != PDFOBJ_NAME)
        return {};
    const char* name = value.GetName();
    return name ? std::string_view(name) : std::string_view();
}

// A name, or the text of a string.
std::string NameOrString(const CHULObjectHandle& value)
{
    if (value.GetType() == PDFOBJ_NAME)
        return std::string(NameText(value));
    if (value.GetType() == PDFOBJ_STRING)
        return value.GetStringBytes();
    return {};
}

// The match is exact and minds case. Type0 is not listed because PdfCreateFont handles it before
// calling here, and PDFFONT_UNKNOWN makes that function return null.
PdfFontType SimpleType(std::string_view subtype)
{
    if (subtype == "Type1")
        return PDFFONT_TYPE1;
    if (subtype == "MMType1")
        return PDFFONT_MMTYPE1;
    if (subtype == "Type3")
        return PDFFONT_TYPE3;
    if (subtype == "TrueType")
        return PDFFONT_TRUETYPE;
    return PDFFONT_UNKNOWN;
}

}  // namespace

CPDFFont::~CPDFFont() = default;

int32_t CPDFFont::Release()
{
    // The count is kept in a local because m_refCount may not be read once the object has deleted
    // itself.
    int32_t left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

bool CPDFFont::IsBold() const
{
    return m_bold;
}

bool CPDFFont::IsSubset() const
{
    // A tag is present when stripping it from a copy makes the name shorter.
    std::string stripped = m_baseName;
    StripSubsetTag(stripped);
    return stripped.size() != m_baseName.size();
}

// Null stands for a code without a name. The pointer leads into m_glyphNames, so it must not
// outlive the font.
const char* CPDFFont::GetGlyphName(uint8_t code) const
{
    return m_glyphNames[code].empty() ? nullptr : m_glyphNames[code].c_str();
}

void CPDFFont::LoadDescriptor(const CHULObjectHandle& descriptor)
{
    if (descriptor.GetType() != PDFOBJ_DICTIONARY)
        return;
    CHULObjectHandle flags = descriptor.DictGet(PdfNames::Flags);
    if (flags.GetType() == PDFOBJ_INTEGER)
        m_flags = static_cast<uint32_t>(flags.GetInteger());
    m_fontName = std::string(NameText(descriptor.DictGet(PdfNames::FontName)));
    m_familyName = NameOrString(descriptor.DictGet(PdfNames::FontFamily));
    m_ascent = descriptor.DictGet(PdfNames::Ascent).GetNumber();
    m_descent = descriptor.DictGet(PdfNames::Descent).GetNumber();
    // The keys are tried in this order and the first usable one ends the search. DictGetRaw leaves
    // a reference unresolved, so the object number can be taken from it before DictGet fetches the
    // stream.
    for (PdfNameAtom key : {PdfNames::FontFile, PdfNames::FontFile2, PdfNames::FontFile3}) {
        CHULObjectHandle file = descriptor.DictGetRaw(key);
        if (file.GetType() == PDFOBJ_REFERENCE) {
            m_fontFileObjNum = file.GetRefObjNum();
            m_fontFileGenNum = file.GetRefGenNum();
            m_fontFileIsRef = true;
            m_fontFile = descriptor.DictGet(key);
            break;
        }
        // A value that is already a stream must carry its own object number. A direct stream is
        // passed over and the next key is tried.
        if (file.GetType() == PDFOBJ_STREAM && file.IsIndirect()) {
            m_fontFileObjNum = file.GetObjNum();
            m_fontFileGenNum = file.GetGenNum();
            m_fontFile = file;
            break;
        }
    }
}

// Fills m_glyphNames in two layers, first a base encoding for all 256 codes and then the
// Differences entries over it. It reads m_baseName, m_flags, m_type and m_program, so these must
// be loaded first, and LoadWidths depends on the names it leaves.
void CPDFFont::LoadEncoding(const CHULObjectHandle& encoding)
{
    const CPdfGlyphNameTables* tables = GetGlyphNameTables();
    std::string stripped = m_baseName;
    StripSubsetTag(stripped);
    const PdfStdFontRecord* standard = PdfFindStdFont(stripped);

    // The base: a named encoding, else the standard font's own, else Standard
    // for fonts that are not symbolic.
    int base = -1;
    if (encoding.GetType() == PDFOBJ_NAME) {
        m_encodingName = std::string(NameText(encoding));
        // A negative result counts as no base, so an unknown encoding name still reaches the
        // fallbacks below.
        base = CPdfGlyphNameTables::EncodingByName(m_encodingName);
    } else if (encoding.GetType() == PDFOBJ_DICTIONARY) {
        m_encodingName = std::string(NameText(encoding.DictGet(PdfNames::BaseEncoding)));
        base = CPdfGlyphNameTables::EncodingByName(m_encodingName);
    }
    // The names come straight from the program here and base stays negative. The next test
    // therefore asks about the built-in encoding again, or Standard would overwrite these names.
    if (base < 0 && m_program && m_program->HasBuiltinEncoding()) {
        for (int code = 0; code < 256; ++code) {
            uint32_t glyph = m_program->BuiltinGlyph(static_cast<uint8_t>(code));
            m_glyphNames[static_cast<size_t>(code)] = glyph ? m_program->NameOfGlyph(glyph) : "";
        }
    } else if (base < 0 && standard) {
        base = standard->encoding;
    }
    // Symbolic and Type3 fonts get no Standard names, so without another base their codes keep
    // what they have until Differences names them.
    if (base < 0 && !(m_flags & PDFFONTFLAG_SYMBOLIC) && m_type != PDFFONT_TYPE3 &&
        !(m_program && m_program->HasBuiltinEncoding()))
        base = PDFENC_STANDARD;
    if (base >= 0) {
        for (int code = 0; code < 256; ++code) {
            const char* glyph = tables->GlyphName(static_cast<PdfEncodingId>(base), static_cast<uint8_t>(code));
            m_glyphNames[code] = glyph ? glyph : "";
        }
    }
    if (encoding.GetType() != PDFOBJ_DICTIONARY)
        return;
    CHULObjectHandle differences = encoding.DictGet(PdfNames::Differences);
    if (differences.GetType() != PDFOBJ_ARRAY)
        return;
    // Starting at 256 drops names that come before the first number. An array of 65 /A /B 200 /x
    // names codes 65, 66 and 200.
    int64_t code = 256;
    for (int32_t i = 0, n = differences.ArrayGetCount(); i < n; ++i) {
        CHULObjectHandle item = differences.ArrayGetAt(i);
        if (item.GetType() == PDFOBJ_INTEGER) {
            code = item.GetInteger();
        } else if (item.GetType() == PDFOBJ_NAME) {
            // Numbers outside 0 to 255 write nothing, but a negative one still counts up: after
            // -1, the first name is dropped and the second lands on code 0.
            if (code >= 0 && code < 256)
                m_glyphNames[static_cast<size_t>(code)] = std::string(NameText(item));
            if (code < 256)
                ++code;
        }
    }
}

// Each code starts with MissingWidth, or 0 without a descriptor. A Widths array then overrides it,
// and only a font without that array takes the metrics of a standard font.
void CPDFFont::LoadWidths()
{
    CHULObjectHandle descriptor = m_dict.DictGet(PdfNames::FontDescriptor);
    double missing = descriptor.GetType() == PDFOBJ_DICTIONARY
                         ? descriptor.DictGet(PdfNames::MissingWidth).GetNumber()
                         : 0;
    m_widths.fill(missing);
    CHULObjectHandle widths = m_dict.DictGet(PdfNames::Widths);
    if (widths.GetType() == PDFOBJ_ARRAY) {
        CHULObjectHandle firstValue = m_dict.DictGet(PdfNames::FirstChar);
        CHULObjectHandle lastValue = m_dict.DictGet(PdfNames::LastChar);
        int64_t first = firstValue.GetType() == PDFOBJ_INTEGER ? firstValue.GetInteger() : 0;
        int64_t last = lastValue.GetType() == PDFOBJ_INTEGER ? lastValue.GetInteger() : 255;
        if (first < 0 || first > 255)
            return;
        // Capping the last code keeps first + i inside the table. With FirstChar 32, LastChar 300
        // and 240 entries, last becomes 255 and count is the smaller of 240 and 224, so the final
        // write goes to code 255.
        last = std::min<int64_t>(last, 255);
        int64_t count = std::min<int64_t>(widths.ArrayGetCount(), last - first + 1);
        for (int64_t i = 0; i < count; ++i) {
            CHULObjectHandle w = widths.ArrayGetAt(static_cast<int32_t>(i));
            // An entry that is not a finite number leaves the missing width in place.
            if (w.IsNumber() && std::isfinite(w.GetNumber()))
                m_widths[static_cast<size_t>(first + i)] = w.GetNumber();
        }
        // Even an empty or short Widths array ends the search here.
        return;
    }
    std::string stripped = m_baseName;
    StripSubsetTag(stripped);
    const PdfStdFontRecord* standard = PdfFindStdFont(stripped);
    if (!standard || !standard->widths)
        return;
    for (size_t code = 0; code < 256; ++code) {
        if (m_glyphNames[code].empty())
            continue;
        // Standard metrics are looked up by glyph name, which is why LoadEncoding has to run
        // first. A negative result keeps the missing width.
        int w = standard->widths->Width(m_glyphNames[code]);
        if (w >= 0)
            m_widths[code] = w;
    }
}

bool CPDFFont::LoadSimple()
{
    m_baseName = std::string(NameText(m_dict.DictGet(PdfNames::BaseFont)));
    CHULObjectHandle descriptor = m_dict.DictGet(PdfNames::FontDescriptor);
    LoadDescriptor(descriptor);
    if (m_familyName.empty()) {
        std::string stripped = m_baseName.empty() ? m_fontName : m_baseName;
        StripSubsetTag(stripped);
        // The family is the name up to the first comma or hyphen, so "Arial,Bold" gives "Arial".
        // With neither present, the whole name is taken.
        m_familyName = stripped.substr(0, stripped.find_first_of(",-"));
    }
    if (m_type == PDFFONT_TYPE3) {
        CHULObjectHandle matrix = m_dict.DictGet(PdfNames::FontMatrix);
        if (matrix.GetType() == PDFOBJ_ARRAY && matrix.ArrayGetCount() == 6) {
            std::array<double, 6> m{};
            for (int32_t i = 0; i < 6; ++i)
                m[static_cast<size_t>(i)] = matrix.ArrayGetAt(i).GetNumber();
            // A matrix with a zero determinant is refused and m_matrix stays as it was. An
            // infinite or NaN value among the first four also makes the determinant non-finite, so
            // only the last two need their own tests.
            double det = m[0] * m[3] - m[1] * m[2];
            if (std::isfinite(det) && det != 0 && std::isfinite(m[4]) && std::isfinite(m[5]))
                m_matrix = m;
        }
        LoadType3Extents();
    } else {
        LoadProgram();
    }
    LoadToUnicode();
    LoadEncoding(m_dict.DictGet(PdfNames::Encoding));
    LoadWidths();
    LoadGlyphIds();
    return true;
}

// A decoded character's fields made afresh where it lies: assigning a new
// one built it on the stack and copied it, each copy waiting for the bytes
// just stored there (about a tenth of the page reader on text of composite
// fonts).
namespace {

void ResetDecodedChar(PdfDecodedChar* out)
{
    // The old character is overwritten without its destructor being run, which is only right for a
    // type that has nothing to destroy.
    static_assert(std::is_trivially_destructible_v<PdfDecodedChar>);
    std::construct_at(out);
}

}  // namespace

void CPDFFont::DecodeSimple(uint8_t code, PdfDecodedChar* out) const
{
    ResetDecodedChar(out);
    out->bytes = 1;
    out->code = code;
    out->glyphName = GetGlyphName(code);
    // The font's ToUnicode map comes first. The glyph name is asked only when that map gave no
    // characters.
    if (m_toUnicode)
        out->unicodeCount = static_cast<int>(m_toUnicode->UnicodeOf(code, out->unicode));
    if (out->unicodeCount == 0 && out->glyphName)
        out->unicodeCount = static_cast<int>(GetGlyphNameTables()->UnicodeOf(out->glyphName, out->unicode));
    // Widths are in glyph space and the matrix brings them to text space: 500 times 0.001 gives an
    // advance of 0.5.
    out->advance = m_widths[code] * m_matrix[0];
    out->glyphId = m_glyphIds[code];
}

// Must follow all loading, since the table built here is a snapshot that later changes to names,
// widths or glyph ids would not reach.
void CPDFFont::LoadDecodedFacts()
{
    std::string stripped = m_baseName;
    StripSubsetTag(stripped);
    const std::string& name = m_fontName.empty() ? stripped : m_fontName;
    m_recordName.assign(name.begin(), name.end());
    m_legacyGbkName = PdfIsLegacyGBKFont(m_fontName.c_str()) || PdfIsLegacyGBKFont(stripped.c_str());
    const std::string& boldName = m_fontName.empty() ? m_baseName : m_fontName;
    // The name test is a plain substring search, so "SemiBold" counts as bold while "BOLD" does
    // not.
    m_bold = (m_flags & PDFFONTFLAG_FORCEBOLD) != 0 || boldName.find("Bold") != std::string::npos ||
             boldName.find("bold") != std::string::npos;
    // A table indexed by one byte cannot serve a font whose codes are read through a CMap.
    if (m_cmap)
        return;
    auto decoded = std::make_unique<std::array<PdfDecodedChar, 256>>();
    for (size_t code = 0; code < decoded->size(); ++code) {
        DecodeSimple(static_cast<uint8_t>(code), &(*decoded)[code]);
        if (const char* name = GetGlyphName(static_cast<uint8_t>(code)))
            m_wideGlyphNames[code].assign(name, name + std::strlen(name));
    }
    m_decoded = std::move(decoded);
}

// The output is reset or filled on each path, even when there is no input and the result is false.
// A font without a CMap reads one byte, whatever the length.
bool CPDFFont::Decode(const uint8_t* bytes, size_t length, PdfDecodedChar* out) const
{
    if (length == 0 || !bytes) {
        ResetDecodedChar(out);
        return false;
    }
    if (m_cmap) {
        ResetDecodedChar(out);
        return DecodeComposite(bytes, length, out);
    }
    if (m_decoded)
        *out = (*m_decoded)[bytes[0]];
    else
        DecodeSimple(bytes[0], out);
    return true;
}

CPDFFont* PdfCreateFont(CILXRefTable* xref, const char* name, void* programCache, int flag,
                        const CHULObjectHandle& value, const CHULObjectHandle& dict, bool keepData)
{
    (void)flag;
    (void)value;
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    (void)xref;
    std::string_view subtype = NameText(dict.DictGet(PdfNames::Subtype));
    PdfFontType type = subtype == "Type0" ? PDFFONT_TYPE0 : SimpleType(subtype);
    if (type == PDFFONT_UNKNOWN)
        return nullptr;
    auto* font = new CPDFFont();
    font->m_type = type;
    font->m_dict = dict;
    font->m_keepData = keepData;
    // The store is borrowed for loading only. It is cleared again before either return below, so
    // the font keeps no pointer to it.
    font->m_programStore = static_cast<CPdfFontProgramStore*>(programCache);
    if (name)
        font->m_tag = name;
    bool loaded = type == PDFFONT_TYPE0 ? font->LoadComposite() : font->LoadSimple();
    font->m_programStore = nullptr;
    if (!loaded) {
        font->Release();
        return nullptr;
    }
    font->LoadDecodedFacts();
    return font;
}

// Compares whole names without regard to case, so "simsun" matches but a name with a suffix does
// not.
bool PdfIsLegacyGBKFont(const char* name)
{
    if (!name)
        return false;
    static const char* const kLegacyNames[] = {"SimSun",  "SimHei",       "NSimSun",
                                               "STSong",  "KaiTi_GB2312", "FangSong_GB2312"};
    for (const char* legacy : kLegacyNames)
        if (strcasecmp(name, legacy) == 0)
            return true;
    return false;
}
