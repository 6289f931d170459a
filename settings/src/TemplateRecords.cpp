/*
 * Moves text into and out of fixed UTF-16 fields: a copy cuts what does not fit, zero-fills the
 * rest and returns false when it cut, and a read ends at the first zero or the field's end.
 */
#include "settings/TemplateRecords.h"

#include <algorithm>

bool CopyText(char16_t* field, std::size_t units, std::u16string_view text)
{
    if (units == 0)
        return text.empty();
    std::size_t n = std::min(text.size(), units - 1);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;  // keep a surrogate pair whole
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + units, u'\0');
    return n == text.size();
}

std::u16string_view FieldText(const char16_t* field, std::size_t units)
{
    std::size_t n = 0;
    while (n < units && field[n] != u'\0')
        ++n;
    return std::u16string_view(field, n);
}
