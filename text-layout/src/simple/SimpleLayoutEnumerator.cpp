#include "simple/SimpleLayoutEnumerator.h"

#include <algorithm>

namespace ostral {

void CSimpleBlockLayoutEnumerator::Reset() {
    current_ = 0;
    currentChar_ = 0;
    beforeFirst_ = true;
}

void CSimpleBlockLayoutEnumerator::Clear() {
    glyphs_.clear();
    lines_.clear();
    charCount_ = 0;
    Reset();
}

BlockTransform* CSimpleBlockLayoutEnumerator::GetBlockSummary(BlockTransform* out) {
    if (out)
        *out = transform_;
    return out;
}

bool CSimpleBlockLayoutEnumerator::NextGlyph() {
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

void CSimpleBlockLayoutEnumerator::GetGlyph(SimpleLayoutGlyph* out) {
    if (out && current_ < glyphs_.size())
        *out = glyphs_[current_];
}

bool CSimpleBlockLayoutEnumerator::NextLine() {
    if (beforeFirst_)
        return NextGlyph();
    auto it = std::upper_bound(lines_.begin(), lines_.end(), currentChar_,
                               [](int c, const LayoutLine& l) { return c < l.firstCharacter; });
    if (it == lines_.end())
        return false;
    current_ = static_cast<size_t>(it->firstGlyph);
    currentChar_ = it->firstCharacter;
    return true;
}

void CSimpleBlockLayoutEnumerator::GetLine(LayoutLine* out) {
    if (!out || lines_.empty())
        return;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), currentChar_,
                               [](int c, const LayoutLine& l) { return c < l.firstCharacter; });
    *out = it == lines_.begin() ? lines_.front() : *std::prev(it);
}

} // namespace ostral
