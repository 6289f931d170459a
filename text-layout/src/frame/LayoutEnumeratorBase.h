#pragma once
// What the layout enumerators of the processors share: the glyph and line
// records, the character count, the block transform and walking the glyphs.
// Each enumerator holds one and forwards its slots to it.
#include <vector>

#include "ostral/LayoutRecords.h"

namespace ostral {

template <class Glyph>
struct TLayoutRecords {
    std::vector<Glyph> glyphs;
    std::vector<LayoutLine> lines;
    BlockTransform transform;
    int charCount = 0;
    size_t current = 0;
    int currentChar = 0;
    bool beforeFirst = true;

    void Reset() {
        current = 0;
        currentChar = 0;
        beforeFirst = true;
    }
    void Clear() {
        glyphs.clear();
        lines.clear();
        charCount = 0;
        Reset();
    }
    BlockTransform* Summary(BlockTransform* out) const {
        if (out)
            *out = transform;
        return out;
    }
    // Right after Reset stays on the first glyph; an added hyphen does not
    // move the current character.
    bool NextGlyph() {
        if (beforeFirst) {
            beforeFirst = false;
            return !glyphs.empty();
        }
        if (current + 1 >= glyphs.size()) {
            current = glyphs.size();
            return false;
        }
        ++current;
        if (glyphs[current].added == 0)
            ++currentChar;
        return true;
    }
};

} // namespace ostral
