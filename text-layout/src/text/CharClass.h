#pragma once
// Character classes of the layout rules, on single UTF-16 code units (a
// surrogate half is an ordinary character of no script).

namespace ostral {

// Wide (East Asian): a character of the Bopomofo, Han, Hangul, Hiragana,
// Katakana or Yi script, or of East Asian Width W or F, or of width A from
// U+0400 on.
bool IsWideChar(char16_t ch);

// Stands upright in vertical writing: wide, except the corner brackets
// U+300C-U+300F, which are set turned.
bool IsUprightChar(char16_t ch);

} // namespace ostral
