/*
 * Judges the text of numeric fields and maps clicks in editable lists to cell actions.
 * CheckFieldText picks a rule by field id and relies on two lenient parsers that stop at the first
 * character they cannot use; only the margin fields go through the strict syntax check first.
 * Nothing here keeps state, so the functions can be called in any order.
 */
#include "FieldChecks.h"

#include <cstdlib>
#include <string>

#include "platform/CLocale.h"

int ParseFieldInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Unsigned arithmetic makes a too long number wrap modulo 2^32 instead of overflowing a signed
    // int, which would be undefined. Text after the digits is ignored, so "300 x" reads as 300.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - u'0');
    return static_cast<int>(negative ? 0u - value : value);
}

double ParseLeadingReal(std::u16string_view text)
{
    std::string narrow;
    // At most 64 characters are looked at, and the first one outside ASCII ends the number.
    for (char16_t c : text.substr(0, 64)) {
        if (c > 0x7F)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    // strtod follows the locale's decimal mark; the C locale keeps it at '.'.
    platform::ScopedCLocale c;
    return std::strtod(narrow.c_str(), nullptr);
}

bool IsValidLengthText(std::u16string_view text, std::u16string_view unitText)
{
    // Only the part before the unit counts; a text that begins with the unit is refused.
    if (!unitText.empty()) {
        const std::size_t at = text.find(unitText);
        if (at == 0)
            return false;
        // With the unit "mm", "12.5mm" leaves "12.5"; whatever follows the unit is not looked at.
        if (at != std::u16string_view::npos)
            text = text.substr(0, at);
    }
    if (text.empty() || !((text[0] >= u'0' && text[0] <= u'9') || text[0] == u'-'))
        return false;
    int points = 0;
    // The first character was checked above, so a '-' is refused from here on: "-1.5" passes,
    // "1-5" does not.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == u'.') {
            if (++points > 1)
                return false;
        } else if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
    }
    return true;
}

FieldCheck CheckFieldText(int fieldId, std::u16string_view text, std::u16string_view unitText)
{
    switch (fieldId) {
    case 6114: case 6115: case 6116: {
        int value = ParseFieldInt(text);
        return value >= 72 && value <= 1200 ? FieldCheck::Pass : FieldCheck::Refuse163;
    }
    case 6130: case 6131:
        return ParseLeadingReal(text) > 0 ? FieldCheck::Pass : FieldCheck::Refuse219;
    case 6132: case 6133: case 6134: case 6135: {
        // The syntax check must come first, because ParseLeadingReal would read "12abc" as 12.
        // Malformed text and a value out of range get different refusals; 558.7 itself still
        // passes.
        if (!IsValidLengthText(text, unitText))
            return FieldCheck::Refuse163;
        double value = ParseLeadingReal(text);
        return value > 558.7 || value < -558.7 ? FieldCheck::Refuse220 : FieldCheck::Pass;
    }
    default:
        return FieldCheck::NotChecked;
    }
}

ListCellAction HitListCell(int listId, int x, const int w[4])
{
    switch (listId) {
    case 6050:
        // With widths 20, 100, 40 and 40, x = 50 hits the template cell and x = 120 hits nothing.
        // From 121 to 159 it is the first page cell, from 160 to 199 the last.
        if (w[0] < x && x < w[0] + w[1])
            return ListCellAction::MeldTemplateCell;
        if (w[0] + w[1] < x && x < w[0] + w[1] + w[2] + w[3])
            return x < w[0] + w[1] + w[2] ? ListCellAction::MeldPageCellFirst : ListCellAction::MeldPageCellLast;
        return ListCellAction::None;
    case 6053:
        if (w[0] < x && x < w[0] + w[1] + w[2])
            return x < w[0] + w[1] ? ListCellAction::SplitPageCellFirst : ListCellAction::SplitPageCellLast;
        return ListCellAction::None;
    case 6096:
        return w[0] < x && x < w[0] + w[1] ? ListCellAction::ResultTaskCell : ListCellAction::None;
    case 6123:
        return ListCellAction::TemplateFontToggle;
    default:
        return ListCellAction::None;
    }
}
