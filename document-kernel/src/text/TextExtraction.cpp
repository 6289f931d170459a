#include "text/TextExtraction.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <new>

#include "base/FloatMatrix.h"
#include "chinese/GbBig5.h"
#include "text/TextUnit.h"
#include "zem/ZemResult.h"

namespace {

bool IsAcross(int32_t direction) { return direction == 0 || direction == 180; }

// Two extents [a0, a1] and [b0, b1] stand together: their far edges differ by
// less than half the smaller extent, or they overlap by more than that.
bool ExtentsMeet(double a0, double a1, double b0, double b1)
{
    const double a = a1 - a0, b = b1 - b0;
    const double half = std::min(a, b) / 2.0;
    if (std::fabs(a1 - b1) < half)
        return true;
    const double overlap = a + b - (std::max(a1, b1) - std::min(a0, b0));
    return overlap > half;
}

bool BoxesOnOneLine(const double* a, int32_t da, const double* b, int32_t db)
{
    if (IsAcross(da) != IsAcross(db))
        return false;
    return IsAcross(da) ? ExtentsMeet(a[1], a[3], b[1], b[3]) : ExtentsMeet(a[0], a[2], b[0], b[2]);
}

bool BoxesRepeat(const double* a, int32_t da, const double* b, int32_t db)
{
    if (IsAcross(da) != IsAcross(db))
        return false;
    return IsAcross(da) ? ExtentsMeet(a[0], a[2], b[0], b[2]) : ExtentsMeet(a[1], a[3], b[1], b[3]);
}

// Extent along the reading line.
double AlongExtent(const double* box, int32_t direction)
{
    return IsAcross(direction) ? box[2] - box[0] : box[3] - box[1];
}

// The gap from a's far edge to b's near edge along the reading line.
double AlongGap(const double* a, const double* b, int32_t direction)
{
    switch (direction) {
    case 90: return b[1] - a[3];
    case 180: return a[0] - b[2];
    case 270: return a[1] - b[3];
    default: return b[0] - a[2];
    }
}

char16_t LastChar(const CWideString& text) { return text.IsEmpty() ? 0 : text.GetAt(text.GetLength() - 1); }

void ReplaceAll(CWideString& text, char16_t from, const char16_t* to)
{
    if (text.FindChar(0, from) < 0)
        return;
    CWideString out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetAt(i);
        if (c == from)
            out.Append(to);
        else
            out.AppendChar(c);
    }
    text = out;
}

}  // namespace

void ChunkPageBox(const CTextChunk& chunk, double out[4])
{
    const float* t = chunk.transform;
    CGeoRect mapped;
    CFloatMatrix::TransformRectBounds(mapped, CGeoRect(chunk.box[0], chunk.box[1], chunk.box[2], chunk.box[3]),
                                      CFloatMatrix(t[0], t[1], t[2], t[3], t[4], t[5]));
    out[0] = mapped.left, out[1] = mapped.top, out[2] = mapped.right, out[3] = mapped.bottom;
}

void MakeChunk(TextRun* run, CTextChunk& chunk, const float* transform, int32_t direction)
{
    chunk.run = run;
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(transform ? transform : identity, (transform ? transform : identity) + 6, chunk.transform);
    chunk.direction = direction;
    chunk.spaced = false;
    chunk.text.Empty();
    if (!run) {
        std::fill(chunk.box, chunk.box + 4, 0.0);
        return;
    }
    std::copy(run->box, run->box + 4, chunk.box);
    size_t mark = 0;
    for (size_t i = 0; i < run->text.size(); ++i) {
        for (; mark < run->kernings.size() && static_cast<size_t>(run->kernings[mark].position) <= i; ++mark)
            if (static_cast<size_t>(run->kernings[mark].position) == i && run->kernings[mark].isSpace)
                chunk.text.AppendChar(u' ');
        chunk.text.AppendChar(run->text[i] ? run->text[i] : u' ');
    }
}

bool SameLine(const CTextChunk& a, const CTextChunk& b)
{
    return BoxesOnOneLine(a.box, a.direction, b.box, b.direction);
}

bool IsRepeat(const CTextChunk& a, const CTextChunk& b)
{
    return a.text == b.text && BoxesRepeat(a.box, a.direction, b.box, b.direction);
}

bool InsertGap(CTextChunk& previous, const CTextChunk& next)
{
    if (previous.direction != 0 || next.direction != 0)
        return false;
    if (previous.spaced)
        return true;
    const double gap = next.box[0] - previous.box[2];
    if (gap < 0.0)
        return false;
    const int32_t characters = previous.text.GetLength() + next.text.GetLength();
    if (characters <= 0)
        return false;
    const double mean =
        ((previous.box[2] - previous.box[0]) + (next.box[2] - next.box[0])) / static_cast<double>(characters);
    if (!(gap > 0.35 * mean))
        return false;
    AddSpace(previous, std::min(next.box[0], previous.box[2] + mean));
    return true;
}

