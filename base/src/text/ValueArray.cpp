/*
 * Holds a colour both as the components it was given and as a packed ARGB value, and writes it out
 * as text. The setters fill the integer or the real array, set the type and count, and compute the
 * packed value. The type decides which array the getters return and which form FormatColor writes.
 * CMYK reaches RGB by blending sixteen measured-style corner colours.
 */
#include "base/ValueArray.h"

#include <charconv>
#include <initializer_list>
#include <string>

namespace {

struct Corner {
    double r, g, b;
};

// RGB of the corners of the CMYK cube, indexed by C*8 + M*4 + Y*2 + K.
constexpr Corner kCorners[16] = {
    {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},       {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},       {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
    {0, 0.6784, 0.9373},      {0, 0.0588, 0.1412},      {0, 0.651, 0.3137},  {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235}, {0, 0, 0},
};

uint32_t ClampComponent(int32_t value)
{
    return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value);
}

// Each argument must be within 0 to 255, or its bits would spill into the neighbouring component.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

double ClampUnit(double value)
{
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

bool NearZero(double value)
{
    return value > -0.0001 && value < 0.0001;
}

// Sets `text` to `lead` and the bytes in "%d" form, each after a blank, then "]".
void SetByteColorText(CWideString& text, const char16_t* lead, std::initializer_list<uint32_t> bytes)
{
    // The longest text, "[AR 255 255 255 255]", takes 20 units and a terminator.
    char16_t units[32];
    char16_t* end = units;
    while (*lead != 0)
        *end++ = *lead++;
    for (uint32_t byte : bytes) {
        char digits[12];
        const char* last = std::to_chars(digits, digits + sizeof digits, byte).ptr;
        *end++ = u' ';
        for (const char* digit = digits; digit < last; ++digit)
            *end++ = static_cast<char16_t>(*digit);
    }
    *end++ = u']';
    *end = 0;
    text.AssignText(units);
}

void AppendPiece(std::u16string& out, const char16_t* format, double value)
{
    CWideString piece;
    piece.Format(format, value);
    out.append(piece.GetText(), static_cast<std::size_t>(piece.GetLength()));
}

}  // namespace

int32_t ClampToByte(double value)
{
    // Written as a negated test so that NaN gives 0 too. Fractions are cut off below, so 254.9
    // becomes 254.
    if (!(value >= 0.0))
        return 0;
    if (value > 255.0)
        return 255;
    return static_cast<int32_t>(value);
}

void CmykToArgb(double c, double m, double y, double k, uint32_t& packed)
{
    // Keeps near-white exact: with c at 0.00005 the blend would give a red of 254.99, cut to 254.
    if (NearZero(c) && NearZero(m) && NearZero(y) && NearZero(k)) {
        packed = 0xFFFFFFFFu;
        return;
    }
    const double components[4] = {ClampUnit(c), ClampUnit(m), ClampUnit(y), ClampUnit(k)};
    double r = 0.0, g = 0.0, b = 0.0;
    // Each corner weighs the product of its components, or of their complements where its bit is
    // clear; the weights add up to 1. Pure cyan puts all weight on corner 8 and gives 0xFF00ACEF.
    for (int corner = 0; corner < 16; ++corner) {
        double weight = 1.0;
        for (int i = 0; i < 4; ++i) {
            // C is the highest bit, matching the order of kCorners.
            const bool set = (corner >> (3 - i)) & 1;
            weight *= set ? components[i] : 1.0 - components[i];
        }
        r += weight * kCorners[corner].r;
        g += weight * kCorners[corner].g;
        b += weight * kCorners[corner].b;
    }
    packed = Pack(255, static_cast<uint32_t>(ClampToByte(r * 255.0)), static_cast<uint32_t>(ClampToByte(g * 255.0)),
                  static_cast<uint32_t>(ClampToByte(b * 255.0)));
}

void CQuirValueArray::SetRGB(int32_t r, int32_t g, int32_t b)
{
    m_nType = kRGB;
    m_nCount = 3;
    m_ints[0] = r;
    m_ints[1] = g;
    m_ints[2] = b;
    // Only the packed value is clamped: a red of 300 stays 300 in m_ints but is packed as 255.
    m_uPacked = Pack(255, ClampComponent(r), ClampComponent(g), ClampComponent(b));
}

void CQuirValueArray::SetARGB(int32_t a, int32_t r, int32_t g, int32_t b)
{
    m_nType = kARGB;
    m_nCount = 4;
    m_ints[0] = a;
    m_ints[1] = r;
    m_ints[2] = g;
    m_ints[3] = b;
    m_uPacked = Pack(ClampComponent(a), ClampComponent(r), ClampComponent(g), ClampComponent(b));
}

void CQuirValueArray::SetCMYK(double c, double m, double y, double k)
{
    m_nType = kCMYK;
    m_nCount = 4;
    m_reals[0] = c;
    m_reals[1] = m;
    m_reals[2] = y;
    m_reals[3] = k;
    CmykToArgb(c, m, y, k, m_uPacked);
}

void CQuirValueArray::SetACMYK(double a, double c, double m, double y, double k)
{
    m_nType = kACMYK;
    m_nCount = 5;
    m_reals[0] = a;
    m_reals[1] = c;
    m_reals[2] = m;
    m_reals[3] = y;
    m_reals[4] = k;
    CmykToArgb(c, m, y, k, m_uPacked);
    // CmykToArgb sets alpha to 255, so it has to be replaced afterwards; an `a` of 0.5 becomes
    // 127.
    m_uPacked = (m_uPacked & 0x00FFFFFFu) | static_cast<uint32_t>(ClampToByte(a * 255.0)) << 24;
}

// Null means that the value holds reals or another type, so callers must test the result before
// reading it.
const int32_t* CQuirValueArray::GetIntValues() const
{
    return m_nType == kIntegers || m_nType == kRGB || m_nType == kARGB ? m_ints : nullptr;
}

const double* CQuirValueArray::GetRealValues() const
{
    return m_nType == kReals || m_nType == kCMYK || m_nType == kACMYK ? m_reals : nullptr;
}

void CQuirValueArray::FormatColor(CWideString& text) const
{
    text.Empty();
    // The byte forms print these clamped components, whereas the CMYK forms print the reals as
    // they were set.
    const uint32_t a = m_uPacked >> 24, r = (m_uPacked >> 16) & 0xFF, g = (m_uPacked >> 8) & 0xFF, b = m_uPacked & 0xFF;
    switch (m_nType) {
    case kRGB:
        SetByteColorText(text, u"[R", {r, g, b});
        return;
    case kARGB:
        SetByteColorText(text, u"[AR", {a, r, g, b});
        return;
    case kCMYK:
    case kACMYK: {
        // Pure cyan gives "[C 1.000000 0.000000 0.000000 0.000000]"; with alpha, that value comes
        // first, after "[AC".
        std::u16string out = m_nType == kCMYK ? u"[C" : u"[AC";
        for (int32_t i = 0; i < m_nCount; ++i)
            AppendPiece(out, u" %f", m_reals[i]);
        out += u']';
        text.AssignText(out.c_str());
        return;
    }
    // Plain integer and real arrays are not colours, and leave `text` empty.
    default:
        return;
    }
}
