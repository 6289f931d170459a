#pragma once
// The characters XML 1.0 can hold, tested per UTF-16 unit: tab, LF, CR,
// U+0020..U+D7FF and U+E000..U+FFFD. Halves of surrogate pairs count as
// outside (the XML layers store such text with spaces in their place).

#include <string_view>

// True for a unit XML can hold.
bool IsXmlChar(char16_t unit);

// True when the zero-terminated text holds a unit XML cannot hold; false for
// null.
bool HasInvalidXmlChars(const char16_t* text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
