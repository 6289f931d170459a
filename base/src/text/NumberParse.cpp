/*
 * Parses integers, reals and hex digits from zero-terminated text without using the locale.
 * ReadDouble serves both the wide and the 8-bit real parsers and reports where it stopped. The
 * parsers skip leading blanks, accept a sign and stop at the first unit that does not fit. Text
 * without digits yields zero, not an error.
 */
#include "base/NumberParse.h"

#include <cstdint>

namespace {

template <typename Char>
bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

// Shared by the wide and 8-bit readers; returns the index after the number.
template <typename Char>
int32_t ReadDouble(const Char* text, double& result)
{
    result = 0.0;
    if (!text)
        return 0;
    int32_t i = 0;
    while (text[i] == ' ' || text[i] == '\t')
        ++i;
    long double sign = 1.0L;
    if (text[i] == '-') {
        sign = -1.0L;
        ++i;
    } else if (text[i] == '+') {
        ++i;
    }
    long double value = 0.0L;
    while (IsDigit(text[i]))
        value = value * 10.0L + (text[i++] - '0');
    if (text[i] == '.') {
        ++i;
        long double scale = 10.0L;
        while (IsDigit(text[i])) {
            // Each digit is divided by its own power of ten: "12.25" is 12 + 2/10 + 5/100.
            value += (text[i++] - '0') / scale;
            scale *= 10.0L;
        }
    }
    value *= sign;
    if (text[i] == 'e' || text[i] == 'E') {
        // Remembers the index of the 'e'. If no exponent digits follow, the number ends there, so
        // "2em" gives 2 and index 1, leaving "em" to the caller.
        int32_t mark = i++;
        bool divide = false;
        if (text[i] == '-') {
            divide = true;
            ++i;
        } else if (text[i] == '+') {
            ++i;
        }
        if (!IsDigit(text[i])) {
            result = static_cast<double>(value);
            return mark;
        }
        uint32_t exponent = 0;
        while (IsDigit(text[i])) {
            // Further digits are still consumed but no longer added, so a long exponent cannot
            // overflow.
            if (exponent < 100000)
                exponent = exponent * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        // The cap keeps `power` finite even where long double is no wider than double.
        if (exponent > 308)
            exponent = 308;
        long double power = 1.0L;
        // Large steps mean few multiplications: 62 takes one 1e50, one 1e8 and four tens.
        for (; exponent >= 50; exponent -= 50)
            power *= 1e50L;
        for (; exponent >= 8; exponent -= 8)
            power *= 1e8L;
        for (; exponent > 0; --exponent)
            power *= 10.0L;
        value = divide ? value / power : value * power;
    }
    result = static_cast<double>(value);
    return i;
}

}  // namespace

int32_t ParseIntW(const char16_t* text)
{
    if (!text)
        return 0;
    while (*text == u' ' || *text == u'\t')
        ++text;
    int32_t sign = 1;
    if (*text == u'-') {
        sign = -1;
        ++text;
    } else if (*text == u'+') {
        ++text;
    }
    // Unsigned arithmetic makes an overflow wrap instead of being undefined: "4294967297" gives 1.
    uint32_t value = 0;
    while (IsDigit(*text))
        value = value * 10u + static_cast<uint32_t>(*text++ - u'0');
    return static_cast<int32_t>(static_cast<uint32_t>(sign) * value);
}

double ParseDoubleW(const char16_t* text)
{
    double result;
    ReadDouble(text, result);
    return result;
}

double ParseDoubleA(const char* text, int32_t* end)
{
    double result;
    int32_t stop = ReadDouble(text, result);
    if (end)
        *end = stop;
    return result;
}

// Skips spaces only, not tabs. Returns -1 when nothing but spaces is left; `start` must not lie
// past the terminator.
int32_t SkipBlanksA(const char* text, int32_t start)
{
    if (!text || start < 0)
        return -1;
    int32_t i = start;
    while (text[i] == ' ')
        ++i;
    return text[i] ? i : -1;
}

int32_t HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Picks the base from the prefix, as strtol does with base 0: "0x1F" gives 31, "017" gives 15 and
// "19" gives 19.
int64_t ParseIntBaseZeroW(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\f' || *p == u'\v')
        ++p;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    int base = 10;
    // The prefix counts only with a hex digit after it; "0xg" is read as octal 0 and stops at the
    // x.
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        ((p[2] >= u'0' && p[2] <= u'9') || (p[2] >= u'a' && p[2] <= u'f') || (p[2] >= u'A' && p[2] <= u'F'))) {
        base = 16;
        p += 2;
    } else if (p[0] == u'0') {
        base = 8;
    }
    int64_t value = 0;
    for (;; ++p) {
        int digit;
        if (*p >= u'0' && *p <= u'9')
            digit = *p - u'0';
        else if (*p >= u'a' && *p <= u'f')
            digit = *p - u'a' + 10;
        else if (*p >= u'A' && *p <= u'F')
            digit = *p - u'A' + 10;
        else
            break;
        // A digit too large for the base ends the number, so "0179" gives 15.
        if (digit >= base)
            break;
        // Up to this limit, value * 16 + 15 still fits in 63 bits. Above it, later digits are
        // passed over and the value stays as it is.
        if (value <= INT64_C(0x7FFFFFFFFFFF))
            value = value * base + digit;
    }
    return negative ? -value : value;
}
