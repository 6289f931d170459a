/*
 * Parses CMap text and answers lookups from it: how many bytes form the next code, which CID it
 * selects and which Unicode values it stands for. A tokenizer feeds ParseText, which fills code
 * spaces, CID ranges and Unicode tables; a map named by usecmap is merged in, either from the
 * caller's loader or from the resource folder through a process-wide cache. Lookups then run on
 * the filled tables, NextCode first and its code passed on to CidOf and UnicodeOf. Two helpers at
 * the end read a PDF stream into memory under a byte limit.
 */
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "base/NumberParse.h"
#include "hul/PdfCMap.h"
#include "hul/PdfPlatform.h"
#include "hul/PdfStream.h"
#include "hul/PdfValue.h"

namespace {

// Bounds a chain of usecmap references, so a map that names itself, directly or through others,
// stops instead of recursing without end.
constexpr int kMaxUseCMapDepth = 8;
// 1,048,576 entries. ParseText stops storing when its count reaches this, which bounds the memory
// that a long text can claim.
constexpr size_t kMaxCMapEntries = 1u << 20;

enum class CMapTokenKind { kEnd, kHex, kInteger, kName, kKeyword, kArrayBegin, kArrayEnd, kOther };

// One lexical unit of CMap text. A kArrayBegin token built by ParseText also uses text, there
// holding a packed list of strings.
struct CMapToken {
    CMapTokenKind kind = CMapTokenKind::kEnd;
    std::string text;  // hex: the bytes; name and keyword: the text
    int64_t integer = 0;
};

// Splits CMap text into tokens in one forward pass. It keeps a view and no copy, so the text must
// outlive the tokenizer. End of text gives a kEnd token, and calling Next() again then gives kEnd
// again.
class CMapTokenizer {
public:
    explicit CMapTokenizer(std::string_view text) : m_text(text) {}

    CMapToken Next()
    {
        CMapToken token;
        SkipSpace();
        if (m_pos >= m_text.size())
            return token;
        char c = m_text[m_pos];
        if (c == '<' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] != '<') {
            token.kind = CMapTokenKind::kHex;
            ++m_pos;
            int nibbles = 0, value = 0;
            while (m_pos < m_text.size() && m_text[m_pos] != '>') {
                int digit = HexDigitValue(static_cast<unsigned char>(m_text[m_pos++]));
                // Anything that is not a hex digit, such as a line break inside the string, is
                // skipped without disturbing the digit pairing.
                if (digit < 0)
                    continue;
                value = value * 16 + digit;
                if (++nibbles == 2) {
                    token.text.push_back(static_cast<char>(value));
                    nibbles = value = 0;
                }
            }
            // An odd last digit counts as the high half of a byte, as PDF hex strings require:
            // <ABC> gives the bytes AB C0.
            if (nibbles == 1)
                token.text.push_back(static_cast<char>(value * 16));
            // Steps over the closing '>'. In an unterminated string this leaves m_pos one past the
            // end, which the >= test at the top of Next() accepts.
            ++m_pos;
            return token;
        }
        if (c == '[' || c == ']') {
            ++m_pos;
            token.kind = c == '[' ? CMapTokenKind::kArrayBegin : CMapTokenKind::kArrayEnd;
            return token;
        }
        if (c == '(') {
            SkipLiteral();
            token.kind = CMapTokenKind::kOther;
            return token;
        }
        if (c == '/') {
            ++m_pos;
            token.kind = CMapTokenKind::kName;
            token.text = Word();
            return token;
        }
        std::string word = Word();
        if (word.empty()) {
            ++m_pos;  // a delimiter of its own: << >> { }
            token.kind = CMapTokenKind::kOther;
            return token;
        }
        // Digits with an optional leading minus make an integer. Forms such as 1.5 or +3 fall
        // through to keyword, and in ParseText a keyword clears the operands gathered so far.
        bool digits = std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; }) ||
                      (word.size() > 1 && word[0] == '-' &&
                       std::all_of(word.begin() + 1, word.end(), [](char d) { return d >= '0' && d <= '9'; }));
        // At most 11 characters, so std::stoll cannot overflow and throw; longer digit runs become
        // keywords.
        if (digits && word.size() < 12) {
            token.kind = CMapTokenKind::kInteger;
            token.integer = std::stoll(word);
        } else {
            token.kind = CMapTokenKind::kKeyword;
            token.text = std::move(word);
        }
        return token;
    }

