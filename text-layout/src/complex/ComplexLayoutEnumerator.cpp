/*
 * Walks a caller through the recorded glyphs and lines with one shared cursor: a glyph index plus
 * a character position. NextLine moves both to the next line's first glyph, so glyph and line
 * steps can be mixed. With no current record, GetGlyph and GetLine leave the caller's structure
 * untouched.
 */
#include "complex/ComplexLayoutEnumerator.h"

namespace ostral {

void CComplexBlockLayoutEnumerator::GetGlyph(ComplexLayoutGlyph* out) {
    if (!out || r_.current >= r_.glyphs.size())
        return;
    const ComplexLayoutGlyph& g = r_.glyphs[r_.current];
    out->character = g.character;
    out->ink = g.ink;
    out->added = g.added;
    out->kind = g.kind;
    out->boxLeft = g.boxLeft, out->boxTop = g.boxTop, out->boxRight = g.boxRight, out->boxBottom = g.boxBottom;
    out->item = g.item;
    out->orientation = g.orientation;
    out->followsLine = g.followsLine;
    // For other kinds these fields keep whatever the caller's structure held before.
    if (g.kind == 0) {
        out->x = g.x, out->y = g.y;
        out->verticalGlyph = g.verticalGlyph;
        out->scale = g.scale;
    }
}

bool CComplexBlockLayoutEnumerator::NextLine() {
    if (r_.beforeFirst)
        return NextGlyph();
    // The lines whose first character lies at or before the current one are
    // behind; the first line after them becomes current.
    int sum = 0;
    for (const LayoutLine& line : r_.lines) {
        if (line.firstCharacter > r_.currentChar) {
            r_.current = static_cast<size_t>(sum);
            r_.currentChar = line.firstCharacter;
            return true;
        }
        // Lines of 5 and 7 glyphs passed over give 12, the index of the third line's first glyph.
        sum += line.glyphCount;
    }
    return false;
}

void CComplexBlockLayoutEnumerator::GetLine(LayoutLine* out) {
    if (!out)
        return;
    const LayoutLine* holder = nullptr;
    for (const LayoutLine& line : r_.lines) {
        if (line.firstCharacter > r_.currentChar)
            break;
        holder = &line;
    }
    if (holder)
        *out = *holder;
}

} // namespace ostral
