/*
 * Moves texts between CWideString and fixed arrays while keeping every access within the given
 * capacity.
 */
#include "script/FixedText.h"

#include <algorithm>
#include <string>

namespace jobdeck {

std::optional<CWideString> FieldText(const char16_t* field, size_t capacity)
{
    if (field == nullptr)
        return CWideString();
    // The search is bounded by capacity; the CWideString constructor below is not, so it may run
    // only once a terminator is found.
    const char16_t* end = std::find(field, field + capacity, u'\0');
    if (end == field + capacity)
        return std::nullopt;
    return CWideString(field);
}

bool StoreField(char16_t* field, size_t capacity, const CWideString& text)
{
    const size_t length = static_cast<size_t>(text.GetLength());
    // The terminator needs one unit: with capacity 4, "abc" fits and "abcd" is refused.
    if (length >= capacity)
        return false;
    std::copy_n(text.GetText(), length, field);
    field[length] = 0;
    return true;
}

void CopyTruncated(char16_t* buffer, size_t capacity, const CWideString& text)
{
    if (buffer == nullptr || capacity == 0)
        return;
    const size_t length = std::min(static_cast<size_t>(text.GetLength()), capacity - 1);
    std::copy_n(text.GetText(), length, buffer);
    buffer[length] = 0;
}

}  // namespace jobdeck
