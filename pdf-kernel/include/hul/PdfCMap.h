#pragma once
// CMaps: code-space ranges that split strings into codes, code-to-CID maps
// and code-to-Unicode (ToUnicode) maps, embedded or predefined.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hul/PdfFontTables.h"

class CHULObjectHandle;

class CPdfCMap {
public:
    // Answers the text of a predefined CMap by name, empty when none.
    using Loader = std::function<std::string(std::string_view name)>;

    // Identity-H or Identity-V.
    static CPdfCMap Identity(bool vertical);
    // Parses CMap text; usecmap names are loaded through loader, without one
    // as predefined CMaps (a chain ends after a few links, so loops end).
    // False when nothing was read.
    bool Parse(std::string_view text, const Loader& loader = {});
    // A predefined CMap by name from the resource folder's CMap/ folder.
    bool LoadPredefined(std::string_view name);

    bool IsVertical() const { return m_vertical; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetOrdering() const { return m_ordering; }

    // Splits off the next code: answers the bytes used (1 to 4; at least one
    // byte while bytes remain), 0 at the end.
    int NextCode(const uint8_t* bytes, size_t length, uint32_t* code) const;
    // The CID of a code, 0 when the map has none.
    uint32_t CidOf(uint32_t code) const;
    // Calls visit(code, cid) for each code the map gives a CID, in code order
    // (at most 65,536 codes of one range).
    void ForEachCid(const std::function<void(uint32_t code, uint32_t cid)>& visit) const;
    // The Unicode values of a code (at most kPdfMaxUnicodePerCode); 0 when none.
    size_t UnicodeOf(uint32_t code, char32_t* out) const;
    bool HasUnicode() const { return !m_bfChars.empty() || !m_bfRanges.empty(); }

private:
    struct CodeSpace {
        uint32_t low, high;
        int bytes;
    };
    struct CidRange {
        uint32_t low, high, cid;
    };
    struct BfRange {
        uint32_t low, high;
        std::u32string first;  // the value of low; the last unit counts up
    };
    bool ParseText(std::string_view text, const Loader& loader, int depth);
    bool LoadPredefinedAt(std::string_view name, int depth);
    void Append(const CPdfCMap& used);

    std::string m_name, m_ordering;
    bool m_vertical = false;
    bool m_identity = false;
    std::vector<CodeSpace> m_spaces;
    std::map<uint32_t, CidRange> m_cids;  // by low code; a later range with the same low wins
    std::unordered_map<uint32_t, std::u32string> m_bfChars;
    std::map<uint32_t, BfRange> m_bfRanges;  // by low code
};

// The text of a stream value, decoded, at most maxBytes; empty when none.
std::string PdfReadStreamText(const CHULObjectHandle& stream, size_t maxBytes = 16u << 20);
// The same bytes read straight into their own storage, which starts at
// sizeHint bytes (the decoded size when the dictionary tells it; at most
// kPdfMostStreamHint of it is trusted) and doubles as it fills; storage
// left over past an eighth of the bytes is given back.
std::vector<uint8_t> PdfReadStreamBytes(const CHULObjectHandle& stream, size_t maxBytes, size_t sizeHint = 0);
inline constexpr size_t kPdfMostStreamHint = size_t(1) << 20;
