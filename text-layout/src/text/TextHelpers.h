#pragma once
// Small conversions shared by the library. The returned buffers are the caller's
// (free them with delete[]).
#include "ostral/LayoutRecords.h"

namespace ostral {

// A copy in the process's ANSI code page; null for null input or a failed conversion.
char* WideToAnsi(const char16_t* text);
// A UTF-16 copy of UTF-8 text; null for null input or a failed conversion.
char16_t* Utf8ToWide(const char* text);

// Pixels at dpi into the unit; 0 for an unknown unit.
double PixelsToUnit(int unit, int dpi, double pixels);
// A length in the unit into pixels at dpi; the length itself for an unknown unit.
double UnitToPixels(int unit, int dpi, double length);

// The font engine's script hint of a zero-terminated text: 1 all of it
// below U+0080, 2 none of it (or no text), 3 both.
int ScriptHint(const char16_t* text);

} // namespace ostral