private:
    static bool IsDelimiter(char c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
               c == '/' || c == '%';
    }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

    void SkipSpace()
    {
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == '%') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
                    ++m_pos;
            } else if (IsSpace(m_text[m_pos])) {
                ++m_pos;
            } else {
                break;
            }
        }
    }
    // Skips a parenthesised string with its nested pairs. A backslash hides the character after
    // it, so in (a\)b) the string ends at the last parenthesis. Without a matching close the rest
    // of the text is consumed.
    void SkipLiteral()
    {
        int depth = 0;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
        }
    }
    std::string Word()
    {
        size_t start = m_pos;
        while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && !IsDelimiter(m_text[m_pos]))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Reads up to four bytes as a big-endian number: 81 40 gives 0x8140. Further bytes are ignored, so
// callers that need the whole code check the size first.
uint32_t BytesValue(const std::string& bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[i]);
    return v;
}

// UTF-16BE bytes as Unicode values, at most kPdfMaxUnicodePerCode.
std::u32string Utf16Values(const std::string& bytes)
{
    std::u32string out;
    for (size_t i = 0; i + 1 < bytes.size() && out.size() < kPdfMaxUnicodePerCode; i += 2) {
        char32_t unit = static_cast<char32_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
        // A valid surrogate pair becomes one value: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. An unpaired surrogate is kept as it is, and an odd last byte is dropped by
        // the loop condition.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = static_cast<char32_t>((static_cast<uint8_t>(bytes[i + 2]) << 8) |
                                                 static_cast<uint8_t>(bytes[i + 3]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out.push_back(unit);
    }
    return out;
}

// Returns an empty string for a file that cannot be opened, so callers cannot tell it from an
// empty file.
std::string ReadResourceFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Builds the map without a file: one two-byte code space covering 0 to 0xFFFF, with m_identity
// making CidOf return the code itself. m_cids stays empty, so ForEachCid visits nothing here.
CPdfCMap CPdfCMap::Identity(bool vertical)
{
    CPdfCMap map;
    map.m_name = vertical ? "Identity-V" : "Identity-H";
    map.m_ordering = "Identity";
    map.m_vertical = vertical;
    map.m_identity = true;
    map.m_spaces.push_back({0, 0xFFFF, 2});
    return map;
}

bool CPdfCMap::Parse(std::string_view text, const Loader& loader) { return ParseText(text, loader, 0); }

bool CPdfCMap::LoadPredefined(std::string_view name) { return LoadPredefinedAt(name, 0); }

// Replaces this whole map with the named one on success and leaves it untouched on failure. The
// depth is passed down through ParseText, so it counts nested references and not files loaded.
bool CPdfCMap::LoadPredefinedAt(std::string_view name, int depth)
{
    if (name == "Identity-H" || name == "Identity-V") {
        *this = Identity(name == "Identity-V");
        return true;
    }
    // The name becomes part of a file path, so a slash or ".." in it is refused, which keeps it
    // from naming another folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
        depth >= kMaxUseCMapDepth)
        return false;
    // Parsed once per process; a name that does not load is remembered too.
    static std::recursive_mutex lock;
    // std::less<> lets find() take the string_view directly, without building a std::string for
    // each lookup.
    static std::map<std::string, CPdfCMap, std::less<>> cache;
    // The lock is held while a file is parsed, and that parse may come back here for a usecmap on
    // the same thread. A plain mutex would deadlock there, hence the recursive one.
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = cache.find(name);
    if (found == cache.end()) {
        CPdfCMap parsed;
        std::string text = ReadResourceFile(PdfResourceFolder() + "CMap/" + std::string(name));
        // Set before parsing, because ParseText takes CMapName just while m_name is empty; the map
        // thus keeps the name it was requested by.
        parsed.m_name = std::string(name);
        if (text.empty() || !parsed.ParseText(text, {}, depth + 1))
            parsed.m_spaces.clear();
        // The entry is added after parsing, so a map that refers to itself is not found in the
        // cache and is ended by the depth limit. If a nested load already stored this name,
        // emplace keeps that entry and returns it.
        found = cache.emplace(std::string(name), std::move(parsed)).first;
    }
    // An empty list of code spaces is the cache's mark for a name that did not load.
    if (found->second.m_spaces.empty())
        return false;
    *this = found->second;
    return true;
}