void AddSpace(CTextChunk& chunk, double edge)
{
    if (chunk.spaced)
        return;
    chunk.text.AppendChar(u' ');
    switch (chunk.direction) {
    case 90: chunk.box[3] = std::max(chunk.box[3], edge); break;
    case 180: chunk.box[0] = std::max(chunk.box[0], edge); break;
    case 270: chunk.box[1] = std::max(chunk.box[1], edge); break;
    default: chunk.box[2] = std::max(chunk.box[2], edge); break;
    }
    chunk.spaced = true;
}

void JoinHyphen(const CTextChunk* next, CTextChunk& previous, const CTextChunk* beforePrevious)
{
    const int32_t length = previous.text.GetLength();
    if (length == 0)
        return;
    const char16_t c = previous.text.GetAt(length - 1);
    const char16_t n = next && !next->text.IsEmpty() ? next->text.GetAt(0) : 0;
    if (c == u'-') {
        char16_t before = 0;
        if (length > 1)
            before = previous.text.GetAt(length - 2);
        else if (beforePrevious && !beforePrevious->text.IsEmpty())
            before = LastChar(beforePrevious->text);
        if (before && n && IsAsciiAlnum(before) && IsAsciiAlnum(n))
            previous.text.Delete(length - 1, 1);
        return;
    }
    if (c != u' ' && (IsAsciiAlnum(c) || IsPunct(c)) && n && IsAsciiAlnum(n)) {
        double edge = previous.box[2];
        if (previous.run && !previous.run->advances.empty())
            edge = previous.run->advances.back();
        AddSpace(previous, edge);
    }
}

bool SameLineGap(const TextSegment& a, const TextSegment& b, bool& adjacent, bool& needsSpace)
{
    adjacent = needsSpace = false;
    if (!BoxesOnOneLine(a.box, a.direction, b.box, b.direction))
        return false;
    const double gap = AlongGap(a.box, b.box, a.direction);
    const bool across = IsAcross(a.direction);
    const double heightA = across ? a.box[3] - a.box[1] : a.box[2] - a.box[0];
    const double heightB = across ? b.box[3] - b.box[1] : b.box[2] - b.box[0];
    adjacent = gap < 2.0 * std::max(heightA, heightB);
    const int32_t characters = a.text.GetLength() + b.text.GetLength();
    const double mean = characters > 0 ? (AlongExtent(a.box, a.direction) + AlongExtent(b.box, b.direction)) /
                                             static_cast<double>(characters)
                                       : 0.0;
    needsSpace = gap > 0.35 * mean;
    return true;
}

bool IsRepeatSegment(const TextSegment& a, const TextSegment& b)
{
    return a.text == b.text && BoxesRepeat(a.box, a.direction, b.box, b.direction);
}

int32_t AssembleSegments(SegmentList& list, double*& boxes, int32_t& boxCount, CWideString& text,
                         int32_t& textLength, bool withSpaces, bool withLineBreaks, bool mergeBoxes)
{
    boxes = nullptr;
    boxCount = 0;
    textLength = 0;
    list.text.Empty();
    delete[] list.boxes;
    list.boxes = nullptr;
    std::vector<double> out;
    const TextSegment* previous = nullptr;
    double merged[4] = {0, 0, 0, 0};
    try {
        for (const TextSegment* segment : list.segments) {
            if (!segment)
                continue;
            bool adjacent = false, needsSpace = false;
            if (!previous) {
                list.text = segment->text;
                std::copy(segment->box, segment->box + 4, merged);
                if (!mergeBoxes)
                    out.insert(out.end(), segment->box, segment->box + 4);
                previous = segment;
                continue;
            }
            if (SameLineGap(*previous, *segment, adjacent, needsSpace)) {
                if (IsRepeatSegment(*previous, *segment))
                    continue;
                if (withSpaces && needsSpace)
                    list.text.AppendChar(u' ');
            } else if (withLineBreaks) {
                list.text.Append(u"\r\n");
            } else if (withSpaces) {
                const char16_t last = LastChar(list.text);
                if (last != u' ' && IsAsciiAlnum(last))
                    list.text.AppendChar(u' ');
            }
            list.text.AppendString(segment->text);
            if (!mergeBoxes) {
                out.insert(out.end(), segment->box, segment->box + 4);
            } else if (adjacent) {
                merged[0] = std::min(merged[0], segment->box[0]);
                merged[1] = std::min(merged[1], segment->box[1]);
                merged[2] = std::max(merged[2], segment->box[2]);
                merged[3] = std::max(merged[3], segment->box[3]);
            } else {
                out.insert(out.end(), merged, merged + 4);
                std::copy(segment->box, segment->box + 4, merged);
            }
            previous = segment;
        }
        if (mergeBoxes && previous)
            out.insert(out.end(), merged, merged + 4);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    if (!out.empty()) {
        list.boxes = new (std::nothrow) double[out.size()];
        if (!list.boxes)
            return ZEM_E_NO_MEMORY;
        std::copy(out.begin(), out.end(), list.boxes);
    }
    boxes = list.boxes;
    boxCount = static_cast<int32_t>(out.size() / 4);
    text = list.text;
    textLength = list.text.GetLength();
    return ZEM_OK;
}

void SubRangeBox(double box[4], const TextRun* run, int32_t direction, int32_t first, int32_t last)
{
    if (!run)
        return;
    std::copy(run->box, run->box + 4, box);
    if (run->advances.empty() || run->text.empty())
        return;
    const double sign = direction == 180 || direction == 270 ? -1.0 : 1.0;
    // Far edges of the characters with the kerning spaces among them.
    std::vector<double> edges;
    size_t mark = 0;
    for (size_t i = 0; i < run->text.size() && i < run->advances.size(); ++i) {
        for (; mark < run->kernings.size() && static_cast<size_t>(run->kernings[mark].position) <= i; ++mark) {
            const KerningMark& k = run->kernings[mark];
            if (static_cast<size_t>(k.position) == i && k.isSpace && !edges.empty()) {
                const double end = edges.back();
                edges.back() = end - sign * k.extraWidth;
                edges.push_back(end);
            }
        }
        edges.push_back(run->advances[i]);
    }
    const auto count = static_cast<int32_t>(edges.size());
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, 0, count - 1);
    if (first > last)
        std::swap(first, last);
    const double start = first > 0 ? edges[static_cast<size_t>(first - 1)]
                                   : (IsAcross(direction) ? run->x : run->y);
    const double end = edges[static_cast<size_t>(last)];
    switch (direction) {
    case 90: box[1] = start, box[3] = end; break;
    case 180: box[2] = start, box[0] = end; break;
    case 270: box[3] = start, box[1] = end; break;
    default: box[0] = start, box[2] = end; break;
    }
}

