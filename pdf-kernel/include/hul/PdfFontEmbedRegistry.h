#pragma once
// The font-embedding registry of one document: the fonts whose glyphs a
// document's text uses, each with its glyphs in the order of first use.
// A font is registered (by name or by index) and so becomes the current
// font; glyphs registered next belong to it until the registration is
// finished. For a font whose program is embedded TrueType the glyph id to
// write is 3 + the glyph's first-use position in that font, the numbering
// the subset writer gives (its glyphs 0 to 2 are placeholders); for every
// other font it is the glyph id itself. Not thread-safe: one per document.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hul/HULDataObjs.h"
#include "hul/PdfValue.h"

class CPdfFontEmbedRegistry {
public:
    struct Glyph {
        uint32_t code = 0;
        int32_t glyphId = 0;
        std::string name;
    };
    struct Font {
        std::string name;
        bool notEmbedded = false;
        CHULObjectHandle value;  // the font dictionary
        int32_t fontFileObjNum = -1;
        bool embeddedTrueType = false;  // renumbers its glyphs
        std::vector<Glyph> glyphs;  // in first-use order
    };

    // Registers the font of that name and font file (or finds it when
    // registered before) and makes it current; answers its index.
    int32_t RegisterFont(std::string_view name, bool notEmbedded, const CHULObjectHandle& value,
                         int32_t fontFileObjNum);
    // Makes the font at index current; false (no current font) when there is none.
    bool RegisterFont(int32_t index);
    // Finishes the registration: no font is current.
    void EndFont() { m_current = -1; }

    // The glyph id to write for a glyph of the current font (see above);
    // without a current font, or for a negative id, the glyph id itself. A
    // subset holds at most 65,536 glyphs: a glyph past that answers 0.
    int32_t RegisterGlyph(uint32_t code, int32_t glyphId, const char* glyphName);
    // The same with the name as a text record's glyph carries it: its
    // printable ASCII characters are kept, made only for a glyph not yet registered.
    int32_t RegisterGlyph(uint32_t code, int32_t glyphId, std::u16string_view glyphName);
    // A text record's glyphs in order, each as RegisterGlyph(its first
    // Unicode value, its id, its name) registers it; a glyph the font holds
    // already is passed over on its place alone (most glyphs of a page).
    void RegisterGlyphs(std::span<const HUL_DATA_GLYPH> glyphs);

    int32_t GetCurrent() const { return m_current; }
    size_t GetFontCount() const { return m_fonts.size(); }
    // The font at index, null when none.
    const Font* GetFont(int32_t index) const;
    // The index of the first font of that name, -1 when none.
    int32_t FindFont(std::string_view name) const;

    // Whether a font dictionary's program is embedded TrueType (FontFile2 of
    // a TrueType font or of a Type 0 font's CIDFontType2 descendant).
    static bool HasTrueTypeProgram(const CHULObjectHandle& fontDict);

private:
    // The glyph id to write for a glyph of the current font, registered with
    // the code and the name makeName makes when new.
    template <class MakeName>
    int32_t Register(uint32_t code, int32_t glyphId, MakeName&& makeName);

    std::vector<Font> m_fonts;
    // Glyph id -> first-use position: ids below kDenseIds by index (position
    // + 1, 0 for none), others by map.
    static constexpr int32_t kDenseIds = 0x10000;
    struct Positions {
        std::vector<int32_t> dense;
        std::unordered_map<int32_t, int32_t> sparse;
    };
    std::vector<Positions> m_positions;
    int32_t m_current = -1;
};