// Merges a used map into this one. For an equal key the used map's entry replaces the one here,
// while entries parsed after the usecmap replace it in turn. The name and writing direction of the
// used map are not taken over; its ordering is, if none is set yet.
void CPdfCMap::Append(const CPdfCMap& used)
{
    m_spaces.insert(m_spaces.end(), used.m_spaces.begin(), used.m_spaces.end());
    for (const auto& [low, range] : used.m_cids)
        m_cids[low] = range;
    for (const auto& [low, range] : used.m_bfRanges)
        m_bfRanges[low] = range;
    for (const auto& [code, values] : used.m_bfChars)
        m_bfChars[code] = values;
    m_identity |= used.m_identity;
    if (m_ordering.empty())
        m_ordering = used.m_ordering;
}

// Works like a small stack machine: operands collect until a keyword arrives, the keyword uses
// them, and then they are cleared. Results are added to what the map already holds. Returns true
// if at least one entry was accepted or a used map contributed, so a text with nothing but header
// definitions gives false.
bool CPdfCMap::ParseText(std::string_view text, const Loader& loader, int depth)
{
    CMapTokenizer tokens(text);
    std::vector<CMapToken> operands;
    bool any = false;
    // One usecmap a CMap: more would multiply the work at every level of the chain.
    bool usedOne = false;
    // Starts from what the map already holds, because a nested call for a loader's text adds to
    // the same object.
    size_t entries = m_cids.size() + m_bfChars.size() + m_bfRanges.size();
    auto room = [&] { return entries < kMaxCMapEntries; };
    for (CMapToken token = tokens.Next(); token.kind != CMapTokenKind::kEnd; token = tokens.Next()) {
        if (token.kind != CMapTokenKind::kKeyword) {
            // The cap limits what a long run without keywords can pile up; the operators below
            // look no further back than the last two operands.
            if (token.kind != CMapTokenKind::kOther && operands.size() < 64)
                operands.push_back(std::move(token));
            continue;
        }
        const std::string& op = token.text;
        if (op == "usecmap") {
            if (!usedOne && !operands.empty() && operands.back().kind == CMapTokenKind::kName &&
                depth < kMaxUseCMapDepth) {
                usedOne = true;
                // With a loader, the used text is parsed straight into this map, so its WMode and
                // name definitions apply here too. Without one, the name is looked up among the
                // resource files and merged through Append.
                if (loader) {
                    std::string used = loader(operands.back().text);
                    if (!used.empty())
                        any |= ParseText(used, loader, depth + 1);
                } else {
                    CPdfCMap used;
                    if (used.LoadPredefinedAt(operands.back().text, depth + 1)) {
                        Append(used);
                        any = true;
                    }
                }
            }
        } else if (op == "def" && operands.size() >= 2) {
            const CMapToken& key = operands[operands.size() - 2];
            const CMapToken& value = operands.back();
            if (key.kind == CMapTokenKind::kName && key.text == "WMode" && value.kind == CMapTokenKind::kInteger)
                m_vertical = value.integer == 1;
            else if (key.kind == CMapTokenKind::kName && key.text == "CMapName" && value.kind == CMapTokenKind::kName &&
                     m_name.empty())
                m_name = value.text;
            else if (key.kind == CMapTokenKind::kName && key.text == "Ordering" && m_ordering.empty())
                m_ordering = value.text;
        } else if (op == "begincodespacerange" || op == "begincidrange" || op == "begincidchar" ||
                   op == "beginbfchar" || op == "beginbfrange") {
            // Derives the closing keyword from the opening one: "begincidrange" without its first
            // five letters is "cidrange", giving "endcidrange". A section that is never closed
            // runs to the end of the text and its items are still used.
            const std::string end = "end" + op.substr(5);
            std::vector<CMapToken> items;
            for (CMapToken t = tokens.Next(); t.kind != CMapTokenKind::kEnd; t = tokens.Next()) {
                if (t.kind == CMapTokenKind::kKeyword && t.text == end)
                    break;
                if (t.kind == CMapTokenKind::kArrayBegin) {
                    // A bfrange array: its strings in one token, each kept as its own item.
                    CMapToken array;
                    array.kind = CMapTokenKind::kArrayBegin;
                    std::vector<std::string> parts;
                    for (CMapToken a = tokens.Next(); a.kind != CMapTokenKind::kEnd &&
                                                      a.kind != CMapTokenKind::kArrayEnd;
                         a = tokens.Next())
                        if (a.kind == CMapTokenKind::kHex && parts.size() < 65536)
                            parts.push_back(a.text);
                    // Packs the strings as a length byte followed by the bytes: <0041> <00420043>
                    // becomes 02 00 41 04 00 42 00 43. The length must fit one byte, so longer
                    // strings are cut to 255; the bfrange branch below unpacks the same layout.
                    for (std::string& part : parts) {
                        array.text.push_back(static_cast<char>(std::min<size_t>(part.size(), 255)));
                        array.text.append(part, 0, 255);
                    }
                    items.push_back(std::move(array));
                    continue;
                }
                items.push_back(std::move(t));
            }
            // Items per entry: code spaces, cidchar and bfchar come in pairs, the two range forms
            // in threes. The loop moves by whole groups even when it rejects one, so a bad entry
            // does not shift those after it, and an incomplete last group is ignored.
            size_t group = (op == "begincodespacerange" || op == "begincidchar" || op == "beginbfchar") ? 2 : 3;
            for (size_t i = 0; i + group <= items.size() && room(); i += group) {
                const CMapToken& a = items[i];
                const CMapToken& b = items[i + 1];
                // Codes are one to four bytes, the most that BytesValue can hold in 32 bits.
                if (a.kind != CMapTokenKind::kHex || a.text.empty() || a.text.size() > 4)
                    continue;
                uint32_t low = BytesValue(a.text);
                if (op == "begincodespacerange") {
                    if (b.kind == CMapTokenKind::kHex && b.text.size() == a.text.size())
                        m_spaces.push_back({low, BytesValue(b.text), static_cast<int>(a.text.size())});
                } else if (op == "begincidchar") {
                    // A single code is stored as a range of length one, so CidOf needs just one
                    // kind of lookup.
                    if (b.kind == CMapTokenKind::kInteger && b.integer >= 0 && b.integer <= 0xFFFF)
                        m_cids[low] = {low, low, static_cast<uint32_t>(b.integer)};
                } else if (op == "beginbfchar") {
                    if (b.kind == CMapTokenKind::kHex)
                        m_bfChars[low] = Utf16Values(b.text);
                    else if (b.kind == CMapTokenKind::kName) {
                        char32_t values[kPdfMaxUnicodePerCode];
                        size_t n = GetGlyphNameTables()->UnicodeOf(b.text, values);
                        if (n)
                            m_bfChars[low] = std::u32string(values, n);
                    }
                } else {
                    const CMapToken& c = items[i + 2];
                    if (b.kind != CMapTokenKind::kHex || b.text.size() != a.text.size())
                        continue;
                    uint32_t high = BytesValue(b.text);
                    // A reversed range is dropped. CidOf and ForEachCid compute high - low or code
                    // - low unsigned and rely on low <= high.
                    if (high < low)
                        continue;
                    if (op == "begincidrange") {
                        if (c.kind == CMapTokenKind::kInteger && c.integer >= 0 && c.integer <= 0xFFFF)
                            m_cids[low] = {low, high, static_cast<uint32_t>(c.integer)};
                    } else if (c.kind == CMapTokenKind::kHex) {
                        // Only the values for the first code are stored; UnicodeOf derives the
                        // others. Empty results are left out, because UnicodeOf changes the last
                        // value of a range and needs one to exist.
                        std::u32string first = Utf16Values(c.text);
                        if (!first.empty())
                            m_bfRanges[low] = {low, high, std::move(first)};
                    } else if (c.kind == CMapTokenKind::kArrayBegin) {
                        // One destination per code, as many as the array holds.
                        size_t at = 0;
                        for (uint32_t code = low; at < c.text.size() && room(); ++code) {
                            // Read back as unsigned, since a length above 127 would turn negative
                            // where char is signed.
                            size_t size = static_cast<uint8_t>(c.text[at]);
                            std::string part = c.text.substr(at + 1, size);
                            at += 1 + size;
                            m_bfChars[code] = Utf16Values(part);
                            ++entries;
                            // Tested before the increment, so a range ending at 0xFFFFFFFF stops
                            // instead of wrapping to 0.
                            if (code == high)
                                break;
                        }
                    }
                }
                ++entries;
                any = true;
            }
        }
        operands.clear();
    }
    return any;
}

