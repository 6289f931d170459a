// Search of the page text collector: the next match in content order
// (FindText) and the first or last match between two points in reading order
// (FindTextInRegion). Matches may run from the end of a line into the next.
#include <algorithm>
#include <vector>

#include "chinese/GbBig5.h"
#include "content/TextCollector.h"
#include "content/TextPage.h"
#include "hul/PdfCodeConverter.h"

namespace {

// Folding covers A to Z alone: without matchCase 'Q' (81) becomes 113 and equals 'q', while
// accented or full-width letters still compare by exact value.
bool SearchCharEq(int32_t a, int32_t b, bool matchCase)
{
    if (!matchCase) {
        if (a >= 65 && a <= 90)
            a += 32;
        if (b >= 65 && b <= 90)
            b += 32;
    }
    return a == b;
}

bool SearchIsAsciiAlnum(int32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The pattern's other Chinese form: each CJK unified ideograph through code
// page 936 and the GB-to-Big5 table to 950 (mode 1), or back (mode 2); values
// without a counterpart stay themselves.
std::vector<char16_t> VariantPattern(int32_t mode, const int32_t* values, int32_t length)
{
    std::vector<char16_t> variant;
    // An empty result means there is no second form, and Matches tests for that before it indexes.
    // Otherwise the variant has one entry per pattern value, so the same index serves both forms.
    if (mode != 1 && mode != 2)
        return variant;
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    const uint32_t from = mode == 1 ? PDFCP_GBK : PDFCP_BIG5, to = mode == 1 ? PDFCP_BIG5 : PDFCP_GBK;
    variant.resize(length);
    for (int32_t i = 0; i < length; ++i) {
        const int32_t value = values[i];
        variant[i] = static_cast<char16_t>(value);
        if (value < 19968 || value > 40869)
            continue;
        uint32_t code = 0;
        // Only a two-byte code can go through the table, so a value that encodes to one byte, or
        // not at all, keeps the copy stored above.
        if (!converter.FromUnicode(from, static_cast<char32_t>(value), &code) || code < 0x100 || code > 0xFFFF)
            continue;
        // The lead byte goes first and a zero ends the string: code 0xB0A1 becomes B0 A1 00.
        char bytes[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
        if (!(mode == 1 ? ConvertGBToBig5InPlace(bytes) : ConvertBig5ToGBInPlace(bytes)))
            continue;
        // The casts to uint8_t matter where char is signed: a byte such as 0xB0 would otherwise
        // widen to a negative number and spoil the combined code.
        const uint32_t converted = static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]);
        char32_t other = 0;
        if (converter.ToUnicode(to, converted, &other) && other != 0 && other <= 0xFFFF)
            variant[i] = static_cast<char16_t>(other);
    }
    return variant;
}

// The pattern as both searches use it, asked about one character or one word edge at a time. The
// values are borrowed, so the caller's array must outlive the object; the variant is its own copy.
struct SearchPattern {
    const int32_t* values;
    int32_t length;
    bool matchCase;
    bool wholeWord;  // only when every value is an ASCII letter or digit
    std::vector<char16_t> variant;

