/*
 * Moves a cursor over recorded glyphs and finds the line around it by binary search on each line's
 * first character, so lines must be recorded in rising character order.
 */
#include "simple/SimpleLayoutEnumerator.h"

#include <algorithm>

namespace ostral {

void CSimpleBlockLayoutEnumerator::GetGlyph(SimpleLayoutGlyph* out) {
    if (out && r_.current < r_.glyphs.size())
        *out = r_.glyphs[r_.current];
}

bool CSimpleBlockLayoutEnumerator::NextLine() {
    if (r_.beforeFirst)
        return NextGlyph();
    // With lines starting at characters 0, 10 and 20 and the cursor at 12, this finds the line at
    // 20.
    auto it = std::upper_bound(r_.lines.begin(), r_.lines.end(), r_.currentChar,
                               [](int c, const LayoutLine& l) { return c < l.firstCharacter; });
    if (it == r_.lines.end())
        return false;
    r_.current = static_cast<size_t>(it->firstGlyph);
    r_.currentChar = it->firstCharacter;
    return true;
}

void CSimpleBlockLayoutEnumerator::GetLine(LayoutLine* out) {
    if (!out || r_.lines.empty())
        return;
    auto it = std::upper_bound(r_.lines.begin(), r_.lines.end(), r_.currentChar,
                               [](int c, const LayoutLine& l) { return c < l.firstCharacter; });
    *out = it == r_.lines.begin() ? r_.lines.front() : *std::prev(it);
}

} // namespace ostral
