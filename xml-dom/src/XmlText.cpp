/*
 * Converts between wide strings, UTF-8 and numbers for XML text. Most results pass through
 * FromUtf8, which the formatters call on a local character buffer once it is terminated. The
 * parsers differ in strictness: ParsePageNumber rejects malformed text, while ParseIntW and
 * ParseRealText take the leading number and ignore the rest.
 */
#include "xmldom/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "base/XmlChars.h"
#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace xmldom {

// Swaps each rejected unit for one space, so the length and the positions of all other units stay
// the same.
CWideString ReplaceInvalidXmlChars(const CWideString& text)
{
    if (!HasInvalidXmlChars(text.GetText()))
        return text;
    std::u16string cleaned(View(text));
    for (char16_t& c : cleaned) {
        if (!IsXmlChar(c))
            c = u' ';
    }
    return CWideString(cleaned.c_str());
}

std::string ToUtf8(const CWideString& text)
{
    // Names and numbers are ASCII: they need no converter.
    const std::u16string_view units = View(text);
    if (std::all_of(units.begin(), units.end(), [](char16_t c) { return c < 0x80; }))
        return std::string(units.begin(), units.end());
    // A failed conversion gives an empty string, which a caller cannot tell from empty input.
    return platform::Utf16ToUtf8(units).value_or(std::string());
}

CWideString FromUtf8(const char* text)
{
    if (text == nullptr || *text == 0)
        return CWideString();
    const std::string_view bytes(text);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return CWideString(std::u16string(bytes.begin(), bytes.end()).c_str());
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(text);
    return wide ? CWideString(wide->c_str()) : CWideString();
}

// Reads "12pt" as 12, and text without digits as 0.
int ParseIntW(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    while (*text == u' ' || *text == u'\t')
        ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') {
        negative = *text == u'-';
        ++text;
    }
    // Unsigned arithmetic wraps where int overflow would be undefined: "4294967297" ends up as 1.
    uint32_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - u'0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

std::optional<int64_t> ParsePageNumber(const char16_t* text)
{
    if (text == nullptr)
        return std::nullopt;
    while (*text == u' ' || *text == u'\t')
        ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+')
        negative = *text++ == u'-';
    if (*text < u'0' || *text > u'9')
        return std::nullopt;
    int64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        // Tested before multiplying, so that even a following 9 still fits in int64_t; the
        // negation at the end cannot overflow either.
        if (value > (INT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + (*text - u'0');
    }
    while (*text == u' ' || *text == u'\t')
        ++text;
    // Only blanks may follow the digits, so "12a" has no value.
    if (*text != 0)
        return std::nullopt;
    return negative ? -value : value;
}

double ParseRealText(const char* text)
{
    if (text == nullptr)
        return 0.0;
    // strtod takes its decimal point from the locale, so this guard must outlive the call.
    platform::ScopedCLocale cLocale;
    return std::strtod(text, nullptr);
}

// Converting a double beyond float's range is undefined, hence the infinities. NaN fails both
// comparisons and reaches the cast.
float ToFloat(double value)
{
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

// Writes at most three decimals without trailing zeros, replacing what out held.
void FormatNumber(CWideString& out, double value)
{
    char text[64];
    // Rounds halves away from zero, as the sign is added separately: -3.1415 gives 3142
    // thousandths and so "-3.142".
    const double scaled = std::fabs(value) * 1000.0 + 0.5;
    // The bound is 2^64, past which the cast to uint64_t would be undefined. NaN fails the test
    // too and takes the other branch.
    if (scaled < 18446744073709551616.0) {
        const uint64_t thousandths = static_cast<uint64_t>(scaled);
        char* end = text;
        if (value < 0)
            *end++ = '-';
        end = std::to_chars(end, text + sizeof text, thousandths / 1000).ptr;
        uint64_t fraction = thousandths % 1000;
        if (fraction != 0) {
            *end++ = '.';
            // All three digits are kept at first because leading zeros count: 5 thousandths must
            // become ".005".
            char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
            int count = 3;
            // Stops in time because a nonzero fraction has a nonzero digit.
            while (digits[count - 1] == '0')
                --count;
            for (int i = 0; i < count; ++i)
                *end++ = digits[i];
        }
        *end = 0;
    } else {
        // Beyond 2^64 thousandths: fixed notation, trailing zeros and point dropped.
        char wide[400];
        // The largest double has 309 integer digits, so sign, point and decimals fit well within
        // the buffer.
        char* end = std::to_chars(wide, wide + sizeof wide - 1, value, std::chars_format::fixed, 3).ptr;
        // The point written by the fixed format stops this loop, which protects the zeros of the
        // integer part.
        while (end > wide && end[-1] == '0')
            --end;
        while (end > wide && end[-1] == '.')
            --end;
        *end = 0;
        out = FromUtf8(wide);
        return;
    }
    out = FromUtf8(text);
}

CWideString FormatInt(int value)
{
    char text[16];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
    return FromUtf8(text);
}

// Compares text, not value: only exactly "0" gives false, while an empty string or "0.0" gives
// true.
bool IsNotZeroText(const CWideString& text)
{
    return !(text.GetLength() == 1 && text.GetAt(0) == u'0');
}

}  // namespace xmldom
