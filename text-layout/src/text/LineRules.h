#pragma once
// Character tests and break classes of the line rules that the simple and the
// complex processors share.
#include <cstddef>
#include <string_view>
#include <vector>

#include "simple/OstralEnviroment.h"

namespace ostral {

// Tolerance of the processors' line-end comparisons.
constexpr double kLineEpsilon = 1e-7;
// Characters a paragraph's language guess reads at least.
constexpr size_t kLanguageSpan = 20;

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

inline bool IsLineEndForbiddenChar(char16_t c) { return COstralEnviroment::IsLineEndForbidden(c); }

// libunibreak's classes of the position after each character (0 must break,
// 1 allow, 2 no break, 3 inside a character) under the language code.
std::vector<char> ComputeBreakClasses(std::u16string_view text, const char* language);

// Whether a break that libunibreak allows after prev is kept: not after "/"
// before a character at or below U+00FF.
inline bool SlashKeepsTogether(char16_t prev, char16_t ch) { return prev == u'/' && ch <= 0xFF; }

// Where a line from s that overflows at i ends, on the break classes of the
// paragraph's text (class k stands after character k; positions are indices
// into text). The latest opportunity before i wins, unless it would leave one
// character alone; `boxAt(j)` tells whether character j begins a box or group
// that may stand apart from the text before it. A closing mark never starts
// the next line where a character can go down with it, and spaces after the
// break stay on the line. The slash rule is written back into the classes.
template <class BoxAt>
int FindLineBreak(std::u16string_view text, std::vector<char>& classes, int s, int i, BoxAt boxAt) {
    const int n = static_cast<int>(text.size());
    auto at = [&](int k) { return text[static_cast<size_t>(k)]; };
    int b = -1;
    // A space that overflows ends the line where it stands: no opportunity
    // lies before a space, and the word before it fits.
    if (i > s && i < n && IsBreakSpace(at(i))) {
        int after = i;
        while (after < n && IsBreakSpace(at(after)))
            ++after;
        if (after >= n || !IsLineStartForbidden(at(after)))
            b = i;
    }
    for (int j = i; b < 0 && j >= s + 1; --j) {
        char& cls = classes[static_cast<size_t>(j - 1)];
        if (cls == 2 || cls == 3) {
            if (boxAt(j) && !IsLineEndForbiddenChar(at(j - 1))) {
                cls = 1;
                b = j;
            }
        } else if (cls == 0 || cls == 1) {
            if (j < n && SlashKeepsTogether(at(j - 1), at(j)))
                cls = 2;
            else if (!(cls == 1 && j < n && IsLineStartForbidden(at(j))))
                b = j;  // (a closing mark after a space stays on the line)
        }
    }
    if (b == s + 1 && i < n && IsLineStartForbidden(at(i))) {
        // Breaking before the overflowing closing mark would start a line
        // with it: the line keeps its first character alone.
    } else if (b < 0 || b == s + 1) {
        b = i;
        // A word cut before a closing mark gives the mark a character to
        // follow onto the next line.
        while (b > s + 1 && b < n && IsLineStartForbidden(at(b)))
            --b;
    }
    while (b < n && IsBreakSpace(at(b)))
        ++b;
    return b;
}

} // namespace ostral
