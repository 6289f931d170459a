/*
 * Turns numbers, number arrays and time values into UTF-16 text. FormatDecimal is the common path:
 * it tries the integer-based FormatDecimalFixed and falls back to printf formatting when that
 * returns an empty string. Reals in ordinary arrays lose their trailing zeros, while dash arrays
 * keep three decimals.
 */
#include "base/TextFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double kPowersOfTen[7] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
// 2^64 is exact as a double and is the first value too large for uint64_t.
constexpr double kTwoTo64 = 18446744073709551616.0;

uint32_t ClampDigits(int32_t digits)
{
    // A negative count turns into a huge unsigned one and so ends up as 6, not 0.
    const uint32_t n = static_cast<uint32_t>(digits);
    return n > 6 ? 6 : n;
}

void AppendPrintf3(std::u16string& out, double value)
{
    CWideString piece;
    piece.Format(u"%.3f", value);
    out.append(piece.GetText(), static_cast<std::size_t>(piece.GetLength()));
}

// Drops trailing zeros, unlike AppendPrintf3: 2.0 gives "2" here and "2.000" there.
void AppendDecimal3(std::u16string& out, double value)
{
    CWideString piece;
    FormatDecimal(3, piece, value);
    out.append(piece.GetText(), static_cast<std::size_t>(piece.GetLength()));
}

}  // namespace

// Scales to an integer and places the point by hand. 2.5 with 3 digits becomes 2500, stored in
// reverse as "0052"; the two low zeros are skipped, giving "2.5". NaN and values too large leave
// an empty string. The buffer needs up to 23 units: sign, 20 digits, point and terminator.
void FormatDecimalFixed(char16_t* buffer, int32_t digits, double value)
{
    char16_t* p = buffer;
    if (std::isnan(value)) {
        *buffer = 0;
        return;
    }
    if (value < 0.0) {
        *p++ = u'-';
        value = -value;
    }
    const uint32_t n = ClampDigits(digits);
    // The sign is already off, so adding 0.5 rounds halves away from zero.
    const double scaled = value * kPowersOfTen[n] + 0.5;
    if (!(scaled < kTwoTo64)) {  // 2^64 itself does not fit either
        *buffer = 0;
        return;
    }
    uint64_t number = static_cast<uint64_t>(scaled);

    char16_t reversed[24];
    uint32_t count = 0;
    do {
        reversed[count++] = static_cast<char16_t>(u'0' + number % 10);
        number /= 10;
    } while (number != 0);
    // Padding ensures a digit before the point: 0.05 with 3 digits is 50, padded to 0050 and
    // written as "0.05".
    while (count < n + 1)
        reversed[count++] = u'0';

    for (uint32_t i = count; i-- > n;)
        *p++ = reversed[i];
    uint32_t lowest = 0;
    while (lowest < n && reversed[lowest] == u'0')
        ++lowest;
    if (lowest < n) {
        *p++ = u'.';
        for (uint32_t i = n; i-- > lowest;)
            *p++ = reversed[i];
    }
    *p = 0;
}

void FormatDecimal(int32_t digits, CWideString& text, double value)
{
    char16_t buffer[kDecimalBufferUnits] = {};
    FormatDecimalFixed(buffer, digits, value);
    if (buffer[0] != 0) {
        text.AssignText(buffer);
        return;
    }
    static const char16_t* const kFormats[7] = {u"%.0f", u"%.1f", u"%.2f", u"%.3f", u"%.4f", u"%.5f", u"%.6f"};
    text.Format(kFormats[ClampDigits(digits)], value);
    // Only text with a point is trimmed; otherwise "100" would shrink to "1".
    if (text.Find(0, u".") >= 0) {
        text.TrimRight(u"0");
        text.TrimRight(u".");
    }
}

void FormatIntArray(const std::vector<int32_t>& values, CWideString& text)
{
    std::u16string out = u"[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += u' ';
        // The longest value, -2147483648, takes 11 characters.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, values[i]);
        out.append(digits, result.ptr);
    }
    out += u']';
    text.AssignText(out.c_str());
}

// Appends to `text`, where the other array formatters replace it. With no values it adds nothing,
// not even brackets.
void FormatRealArray(CWideString& text, int32_t count, const double* values)
{
    if (count <= 0 || !values)
        return;
    std::u16string out = u"[";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            out += u' ';
        AppendDecimal3(out, values[i]);
    }
    out += u']';
    text.Append(out.c_str());
}

// Dashes 3 and 2 give "[3.000 2.000]", and with phase 1 "[1.000 [3.000 2.000]]". Fewer than two
// values give "[]", whatever the phase.
void FormatDashArray(CWideString& text, const double* values, int32_t count, double phase)
{
    text.Empty();
    if (count < 2 || !values) {
        text.AssignText(u"[]");
        return;
    }
    std::u16string out;
    const bool withPhase = phase <= -0.0001 || phase >= 0.0001;
    if (withPhase) {
        out += u'[';
        AppendPrintf3(out, phase);
        out += u' ';
    }
    out += u'[';
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            out += u' ';
        AppendPrintf3(out, values[i]);
    }
    out += u']';
    if (withPhase)
        out += u']';
    text.AssignText(out.c_str());
}

// The value is in milliseconds: 50 gives "50ms", while 1500 gives "1.5", in seconds without a
// unit.
void FormatDuration(const TimeValue& time, CWideString& text)
{
    if (time.indefinite) {
        text.AssignText(u"indefinite");
        return;
    }
    const double seconds = time.value * 0.001;
    if (std::fabs(seconds) < 0.1) {
        FormatDecimal(3, text, time.value);
        text.Append(u"ms");
        return;
    }
    FormatDecimal(3, text, seconds);
}

void FormatTimeValue(const TimeValue& time, CWideString& text)
{
    if (time.indefinite) {
        text.AssignText(u"indefinite");
        return;
    }
    FormatDecimal(3, text, time.value);
}
