#pragma once
// PDF font objects: what a font dictionary says about its names, flags,
// encoding and widths, and the decoding of shown strings into glyphs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hul/PdfCMap.h"

#include "hul/PdfFontTables.h"
#include "hul/PdfValue.h"

class CILXRefTable;
class CPdfFontEmbedRegistry;
class CPdfFontProgram;
class CPdfFontProgramStore;
class IZemRenderPath;
struct PdfGlyphBitmap;
struct PdfGlyphImage;

// Font type numbers.
enum PdfFontType : int32_t {
    PDFFONT_UNKNOWN = 0,
    PDFFONT_TYPE1 = 1,
    PDFFONT_MMTYPE1 = 2,
    PDFFONT_TYPE3 = 3,
    PDFFONT_TRUETYPE = 4,
    PDFFONT_TYPE0 = 5,
    PDFFONT_CIDTYPE0 = 6,
    PDFFONT_CIDTRUETYPE = 7,
};

// Font-descriptor flag bits (bit numbers from 0).
enum PdfFontFlag : uint32_t {
    PDFFONTFLAG_FIXEDPITCH = 1u << 0,
    PDFFONTFLAG_SERIF = 1u << 1,
    PDFFONTFLAG_SYMBOLIC = 1u << 2,
    PDFFONTFLAG_NONSYMBOLIC = 1u << 5,
    PDFFONTFLAG_ITALIC = 1u << 6,
    PDFFONTFLAG_FORCEBOLD = 1u << 18,
};

// One decoded character of a shown string.
struct PdfDecodedChar {
    int bytes = 0;  // bytes of the string used
    uint32_t code = 0;
    char32_t unicode[kPdfMaxUnicodePerCode] = {};
    int unicodeCount = 0;
    double advance = 0;  // horizontal displacement for size 1
    double vertical = 0;  // vertical displacement for size 1
    const char* glyphName = nullptr;  // nullptr when the font names none
    int32_t glyphId = -1;  // -1 when the font has no program to ask
};

// A reference-counted PDF font.
class CPDFFont {
public:
    CPDFFont(const CPDFFont&) = delete;
    CPDFFont& operator=(const CPDFFont&) = delete;

    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();