    SearchPattern(const int32_t* v, int32_t n, bool matchCase_, bool wholeWord_, int32_t variantMode)
        : values(v), length(n), matchCase(matchCase_), wholeWord(wholeWord_), variant(VariantPattern(variantMode, v, n))
    {
        // One value that is not an ASCII letter or digit turns the whole-word rule off for the
        // entire pattern: "cat" keeps it, "c++" is searched as a plain run of characters.
        for (int32_t i = 0; i < n && wholeWord; ++i)
            wholeWord = SearchIsAsciiAlnum(v[i]);
    }
    bool Matches(int32_t c, int32_t k) const
    {
        // The choice between the two forms is made afresh for each character, so text that mixes
        // them within one match is still found.
        return SearchCharEq(c, values[k], matchCase) || (!variant.empty() && SearchCharEq(c, variant[k], matchCase));
    }
    bool StartAllowed(const CSLTextLine& line, int32_t j) const
    {
        // The neighbour is looked up in the line itself, not in the searched region, so a letter
        // just outside the region still blocks a whole-word match. The start of a line counts as a
        // word edge, even when a word runs on from the line before.
        return !wholeWord || j == 0 || !SearchIsAsciiAlnum(line.chars[j - 1]);
    }
    bool EndAllowed(const CSLTextLine& line, int32_t end) const
    {
        return !wholeWord || end >= line.count || !SearchIsAsciiAlnum(line.chars[end]);
    }
};

// Part of a match on one line: characters start..start + count - 1.
struct SearchPiece {
    const CSLTextLine* line;
    int32_t start;
    int32_t count;
    bool toLineEnd;  // the match goes on in the next line
};

struct ContentMatch {
    int32_t line = 65535;
    int32_t character = 65535;
    std::vector<SearchPiece> pieces;
};

// The next match in the content list from (startLine, startChar).
bool FindNextMatch(const CSLTextLine* head, const SearchPattern& pattern, int32_t startLine, int32_t startChar,
                   ContentMatch* match)
{
    // Tries each start position in turn and lets a match run through as many following lines as it
    // needs. The pattern must not be empty: an empty one would match at once with a piece of no
    // characters, and BuildContentResult reads the position of a piece's last character.
    const CSLTextLine* line = head;
    int32_t lineIndex = 0;
    for (; line != nullptr && lineIndex < startLine; line = line->nextContent)
        ++lineIndex;
    // The start character applies only to the start line. One past the end of that line makes the
    // inner loop do nothing, and the search goes on at the next line; a start line past the list
    // gives no match.
    int32_t j = lineIndex == startLine ? std::max(startChar, 0) : 0;
    while (line != nullptr) {
        bool restarted = false;
        while (j < line->count && !restarted) {
            if (!pattern.StartAllowed(*line, j)) {
                ++j;
                continue;
            }
            std::vector<SearchPiece> pieces;
            const CSLTextLine* at = line;
            int32_t atIndex = lineIndex, pos = j, k = 0;
            bool found = false;
            for (;;) {
                const int32_t start = pos;
                while (pos < at->count && k < pattern.length && pattern.Matches(at->chars[pos], k))
                    ++pos, ++k;
                if (k == pattern.length) {
                    found = pattern.EndAllowed(*at, pos);
                    if (found)
                        pieces.push_back({at, start, pos - start, false});
                    break;
                }
                // The line is used up but the pattern is not, so k is kept and the comparison goes
                // on at the next line's first character. With "on" ending one line and "line"
                // starting the next, "online" gives two pieces of 2 and 4 characters. No character
                // stands for the line break, and an empty line between adds a piece with count 0.
                if (pos == at->count && at->nextContent != nullptr) {
                    pieces.push_back({at, start, pos - start, true});
                    at = at->nextContent, ++atIndex, pos = 0;
                    continue;
                }
                if (at != line && pos < at->count) {
                    // A continued match failed on a later line: start afresh there.
                    line = at, lineIndex = atIndex, j = pos;
                    restarted = true;
                }
                break;
            }
            if (found) {
                match->line = lineIndex;
                match->character = j;
                match->pieces = std::move(pieces);
                return true;
            }
            if (!restarted)
                ++j;
        }
        if (!restarted) {
            line = line->nextContent, ++lineIndex;
            j = 0;
        }
    }
    return false;
}

// positions[i] is where character i ends, so a character starts where the one before it ends. The
// first one starts at the line's own edge, which depends on its direction: y0 for 0.25, y1 for
// 0.75, else x0.
double SearchStartPosition(const CSLTextLine& line, int32_t i)
{
    if (i > 0)
        return line.positions[i - 1];
    return line.orientation == 0.25 ? line.y0 : line.orientation == 0.75 ? line.y1 : line.x0;
}

// (x0, y0, x1, y1) of a piece from s to e along its line.
void SearchPieceRect(const CSLTextLine& line, double s, double e, CHULTextRect* rect)
{
    // At 0.25 the text runs towards larger y and at 0.75 towards smaller y, so s and e trade
    // places to keep the larger y in rect->y0. Horizontal lines follow the same rule by taking y0
    // from line.y1.
    if (line.orientation == 0.25)
        rect->x0 = line.x0, rect->y0 = e, rect->x1 = line.x1, rect->y1 = s;
    else if (line.orientation == 0.75)
        rect->x0 = line.x0, rect->y0 = s, rect->x1 = line.x1, rect->y1 = e;
    else
        rect->x0 = s, rect->y0 = line.y1, rect->x1 = e, rect->y1 = line.y0;
}

double SearchEndEdge(const CSLTextLine& line)
{
    return line.orientation == 0.25 ? line.y1 : line.orientation == 0.75 ? line.y0 : line.x1;
}

void BuildContentResult(const ContentMatch& match, int32_t context, CHULTextRects* rects)
{
    const CSLTextLine& firstLine = *match.pieces.front().line;
    // The resume point is one character after the start of the match, not after its end, so a
    // caller that passes it back also finds overlapping matches: "aa" in "aaa" is found at 0 and
    // then at 1. A match starting on a line's last character resumes at the next line's start.
    const bool lastOfLine = match.character >= firstLine.count - 1;
    const int32_t resumeLine = lastOfLine ? match.line + 1 : match.line;
    const int32_t resumeChar = lastOfLine ? 0 : match.character + 1;
    std::u16string joined;
    CHULTextRect* rect = nullptr;
    for (const SearchPiece& piece : match.pieces) {
        const CSLTextLine& line = *piece.line;
        rect = rects->Add();
        const double s = SearchStartPosition(line, piece.start);
        // A piece that runs on ends at the line's edge, which also covers a piece with no
        // characters, for which there is no last position to read.
        const double e = piece.toLineEnd ? SearchEndEdge(line) : line.positions[piece.start + piece.count - 1];
        SearchPieceRect(line, s, e, rect);
        rect->orientation = line.orientation;
        rect->lineIndex = resumeLine;
        rect->charIndex = resumeChar;
        // With start 5, count 3 and context 2 in a line of 20, from is 3 and to is 9: two
        // characters before the match and two after. Where a match crosses lines the limits leave
        // no context at the break, so the joined text reads straight through.
        const int32_t from = std::max(piece.start - context, 0);
        const int32_t to = std::min(piece.start + piece.count + context - 1, line.count - 1);
        AppendTextValues(line.chars + from, piece.start - from, joined);
        // start and end are offsets into the text joined from all pieces, measured on the string
        // itself because they count UTF-16 units, not pattern values.
        rect->start = static_cast<int32_t>(joined.size());
        AppendTextValues(line.chars + piece.start, piece.count, joined);
        rect->end = static_cast<int32_t>(joined.size());
        if (to >= piece.start + piece.count)
            AppendTextValues(line.chars + piece.start + piece.count, to - (piece.start + piece.count) + 1, joined);
    }
    // Only the last rect carries the joined text; the offsets in the earlier rects refer to it
    // too.
    if (rect != nullptr)
        rect->text = joined;
}

// The words of a pattern cut at runs of spaces.
std::vector<std::vector<int32_t>> SearchSplitWords(const int32_t* values, int32_t length)
{
    std::vector<std::vector<int32_t>> words;
    std::vector<int32_t> word;
    // The extra round at i == length stores the last word, which has no space after it. Empty
    // words are dropped, so a pattern of spaces alone gives none.
    for (int32_t i = 0; i <= length; ++i) {
        if (i == length || values[i] == 32) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(values[i]);
        }
    }
    return words;
}

}  // namespace

