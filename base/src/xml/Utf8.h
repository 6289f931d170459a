#pragma once
// Small text helpers of the XML code: checks and a UTF-16 to UTF-8 step with
// an ASCII fast path (everything else goes through the platform's converter).
#include <platform/CodePage.h>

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
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    unsigned min;
    if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; c &= 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; c &= 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; c &= 0x07; }
    else return false;
    if (end - p <= extra)
      return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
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
