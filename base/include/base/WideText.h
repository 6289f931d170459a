#pragma once
// Text helpers of the conversion core and the main program on top of CWideString: conversions
// between UTF-16, UTF-8, GBK and the ANSI code page, and the searches,
// case operations and formatting the engines use. Numbers are formatted in
// the "C" locale. No function throws.
#include <cstdint>
#include <string>

#include "base/WideString.h"

// New zero-terminated arrays (new[]; the caller frees them with delete[]);
// null for null input or a failed conversion.
char* WideToMultiByteAlloc(const char16_t* text, int32_t flag);  // flag 1: UTF-8, else ANSI
char* UnicodeToAnsi(const char16_t* text);
char16_t* CP936ToWideAlloc(const char* text);
// The main program's names of the same conversions.
inline char* WideToMultiByte(const char16_t* text, int32_t flag) { return WideToMultiByteAlloc(text, flag); }
inline char16_t* GbkToUnicode(const char* text) { return CP936ToWideAlloc(text); }

// UTF-8 (codePage 1) or ANSI copy; empty for an empty text or a failed conversion.
std::string GetMultiByte(const CWideString& text, int32_t codePage);
// UTF-8 form of a path for the file system; false for null or unconvertible text.
bool ToUtf8Path(const char16_t* path, std::string& out);
std::u16string FromUtf8(const std::string& text);

void FormatInt(int32_t value, CWideString& out);
// printf formatting of a narrow format (ANSI code page) into at most 1023
// bytes; the result converted to UTF-16. Empty on a formatting error.
void FormatAnsi(CWideString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Removes every U+0020.
void RemoveSpaces(CWideString& text);
std::u16string RemoveSpaces(std::u16string_view text);
// Index of the last occurrence, -1 when absent.
int32_t ReverseFind(const CWideString& text, char16_t c);
// The byte converted through the ANSI code page, then ReverseFind.
int32_t ReverseFindAnsi(const CWideString& text, char c);
// First occurrence at or after start; -1 when none or start is past the end.
int32_t FindText(const CWideString& text, const char16_t* pattern, int32_t start);
int32_t FindChar(const CWideString& text, char16_t c, int32_t start);
// The last n characters (the whole text when n is at least the length).
CWideString Right(const CWideString& text, int32_t n);

// Upper case of ASCII, Latin-1 and full-width Latin letters.
char16_t UpperChar(char16_t c);
void MakeUpper(CWideString& text);
std::u16string MakeUpper(std::u16string_view text);
// <0, 0, >0 after upper-casing both texts; null counts as empty.
int32_t CompareNoCase(const char16_t* left, const char16_t* right);

// Length of a zero-terminated UTF-16 text, at most `limit` (0 for null).
size_t BoundedLength(const char16_t* text, size_t limit);
// Copies text into a buffer of `units`, cut at units - 1 and always terminated.
// Returns the units copied (without the terminator); 0 for units < 1.
size_t CopyBounded(char16_t* buffer, size_t units, std::u16string_view text);
