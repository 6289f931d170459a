/*
 * Reads, checks and formats the number in an edit control's text without touching the control.
 * LeadingNumber is the parser behind it: CheckText compares its result with the range, GetValue
 * relies on that verdict, and ChangeBy steps the value, clamps it and hands it to Format. Format
 * updates m_decimals through GetFormatString, so how a number looks depends on the numbers
 * formatted before it.
 */
#include "NumericEdit.h"

#include <charconv>
#include <cmath>

namespace dravoui {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::optional<float> LeadingNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        // A plus sign is skipped without being copied, because from_chars does not accept one.
        ++i;
    }
    // Counts digits on both sides of the dot, so "5." and ".5" are numbers while "." and "-" are
    // not.
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        number += static_cast<char>(text[i++]);
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        if (digits == 0)
            number += '0';  // from_chars wants a digit before the dot
        number += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            number += static_cast<char>(text[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (text[j] == u'+' || text[j] == u'-')
            exponent += static_cast<char>(text[j++]);
        std::size_t start = exponent.size();
        while (j < text.size() && IsDigit(text[j]) && exponent.size() < 8)
            exponent += static_cast<char>(text[j++]);
        // The exponent is used only if it has a digit; "2em" is read as 2, and the rest is ignored
        // as trailing text.
        if (exponent.size() > start)
            number += exponent;
    }
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // "1e50" does not fit a float and becomes infinity, which CheckText reports as outside a
    // finite range.
    if (ec == std::errc::result_out_of_range)
        return number[0] == '-' ? -HUGE_VALF : HUGE_VALF;
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

void NumericEdit::GetRange(float* minimum, float* maximum) const
{
    if (minimum)
        *minimum = m_min;
    if (maximum)
        *maximum = m_max;
}

int NumericEdit::CheckText(std::u16string_view text) const
{
    auto value = LeadingNumber(text);
    if (!value)
        return 2;
    // Both limits belong to the range.
    return *value < m_min || *value > m_max ? 1 : 0;
}

float NumericEdit::GetValue(std::u16string_view text) const
{
    if (CheckText(text) != 0)
        return 0;
    return *LeadingNumber(text);
}

std::u16string NumericEdit::GetFormatString(float x)
{
    char buffer[64];
    // Six significant digits hide float noise: 0.1f prints as 0.1 and so asks for one decimal.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x),
                                   std::chars_format::general, 6);
    std::string_view shown(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    std::size_t dot = shown.find('.');
    if (dot != std::string_view::npos) {
        std::size_t after = shown.size() - dot - 1;
        if (after > static_cast<std::size_t>(m_decimals))
            m_decimals = static_cast<int8_t>(after > 100 ? 100 : after);
    }
    // 2.25 asks for two decimals and is cut to one. The member never shrinks, so once 2.5 has been
    // shown, 3 appears as "3.0".
    if (m_decimals > 1)
        m_decimals = 1;
    return m_decimals == 1 ? u"%.1f" : u"%.0f";
}

std::optional<std::u16string> NumericEdit::Format(float x)
{
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(x <= m_max && x >= m_min))
        return std::nullopt;
    int precision = GetFormatString(x) == u"%.1f" ? 1 : 0;
    // Large enough for the biggest float, which has 39 digits before the dot, with sign and
    // decimal.
    char buffer[96];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x),
                                   std::chars_format::fixed, precision);
    if (ec != std::errc())
        return std::nullopt;
    std::u16string text = Widen(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    if (!m_unit.empty())
        text += u' ' + m_unit;
    return text;
}

std::optional<std::u16string> NumericEdit::ChangeBy(std::u16string_view text, int steps)
{
    // Text without a valid number counts as 0: with range 0 to 10 and step 1, one step up from
    // "25" gives 1, not 10.
    float value = GetValue(text) + m_step * static_cast<float>(steps);
    if (value > m_max)
        value = m_max;
    if (value < m_min)
        value = m_min;
    return Format(value);
}

int SpinPositionAfter(int position, int delta)
{
    // With delta 1, positions 1 and 999 go to 500 while 2 to 998 stay. With delta -1 neither test
    // holds between 0 and 1000.
    if (position <= delta || position >= kSpinTop - delta)
        return kSpinMiddle;
    return position;
}

}  // namespace dravoui
