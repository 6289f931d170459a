/*
 * Records which fonts an output uses and which glyphs of each, and hands out the glyph numbers for
 * subsets of embedded TrueType fonts. RegisterFont finds, adds or selects a font and makes it
 * current, and the glyph calls then work on that font, registering nothing when there is none.
 * Glyph records are kept in order of first use, and a parallel table finds a record by glyph id. A
 * subset number follows from the record's place, so records are only appended.
 */
#include "hul/PdfFontEmbedRegistry.h"

#include "hul/PdfNames.h"

namespace {

// Output glyphs 0 to 2 of a subset are placeholders; TrueType counts glyphs in 16 bits.
constexpr int32_t kSubsetFirstGlyph = 3;
// With three numbers reserved, a font can hold 65533 glyphs, the last of them numbered 65535.
constexpr int32_t kSubsetGlyphLimit = 0x10000;

bool DescriptorHasFontFile2(const CHULObjectHandle& font)
{
    const CHULObjectHandle descriptor = font.DictGet(PdfNames::FontDescriptor);
    if (descriptor.GetType() != PDFOBJ_DICTIONARY)
        return false;
    // The raw value is enough here: a reference counts as a font file without being followed.
    const int32_t type = descriptor.DictGetRaw(PdfNames::FontFile2).GetType();
    return type == PDFOBJ_REFERENCE || type == PDFOBJ_STREAM;
}

}  // namespace

