#pragma once
// Small text helpers of the XML code: checks and a UTF-16 to UTF-8 step with
// an ASCII fast path (everything else goes through the platform's converter).
#include <platform/CodePage.h>

#include "base/XmlChars.h"

#include <string>
#include <string_view>

namespace xmlutf {

inline bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80)
      return false;
  return true;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool IsValidUtf8(std::string_view text) {
  return ::IsValidUtf8(text);
}

// The units of `text` up to `length` (negative: up to the terminating zero),
// stopping at a zero unit either way.
inline std::u16string_view Units(const char16_t* text, int length) {
  if (!text)
    return {};
  std::u16string_view all = length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(length));
  return all.substr(0, all.find(u'\0'));
}

inline std::string ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (char16_t c : units) {
    if (c >= 0x80)
      return platform::Utf16ToUtf8(units).value_or(std::string());
    out.push_back(static_cast<char>(c));
  }
  return out;
}

inline std::string ToUtf8(const char16_t* text, int length) { return ToUtf8(Units(text, length)); }

inline std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

}  // namespace xmlutf
