#pragma once

// Lower-cases A-Z and leaves every other unit as it is.
inline char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
