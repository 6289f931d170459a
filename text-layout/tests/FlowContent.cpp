/*
 * Builds a list of content items and serves them one by one through a callback. The builders keep
 * texts and run lists in deques, whose elements stay in place as more are appended, and the items
 * hold bare pointers into them. Add numbers each item by the characters before it. StartAt finds
 * the item holding a given number, and Next then cuts off the part already laid out, so a layout
 * can resume inside an item.
 */
#include "FlowContent.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace ostral::test {

namespace {

std::u16string ToUtf16(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }

BlockContentItem Base(int kind, double size) {
    BlockContentItem item;
    InitBlockContentItem(&item);
    item.kind = kind;
    item.fontSource = 1;
    item.fontName = u"fake";
    item.fontSize = size;
    return item;
}

// A run that is not text counts as one character, a text run without text as none; a null list
// gives 0 whatever the count.
int RunCharacters(const LayoutRun* runs, int count) {
    int n = 0;
    for (int k = 0; runs && k < count; ++k)
        n += runs[k].kind != kContentText ? 1 : runs[k].text ? static_cast<int>(std::char_traits<char16_t>::length(runs[k].text)) : 0;
    return n;
}

} // namespace

int FlowContent::Characters(const BlockContentItem& item) {
    switch (item.kind) {
    case kContentText: return item.text ? static_cast<int>(std::char_traits<char16_t>::length(item.text)) : 0;
    case kContentRubyGroup: {
        if (!item.runGroup)
            return 0;
        const auto* l = static_cast<const RubyRunLists*>(item.runGroup);
        return RunCharacters(l->firstRuns, l->firstCount) + RunCharacters(l->secondRuns, l->secondCount);
    }
    case kContentHorizontalInVertical:
    case kContentCombinedLines: {
        if (!item.runGroup)
            return 0;
        const auto* l = static_cast<const InlineRunList*>(item.runGroup);
        // Glyphs before firstGlyph are already laid out, so a group of six with firstGlyph 3
        // counts as 3.
        return RunCharacters(l->runs, l->count) - l->firstGlyph;
    }
    default: return 1;
    }
}

BlockContentItem& FlowContent::Text(const std::string& utf8, double size) {
    texts.push_back(ToUtf16(utf8));
    BlockContentItem item = Base(kContentText, size);
    item.text = texts.back().c_str();
    return Add(item);
}

BlockContentItem& FlowContent::LineBreak(double size) {
    BlockContentItem item = Base(kContentLineBreak, size);
    return Add(item);
}

BlockContentItem& FlowContent::Picture(double width, double height, int placement, int alignment) {
    BlockContentItem item = Base(kContentBox, 0);
    item.fontName = nullptr;
    item.boxRect[2] = width;
    item.boxRect[3] = height;
    item.boxPlacement = placement;
    item.boxAlignment = alignment;
    return Add(item);
}

LayoutRun* FlowContent::Run(const std::string& text, double size) {
    texts.push_back(ToUtf16(text));
    runs.emplace_back(1);
    LayoutRun& run = runs.back()[0];
    run.text = texts.back().c_str();
    run.fontSource = 1;
    run.fontName = u"fake";
    run.fontSize = size;
    return runs.back().data();
}

BlockContentItem& FlowContent::Ruby(const std::string& first, double firstSize, const std::string& second,
                                    double secondSize, int alignment) {
    RubyRunLists lists;
    lists.firstRuns = Run(first, firstSize);
    lists.firstCount = 1;
    lists.secondRuns = Run(second, secondSize);
    lists.secondCount = 1;
    lists.firstSetting = alignment;
    rubyLists.push_back(lists);
    BlockContentItem item = Base(kContentRubyGroup, secondSize);
    item.runGroup = &rubyLists.back();
    return Add(item);
}

BlockContentItem& FlowContent::Combined(const std::string& text, int lineCount, double size) {
    InlineRunList list;
    list.runs = Run(text, size);
    list.count = 1;
    list.lineCount = lineCount;
    inlineLists.push_back(list);
    BlockContentItem item = Base(kContentCombinedLines, size);
    item.runGroup = &inlineLists.back();
    return Add(item);
}

BlockContentItem& FlowContent::Add(BlockContentItem item) {
    item.itemNumber = total;
    total += Characters(item);
    items.push_back(item);
    // The reference points into a vector and is valid only until the next item is added.
    return items.back();
}

int NextStart(const std::vector<FlowGlyph>& glyphs, int start) {
    // Takes the largest number, not that of the last record, so the order of the glyphs does not
    // matter.
    int last = start - 1;
    for (const FlowGlyph& g : glyphs)
        last = std::max(last, g.number);
    return last + 1;
}

void FlowContent::StartAt(int number) {
    next = 0;
    from = number;
    // Passes over items that end at or before the number: with items of 3 and 4 characters, 3
    // stops at the second and 5 stops there too, leaving Next to skip 2. Empty items at the start
    // are passed over as well.
    while (next < items.size() && items[next].itemNumber + Characters(items[next]) <= number)
        ++next;
}

bool FlowContent::Next(void* user, BlockContentItem* out) {
    auto* c = static_cast<FlowContent*>(user);
    if (c->next >= c->items.size())
        return false;
    BlockContentItem item = c->items[c->next++];
    const int skip = c->from - item.itemNumber;
    if (skip > 0) {
        if (item.kind == kContentText) {
            item.text += skip;
            item.itemNumber += skip;
        } else if (item.kind == kContentCombinedLines) {
            // Moves firstGlyph in a copy. Characters subtracts it, so changing the stored list
            // would alter the count StartAt uses on a later call.
            c->inlineLists.push_back(*static_cast<const InlineRunList*>(item.runGroup));
            c->inlineLists.back().firstGlyph += skip;
            item.runGroup = &c->inlineLists.back();
            item.itemNumber += skip;
        }
    }
    ++c->served;
    *out = item;
    return true;
}

} // namespace ostral::test