void MappedSubRangeBox(double box[4], const CTextChunk& chunk, int32_t first, int32_t last)
{
    SubRangeBox(box, chunk.run, chunk.direction, first, last);
    const float* t = chunk.transform;
    const CFloatMatrix matrix(t[0], t[1], t[2], t[3], t[4], t[5]);
    CGeoRect mapped;
    CFloatMatrix::TransformRectBounds(mapped, CGeoRect(box[0], box[1], box[2], box[3]), matrix);
    box[0] = mapped.left, box[1] = mapped.top, box[2] = mapped.right, box[3] = mapped.bottom;
}

int32_t FindFirstOf(const CWideString& text, const std::vector<CWideString>& patterns, int32_t start,
                    const CWideString*& pattern)
{
    pattern = nullptr;
    int32_t best = -1;
    for (const CWideString& candidate : patterns) {
        if (candidate.IsEmpty())
            continue;
        const int32_t at = text.Find(std::max(start, 0), candidate.GetText());
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            pattern = &candidate;
        }
    }
    return best;
}

void SplitWords(const CWideString& text, std::vector<CWideString>& words)
{
    words.clear();
    CWideString word;
    for (int32_t i = 0; i <= text.GetLength(); ++i) {
        const char16_t c = i < text.GetLength() ? text.GetAt(i) : u' ';
        if (c == u' ') {
            if (!word.IsEmpty())
                words.push_back(word);
            word.Empty();
        } else {
            word.AppendChar(c);
        }
    }
}

void RemoveLineBreaks(CWideString& text)
{
    CWideString out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (!IsLineBreak(text.GetAt(i)))
            out.AppendChar(text.GetAt(i));
    text = out;
}

void ToLower(CWideString& text)
{
    CWideString out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const wint_t lower = std::towlower(static_cast<wint_t>(text.GetAt(i)));
        out.AppendChar(lower <= 0xFFFF ? static_cast<char16_t>(lower) : text.GetAt(i));
    }
    text = out;
}

void ToSimplified(CWideString& text)
{
    if (text.IsEmpty())
        return;
    std::u16string copy(text.GetText(), static_cast<size_t>(text.GetLength()));
    ConvertTextBig5ToGB(copy.data());
    text = copy.c_str();
}

void ExpandLigatures(CWideString& text)
{
    ReplaceAll(text, 0xFB00, u"ff");
    ReplaceAll(text, 0xFB01, u"fi");
    ReplaceAll(text, 0xFB02, u"fl");
    ReplaceAll(text, 0xFB03, u"ffi");
    ReplaceAll(text, 0xFB04, u"ffl");
    ReplaceAll(text, 0xFB05, u"st");
    ReplaceAll(text, 0xFB06, u"st");
}

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsPunct(char16_t c) { return std::iswpunct(static_cast<wint_t>(c)) != 0; }
bool IsAsciiAlnum(char16_t c) { return c < 128 && ((c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')); }

uint32_t CombineSurrogates(char16_t high, char16_t low)
{
    if (!IsHighSurrogate(high) || low < 0xDC00 || low > 0xDFFF)
        return 0;
    return static_cast<uint32_t>(high) * 1024u + low - 56613888u;
}
