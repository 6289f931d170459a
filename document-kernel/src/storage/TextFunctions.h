#pragma once
// Small text, path and stream helpers of the document kernel. New[] results
// are freed by the caller with delete[].
#include <cstdint>

#include "base/WideString.h"

class IEosStream;

// Wide copy of narrow ANSI code page text; null for null input or a failed conversion.
char16_t* AnsiToWideAlloc(const char* text);
// Copy of wide text; null for null input.
char16_t* WideStrDupAlloc(const char16_t* text);
// At most `maxChars` (and size - 1) units, terminated: 0, or -1 for a null buffer or size 0.
int32_t CopyWidePrefix(const char16_t* text, char16_t* buffer, int32_t size, int32_t maxChars);
// At most 4 bytes, terminated, into a 5-byte buffer: 0, or -1 for a null buffer.
int32_t CopyTag4(const char* text, char buffer[5]);
// The text after the last '.'; `out` untouched when there is none.
void GetFileExtension(const CWideString& path, CWideString& out);
// The path up to and including its last '\' or '/'; "/" without one; `out`
// untouched for an empty path.
void GetParentPath(CWideString& out, const CWideString& path);
// A new dynamic memory stream holding the whole source, open for reading at
// its start; null on failure.
IEosStream* CopyStreamToMemory(IEosStream* source);