// Tries one byte, then two, up to four, and takes the first length at which a code space fits.
// Returns the number of bytes used, which is 0 just for empty input; unmatched input still
// consumes at least one byte, so a loop over a string makes progress.
int CPdfCMap::NextCode(const uint8_t* bytes, size_t length, uint32_t* code) const
{
    if (length == 0)
        return 0;
    uint32_t value = 0;
    int shortest = 4;
    for (int n = 1; n <= 4 && static_cast<size_t>(n) <= length; ++n) {
        value = (value << 8) | bytes[n - 1];
        for (const CodeSpace& space : m_spaces) {
            shortest = std::min(shortest, space.bytes);
            if (space.bytes == n && value >= space.low && value <= space.high) {
                // Each byte must lie within the range's bytes.
                bool inside = true;
                // Comparing the whole number is not enough. With a range of 8140 to FEFE, 0x8230
                // lies between the two values, yet its second byte 30 is below 40, so the code is
                // outside.
                for (int k = 0; k < n; ++k) {
                    int shift = 8 * (n - 1 - k);
                    uint32_t b = (value >> shift) & 0xFF;
                    if (b < ((space.low >> shift) & 0xFF) || b > ((space.high >> shift) & 0xFF))
                        inside = false;
                }
                if (inside) {
                    *code = value;
                    return n;
                }
            }
        }
    }
    // No range matches: take the shortest code length the map knows.
    int n = m_spaces.empty() ? 1 : static_cast<int>(std::min<size_t>(static_cast<size_t>(shortest), length));
    value = 0;
    for (int k = 0; k < n; ++k)
        value = (value << 8) | bytes[k];
    *code = value;
    return n;
}