// A simple TrueType font has the program in its own descriptor. A Type0 font has it in the
// descriptor of its first descendant, which must be a CIDFontType2.
bool CPdfFontEmbedRegistry::HasTrueTypeProgram(const CHULObjectHandle& fontDict)
{
    if (fontDict.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle subtype = fontDict.DictGet(PdfNames::Subtype);
    if (subtype.GetType() != PDFOBJ_NAME)
        return false;
    if (subtype.IsNameEqual(PdfNames::TrueType))
        return DescriptorHasFontFile2(fontDict);
    if (!subtype.IsNameEqual(PdfNames::Type0))
        return false;
    const CHULObjectHandle descendants = fontDict.DictGet(PdfNames::DescendantFonts);
    // A missing or empty array yields an empty handle, which the dictionary test below turns away.
    const CHULObjectHandle cidFont =
        descendants.GetType() == PDFOBJ_ARRAY && descendants.ArrayGetCount() > 0 ? descendants.ArrayGetAt(0)
                                                                                 : CHULObjectHandle();
    if (cidFont.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle cidType = cidFont.DictGet(PdfNames::Subtype);
    return cidType.GetType() == PDFOBJ_NAME && cidType.IsNameEqual(PdfNames::CIDFontType2) &&
           DescriptorHasFontFile2(cidFont);
}

int32_t CPdfFontEmbedRegistry::RegisterFont(std::string_view name, bool notEmbedded, const CHULObjectHandle& value,
                                            int32_t fontFileObjNum)
{
    // All negative numbers become -1, so registrations without a font file compare equal.
    if (fontFileObjNum < 0)
        fontFileObjNum = -1;
    // Name, font file and embedding state together identify a font. The value is not compared, and
    // the one from the first registration stays.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].name == name && m_fonts[i].fontFileObjNum == fontFileObjNum &&
            m_fonts[i].notEmbedded == notEmbedded) {
            m_current = static_cast<int32_t>(i);
            return m_current;
        }
    Font font;
    font.name = name;
    font.notEmbedded = notEmbedded;
    font.value = value;
    font.fontFileObjNum = fontFileObjNum;
    // Only fonts with this flag get new glyph numbers from Register; for the others the glyph id
    // is returned unchanged.
    font.embeddedTrueType = !notEmbedded && fontFileObjNum >= 0 && HasTrueTypeProgram(value);
    m_fonts.push_back(std::move(font));
    // m_positions must grow together with m_fonts, as m_current indexes both.
    m_positions.emplace_back();
    m_current = static_cast<int32_t>(m_fonts.size() - 1);
    return m_current;
}

bool CPdfFontEmbedRegistry::RegisterFont(int32_t index)
{
    // A bad index clears the selection, so later glyph calls do not land on the previously current
    // font.
    m_current = index >= 0 && static_cast<size_t>(index) < m_fonts.size() ? index : -1;
    return m_current >= 0;
}

// Finds or appends the glyph's record in the current font. In an embedded TrueType font, glyph 57
// seen first gets number 3, glyph 12 gets 4, and 57 seen again gets 3. makeName is called only for
// a new record, so repeats cost no string.
template <class MakeName>
int32_t CPdfFontEmbedRegistry::Register(uint32_t code, int32_t glyphId, MakeName&& makeName)
{
    if (m_current < 0 || glyphId < 0)
        return glyphId;
    Font& font = m_fonts[static_cast<size_t>(m_current)];
    Positions& positions = m_positions[static_cast<size_t>(m_current)];
    int32_t position = -1;
    if (glyphId < kDenseIds) {
        // Dense entries hold the position plus one, so the zeros put in by resize mean absent and
        // come out as -1. Sparse entries hold the position itself.
        if (static_cast<size_t>(glyphId) < positions.dense.size())
            position = positions.dense[static_cast<size_t>(glyphId)] - 1;
    } else if (const auto found = positions.sparse.find(glyphId); found != positions.sparse.end()) {
        position = found->second;
    }
    if (position < 0) {
        // A full font adds no record and falls back to glyph 0 if it would have been renumbered.
        if (font.glyphs.size() + kSubsetFirstGlyph >= static_cast<size_t>(kSubsetGlyphLimit))
            return font.embeddedTrueType ? 0 : glyphId;
        position = static_cast<int32_t>(font.glyphs.size());
        if (glyphId < kDenseIds) {
            if (static_cast<size_t>(glyphId) >= positions.dense.size())
                positions.dense.resize(static_cast<size_t>(glyphId) + 1, 0);
            positions.dense[static_cast<size_t>(glyphId)] = position + 1;
        } else {
            positions.sparse.emplace(glyphId, position);
        }
        font.glyphs.push_back({code, glyphId, makeName()});
    }
    return font.embeddedTrueType ? kSubsetFirstGlyph + position : glyphId;
}

int32_t CPdfFontEmbedRegistry::RegisterGlyph(uint32_t code, int32_t glyphId, const char* glyphName)
{
    return Register(code, glyphId, [glyphName] { return glyphName ? std::string(glyphName) : std::string(); });
}

int32_t CPdfFontEmbedRegistry::RegisterGlyph(uint32_t code, int32_t glyphId, std::u16string_view glyphName)
{
    return Register(code, glyphId, [glyphName] {
        std::string name;
        for (char16_t c : glyphName)
            if (c > 0x20 && c < 0x7F)
                name.push_back(static_cast<char>(c));
        return name;
    });
}

void CPdfFontEmbedRegistry::RegisterGlyphs(std::span<const HUL_DATA_GLYPH> glyphs)
{
    if (m_current < 0)
        return;
    const Positions& positions = m_positions[static_cast<size_t>(m_current)];
    for (const HUL_DATA_GLYPH& glyph : glyphs) {
        const int32_t id = glyph.glyphId;
        // Glyphs already in the dense table are skipped without a further call. The table is read
        // afresh each time round, because RegisterGlyph may enlarge it.
        if (id >= 0 && id < kDenseIds && static_cast<size_t>(id) < positions.dense.size() &&
            positions.dense[static_cast<size_t>(id)] != 0)
            continue;
        RegisterGlyph(glyph.unicode[0], id, glyph.name);
    }
}

const CPdfFontEmbedRegistry::Font* CPdfFontEmbedRegistry::GetFont(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_fonts.size() ? &m_fonts[static_cast<size_t>(index)] : nullptr;
}

// Returns the first entry with this name, though several may share it with different font files.
// The current font does not change.
int32_t CPdfFontEmbedRegistry::FindFont(std::string_view name) const
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}