CHULTextRects* CSLTextCollector::FindText(const int32_t* pattern, int32_t length, bool matchCase, bool wholeWord,
                                          bool anyWord, int32_t startLine, int32_t startChar, int32_t context,
                                          int32_t variantMode)
{
    CHULTextRects* rects = NewResults();
    if (pattern == nullptr || length <= 0)
        return nullptr;
    context = std::max(context, 0);
    std::vector<std::vector<int32_t>> words;
    if (anyWord)
        words = SearchSplitWords(pattern, length);
    // With fewer than two words the whole pattern is searched as given, spaces included. This also
    // keeps a pattern made only of spaces from ending up as an empty search.
    if (words.size() < 2)
        words.assign(1, std::vector<int32_t>(pattern, pattern + length));
    ContentMatch best;
    bool found = false;
    for (const std::vector<int32_t>& word : words) {
        const SearchPattern search(word.data(), static_cast<int32_t>(word.size()), matchCase, wholeWord, variantMode);
        ContentMatch match;
        if (!FindNextMatch(contentHead, search, startLine, startChar, &match))
            continue;
        // Every word is searched from the same start and the earliest match wins. The comparison
        // is strict, so when "in" and "inner" match at the same place, the one written first in
        // the pattern is kept.
        if (match.line < best.line || (match.line == best.line && match.character < best.character)) {
            best = std::move(match);
            found = true;
        }
    }
    if (found)
        BuildContentResult(best, context, rects);
    return rects;
}