// m_cids is keyed by the first code of each range, so the candidate is the entry just before
// upper_bound. With codes 0x8140 to 0x817E starting at CID 100, code 0x8142 gives 102. A code past
// the end of that range, or below the first one, gives CID 0.
uint32_t CPdfCMap::CidOf(uint32_t code) const
{
    if (m_identity)
        return code;
    auto it = m_cids.upper_bound(code);
    if (it == m_cids.begin())
        return 0;
    const CidRange& range = std::prev(it)->second;
    return code <= range.high ? range.cid + (code - range.low) : 0;
}

void CPdfCMap::ForEachCid(const std::function<void(uint32_t code, uint32_t cid)>& visit) const
{
    for (const auto& [low, range] : m_cids) {
        // At most 65536 codes of one range are visited, so a four-byte range cannot make the loop
        // run for billions of steps. The end test follows the visit, which also lets a range end
        // at 0xFFFFFFFF.
        const uint32_t last = range.high - low > 0xFFFF ? low + 0xFFFF : range.high;
        for (uint32_t code = low;; ++code) {
            visit(code, range.cid + (code - low));
            if (code == last)
                break;
        }
    }
}

// Writes the values for a code and returns their count, 0 if there are none. A single-code entry
// wins over a range. The out array must have room for kPdfMaxUnicodePerCode values.
size_t CPdfCMap::UnicodeOf(uint32_t code, char32_t* out) const
{
    auto single = m_bfChars.find(code);
    if (single != m_bfChars.end()) {
        size_t n = std::min<size_t>(single->second.size(), kPdfMaxUnicodePerCode);
        std::copy_n(single->second.begin(), n, out);
        return n;
    }
    auto it = m_bfRanges.upper_bound(code);
    if (it != m_bfRanges.begin() && code <= std::prev(it)->second.high) {
        const BfRange& range = std::prev(it)->second;
        size_t n = std::min<size_t>(range.first.size(), kPdfMaxUnicodePerCode);
        std::copy_n(range.first.begin(), n, out);
        // The offset goes to the last value alone: if 0x10 to 0x15 start at U+0041, code 0x12
        // gives U+0043. n is at least 1, since the parser stores no empty range.
        out[n - 1] += code - range.low;
        return n;
    }
    return 0;
}

