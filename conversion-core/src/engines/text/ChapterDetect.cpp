/*
 * Judges whether one line of text is a chapter heading and, if it is, leaves it in the caller's
 * ChapterState. DetectChapterHeading cuts the line out of the chunk and then lets the keyword
 * matcher and the number matcher move one shared position along it while both add to one shared
 * score. The character tests decide what may surround, join or make up the parts of a heading.
 * State passes between calls through the caller's ChapterState alone.
 */
#include "engines/text/ChapterDetect.h"

namespace {

constexpr size_t kMaxHeadingLine = 50;
constexpr size_t kMaxSkippedWord = 20;

struct Keyword {
    std::u16string_view text;
    int points;
};

// Tried in this order; the first that matches wins.
constexpr Keyword kKeywords[] = {
    {u"番外篇", 10}, {u"编外篇", 10}, {u"引子", 10}, {u"楔子", 10}, {u"引言", 10}, {u"前言", 10},
    {u"前篇", 10},   {u"前转", 10},   {u"序幕", 10}, {u"番外", 10}, {u"编外", 10}, {u"后记", 10},
    {u"尾声", 10},   {u"正文", 5},
};

bool IsNumeralJoiner(char16_t c)
{
    return c == u'-' || c == u'.' || c == u'~' || c == 0x2014 || c == 0xFF0D || c == 0xFF0E || c == 0xFF5E;
}

void SkipHeadingBlanks(std::u16string_view line, size_t& position)
{
    while (position < line.size() && IsHeadingBlank(line[position]))
        ++position;
}

}  // namespace

bool IsHeadingBlank(char16_t c)
{
    return c == 9 || c == 32 || c == 0x3000 || (c >= 0x300A && c <= 0x3011) || c == 0x3016 || c == 0x3017;
}

bool IsTextBlank(char16_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32 || c == 0x3000;
}

bool IsAllBlank(std::u16string_view text)
{
    for (char16_t c : text)
        if (!IsTextBlank(c))
            return false;
    return true;
}

bool IsNumeralChar(char16_t c)
{
    static constexpr std::u16string_view kChinese = u"一二三四五六七八九十两零百千仟佰拾壹贰叁肆伍陆柒捌玖序终";
    return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19) || kChinese.find(c) != std::u16string_view::npos;
}

bool IsChapterUnitChar(char16_t c)
{
    static constexpr std::u16string_view kUnits = u"卷回章篇节部集";
    return kUnits.find(c) != std::u16string_view::npos;
}

// May move `position` even when it returns false, so a caller that needs the old place must pass a
// copy. In "第十二章" it steps over 第 and 十二 and stops on 章, which is tested but not consumed.
bool MatchNumberedHeading(std::u16string_view line, size_t& position, int& score)
{
    const size_t end = line.size();
    bool prefix = false, unitFirst = false;
    if (position < end && line[position] == u'第') {
        prefix = true;
        ++position;
    }
    if (end - position >= 2 && (line[position] == u'卷' || line[position] == u'章') &&
        IsNumeralChar(line[position + 1])) {
        unitFirst = true;
        ++position;
    }
    if (position >= end)
        return false;
    // Joiners pass only in the company of a numeral: "1-2" is a number, "--" is not.
    bool numeral = false;
    while (position < end && (IsNumeralChar(line[position]) || IsNumeralJoiner(line[position]))) {
        numeral = numeral || IsNumeralChar(line[position]);
        ++position;
    }
    if (!numeral)
        return false;
    // "卷三" needs nothing after its numeral, "第三" fails without a unit, and a bare "12" must end
    // the line, meet a blank or have a unit with more text behind it. So "3章 x" matches and "3章"
    // alone does not.
    bool matched;
    if (unitFirst)
        matched = true;
    else if (prefix)
        matched = position < end && IsChapterUnitChar(line[position]);
    else
        matched = position == end || IsHeadingBlank(line[position]) ||
                  (IsChapterUnitChar(line[position]) && position + 1 < end);
    if (matched)
        score += 10;
    return matched;
}

bool MatchHeadingKeyword(std::u16string_view line, size_t& position, int& score)
{
    const std::u16string_view rest = line.substr(position);
    for (const Keyword& keyword : kKeywords)
        if (rest.starts_with(keyword.text)) {
            position += keyword.text.size();
            score += keyword.points;
            return true;
        }
    if (rest.starts_with(u"序")) {
        if (rest.size() == 1 || IsHeadingBlank(rest[1])) {
            position += 1;
            score += 10;
            return true;
        }
        return false;
    }
    // Works on copies, so a numbered heading found here is left unconsumed for the caller's own
    // MatchNumberedHeading.
    size_t probe = position;
    int probeScore = score;
    if (MatchNumberedHeading(line, probe, probeScore) || position >= line.size())
        return false;
    // Skip one word of up to 20 characters.
    size_t word = 0;
    while (position + word < line.size() && !IsHeadingBlank(line[position + word])) {
        if (++word > kMaxSkippedWord)
            return false;
    }
    position += word;
    return true;
}

void DetectChapterHeading(std::u16string_view chunk, size_t index, ChapterState& state)
{
    // Cleared before the first test, so that an early return cannot leave an older heading
    // pending.
    state.pending = false;
    if (chunk.empty() || index >= chunk.size())
        return;
    size_t end = chunk.find_first_of(u"\r\n", index);
    if (end == std::u16string_view::npos)
        end = chunk.size();
    const size_t length = end - index;
    if (length < 1 || length > kMaxHeadingLine)
        return;
    const std::u16string_view line = chunk.substr(index, length);
    size_t position = 0;
    int score = 0;
    SkipHeadingBlanks(line, position);
    // "正文 第一章" scores 5 and then 10; "正文" alone stops at 5 and is refused. A skipped word brings
    // no points, so "Chapter 12" passes the word and matches 12 in the same round. Each further
    // round has consumed at least one character, which ends the loop.
    for (;;) {
        const bool keyword = MatchHeadingKeyword(line, position, score);
        SkipHeadingBlanks(line, position);
        const bool numbered = MatchNumberedHeading(line, position, score);
        if (numbered || !keyword || score != 0)
            break;
    }
    if (score < 10)
        return;
    size_t first = 0;
    while (first < line.size() && IsTextBlank(line[first]))
        ++first;
    state.text.assign(line.substr(first));
    state.length = length;
    state.pending = true;
}