namespace {

// The two points that bound the search, tested against lines in reading order, with y growing up
// the page. LookedAt and EndsWalk choose whole lines; Limits then cuts the characters of a line
// that holds one of the points.
struct RegionBounds {
    bool fromPageStart, toPageEnd;
    double startX, startY, endX, endY;

    bool LookedAt(const CSLTextLine& l) const
    {
        // A line wholly below the start point is taken. One level with it is taken only if it
        // reaches to the right of startX, or if startY lies exactly on its lower edge.
        return fromPageStart || (l.y0 <= startY && (startY >= l.y1 || startY == l.y0 || startX < l.x1));
    }
    bool EndsWalk(const CSLTextLine& l) const
    {
        // The walk is over once a line lies wholly below the end point, or is level with it but
        // begins at or right of endX.
        return !toPageEnd && (endY > l.y1 || (l.y0 < endY && endY < l.y1 && endX <= l.x0));
    }
    // The looked-at characters [begin, end) of a line; vertical lines whole.
    void Limits(const CSLTextLine& l, int32_t* begin, int32_t* end) const
    {
        *begin = 0, *end = l.count;
        if (l.IsVertical())
            return;
        // A character belongs to the region by its middle. With x0 = 10 and positions 20 and 30
        // the middles are 15 and 25, so startX = 16 skips the first character and endX = 24 cuts
        // off the second.
        auto middle = [&l](int32_t i) { return ((i > 0 ? l.positions[i - 1] : l.x0) + l.positions[i]) / 2; };
        if (!fromPageStart && startY < l.y1)
            while (*begin < l.count && middle(*begin) < startX)
                ++*begin;
        if (!toPageEnd && endY > l.y0)
            for (int32_t i = *begin; i < l.count; ++i)
                if (middle(i) > endX) {
                    *end = i;
                    break;
                }
    }
};

struct RegionPiece {
    const CSLTextLine* line;
    int32_t start;
    double rect[4];
};

struct RegionMatch {
    std::vector<RegionPiece> pieces;
    double caret[2] = {0, 0};
    double orientation = 0;
};

}  // namespace

