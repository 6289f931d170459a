// Reading colour texts into CQuirValueArray and the packed colour of any type.
#include <algorithm>
#include <string>
#include <string_view>

#include "base/NumberParse.h"
#include "base/ValueArray.h"

namespace {

// Each argument must already lie in 0..255: the parts are joined by OR without masking, so a
// larger or negative one would spill into its neighbours. For example 255, 16, 32, 48 gives
// 0xFF102030.
uint32_t PackBytes(int32_t a, int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// The default of 4 serves kARGB, kReals and kCMYK. ParseColor reads this many words and stores the
// number in m_nCount, which UpdatePacked checks before it touches the components.
int32_t ComponentCount(int32_t type)
{
    switch (type) {
    case CQuirValueArray::kIntegers: return 1;
    case CQuirValueArray::kRGB: return 3;
    case CQuirValueArray::kACMYK: return 5;
    default: return 4;
    }
}

// The words of a text split at every single blank (empty words count), one
// after the other; empty once the text has no more words.
class WordCursor {
public:
    explicit WordCursor(std::u16string_view text) : m_text(text) {}
    std::u16string_view Next()
    {
        if (m_done)
            return {};
        size_t end = m_text.find(u' ', m_start);
        if (end == std::u16string_view::npos) {
            m_done = true;
            return m_text.substr(m_start);
        }
        std::u16string_view word = m_text.substr(m_start, end - m_start);
        // Steps over exactly one blank. After a trailing blank this equals the text's length, for
        // which substr still returns an empty word instead of throwing.
        m_start = end + 1;
        return word;
    }

private:
    std::u16string_view m_text;
    size_t m_start = 0;
    bool m_done = false;
};

// "#hh": at most two hexadecimal digits.
int32_t ReadHex(std::u16string_view word)
{
    int32_t value = 0;
    // Index 0 is skipped as the '#'. "#1F" gives 31, "#F" gives 15, "#1G" stops at the G and gives
    // 1, and "#" alone gives 0.
    for (size_t i = 1; i < word.size() && i <= 2; ++i) {
        int32_t digit = HexDigitValue(word[i]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// Returns 1 for null or a text under three units and 0 otherwise, even for an unknown type letter;
// in both of these cases colour stays untouched. "R 255 128 0", with or without brackets, becomes
// kRGB with the packed value 0xFFFF8000.
int32_t CQuirValueArray::ParseColor(const char16_t* text, CQuirValueArray& colour)
{
    std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    if (view.size() < 3)
        return 1;
    if (view.front() == u'[' && view.back() == u']')
        view = view.substr(1, view.size() - 2);
    if (view.empty())
        return 0;
    int32_t type;
    switch (view[0]) {
    case u'G': type = kIntegers; break;
    case u'R': type = kRGB; break;
    case u'S': type = kReals; break;
    case u'C': type = kCMYK; break;
    case u'A':
        type = view.size() > 1 && view[1] == u'C' ? kACMYK : view.size() > 1 && view[1] == u'R' ? kARGB : kRGB;
        break;
    default: return 0;
    }
    // Relies on the order of the enumerators: the types whose components UpdatePacked takes from
    // m_reals must not sort below kReals.
    bool real = type >= kReals;
    int32_t count = ComponentCount(type);
    CQuirValueArray parsed;
    parsed.m_nType = type;
    parsed.m_nCount = count;
    std::u16string word;
    WordCursor words(view);
    words.Next();  // the type
    for (int32_t k = 0; k < count; ++k) {
        std::u16string_view piece = words.Next();
        if (!piece.empty() && piece[0] == u'#') {
            int32_t value = ReadHex(piece);
            // For kACMYK k runs up to 4, so the integer index is held at 3 while m_reals takes all
            // five components.
            parsed.m_ints[std::min(k, 3)] = value;
            parsed.m_reals[k] = value;
            continue;
        }
        // The number readers stop at the blank or bracket after the word,
        // unless the word itself ends the text.
        word.assign(piece);
        if (real)
            parsed.m_reals[k] = ParseDoubleW(word.c_str());
        else
            parsed.m_ints[k] = ParseIntW(word.c_str());
    }
    // With 8 bits the scale is 255/255, so integer components pass unchanged apart from the clamp
    // to 0..255.
    UpdatePacked(parsed, 8);
    colour = parsed;
    return 0;
}

// Recomputes m_uPacked from the components; bits matters just for the integer types. An unknown
// type or too small an m_nCount leaves the packed value at 0.
void CQuirValueArray::UpdatePacked(CQuirValueArray& colour, int32_t bits)
{
    colour.m_uPacked = 0;
    const int32_t* v = colour.m_ints;
    const double* r = colour.m_reals;
    switch (colour.m_nType) {
    case kIntegers:
        if (colour.m_nCount >= 1) {
            int32_t grey = ScaleColorComponent(v[0], bits);
            colour.m_uPacked = PackBytes(255, grey, grey, grey);
        }
        break;
    case kRGB:
        if (colour.m_nCount >= 3)
            colour.m_uPacked = PackBytes(255, ScaleColorComponent(v[0], bits), ScaleColorComponent(v[1], bits),
                                         ScaleColorComponent(v[2], bits));
        break;
    case kARGB:
        if (colour.m_nCount >= 4)
            colour.m_uPacked = PackBytes(ScaleColorComponent(v[0], bits), ScaleColorComponent(v[1], bits),
                                         ScaleColorComponent(v[2], bits), ScaleColorComponent(v[3], bits));
        break;
    case kReals:
        if (colour.m_nCount >= 3)
            colour.m_uPacked =
                PackBytes(255, ClampToByte(r[0] * 255.0), ClampToByte(r[1] * 255.0), ClampToByte(r[2] * 255.0));
        break;
    case kCMYK:
        if (colour.m_nCount >= 4)
            CmykToArgb(r[0], r[1], r[2], r[3], colour.m_uPacked);
        break;
    case kACMYK:
        if (colour.m_nCount > 4) {
            CmykToArgb(r[1], r[2], r[3], r[4], colour.m_uPacked);
            // Component 0 is the alpha, so the CMYK parts start at index 1. The top byte left by
            // CmykToArgb is masked out and replaced; an r[0] of 1.0 puts 0xFF there.
            colour.m_uPacked = (colour.m_uPacked & 0x00FFFFFFu) | static_cast<uint32_t>(ClampToByte(r[0] * 255.0)) << 24;
        }
        break;
    default:
        break;
    }
}

int32_t ScaleColorComponent(int32_t value, int32_t bits)
{
    if (bits < 1 || bits > 16)
        bits = 8;
    // The product is formed in 64 bits because value * 255 can exceed 32. With 10 bits, 512 gives
    // 512 * 255 / 1023 = 127, rounded down.
    int64_t scaled = static_cast<int64_t>(value) * 255 / ((int64_t(1) << bits) - 1);
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, 255));
}

CQuirValueArray& OffsetColor(CQuirValueArray& out, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                             const CQuirValueArray& in)
{
    // Read before out is reset, so out and in may be the same object.
    uint32_t packed = in.GetPacked();
    auto shifted = [&](int shift, int32_t delta) {
        return std::clamp<int32_t>(static_cast<int32_t>((packed >> shift) & 0xFF) + delta, 0, 255);
    };
    int32_t a = shifted(24, alpha), r = shifted(16, red), g = shifted(8, green), b = shifted(0, blue);
    // The result lives in m_uPacked alone; the components stay as the constructor sets them.
    out = CQuirValueArray();
    out.m_nType = CQuirValueArray::kRGB;
    out.m_uPacked = PackBytes(a, r, g, b);
    return out;
}
