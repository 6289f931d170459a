#pragma once
// The process-wide code converter: character codes of the Chinese code pages
// and CIDs of the Chinese character collections to Unicode and back, UTF-16
// text to and from arrays of Unicode values, and the text of a glyph run.
// Made on first use; every operation is thread-safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hul/PdfCMap.h"

// What ToUnicode and FromUnicode convert: two-byte code pages by their
// Windows numbers, and the CIDs of two collections.
enum PdfCodeTable : uint32_t {
    PDFCP_ANSI = 0,  // Convert only: the process-wide ANSI code page
    PDFCP_ADOBE_GB1 = 1,  // CIDs of Adobe-GB1
    PDFCP_ADOBE_CNS1 = 2,  // CIDs of Adobe-CNS1
    PDFCP_GBK = 936,
    PDFCP_BIG5 = 950,
};

// The Unicode values of the glyphs of one shown string, collected in order,
// with the device font size of the string.
class CPdfRunValueBuffer {
public:
    explicit CPdfRunValueBuffer(double fontSize) : m_fontSize(fontSize) {}
    // Empties the buffer (its storage kept) for a run of that size.
    void Reset(double fontSize)
    {
        m_fontSize = fontSize;
        m_values.clear();
    }
    void Append(const char32_t* values, size_t count) { m_values.insert(m_values.end(), values, values + count); }
    double GetFontSize() const { return m_fontSize; }
    const std::vector<char32_t>& GetValues() const { return m_values; }

private:
    double m_fontSize;
    std::vector<char32_t> m_values;
};

class CPdfCodeConverter {
public:
    static CPdfCodeConverter& Get();

    // The Unicode value of a code: for 936 and 950 a byte below 0x80 or a
    // two-byte code (lead byte high), through the system's converter, else
    // through the converter's own tables; for PDFCP_ADOBE_GB1 and
    // PDFCP_ADOBE_CNS1 a CID. *out becomes 0 and the answer false when none.
    bool ToUnicode(uint32_t codePage, uint32_t code, char32_t* out);
    // The code of a Unicode value in a code page (the lowest CID for the
    // collections), as ToUnicode reads codes. *out becomes 0 and the answer
    // false when the code page has none.
    bool FromUnicode(uint32_t codePage, char32_t value, uint32_t* out);
    // The same through the converter's own tables only: single bytes are
    // ASCII; other codes go through the code page's predefined CMap
    // (GBK-EUC-H, ETen-B5-H) and its collection's CID-to-Unicode table.
    bool TableToUnicode(uint32_t codePage, uint32_t code, char32_t* out);
    bool TableFromUnicode(uint32_t codePage, char32_t value, uint32_t* out);

    // Legacy GBK fonts keep two-byte codes with their bytes exchanged: the
    // GBK code of such a code (its two bytes swapped back); codes above
    // 0xFFFF answer 0.
    static uint32_t MapSwappedCode(uint32_t code);
    // Whether a mapped code is a two-byte GBK code with a character.
    bool IsMappedCode(uint32_t code);

    // UTF-16 text to at most maximum Unicode values (a pair of surrogates is
    // one value, a lone surrogate stands for itself); answers the count.
    static size_t ToUnicodeValues(std::u16string_view text, size_t maximum, char32_t* out);
    // Unicode values appended to text as UTF-16; values that are no
    // characters (surrogates, above U+10FFFF) and zeros are left out.
    static void AppendUnicodeValues(const char32_t* values, size_t count, std::u16string& text);
    // The text of a glyph run from its collected values, appended to text:
    // the count of UTF-16 units appended, or -1 (text unchanged) when a value
    // is no character.
    static int32_t BuildRunText(const CPdfRunValueBuffer& buffer, std::u16string& text);

    // Zero-terminated bytes in a code page (0: the process-wide ANSI page) to UTF-16.
    static std::u16string Convert(const char* bytes, unsigned codePage);

private:
    // The own tables of a code page or collection, made on first use: the
    // predefined CMap of a code page and the lowest code of each value.
    struct CodePageTables {
        bool loaded = false;
        CPdfCMap cmap;
        std::unordered_map<char32_t, uint32_t> codeOfUnicode;
    };
    // Null for other code pages; callers hold m_lock.
    CodePageTables* TablesOf(uint32_t codePage);

    std::mutex m_lock;
    CodePageTables m_gbk, m_big5, m_gb1, m_cns1;
};

// The process-wide GB-to-Big5 option of text drawing (HUL_SetGBToBig5; off
// by default).
bool PdfGBToBig5Enabled();

// The CID-to-Unicode table of a character collection ("Adobe-GB1") from the
// resource folder, loaded once per process; empty when there is none.
const std::vector<char32_t>& PdfCidToUnicodeTable(std::string_view collection);
