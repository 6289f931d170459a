#pragma once
// The complex processor's prepared content: its own copy of every item (with
// copied texts, font names and runs), all item text as one UTF-16 string and
// the character range of each item. Both intakes fill it the same way.
#include <deque>
#include <string>
#include <vector>

#include "ostral/ContentItems.h"

namespace ostral {

struct CharRange {
    int start = 0;
    int end = 0;  // exclusive
};

class CPreparedContent {
public:
    // The LayoutItems road; the previous content is released first.
    void Take(const ComplexItemArray* items, bool vertical);
    // The road of the stream and HTML processors.
    void Take(const std::vector<BlockContentItem>& items, bool vertical);
    void Release();

    const std::vector<ComplexLayoutItem>& Items() const { return items_; }
    std::vector<ComplexLayoutItem>& Items() { return items_; }
    const std::u16string& Text() const { return text_; }
    std::u16string& Text() { return text_; }
    // Ranges of the items that contributed characters, item index alongside.
    const std::vector<CharRange>& Ranges() const { return ranges_; }
    const std::vector<int>& RangeItems() const { return rangeItems_; }

private:
    template <class Source>
    void TakeItem(const Source& from, size_t textLimit, bool blockRoad, bool vertical);
    bool TakeRunLists(ComplexLayoutItem& item, const ComplexLayoutItem& from);
    bool TakeRunLists(ComplexLayoutItem& item, const BlockContentItem& from);
    ComplexLayoutItem& Begin(int kind);
    const char16_t* CopyText(const char16_t* text, size_t length);
    const void* CopyFontName(int source, const void* name);
    LayoutRun* CopyRuns(const LayoutRun* runs, int count, bool vertical, bool horizontalRuns, int* total);
    void AddRange(size_t length);
    void TakeRunGroup(ComplexLayoutItem& item, bool vertical);
    void TakeBox(ComplexLayoutItem& item, const double rect[4], const double margins[4], bool vertical);

    std::vector<ComplexLayoutItem> items_;
    std::u16string text_;
    std::vector<CharRange> ranges_;
    std::vector<int> rangeItems_;
    std::deque<std::u16string> strings_;          // never moved once added
    std::deque<std::vector<LayoutRun>> runArrays_;
};

// Texts of this many characters or more count as empty.
constexpr size_t kTextLimit = 0x40000000;

// Characters of a zero-terminated text, up to limit; a text of kTextLimit
// characters or more counts as empty.
size_t BoundedLength(const char16_t* text, size_t limit);

} // namespace ostral