// The coordinates arrive as startX, endY, endX, startY, so the y values do not stand beside their
// own x; RegionBounds takes them in a different order. A missing pattern gives null, a search
// without a match the list with nothing added.
CHULTextRects* CSLTextCollector::FindTextInRegion(const int32_t* pattern, int32_t length, bool fromPageStart,
                                                  bool toPageEnd, bool findLast, bool matchCase, bool wholeWord,
                                                  double startX, double endY, double endX, double startY,
                                                  int32_t context, int32_t variantMode)
{
    context = std::max(context, 0);
    CHULTextRects* rects = NewResults();
    if (pattern == nullptr || length <= 0)
        return nullptr;
    const SearchPattern search(pattern, length, matchCase, wholeWord, variantMode);
    const RegionBounds bounds{fromPageStart, toPageEnd, startX, startY, endX, endY};
    RegionMatch kept;
    bool found = false;
    // Looking for the first match, both loops stop as soon as one is found. With findLast they run
    // to the end of the region, and each later match replaces the one kept.
    for (const CSLTextLine* line = readingHead; line != nullptr && !(found && !findLast);
         line = line->nextReading) {
        if (bounds.EndsWalk(*line))
            break;
        if (!bounds.LookedAt(*line))
            continue;
        int32_t begin = 0, end = 0;
        bounds.Limits(*line, &begin, &end);
        for (int32_t i = begin; i < end && !(found && !findLast); ++i) {
            if (!search.StartAllowed(*line, i))
                continue;
            int32_t pos = i, k = 0;
            while (pos < end && k < length && search.Matches(line->chars[pos], k))
                ++pos, ++k;
            RegionMatch match;
            const double s = SearchStartPosition(*line, i);
            const bool vertical = line->IsVertical();
            // The caret goes by the match's first character: on a horizontal line it stands at
            // that character's end, at height y1. It stays on the first line when the match runs
            // into a second.
            const double v = i == line->count - 1 ? (vertical ? line->y1 : line->x1) : line->positions[i];
            match.caret[0] = vertical ? line->x1 + 0.5 : v;
            match.caret[1] = vertical ? v : line->y1;
            if (k == length) {
                if (!search.EndAllowed(*line, pos))
                    continue;
                double e = line->positions[pos - 1];
                // On a horizontal line a space right after the match is taken into the box: for
                // "cat" in "cat dog" the box ends at positions[3], not positions[2]. The pattern
                // and the word test are not affected.
                if (!vertical && pos < line->count && line->chars[pos] == 32)
                    e = line->positions[pos];
                CHULTextRect r;
                SearchPieceRect(*line, s, e, &r);
                match.pieces.push_back({line, i, {r.x0, r.y0, r.x1, r.y1}});
                match.orientation = line->orientation;
            } else {
                const CSLTextLine* next = line->nextReading;
                // The match may go on only if it used up this line's characters within the region
                // and the next line in reading order is in the region too. Unlike FindNextMatch,
                // this goes one line further at most.
                if (pos != end || next == nullptr || bounds.EndsWalk(*next) || !bounds.LookedAt(*next))
                    continue;
                int32_t nextBegin = 0, nextEnd = 0;
                bounds.Limits(*next, &nextBegin, &nextEnd);
                int32_t m = nextBegin, rest = k;
                while (m < nextEnd && rest < length && search.Matches(next->chars[m], rest))
                    ++m, ++rest;
                if (rest < length || m == nextBegin || !search.EndAllowed(*next, m))
                    continue;
                CHULTextRect r;
                SearchPieceRect(*line, s, SearchEndEdge(*line), &r);
                match.pieces.push_back({line, i, {r.x0, r.y0, r.x1, r.y1}});
                SearchPieceRect(*next, SearchStartPosition(*next, nextBegin), next->positions[m - 1], &r);
                match.pieces.push_back({next, nextBegin, {r.x0, r.y0, r.x1, r.y1}});
                match.orientation = next->orientation;
            }
            kept = std::move(match);
            found = true;
        }
    }
    if (!found)
        return rects;
    for (const RegionPiece& piece : kept.pieces) {
        CHULTextRect* rect = rects->Add();
        rect->x0 = piece.rect[0], rect->y0 = piece.rect[1], rect->x1 = piece.rect[2], rect->y1 = piece.rect[3];
        rect->caret[0] = kept.caret[0], rect->caret[1] = kept.caret[1];
        // For the last match the rects get just their box and caret; orientation and text are
        // filled for a forward search alone.
        if (findLast)
            continue;
        rect->orientation = kept.orientation;
        const CSLTextLine& l = *piece.line;
        const int32_t from = std::max(piece.start - context, 0);
        const int32_t to = std::min(piece.start + length + context - 1, l.count - 1);
        rect->text.clear();
        // Each rect gets the text of its own line with context, where BuildContentResult joins all
        // pieces into one string.
        AppendTextValues(l.chars + from, to - from + 1, rect->text);
    }
    return rects;
}
