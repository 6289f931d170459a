#pragma once
// Character tests and break classes of the line rules that the simple and the
// complex processors share.
#include <string_view>
#include <vector>

namespace ostral {

// LF, CR, TAB, space and U+3000.
inline bool IsWhite(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u' ' || c == u'\u3000';
}
// Spaces that an overflowing line skips at its end.
inline bool IsBreakSpace(char16_t c) { return c == u' ' || c == u'\u3000'; }
inline bool IsExclamationOrQuestion(char16_t c) { return c == u'\uFF01' || c == u'\uFF1F'; }

// The opening marks of punctuation squeezing: “ ‘ （ 《 【.
inline bool IsOpeningBracket(char16_t c) {
    return c == u'\u201C' || c == u'\u2018' || c == u'\uFF08' || c == u'\u300A' || c == u'\u3010';
}

// Ideographs that take the quarter space next to Latin letters and digits.
inline bool IsSpacingIdeograph(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FBB) || (c >= 0xF900 && c <= 0xFA2D) ||
           (c >= 0xFA30 && c <= 0xFA6A) || (c >= 0xFA70 && c <= 0xFAD9);
}

// Latin letters and digits of the quarter space: A-Z, a-z, 0-9, Ä ä Ö ö Ü ü ß.
inline bool IsLatinOrDigit(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\u00C4' ||
           c == u'\u00E4' || c == u'\u00D6' || c == u'\u00F6' || c == u'\u00DC' || c == u'\u00FC' || c == u'\u00DF';
}

// Whether prev, ch is an ideograph next to a Latin letter or digit, in either order.
inline bool TakesCjkLatinSpace(char16_t prev, char16_t ch) {
    return (IsSpacingIdeograph(ch) && IsLatinOrDigit(prev)) || (IsLatinOrDigit(ch) && IsSpacingIdeograph(prev));
}

// Marks laid along the line in vertical writing when the font has no vertical
// form for them: — … （ ） 《 》 【 】, and ： in punctuation style 2.
inline bool TurnedWithoutVerticalForm(char16_t c, int style) {
    switch (c) {
    case u'\u2014': case u'\u2026': case u'\uFF08': case u'\uFF09':
    case u'\u300A': case u'\u300B': case u'\u3010': case u'\u3011':
        return true;
    case u'\uFF1A':
        return style == 2;
    default:
        return false;
    }
}

// The corner bracket that stands for a quotation mark in vertical writing
// (‘ ’ “ ” become 「 」 『 』); 0 for other characters.
inline char16_t VerticalQuoteReplacement(char16_t c) {
    switch (c) {
    case u'\u2018': return u'\u300C';
    case u'\u2019': return u'\u300D';
    case u'\u201C': return u'\u300E';
    case u'\u201D': return u'\u300F';
    default: return 0;
    }
}

// Closing marks that must not start a line: ，。、；：？！）》」』】〕〉”’ and
// , . ; : ? ! ) ] }.
inline bool IsLineStartForbidden(char16_t c) {
    static constexpr std::u16string_view kMarks =
        u"\uFF0C\u3002\u3001\uFF1B\uFF1A\uFF1F\uFF01\uFF09\u300B\u300D\u300F\u3011\u3015\u3009\u201D\u2019,.;:?!)]}";
    return kMarks.find(c) != std::u16string_view::npos;
}

// libunibreak's classes of the position after each character (0 must break,
// 1 allow, 2 no break, 3 inside a character) under the language code.
std::vector<char> ComputeBreakClasses(std::u16string_view text, const char* language);

// Whether a break that libunibreak allows after prev is kept: not after "/"
// before a character at or below U+00FF.
inline bool SlashKeepsTogether(char16_t prev, char16_t ch) { return prev == u'/' && ch <= 0xFF; }

} // namespace ostral
