#pragma once
// The HTML and stream block processors: flowing content pulled item by item
// through the caller's callback and laid out into one block per call. Text
// runs go through an inner complex processor; pictures are placed here, also
// as floats with text beside them. A result of 2 means the block is full: the
// caller calls again with the rest, found through the glyph numbers. The
// enumerator and its records belong to the processor. One thread at a time.
#include "ostral/BlockProcessor.h"
#include "ostral/ContentItems.h"

namespace ostral {

// Fills *item with the next item and answers true, or answers false at the
// end of the content. user is the value given to the Create function.
using ContentItemCallback = bool (*)(void* user, BlockContentItem* item);

// The defaults of a pulled item: number 1, text up to its terminator, font
// parameters 1, line spacing and line height 1, baseline ratio 1000, a
// picture on lines of its own that turns with the line.
inline void InitBlockContentItem(BlockContentItem* item) {
    if (!item)
        return;
    *item = BlockContentItem();
    item->itemNumber = 1;
    item->textLength = -1;
    item->fontParam1 = 1;
    item->fontParam2 = 1;
    item->lineSpacing = 1.0;
    item->lineHeight = 1.0;
    item->boxPlacement = 1;
    item->baselineRatio = 1000;
    item->rotateWithLine = 1;
}

// Placement of a picture that is not inside a line (BlockContentItem::boxPlacement).
enum BoxPlacement : int { kBoxFloats = 0, kBoxOwnLines = 1, kBoxInLine = 2 };

// One glyph or picture of a flow layout. Text glyphs are numbered from the
// itemNumber of the first item of their run, one per character (an added
// hyphen repeats the number before it); a picture carries its item's number.
struct FlowGlyph {
    int32_t number = 0;
    int32_t kind = 0;         // text: 0 character, 1 line feed, else a box; a picture: its item's kind
    uint8_t ink = 0;
    uint8_t pad0 = 0;
    uint16_t character = 0;
    uint8_t pad1[4] = {};
    double x = 0.0;
    double y = 0.0;
    int32_t verticalGlyph = 0;// stream processor only
    uint8_t pad2[4] = {};
    double scale = 1.0;
    double boxLeft = 0.0, boxTop = 0.0, boxRight = 0.0, boxBottom = 0.0;
    int32_t orientation = 0;  // 3: upright on the page in vertical text
    int32_t followsLine = 0;
};
static_assert(sizeof(FlowGlyph) == 88);
static_assert(offsetof(FlowGlyph, character) == 10);
static_assert(offsetof(FlowGlyph, x) == 16);
static_assert(offsetof(FlowGlyph, verticalGlyph) == 32);
static_assert(offsetof(FlowGlyph, scale) == 40);
static_assert(offsetof(FlowGlyph, boxLeft) == 48);
static_assert(offsetof(FlowGlyph, orientation) == 80);

struct FlowLine {
    int32_t firstNumber = 0;  // number of the line's first glyph
    int32_t glyphCount = 0;   // 1 for a picture's line
    double start = 0.0;       // along the line
    double end = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    int32_t linesBeside = 0;  // a floating picture's line: text lines set beside it
    uint8_t pad0[4] = {};
};
static_assert(sizeof(FlowLine) == 48);
static_assert(offsetof(FlowLine, top) == 24);
static_assert(offsetof(FlowLine, linesBeside) == 40);

class IStreamBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    // +10, x, y, vertical glyph and scale are copied only for glyphs of kind 0.
    virtual void GetGlyph(FlowGlyph* out) = 0;
    virtual int GetLineCount() = 0;
    virtual bool NextLine() = 0;
    // The line that holds the current glyph; untouched when none does.
    virtual void GetLine(FlowLine* out) = 0;
    virtual ~IStreamBlockLayoutEnumerator() = default;
};

class IHTMLBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    virtual void GetGlyph(FlowGlyph* out) = 0;
    virtual int GetLineCount() = 0;
    virtual bool NextLine() = 0;
    virtual void GetLine(FlowLine* out) = 0;
    // Bottom of the last line; 0 without lines.
    virtual double GetLastLineBottom() = 0;
    virtual ~IHTMLBlockLayoutEnumerator() = default;
    // The quarter turns of orientation 1, 2, 3 (90, 180, 270 degrees; others
    // 0) less the block's own, as a transform without translation.
    virtual BlockTransform* GetOrientationTransform(BlockTransform* out, int orientation) = 0;
};

// Results are LayoutResult codes: 1 the content ran out, 2 the block is full,
// 3 nothing to lay out, 4 bad state, 5 a picture fits at no size. Layout calls
// throw nothing.
class IStreamBlockProcessor : public IOstralPart {
public:
    // Null before the first layout call.
    IStreamBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    virtual int LayoutPulled() = 0;
    // *indentFirst false continues a paragraph from the block before;
    // measureOnly stores placeholder glyphs and no lines.
    virtual int LayoutPulledEx(const uint8_t* indentFirst, int measureOnly) = 0;
};

class IHTMLBlockProcessor : public IOstralPart {
public:
    IHTMLBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    virtual int LayoutPulled() = 0;
    virtual int LayoutPulledEx(const uint8_t* indentFirst, int measureOnly) = 0;
    // Lays the content out without a width limit: the widest stretch that
    // cannot be broken and the widest line.
    virtual int MeasurePulled(const uint8_t* indentFirst, double* minWidth, double* maxWidth) = 0;
};

} // namespace ostral
