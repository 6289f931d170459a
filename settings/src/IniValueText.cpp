/*
 * Converts INI values between text and numbers without using the locale, and supplies the case
 * folding and trimming that the INI code relies on. Both parsers skip leading white space, read as
 * much of a number as they can and ignore what follows, so "12abc" reads as 12. They report no
 * error and give zero when nothing can be read.
 */
#include "IniValueText.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace settings_detail {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ParseIniInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        any = true;
        value = value * 10 + (text[i] - '0');
        // The bound is one above the largest int so that the digits of -2147483648 pass while the
        // sign is still pending; 2147483648 without a sign is refused by the range check below.
        // Stopping here also keeps `value` far from overflowing 64 bits however many digits
        // follow.
        if (value > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

double ParseIniFloat(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars does not accept a leading '+', so only a minus sign is copied.
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        number += text[i];
    if (i < text.size() && text[i] == '.') {
        number += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            number += text[i];
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is collected apart and joined only if it has digits, so "2e+" reads as 2.
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        std::size_t expDigits = 0;
        for (; j < text.size() && IsDigit(text[j]); ++j, ++expDigits)
            exponent += text[j];
        if (expDigits > 0)
            number += exponent;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as the C reader gives.
        bool negative = number[0] == '-';
        bool tiny = number.find("e-") != std::string::npos;
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc())
        return 0.0;
    return value;
}

std::string FormatIniFloat(double value)
{
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (ec != std::errc())
        return "0";
    std::string text(buffer, ptr);
    std::size_t e = text.find('e');
    if (e != std::string::npos) {
        // "1e+10" has 'e' at 1 and its exponent digits from 3; two digits are there, so one zero
        // goes in and the text becomes "1e+010".
        std::size_t digitsAt = e + 2;  // after the sign
        if (text.size() - digitsAt < 3)
            text.insert(digitsAt, 3 - (text.size() - digitsAt), '0');
    }
    return text;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The returned view points into the argument and is valid only as long as that text.
std::string_view TrimSpaces(std::string_view text)
{
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

}  // namespace settings_detail
