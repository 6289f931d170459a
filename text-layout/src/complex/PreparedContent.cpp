/*
 * Turns the caller's items into records that point at copied texts and runs, plus a single string
 * in which a run group or box stands as one '@' and a line break as '\n'. Both Take overloads drop
 * the old content, then hand each item to TakeItem, which opens a record with Begin, fills the
 * common fields and lets the kind decide what joins the string. A range is measured from the
 * current string end and the newest record, so the order is record, range, characters. An item
 * without characters keeps its record but gets no range, so range and item indexes can differ.
 */
#include "complex/PreparedContent.h"

#include <algorithm>

namespace ostral {
namespace {

constexpr char16_t kPlaceholder = u'@';

// A quarter turn of a box: the rectangle (0, 0, height, width) and the
// margins before/after/over/under from the given over/under/after/before.
void TurnBox(const double rect[4], const double margins[4], double outRect[4], double outMargins[4]) {
    // For example, rect (10, 20, 40, 30) with margins {1, 2, 3, 4} becomes (0, 0, 10, 30) with {3,
    // 4, 2, 1}; the rectangle's origin is dropped.
    const double width = rect[2] - rect[0];
    const double height = rect[3] - rect[1];
    const double m[4] = {margins[2], margins[3], margins[1], margins[0]};
    outRect[0] = 0, outRect[1] = 0, outRect[2] = height, outRect[3] = width;
    std::copy(m, m + 4, outMargins);
}

} // namespace

size_t BoundedLength(const char16_t* text, size_t limit) {
    if (!text)
        return 0;
    size_t n = 0;
    // The limit is tested before the character is read, so a text holding limit characters needs
    // no terminating zero.
    while (n < limit && n < kTextLimit && text[n])
        ++n;
    return n >= kTextLimit ? 0 : n;
}

void CPreparedContent::Release() {
    items_.clear();
    text_.clear();
    ranges_.clear();
    rangeItems_.clear();
    strings_.clear();
    runArrays_.clear();
}

ComplexLayoutItem& CPreparedContent::Begin(int kind) {
    items_.emplace_back();
    items_.back().kind = kind;
    return items_.back();
}

// The returned pointer lives until Release. Short strings may keep their characters inside the
// string object, so strings_ must be a container that doesn't move its elements when it grows.
const char16_t* CPreparedContent::CopyText(const char16_t* text, size_t length) {
    strings_.emplace_back(text, length);
    return strings_.back().c_str();
}

const void* CPreparedContent::CopyFontName(int source, const void* name) {
    // With source 2 the name is passed on unread and uncopied, so whatever it points to must
    // outlive the prepared items. Other sources are read as UTF-16, and an empty name becomes
    // null.
    if (source == 2)
        return name;
    const auto* wide = static_cast<const char16_t*>(name);
    size_t n = BoundedLength(wide, kTextLimit);
    return n == 0 ? nullptr : CopyText(wide, n);
}

// Call after Begin and before appending to text_: the start is the present text length and the
// owner is the last item. "abc" followed by a line break gives [0, 3) and [3, 4).
void CPreparedContent::AddRange(size_t length) {
    const int start = static_cast<int>(text_.size());
    ranges_.push_back({start, start + static_cast<int>(length)});
    rangeItems_.push_back(static_cast<int>(items_.size()) - 1);
}

LayoutRun* CPreparedContent::CopyRuns(const LayoutRun* runs, int count, bool vertical, bool horizontalRuns,
                                      int* total) {
    if (!runs || count <= 0)
        return nullptr;
    // The array is copied first, then each run's pointers are redirected in the copy, so the
    // caller's runs stay unchanged.
    runArrays_.emplace_back(runs, runs + count);
    for (LayoutRun& run : runArrays_.back()) {
        if (horizontalRuns) {
            // A horizontal-in-vertical run has no scripts and nothing turned.
            run.subscript = run.superscript = run.rotateWithLine = 0;
        }
        run.fontName = CopyFontName(run.fontSource, run.fontName);
        if (run.kind == kContentText) {
            size_t n = BoundedLength(run.text, kTextLimit);
            // An empty text run stays in the array with a null text and adds nothing to the total.
            run.text = n ? CopyText(run.text, n) : nullptr;
            *total += static_cast<int>(n);
        } else {
            if (vertical && run.kind == kContentBox && !run.rotateWithLine) {
                double rect[4], margins[4];
                TurnBox(run.boxRect, run.boxMargins, rect, margins);
                std::copy(rect, rect + 4, run.boxRect);
                std::copy(margins, margins + 4, run.boxMargins);
            }
            run.text = nullptr;
            *total += 1;
        }
    }
    return runArrays_.back().data();
}

// On entry the item still points at the caller's run arrays; they are replaced by copies here. A
// missing or empty list ends as null with count 0, so a count above 0 implies a valid pointer.
void CPreparedContent::TakeRunGroup(ComplexLayoutItem& item, bool vertical) {
    int total = 0;
    if (item.kind == kContentRubyGroup) {
        item.firstRuns = CopyRuns(item.firstRuns, item.firstRunCount, vertical, false, &total);
        item.firstRunCount = item.firstRuns ? item.firstRunCount : 0;
        item.secondRuns = CopyRuns(item.secondRuns, item.secondRunCount, vertical, false, &total);
        item.secondRunCount = item.secondRuns ? item.secondRunCount : 0;
    } else {
        item.runs = CopyRuns(item.runs, item.runCount, vertical, item.kind == kContentHorizontalInVertical, &total);
        item.runCount = item.runs ? item.runCount : 0;
    }
    // The total counts characters inside the runs, while the string gets a single placeholder. A
    // ruby group with texts of 2 and 3 characters has a total of 5 but a range of length 1.
    item.totalCharacters = total;
    AddRange(1);
    text_.push_back(kPlaceholder);
}

void CPreparedContent::TakeBox(ComplexLayoutItem& item, const double rect[4], const double margins[4],
                               bool vertical) {
    // Only the upper end is capped; smaller and negative ratios pass through.
    item.baselineRatio = std::min(item.baselineRatio, 1000);
    if (vertical && !item.rotateWithLine) {
        TurnBox(rect, margins, item.boxRect, item.boxMargins);
    } else {
        std::copy(rect, rect + 4, item.boxRect);
        std::copy(margins, margins + 4, item.boxMargins);
    }
    AddRange(1);
    text_.push_back(kPlaceholder);
}

// Both item records name their common fields alike.
template <class Source>
void CPreparedContent::TakeItem(const Source& from, size_t textLimit, bool blockRoad, bool vertical) {
    ComplexLayoutItem& item = Begin(from.kind);
    item.alignment = from.alignment;
    item.lineSpacingMode = from.lineSpacingMode;
    item.lineSpacing = from.lineSpacing;
    item.paragraphSpacing = from.paragraphSpacing;
    item.firstLineIndent = from.firstLineIndent;
    item.fontSource = from.fontSource;
    item.fontName = CopyFontName(from.fontSource, from.fontName);
    item.fontSize = from.fontSize;
    item.fontParam1 = from.fontParam1;
    item.fontParam2 = from.fontParam2;
    // On the block road the script flags survive only if the script size is smaller than the font
    // size: with size 10, a script size of 6 keeps them and 10 clears them.
    const bool scripts = !blockRoad || from.scriptFontSize < from.fontSize;
    item.subscript = scripts ? from.subscript : 0;
    item.superscript = scripts ? from.superscript : 0;
    item.scriptFontSize = from.scriptFontSize;
    switch (from.kind) {
    case kContentText:
    case kContentLineBreak: {
        item.tabWidth = from.tabWidth;
        item.letterSpacing = from.letterSpacing;
        item.wordSpacing = from.wordSpacing;
        if (from.kind == kContentLineBreak) {
            AddRange(1);
            text_.push_back(u'\n');
            break;
        }
        const size_t n = BoundedLength(from.text, textLimit);
        // The record stays without a range. For "ab", an empty text and a box, the ranges are [0,
        // 2) and [2, 3) and rangeItems_ holds 0 and 2.
        if (n == 0)
            break;
        item.text = CopyText(from.text, n);
        AddRange(n);
        text_.append(item.text, n);
        break;
    }
    case kContentRubyGroup:
    case kContentHorizontalInVertical:
    case kContentCombinedLines:
        // The overload is picked by the source type. It only borrows the caller's pointers, so
        // TakeRunGroup has to follow to make the copies.
        if (TakeRunLists(item, from))
            TakeRunGroup(item, vertical);
        break;
    default:
        item.baselineFree = from.baselineFree;
        item.baselineRatio = from.baselineRatio;
        item.rotateWithLine = from.rotateWithLine;
        TakeBox(item, from.boxRect, from.boxMargins, vertical);
        break;
    }
}

bool CPreparedContent::TakeRunLists(ComplexLayoutItem& item, const ComplexLayoutItem& from) {
    item.firstRuns = from.firstRuns, item.firstRunCount = from.firstRunCount;
    item.secondRuns = from.secondRuns, item.secondRunCount = from.secondRunCount;
    item.firstGroupSetting = from.firstGroupSetting;
    item.secondGroupSetting = from.secondGroupSetting;
    item.runs = from.runs, item.runCount = from.runCount;
    item.fitLine = from.fitLine;
    item.lineCount = from.lineCount;
    item.firstGlyph = from.firstGlyph;
    return true;
}

bool CPreparedContent::TakeRunLists(ComplexLayoutItem& item, const BlockContentItem& from) {
    // An item without its run lists contributes nothing.
    if (!from.runGroup)
        return false;
    if (from.kind == kContentRubyGroup) {
        // The kind alone tells which struct runGroup points to, so the two must agree.
        const auto* lists = static_cast<const RubyRunLists*>(from.runGroup);
        item.firstRuns = lists->firstRuns, item.firstRunCount = lists->firstCount;
        item.secondRuns = lists->secondRuns, item.secondRunCount = lists->secondCount;
        item.firstGroupSetting = lists->firstSetting;
        item.secondGroupSetting = lists->secondSetting;
        return true;
    }
    const auto* list = static_cast<const InlineRunList*>(from.runGroup);
    item.runs = list->runs, item.runCount = list->count;
    if (from.kind == kContentHorizontalInVertical) {
        item.fitLine = list->fitLine;
    } else {
        item.lineCount = list->lineCount;
        item.firstGlyph = list->firstGlyph;
    }
    return true;
}

void CPreparedContent::Take(const ComplexItemArray* array, bool vertical) {
    // Releasing comes first, so the source must not point into this object's own content. A null
    // or empty array leaves the content empty.
    Release();
    if (!array || !array->items || array->count <= 0)
        return;
    items_.reserve(static_cast<size_t>(array->count));
    for (int k = 0; k < array->count; ++k)
        TakeItem(array->items[k], kTextLimit, false, vertical);
}

void CPreparedContent::Take(const std::vector<BlockContentItem>& blocks, bool vertical) {
    Release();
    items_.reserve(blocks.size());
    // A positive textLength is an upper bound, and a zero character still ends the text earlier;
    // otherwise the text must be zero-terminated. Length 3 on "abcdef" takes "abc".
    for (const BlockContentItem& from : blocks)
        TakeItem(from, from.textLength > 0 ? static_cast<size_t>(from.textLength) : kTextLimit, true, vertical);
}

} // namespace ostral
