#pragma once
// Text conversion between UTF-16 (char16_t), UTF-8 and the process-wide
// "ANSI" code page, through iconv. The ANSI code page is GBK (936) unless
// changed with SetAnsiCodePage. Every function is thread-safe and takes any
// input: invalid text never crashes, it is replaced or reported.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { Ansi, Utf8 };

// What a conversion does with input that is not valid text of its code page,
// or with characters the target cannot hold.
enum class OnInvalid {
    Replace,  // U+FFFD in UTF-16 and UTF-8, '?' in other code pages
    Fail      // the conversion fails
};

inline constexpr unsigned kDefaultAnsiCodePage = 936;

// Sets the ANSI code page by its Windows number (936, 950, 932, 949, 1250-1258,
// 874, 54936, 20127, 28591, 65001). Returns false, changing nothing, for a
// number without a converter.
bool SetAnsiCodePage(unsigned codePage);
unsigned GetAnsiCodePage();

// Count or convert. With an empty `out` the call only counts; otherwise it
// converts into `out`. Returns the units (bytes) produced, or -1 when the input
// is invalid under OnInvalid::Fail, when `out` is too small, or when no
// converter is available. A terminator is converted only when it is part of
// `in`. Empty input gives 0.
long MultiByteToUtf16(CodePage page, std::string_view in, std::span<char16_t> out,
                      OnInvalid onInvalid = OnInvalid::Replace);
long Utf16ToMultiByte(CodePage page, std::u16string_view in, std::span<char> out,
                      OnInvalid onInvalid = OnInvalid::Replace);

// Whole-string helpers; nullopt only under OnInvalid::Fail or without a converter.
std::optional<std::u16string> Utf8ToUtf16(std::string_view in, OnInvalid onInvalid = OnInvalid::Replace);
std::optional<std::string> Utf16ToUtf8(std::u16string_view in, OnInvalid onInvalid = OnInvalid::Replace);
std::optional<std::u16string> AnsiToUtf16(std::string_view in, OnInvalid onInvalid = OnInvalid::Replace);
std::optional<std::string> Utf16ToAnsi(std::u16string_view in, OnInvalid onInvalid = OnInvalid::Replace);

// Text in the character set of that name (as XML declarations and iconv name
// it: "GBK", "GB2312", "UTF-16LE", ...) converted to UTF-8; nullopt for a name
// without a converter or text that is not valid in that character set.
std::optional<std::string> CharsetToUtf8(std::string_view charset, std::string_view in);

// Reading text of a given code page (documents that name their own encoding).
// The Windows number of a charset name as documents write it ("gbk", "GB2312",
// "big5", "gb18030", "shift_jis", "euc-kr", "windows-1252", "iso-8859-1",
// "us-ascii", "utf-8"), ASCII case ignored; 0 for a name outside that list.
// Only listed names reach the converter.
unsigned CodePageOfCharset(std::string_view name);
// `in` read in the code page of a Windows number (those SetAnsiCodePage takes,
// 950 being Big5 and 54936 GB18030); nullopt for a number without a converter
// or invalid input under OnInvalid::Fail.
std::optional<std::u16string> CodePageToUtf16(unsigned codePage, std::string_view in,
                                              OnInvalid onInvalid = OnInvalid::Replace);
// UTF-16 text in the code page of a Windows number; nullopt as above.
std::optional<std::string> Utf16ToCodePage(unsigned codePage, std::u16string_view in,
                                           OnInvalid onInvalid = OnInvalid::Replace);
std::optional<std::u16string> CharsetToUtf16(std::string_view charset, std::string_view in,
                                             OnInvalid onInvalid = OnInvalid::Replace);

}  // namespace platform
