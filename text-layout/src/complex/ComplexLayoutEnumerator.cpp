#include "complex/ComplexLayoutEnumerator.h"

namespace ostral {

void CComplexBlockLayoutEnumerator::Reset() {
    current_ = 0;
    currentChar_ = 0;
    beforeFirst_ = true;
}

void CComplexBlockLayoutEnumerator::Clear() {
    glyphs_.clear();
    lines_.clear();
    charCount_ = 0;
    Reset();
}

BlockTransform* CComplexBlockLayoutEnumerator::GetBlockSummary(BlockTransform* out) {
    if (out)
        *out = transform_;
    return out;
}

bool CComplexBlockLayoutEnumerator::NextGlyph() {
    if (beforeFirst_) {
        beforeFirst_ = false;
        return !glyphs_.empty();
    }
    if (current_ + 1 >= glyphs_.size()) {
        current_ = glyphs_.size();
        return false;
    }
    ++current_;
    if (glyphs_[current_].added == 0)
        ++currentChar_;
    return true;
}

void CComplexBlockLayoutEnumerator::GetGlyph(ComplexLayoutGlyph* out) {
    if (!out || current_ >= glyphs_.size())
        return;
    const ComplexLayoutGlyph& g = glyphs_[current_];
    out->character = g.character;
    out->ink = g.ink;
    out->added = g.added;
    out->kind = g.kind;
    out->boxLeft = g.boxLeft, out->boxTop = g.boxTop, out->boxRight = g.boxRight, out->boxBottom = g.boxBottom;
    out->item = g.item;
    out->orientation = g.orientation;
    out->followsLine = g.followsLine;
    if (g.kind == 0) {
        out->x = g.x, out->y = g.y;
        out->verticalGlyph = g.verticalGlyph;
        out->scale = g.scale;
    }
}

bool CComplexBlockLayoutEnumerator::NextLine() {
    if (beforeFirst_)
        return NextGlyph();
    // The lines whose first character lies at or before the current one are
    // behind; the first line after them becomes current.
    int sum = 0;
    for (const LayoutLine& line : lines_) {
        if (line.firstCharacter > currentChar_) {
            current_ = static_cast<size_t>(sum);
            currentChar_ = line.firstCharacter;
            return true;
        }
        sum += line.glyphCount;
    }
    return false;
}

void CComplexBlockLayoutEnumerator::GetLine(LayoutLine* out) {
    if (!out)
        return;
    const LayoutLine* holder = nullptr;
    for (const LayoutLine& line : lines_) {
        if (line.firstCharacter > currentChar_)
            break;
        holder = &line;
    }
    if (holder)
        *out = *holder;
}

} // namespace ostral
