#pragma once
// Conversions between UTF-16, UTF-8 and the ANSI code page, and the number
// formatters that decide the exact text of every number written to XML.
// Numbers are formatted in the "C" locale whatever the process locale is.
#include "base/WideString.h"

#include <cstdint>
#include <vector>

// The Alloc conversions return blocks from new[]; the caller frees them with delete[].

// ANSI code page copy of zero-terminated text; null for null input or a failed conversion.
char* WideToAnsiAlloc(const char16_t* text);
// UTF-8 copy of `count` units (-1: up to the terminator), zero-terminated.
// Returns the byte count without the terminator, or -1 (with *out null) for
// null input, a count below -1 or a failed conversion.
int32_t WideToUtf8Alloc(const char16_t* text, int32_t count, char** out);
// UTF-16 copy of zero-terminated UTF-8 text. Returns the unit count without
// the terminator, or -1 (with *out null) for null input or a failed conversion.
int32_t Utf8ToWideAlloc(const char* text, char16_t** out);
// UTF-16 copy of `count` UTF-8 bytes (-1: up to the terminator), zero-terminated;
// invalid bytes become U+FFFD. Returns the unit count without the terminator,
// or -1 (with *out null) for null input, a count below -1 or no memory.
int32_t Utf8ToWideAllocN(const char* text, int32_t count, char16_t** out);

// A time value: milliseconds for durations, or a plain number; `indefinite` overrides it.
struct TimeValue {
    double value = 0.0;
    bool indefinite = false;
};

constexpr int kDecimalBufferUnits = 64;

// `value` rounded half away from zero to at most `digits` fraction digits
// (above 6, or negative, means 6), without trailing fraction zeros or a bare
// point; a negative value that rounds to zero gives "-0". Writes an empty text
// when the scaled value does not fit 64 bits (or is not a number).
// `buffer` holds kDecimalBufferUnits units.
void FormatDecimalFixed(char16_t* buffer, int32_t digits, double value);
// Sets `text` to FormatDecimalFixed's text, or for values too large for it to
// the printf form with min(digits, 6) fraction digits, trailing zeros trimmed.
void FormatDecimal(int32_t digits, CWideString& text, double value);
// Sets `text` to "[v1 v2 ...]" in "%d" form; "[]" for no values.
void FormatIntArray(const std::vector<int32_t>& values, CWideString& text);
// Appends "[v1 v2 ...]" with three fraction digits by FormatDecimal's rule;
// appends nothing for no values.
void FormatRealArray(CWideString& text, int32_t count, const double* values);
// Sets `text` to "[v1 v2 ...]" in "%.3f" form, wrapped as "[phase [...]]"
// when |phase| >= 0.0001; "[]" for fewer than two values.
void FormatDashArray(CWideString& text, const double* values, int32_t count, double phase);
// "indefinite", "<ms>ms" below 100 ms, else seconds; three fraction digits at most.
void FormatDuration(const TimeValue& time, CWideString& text);
// "indefinite" or the value with three fraction digits at most.
void FormatTimeValue(const TimeValue& time, CWideString& text);
