#pragma once
// printf-style formatting of a char16_t format in the "C" locale; the
// conversions are those listed in base/WideString.h.
#include <cstdarg>
#include <cstddef>
#include <string>

// Formats into `out`. Returns false, with `out` unspecified, for a null or
// invalid format, %n, or a result longer than `limit` units.
bool FormatWideV(std::u16string& out, std::size_t limit, const char16_t* format, va_list args);
