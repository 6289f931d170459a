#pragma once
// CQuirValueArray: a colour as the caller gave its components, plus the packed
// ARGB value derived from them when they were set (A bits 24-31, R 16-23,
// G 8-15, B 0-7). Each setter replaces the whole record.
#include "base/WideString.h"

#include <cstdint>

class CQuirValueArray
{
public:
    enum Type : int32_t {
        kNone = 0,
        kIntegers = 1,
        kRGB = 2,    // three integers
        kARGB = 3,   // four integers
        kReals = 4,
        kCMYK = 5,   // four reals
        kACMYK = 6,  // five reals, alpha first
    };

    void SetRGB(int32_t r, int32_t g, int32_t b);
    void SetARGB(int32_t a, int32_t r, int32_t g, int32_t b);
    void SetCMYK(double c, double m, double y, double k);
    void SetACMYK(double a, double c, double m, double y, double k);

    // "[R r g b]", "[AR a r g b]" from the packed value; "[C c m y k]",
    // "[AC a c m y k]" from the stored reals in "%f" form; empty otherwise.
    void FormatColor(CWideString& text) const;

    int32_t GetType() const { return m_nType; }
    uint32_t GetPacked() const { return m_uPacked; }
    int32_t GetCount() const { return m_nCount; }
    // The components as given: integers for kIntegers, kRGB and kARGB, reals
    // for kReals, kCMYK and kACMYK; null without a type.
    const int32_t* GetIntValues() const;
    const double* GetRealValues() const;

    // Reads a colour text ("[R r g b]", "[AR a r g b]", "[G g]", "[S r g b x]",
    // "[C c m y k]", "[AC a c m y k]"; brackets optional, "#hh" components):
    // 0 done (also for an empty text or an unknown tag, which leave the
    // colour as it was), 1 for a text of fewer than three characters.
    static int32_t ParseColor(const char16_t* text, CQuirValueArray& colour);
    // Recomputes the packed colour from the type and components, integer
    // components taken with `bits` bits each.
    static void UpdatePacked(CQuirValueArray& colour, int32_t bits);
    friend CQuirValueArray& OffsetColor(CQuirValueArray& out, int32_t alpha, int32_t red, int32_t green,
                                        int32_t blue, const CQuirValueArray& in);

private:
    int32_t m_nType = kNone;
    uint32_t m_uPacked = 0;
    int32_t m_nCount = 0;
    int32_t m_ints[4] = {};
    double m_reals[5] = {};
};

// Packed ARGB of a CMYK colour (components 0..1) by interpolation between the
// corners of the CMYK cube; alpha 255. All components within 0.0001 of zero give white.
void CmykToArgb(double c, double m, double y, double k, uint32_t& packed);
// 0 below 0 (and for NaN), 255 above 255, otherwise truncated toward zero.
int32_t ClampToByte(double value);

// An integer component of `bits` bits (8 unless 1..16) scaled to 0..255 and clamped.
int32_t ScaleColorComponent(int32_t value, int32_t bits);
// `out` becomes an RGB colour without components whose packed bytes are those
// of `in` plus the deltas, each clamped to 0..255.
CQuirValueArray& OffsetColor(CQuirValueArray& out, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                             const CQuirValueArray& in);
