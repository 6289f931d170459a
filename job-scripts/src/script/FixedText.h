#pragma once
// Bounded access to zero-terminated texts in fixed arrays.
#include <cstddef>
#include <optional>

#include "base/WideString.h"

namespace jobdeck {

// The text of a fixed field; nullopt when no terminator lies inside it.
std::optional<CWideString> FieldText(const char16_t* field, size_t capacity);

template <size_t N>
std::optional<CWideString> FieldText(const char16_t (&field)[N])
{
    return FieldText(field, N);
}

// Copies the text with its terminator into the field; false, leaving the field
// as it was, when the text does not fit.
bool StoreField(char16_t* field, size_t capacity, const CWideString& text);

template <size_t N>
bool StoreField(char16_t (&field)[N], const CWideString& text)
{
    return StoreField(field, N, text);
}

// Copies at most capacity - 1 units and a terminator.
void CopyTruncated(char16_t* buffer, size_t capacity, const CWideString& text);

}  // namespace jobdeck
