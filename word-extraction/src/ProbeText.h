#pragma once
// Text services of the Word structure library: its wide strings read and
// hand out narrow text as UTF-8 (never the ANSI code page), bounded copies,
// ANSI arrays, and the data folder and options file paths.
#include <cstddef>
#include <cstdint>

#include "base/WideString.h"

namespace docinfo {

// Replaces the value with the UTF-8 text; null or empty input gives the empty
// value. False, with the value empty, when the text is not UTF-8.
bool AssignFromUtf8(CWideString& value, const char* text);
// The value's UTF-8 copy (owned by the value until its next change or
// copy); null when it cannot be made.
const char* NarrowCopy(CWideString& value);
CWideString Concat(const CWideString& a, const CWideString& b);
CWideString Concat(const CWideString& a, const char16_t* b);

// Copies min(n, length of source) units, cut to capacity - 1, and
// terminates; the number of units copied, -1 for a null buffer or capacity 0.
int32_t CopyStringBounded(int32_t n, const char16_t* source, char16_t* buffer, int32_t capacity);

// New zero-terminated arrays (freed with delete[]) in or from the ANSI code
// page; null for null input or a text that does not convert.
char* WideToAnsi(const char16_t* text);
char16_t* AnsiToWide(const char* text);

// The data folder chosen at installation, ending in '/', into out (cut to
// its units).
void GetUserDataFolder(char16_t* out, size_t units);
// The user's options file: the installation's is copied into the user's
// folder when the user has none; out gets the copy's path only when it was
// made, else it is left as it was.
void GetOptionsIniPath(char16_t* out, size_t units);

}  // namespace docinfo
