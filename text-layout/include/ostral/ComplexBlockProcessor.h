#pragma once
// The complex block processor and its enumerator: typed content items laid out
// in one block. Every layout call prepares its content anew, starts from the
// first item and refills the enumerator; nothing survives between calls. The
// enumerator and its records belong to the processor. One thread at a time.
#include "ostral/BlockProcessor.h"
#include "ostral/ContentItems.h"

namespace ostral {

class IComplexBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    // x, y, vertical glyph and scale are copied only for glyphs of kind 0.
    virtual void GetGlyph(ComplexLayoutGlyph* out) = 0;
    virtual bool NextLine() = 0;
    // The line that holds the current character; untouched when none does.
    virtual void GetLine(LayoutLine* out) = 0;
    virtual ~IComplexBlockLayoutEnumerator() = default;
};

// Results are LayoutResult codes: 1 done, 2 block full, 3 an item could not
// be laid out (or its font selected), 4 nothing to lay out, 5 nothing could
// be placed. Layout calls throw nothing.
class IComplexBlockProcessor : public IOstralPart {
public:
    // Null before the first layout call.
    IComplexBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    // measureOnly counts glyphs without placing them (placeholder glyphs, no
    // line records); overflow lets lines run past the block's bottom.
    virtual int LayoutItems(const ComplexItemArray* items, uint8_t measureOnly, uint8_t overflow) = 0;
    // As LayoutItems; *indentFirst false lays the first paragraph's first line
    // without its indent.
    virtual int LayoutItemsEx(const ComplexItemArray* items, const uint8_t* indentFirst, uint8_t measureOnly,
                              uint8_t overflow) = 0;
};

} // namespace ostral
