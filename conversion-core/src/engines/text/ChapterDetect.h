#pragma once
// Chapter headings of novels and similar texts: a scoring test on one line.
// Keywords (preface, afterword, extra chapter, ...) and numbered headings
// ("第十二章", "卷三", "Chapter 12") add points; 10 points make a heading.
#include <cstddef>
#include <string>
#include <string_view>

// TAB, space, U+3000 and the CJK brackets that may surround a heading.
bool IsHeadingBlank(char16_t c);
// TAB, LF, CR, space, U+3000.
bool IsTextBlank(char16_t c);
bool IsAllBlank(std::u16string_view text);
bool IsNumeralChar(char16_t c);
bool IsChapterUnitChar(char16_t c);

struct ChapterState {
    bool pending = false;
    std::u16string text;  // the heading line without leading text blanks
    size_t length = 0;    // characters of the line
    double x = 0.0, y = 0.0;
};

// Examines the line of `chunk` that starts at `index` (up to the next CR or
// LF, or the chunk's end); sets or clears the pending heading.
void DetectChapterHeading(std::u16string_view chunk, size_t index, ChapterState& state);

bool MatchHeadingKeyword(std::u16string_view line, size_t& position, int& score);
bool MatchNumberedHeading(std::u16string_view line, size_t& position, int& score);
