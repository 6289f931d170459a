/*
 * Walks the glyph and line records of a layout with one shared cursor, current. NextGlyph and
 * NextLine move it, while GetGlyph and GetLine copy out what it stands on, so steps by glyph and
 * by line can be mixed. After Reset the first step of either kind lands on glyph 0 instead of
 * moving past it.
 */
#include "flow/FlowLayoutEnumerator.h"

namespace ostral {

bool CFlowRecords::NextGlyph() {
    if (firstStep) {
        firstStep = false;
        current = 0;
        return !glyphs.empty();
    }
    if (current + 1 >= glyphs.size()) {
        // Parking the cursor one past the end makes GetGlyph copy nothing and keeps further calls
        // returning false.
        current = glyphs.size();
        return false;
    }
    ++current;
    return true;
}

void CFlowRecords::GetGlyph(FlowGlyph* out) const {
    if (!out || current >= glyphs.size())
        return;
    const FlowGlyph& g = glyphs[current];
    out->number = g.number;
    out->kind = g.kind;
    out->ink = g.ink;
    out->boxLeft = g.boxLeft, out->boxTop = g.boxTop, out->boxRight = g.boxRight, out->boxBottom = g.boxBottom;
    out->orientation = g.orientation;
    out->followsLine = g.followsLine;
    // For other kinds the caller's character, position, verticalGlyph and scale keep their old
    // values.
    if (g.kind == 0) {
        out->character = g.character;
        out->x = g.x, out->y = g.y;
        out->verticalGlyph = g.verticalGlyph;
        out->scale = g.scale;
    }
}

bool CFlowRecords::NextLine() {
    if (firstStep)
        return NextGlyph();
    // With glyph counts 3, 4 and 2 and current 1, the first sum above 1 is 3, so the cursor moves
    // to glyph 3, where the second line starts. On the last line it stays put and false is
    // returned.
    size_t sum = 0;
    for (const FlowLine& line : lines) {
        sum += static_cast<size_t>(line.glyphCount > 0 ? line.glyphCount : 0);
        if (sum > current) {
            if (sum >= glyphs.size())
                return false;
            current = sum;
            return true;
        }
    }
    return false;
}

void CFlowRecords::GetLine(FlowLine* out) const {
    if (!out)
        return;
    size_t sum = 0;
    for (const FlowLine& line : lines) {
        sum += static_cast<size_t>(line.glyphCount > 0 ? line.glyphCount : 0);
        if (current < sum) {
            *out = line;
            return;
        }
    }
}

BlockTransform* CHTMLBlockLayoutEnumerator::GetOrientationTransform(BlockTransform* out, int orientation) {
    if (!out)
        return out;
    const int angle = orientation == 1 ? 90 : orientation == 2 ? 180 : orientation == 3 ? 270 : 0;
    switch ((angle - blockAngle_ + 360) % 360) {
    case 90: *out = BlockTransform{0, 1, -1, 0, 0, 0}; break;
    case 180: *out = BlockTransform{-1, 0, 0, -1, 0, 0}; break;
    case 270: *out = BlockTransform{0, -1, 1, 0, 0, 0}; break;
    default: *out = BlockTransform{}; break;
    }
    return out;
}

} // namespace ostral