// Reads a stream from its start, stopping at maxBytes, at the end of data or at a failed read;
// what was read until then is returned. The result is empty if the handle is no stream.
std::vector<uint8_t> PdfReadStreamBytes(const CHULObjectHandle& stream, size_t maxBytes, size_t sizeHint)
{
    std::vector<uint8_t> bytes;
    if (stream.GetType() != PDFOBJ_STREAM || maxBytes == 0)
        return bytes;
    CPDFStream* data = stream.GetStream();
    if (!data)
        return bytes;
    data->Rewind();
    // The hint decides just the first allocation, so a wrong one costs memory or extra copies but
    // no data. With a hint of 0 and a large limit the buffer grows 4096, 8192, 16384 and so on.
    const size_t first = std::min(maxBytes, std::clamp<size_t>(sizeHint, 4096, kPdfMostStreamHint));
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= maxBytes)
                break;
            bytes.resize(used == 0 ? first : std::min(maxBytes, used * 2));
        }
        int64_t got = 0;
        if (!data->Read(bytes.data() + used, static_cast<int64_t>(bytes.size() - used), &got) || got <= 0)
            break;
        used += std::min(static_cast<size_t>(got), bytes.size() - used);
    }
    data->Release();
    // Cuts off the unread tail. With 5000 bytes in a capacity of 8192, the spare 3192 exceed 5000
    // / 8 = 625 and are given back; with 8000 bytes the spare 192 are kept.
    bytes.resize(used);
    // A program's bytes are kept with the document: storage a hint or the
    // doubling left over is given back (an exact hint copies nothing).
    if (bytes.capacity() - used > used / 8)
        bytes.shrink_to_fit();
    return bytes;
}

std::string PdfReadStreamText(const CHULObjectHandle& stream, size_t maxBytes)
{
    if (stream.GetType() != PDFOBJ_STREAM)
        return {};
    CPDFStream* data = stream.GetStream();
    if (!data)
        return {};
    data->Rewind();
    std::string text;
    char buffer[4096];
    int64_t got = 0;
    while (text.size() < maxBytes && data->Read(buffer, sizeof(buffer), &got) && got > 0)
        text.append(buffer, static_cast<size_t>(got));
    data->Release();
    // The loop adds whole chunks, so the text can pass the limit by up to one buffer and is
    // trimmed here.
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}
