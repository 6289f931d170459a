/*
 * Turns the fuzzer's bytes into layout content. ReadItem takes the common fields in a fixed order,
 * then what the kind needs, and appends one entry each to items and blocks. The Reader gives zeros
 * once the input is used up, so an item begun near the end is still completed. Content owns the
 * texts, runs and lists that the entries point to, so it must outlive every layout that uses them.
 */
#pragma once
// Random content items for the layout fuzz targets: every kind, with and
// without run lists, zero and huge sizes, negative margins, long runs. Each
// item is built twice, as the complex processor's item and as the item the
// stream and HTML processors pull.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ostral/ContentItems.h"

namespace ostral::fuzz {

// Borrows the input without copying it; the bytes must stay valid while it reads.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    // The low byte is read in its own statement to fix the order: bytes 0x41, 0x30 give 0x3041.
    char16_t Unit() {
        char16_t lo = Byte();
        return static_cast<char16_t>(lo | Byte() << 8);
    }
    // Zero, small, ordinary and huge lengths.
    double Size() {
        static const double kSizes[] = {0, 0.5, 5, 10, 12, 24, 100, 1e6};
        return kSizes[Byte() % 8];
    }
    // The byte counts as -128 to 127 before the division: 0xFE with scale 4 gives -0.5.
    double Signed(double scale) { return static_cast<int8_t>(Byte()) / scale; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

inline const char16_t kFace[] = u"face";
inline const char kMemory[] = "memory";

// Entries at the same index in items and blocks describe the same content. The rest are deques
// because appending to a deque never moves its elements; in a vector, growth would leave earlier
// text and list pointers dangling.
struct Content {
    std::vector<ComplexLayoutItem> items;
    std::vector<BlockContentItem> blocks;
    std::deque<std::u16string> texts;
    std::deque<std::vector<LayoutRun>> runs;
    std::deque<InlineRunList> inlineLists;
    std::deque<RubyRunLists> rubyLists;
};

inline const void* FontName(int source) {
    switch (source) {
    case 0:
    case 1: return kFace;
    case 2: return kMemory;
    default: return nullptr;
    }
}

// The first byte sets the length: below 0x80 it gives 0 to 23 units, otherwise 24 times its low
// seven bits, so 0x82 means 48 units. At most 12 units are read from the input. With none left the
// text is empty, not null.
inline const char16_t* Text(Reader& in, Content& c) {
    uint8_t length = in.Byte();
    std::u16string text;
    // A long run repeats its few units.
    const size_t n = length & 0x80 ? (length & 0x7F) * 24u : length % 24u;
    std::u16string units;
    for (size_t k = 0; k < std::min<size_t>(n, 12) && !in.Empty(); ++k)
        units += in.Unit();
    // A zero unit becomes 'x', as it would otherwise end the C string early.
    for (size_t k = 0; k < n && !units.empty(); ++k)
        text += units[k % units.size()] ? units[k % units.size()] : u'x';
    // The pointer must come from the stored copy, since the local string ends with this function.
    c.texts.push_back(text);
    return c.texts.back().c_str();
}

// The data pointer is taken only after the last push_back, since growth moves the runs. Text adds
// to another container, so the back of c.runs stays this list throughout.
inline LayoutRun* Runs(Reader& in, Content& c, int count) {
    c.runs.emplace_back();
    for (int k = 0; k < count; ++k) {
        LayoutRun run;
        // One byte feeds several fields whose bits overlap: 0xC0 gives a text run (192 % 3 is 0)
        // with font source 0, baselineFree 3 and rotateWithLine 1.
        uint8_t b = in.Byte();
        run.kind = b % 3 == 0 ? kContentText : (b % 3 == 1 ? kContentBox : 5);
        run.text = run.kind == kContentText ? Text(in, c) : nullptr;
        run.fontSource = b >> 2 & 3;
        run.fontName = FontName(run.fontSource);
        run.fontSize = in.Size();
        run.subscript = b >> 4 & 1;
        run.superscript = b >> 5 & 1;
        run.scriptFontSize = in.Size();
        run.boxRect[2] = in.Size();
        run.boxRect[3] = in.Size();
        for (double& m : run.boxMargins)
            m = in.Signed(4);
        run.baselineFree = b >> 6;
        run.baselineRatio = in.Byte() * 8;
        run.rotateWithLine = b >> 7;
        c.runs.back().push_back(run);
    }
    return c.runs.back().data();
}

inline void ReadItem(Reader& in, Content& c) {
    ComplexLayoutItem item;
    BlockContentItem block;
    const uint8_t kind = in.Byte();
    const uint8_t bits = in.Byte();
    item.kind = block.kind = kind % 10;
    item.fontSource = block.fontSource = bits & 3;
    item.fontName = block.fontName = FontName(item.fontSource);
    item.fontSize = block.fontSize = in.Size();
    item.subscript = block.subscript = bits >> 2 & 1;
    item.superscript = block.superscript = bits >> 3 & 1;
    item.scriptFontSize = block.scriptFontSize = in.Size();
    item.alignment = block.alignment = in.Byte() % 5;
    item.lineSpacingMode = block.lineSpacingMode = in.Byte() % 3;
    // The range is -8 to just under 8, and eight times that in mode 1.
    item.lineSpacing = block.lineSpacing = in.Signed(16) * (item.lineSpacingMode == 1 ? 8 : 1);
    item.paragraphSpacing = block.paragraphSpacing = in.Signed(32);
    item.firstLineIndent = block.firstLineIndent = in.Signed(16);
    item.tabWidth = block.tabWidth = in.Signed(16);
    item.letterSpacing = block.letterSpacing = in.Signed(8);
    item.wordSpacing = block.wordSpacing = in.Signed(8);
    item.boxRect[2] = block.boxRect[2] = in.Size();
    item.boxRect[3] = block.boxRect[3] = in.Size();
    for (int k = 0; k < 4; ++k)
        item.boxMargins[k] = block.boxMargins[k] = in.Signed(2);
    item.baselineFree = block.baselineFree = bits >> 4 & 3;
    item.baselineRatio = block.baselineRatio = in.Byte() * 8;
    item.rotateWithLine = block.rotateWithLine = bits >> 6 & 1;
    const bool withRuns = bits >> 7;
    if (item.kind == kContentText) {
        item.text = block.text = Text(in, c);
        // Read independently of the text, so it can be negative or differ from the real length.
        block.textLength = static_cast<int8_t>(in.Byte());
    } else if (item.kind >= kContentRubyGroup && item.kind <= kContentCombinedLines && withRuns) {
        const int count = in.Byte() % 5;
        LayoutRun* runs = Runs(in, c, count);
        if (item.kind == kContentRubyGroup) {
            // Both ruby parts share one array: with 3 runs the first part takes 2 and the second
            // starts at runs + 2 with 1. A count of 0 leaves both empty.
            const int second = count / 2;
            item.firstRuns = runs, item.firstRunCount = count - second;
            item.secondRuns = runs + (count - second), item.secondRunCount = second;
            c.rubyLists.push_back({item.firstRuns, item.firstRunCount, item.secondRuns, second, 1, bits & 1});
            block.runGroup = &c.rubyLists.back();
        } else {
            item.runs = runs, item.runCount = count;
            item.lineCount = in.Byte() % 5;
            // Gives -2 to 5, so negative positions occur and so do ones past the last of at most 4
            // runs.
            item.firstGlyph = in.Byte() % 8 - 2;
            item.fitLine = bits & 1;
            c.inlineLists.emplace_back();
            InlineRunList& list = c.inlineLists.back();
            list.runs = runs;
            list.count = count;
            // The item carries all three settings, but the block's list gets only those of its own
            // kind.
            if (item.kind == kContentCombinedLines) {
                list.lineCount = item.lineCount;
                list.firstGlyph = item.firstGlyph;
            } else {
                list.fitLine = item.fitLine;
            }
            block.runGroup = &list;
        }
    }
    // Both are appended together, also for kinds without text or runs, which keeps the indexes in
    // step.
    c.items.push_back(item);
    c.blocks.push_back(block);
}

} // namespace ostral::fuzz
