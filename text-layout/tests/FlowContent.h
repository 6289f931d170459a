#pragma once
// Content for the stream and HTML processors served through their item
// callback, for the tests and the ostral-layout tool. Each item is numbered by
// the characters before it (one per glyph of a layout), so that a later block
// can start from the glyph after the last one laid out, as callers do.
#include <deque>
#include <string>
#include <vector>

#include "ostral/FlowBlockProcessor.h"

namespace ostral::test {

struct FlowContent {
    BlockContentItem& Text(const std::string& utf8, double size = 10);
    BlockContentItem& LineBreak(double size = 10);
    BlockContentItem& Picture(double width, double height, int placement, int alignment = 0);
    // A ruby group: the first list's text at firstSize, the second's at secondSize.
    BlockContentItem& Ruby(const std::string& first, double firstSize, const std::string& second, double secondSize,
                           int alignment = 0);
    BlockContentItem& Combined(const std::string& text, int lineCount, double size = 10);
    // A one-run list of text in the fake font.
    LayoutRun* Run(const std::string& text, double size);
    // Appends an item numbered after the items before it.
    BlockContentItem& Add(BlockContentItem item);
    // Characters of an item: one glyph each in a layout.
    static int Characters(const BlockContentItem& item);
    // The next layout pulls from the character numbered `number` on.
    void StartAt(int number);
    static bool Next(void* user, BlockContentItem* item);

    std::vector<BlockContentItem> items;
    int total = 0;  // characters of all items
    size_t next = 0;
    int from = 0;
    int served = 0;  // items handed out
    std::deque<std::u16string> texts;
    std::deque<std::vector<LayoutRun>> runs;
    std::deque<RubyRunLists> rubyLists;
    std::deque<InlineRunList> inlineLists;
};

// The number the next block starts from: after the largest glyph number of
// this one (start when it has none).
int NextStart(const std::vector<FlowGlyph>& glyphs, int start);

} // namespace ostral::test
