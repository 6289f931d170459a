#pragma once
// Process-wide font tables: glyph names and their Unicode values, the
// standard single-byte encodings and the metrics of the 14 standard fonts.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

class CHULObjectHandle;

// The most Unicode values one glyph name or character code stands for.
inline constexpr size_t kPdfMaxUnicodePerCode = 8;

enum PdfEncodingId : int {
    PDFENC_STANDARD = 0,
    PDFENC_MACROMAN = 1,
    PDFENC_WINANSI = 2,
    PDFENC_SYMBOL = 3,
    PDFENC_ZAPFDINGBATS = 4,
};
inline constexpr int kPdfEncodingCount = 5;

// Glyph names and their codes in the standard encodings.
class CPdfGlyphNameTables {
public:
    CPdfGlyphNameTables();

    // The glyph name of a code, nullptr when the encoding has none there.
    const char* GlyphName(PdfEncodingId encoding, uint8_t code) const;
    // The code of a glyph name, -1 when the encoding has no such glyph.
    int CodeOf(PdfEncodingId encoding, std::string_view glyph) const;
    // The encoding a /Encoding or /BaseEncoding name stands for, -1 when none.
    static int EncodingByName(std::string_view name);

    // The Unicode values of a glyph name: the part before the first "." split
    // at "_", each component from the glyph list, "uniXXXX..." or "uXXXX[XX]".
    // Answers the count written (at most kPdfMaxUnicodePerCode), 0 when none.
    size_t UnicodeOf(std::string_view glyph, char32_t* out) const;
    // A glyph-list name of a Unicode value, nullptr when none.
    const char* NameOf(char32_t value) const;

private:
    // Each lookup is made on its first question: a process that asks none
    // (most documents ask CodeOf of MacRoman alone, and NameOf never) builds
    // none of their nodes.
    const std::unordered_map<std::string_view, int>& Codes(PdfEncodingId encoding) const;

    mutable std::unordered_map<std::string_view, int> m_codes[kPdfEncodingCount];
    mutable std::once_flag m_codesMade[kPdfEncodingCount];
    mutable std::unordered_map<char32_t, const char*> m_names;
    mutable std::once_flag m_namesMade;
};

// The shared glyph-name tables, made on the first call.
const CPdfGlyphNameTables* GetGlyphNameTables();

struct PdfStdWidthPair {
    uint32_t glyph;  // a zero-ended name at this offset in the table's names
    int16_t width;
};

// Widths of one standard font by glyph name, in 1/1000 of the text size.
// The lookup is built on the first question (a document without standard
// fonts never builds one).
class CPdfStdFontWidthTable {
public:
    // The names and pairs are kept by address: they outlive the table.
    CPdfStdFontWidthTable(const char* names, const PdfStdWidthPair* pairs, size_t count);
    virtual ~CPdfStdFontWidthTable() = default;

    // The width of a glyph, -1 when the font has none.
    int Width(std::string_view glyph) const;
    size_t Count() const { return Widths().size(); }

private:
    const std::unordered_map<std::string_view, int16_t>& Widths() const;

    const char* m_names;
    const PdfStdWidthPair* m_pairs;
    size_t m_count;
    mutable std::once_flag m_built;
    mutable std::unordered_map<std::string_view, int16_t> m_widths;
};

struct PdfStdFontRecord {
    const char* name;
    PdfEncodingId encoding;
    int16_t ascent;
    int16_t descent;
    int16_t bbox[4];
    CPdfStdFontWidthTable* widths;  // null until PdfBuildStdFontWidths
};

// The 14 standard fonts in name order.
std::span<PdfStdFontRecord> PdfStdFonts();
// The record of a standard font name, nullptr when the name is none of the 14.
const PdfStdFontRecord* PdfFindStdFont(std::string_view name);
void PdfBuildStdFontWidths();
void PdfFreeStdFontWidths();

// The process-wide font tables: the standard widths live as long as they do.
class CPdfFontTables {
public:
    CPdfFontTables();
    ~CPdfFontTables();
    CPdfFontTables(const CPdfFontTables&) = delete;
    CPdfFontTables& operator=(const CPdfFontTables&) = delete;
};

// The shared parser-marker value n (0 to 10), nullptr for any other n.
const CHULObjectHandle* GetParserMarker(int n);

// Removes a six-capital-letter subset tag and its "+" from a font name.
void StripSubsetTag(std::string& name);