    const std::string& GetTag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    // BaseFont as written, with any subset tag.
    const std::string& GetBaseName() const { return m_baseName; }
    const std::string& GetFontName() const { return m_fontName; }
    const std::string& GetFamilyName() const { return m_familyName; }
    const std::string& GetEncodingName() const { return m_encodingName; }
    PdfFontType GetType() const { return m_type; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsBold() const;
    bool IsSubset() const;
    bool IsEmbedded() const { return m_fontFileObjNum >= 0; }
    // The object number of the embedded font file, -1 when none.
    int32_t GetFontFileObjNum() const { return m_fontFileObjNum; }
    int32_t GetFontFileGenNum() const { return m_fontFileGenNum; }
    bool HasToUnicode() const { return m_hasToUnicode; }
    const CHULObjectHandle& GetDict() const { return m_dict; }
    const std::array<double, 6>& GetFontMatrix() const { return m_matrix; }
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    // Width of a one-byte code in thousandths of the text size.
    double GetWidth(uint8_t code) const { return m_widths[code]; }
    // The glyph name a one-byte code stands for, nullptr when none.
    const char* GetGlyphName(uint8_t code) const;
    // Composite fonts: the encoding CMap, "Registry-Ordering" of the CIDs,
    // the width of a CID in thousandths and whether the font writes vertically.
    bool IsComposite() const { return m_type >= PDFFONT_TYPE0; }
    bool IsVertical() const { return m_cmap && m_cmap->IsVertical(); }
    const std::string& GetCollection() const { return m_collection; }
    double GetCidWidth(uint32_t cid) const;
    // The default metrics a composite font carries, in text space for size 1:
    // the width (DW) and the vertical origin's y and displacement (DW2, both
    // with their defaults when absent). False for simple fonts, which carry none.
    bool GetSizeValues(double out[3]) const;

    // Decodes the character at the start of bytes[0..length); false at the end.
    // Simple fonts answer from a table of their 256 codes made when loaded.
    bool Decode(const uint8_t* bytes, size_t length, PdfDecodedChar* out) const;

    // The face name text records carry: FontName, else BaseFont without its
    // subset tag, a UTF-16 unit a byte.
    const std::u16string& GetRecordName() const { return m_recordName; }
    // Whether FontName or BaseFont (without its subset tag) is a legacy GBK name.
    bool HasLegacyGbkName() const { return m_legacyGbkName; }
    // Whether Decode answers from the table of codes (simple fonts).
    bool HasCodeTable() const { return m_decoded != nullptr; }
    // Fonts with the table: the glyph name of a code, a UTF-16 unit a byte
    // (empty when none).
    const std::u16string& GetWideGlyphName(uint8_t code) const { return m_wideGlyphNames[code]; }
    // Fonts with the table, Type 3 aside: PdfGetGlyphBox of the code's
    // decoded glyph, kept per code; false (box left) as it answers false,
    // and for other fonts.
    // A code asked before answers here, without a call (every glyph of a
    // page's text asks).
    bool GetCodeBox(uint8_t code, double box[4]) const
    {
        if (m_codeBoxes) {
            const CodeBox& kept = (*m_codeBoxes)[code];
            if (kept.state == 1) {
                for (int i = 0; i < 4; ++i)
                    box[i] = kept.box[i];
                return true;
            }
            if (kept.state == 2)
                return false;
        }
        return MakeCodeBox(code, box);
    }

    // The embedded program (FontFile, FontFile2, FontFile3) as FreeType read
    // it; null when the font has none or FreeType refused it.
    const CPdfFontProgram* GetProgram() const { return m_program.get(); }
    // The same program, kept alive for a caller that outlives the font.
    std::shared_ptr<const CPdfFontProgram> ShareProgram() const { return m_program; }
    // The program's decoded bytes when PdfCreateFont was asked to keep them
    // (kept even when FreeType refused them); empty otherwise.
    const std::vector<uint8_t>& GetProgramData() const { return m_programData; }
    // The font-file entry as a reference value (none when not embedded), and
    // whether the descriptor held it as a reference.
    CHULObjectHandle GetFontFileRef() const;
    bool IsFontFileReference() const { return m_fontFileIsRef; }
    // The program's glyph of a one-byte code of a simple font; -1 without a
    // program.
    int32_t GetGlyphId(uint8_t code) const;

    // Glyph rendering from the program. Matrices map glyph space of size 1
    // (y up) to the device (y down): (a·x + c·y + e, b·x + d·y + f).
    // The glyph's outline into the path, a closed figure a contour; false when
    // the font has no program or the glyph no outline.
    bool GetGlyphPath(int32_t glyphId, const double matrix[6], IZemRenderPath* path) const;
    // The glyph as 8-bit coverage, or as a one-bit bitmap with its 40-byte
    // header; null when nothing can be rendered (no program, empty glyph,
    // matrix or size out of range). The caller deletes the result.
    PdfGlyphImage* RenderGlyph(int32_t glyphId, const double matrix[6]) const;
    PdfGlyphBitmap* RenderGlyphBitmap(int32_t glyphId, const double matrix[6]) const;

    // Type 3 fonts: the glyph procedure of a code (a stream, or null), the
    // font's Resources (null when none) and the vertical extents of FontBBox
    // mapped by FontMatrix (size 1; both 0 without a FontBBox).
    CHULObjectHandle GetCharProc(uint32_t code) const;
    CHULObjectHandle GetResources() const;
    void GetType3Extents(double* low, double* high) const;

private:
    friend CPDFFont* PdfCreateFont(CILXRefTable*, const char*, void*, int, const CHULObjectHandle&,
                                   const CHULObjectHandle&, bool);
    CPDFFont() = default;
    ~CPDFFont();
    bool LoadSimple();
    bool LoadComposite();
    void LoadToUnicode();
    void LoadCidWidths(const CHULObjectHandle& cidFont);
    bool DecodeComposite(const uint8_t* bytes, size_t length, PdfDecodedChar* out) const;
    void DecodeSimple(uint8_t code, PdfDecodedChar* out) const;
    // The decoded codes of a simple font and the facts of its names.
    void LoadDecodedFacts();
    void LoadDescriptor(const CHULObjectHandle& descriptor);
    void LoadEncoding(const CHULObjectHandle& encoding);
    void LoadWidths();
    void LoadProgram();
    void LoadGlyphIds();
    void LoadType3Extents();

    int32_t m_refCount = 1;
    std::string m_tag, m_baseName, m_fontName, m_familyName, m_encodingName;
    PdfFontType m_type = PDFFONT_UNKNOWN;
    uint32_t m_flags = 0;
    int32_t m_fontFileObjNum = -1;
    int32_t m_fontFileGenNum = 0;
    bool m_fontFileIsRef = false;
    CHULObjectHandle m_fontFile;
    bool m_keepData = false;
    CPdfFontProgramStore* m_programStore = nullptr;  // the document's, only while the font loads
    std::shared_ptr<const CPdfFontProgram> m_program;
    std::vector<uint8_t> m_programData;
    std::array<int32_t, 256> m_glyphIds{};
    double m_type3Low = 0, m_type3High = 0;
    bool m_hasToUnicode = false;
    CHULObjectHandle m_dict;
    std::array<double, 6> m_matrix{0.001, 0, 0, 0.001, 0, 0};
    double m_ascent = 0, m_descent = 0;
    std::array<double, 256> m_widths{};
    std::array<std::string, 256> m_glyphNames;
    std::unique_ptr<CPdfCMap> m_toUnicode;
    // Composite fonts.
    struct CidMetric {
        uint32_t last;
        double value;
    };
    std::unique_ptr<CPdfCMap> m_cmap;
    std::string m_collection;
    double m_defaultWidth = 1000;
    double m_defaultOriginY = 880;
    double m_defaultVertical = -1000;
    std::map<uint32_t, CidMetric> m_cidWidths;  // by first CID
    std::map<uint32_t, CidMetric> m_cidVerticals;
    std::vector<uint16_t> m_cidToGid;  // empty: identity
    bool m_unicodeCodes = false;  // UCS2 and UTF16 CMaps: the code is the Unicode value
    bool m_legacyGbk = false;
    // Simple fonts: each code decoded once (null until loaded, and for composite fonts).
    std::unique_ptr<std::array<PdfDecodedChar, 256>> m_decoded;
    std::array<std::u16string, 256> m_wideGlyphNames;
    std::u16string m_recordName;
    bool m_legacyGbkName = false;
    bool m_bold = false;  // the force-bold flag, or "Bold"/"bold" in FontName (else BaseFont)
    // Boxes of simple fonts' codes asked so far: 0 not yet, 1 kept, 2 none.
    struct CodeBox {
        uint8_t state = 0;
        double box[4] = {};
    };
    mutable std::unique_ptr<std::array<CodeBox, 256>> m_codeBoxes;
    // GetCodeBox of a code not asked before: made and kept.
    bool MakeCodeBox(uint8_t code, double box[4]) const;
};

// A new font with one reference for the font dictionary dict, or null when
// dict is no font dictionary. name is the resource name (may be null).
// programCache, when not null, is the document's CPdfFontProgramStore: a
// program read from an indirect stream is taken from it or kept there (not
// when keepData asks for the program's bytes).
CPDFFont* PdfCreateFont(CILXRefTable* xref, const char* name, void* programCache, int flag,
                        const CHULObjectHandle& value, const CHULObjectHandle& dict, bool keepData);

// Font-descriptor flag tests.
inline bool IsFixedPitch(const CPDFFont& font) { return font.GetFlags() & PDFFONTFLAG_FIXEDPITCH; }
inline bool IsSerif(const CPDFFont& font) { return font.GetFlags() & PDFFONTFLAG_SERIF; }
inline bool IsItalic(const CPDFFont& font) { return font.GetFlags() & PDFFONTFLAG_ITALIC; }
inline bool IsForceBold(const CPDFFont& font) { return font.GetFlags() & PDFFONTFLAG_FORCEBOLD; }
// TrueType and CID TrueType fonts.
inline bool IsTrueTypeBased(int32_t type) { return type == PDFFONT_TRUETYPE || type == PDFFONT_CIDTRUETYPE; }

// The box of a decoded glyph in text space for size 1 (x0, y0, x1, y1, y up):
// the program's outline box, else x from 0 to the advance and y from the
// descent to the ascent (Type 3: the FontBBox extents). box comes in as
// (1, 1, 1, 1) and is left so, with false, when the font gives no box. The
// glyph id is the font's own; registry (may be null) is not consulted.
bool PdfGetGlyphBox(const CPDFFont* font, const PdfDecodedChar& glyph, CPdfFontEmbedRegistry* registry,
                    double box[4]);

// True when name equals, ignoring case, one of the legacy GBK font names.
bool PdfIsLegacyGBKFont(const char* name);
