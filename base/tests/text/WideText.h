#pragma once

#include <string>

#include "base/WideString.h"

// The string's units, for comparisons in tests.
inline std::u16string Text(const CWideString& s)
{
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}
