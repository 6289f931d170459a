// Placing a filled line of the complex processor on its baseline and turning
// it into one line record and its glyph records.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "complex/ComplexBlockProcessor.h"
#include "simple/OstralEnviroment.h"
#include "text/LineRules.h"

namespace ostral {
namespace {

// Line breaks take the text path, so they carry a baseline in y and an advance like a character,
// and box fields are not read for them.
bool IsTextKind(int kind) { return kind == kContentText || kind == kContentLineBreak; }

// A group cell has no glyph of its own. Its glyphs lie in groupGlyphs_, and EmitLine expands
// groupGlyphCount of them in its place.
bool IsGroupKind(int kind) {
    return kind == kContentRubyGroup || kind == kContentHorizontalInVertical || kind == kContentCombinedLines;
}

// Boxes centred on the line's text and the groups placed like them.
bool IsCentred(const LayoutGlyph& c) {
    return (c.glyphKind == kContentBox && c.baselineFree == 1) ||
           (c.glyphKind == kContentHorizontalInVertical && !c.fitLine) || c.glyphKind == kContentCombinedLines;
}

// Whether the cell lost width to squeezing.
bool Narrowed(const LayoutGlyph& c) {
    // A squeeze of -1 counts as narrowed whatever the widths say. A positive squeeze also needs an
    // advance below fullAdvance, because such a cell may shrink but need not have done so.
    return (c.squeeze == -1 || c.squeeze >= 0.0001) && (c.fullAdvance > c.advance || c.squeeze == -1);
}

} // namespace

// Derives the baseline from this line's metrics and the values EmitLine kept from the line before,
// then moves the cells onto it. y grows downwards and descents are negative, so subtracting a
// descent adds the room below a baseline. Run it once per filled line and before EmitLine: text
// cells get the baseline added to y, so a second run would shift them again.
void CComplexBlockProcessor::PlaceLine() {
    LineMetrics& m = line_;
    afterParagraph_ = false;
    if (lineStart_ > 0 && At(lineStart_ - 1) == u'\n') {
        const int item = FindItem(lineStart_ - 1);
        // A newline taken from a line break item moves to a new line but does not end a paragraph,
        // so no paragraph spacing follows it.
        afterParagraph_ = item >= 0 && Item(item).kind != kContentLineBreak;
    }
    const bool spaced = afterParagraph_ && (prevParaSpacing_ > 0 || paraSpacing_ > 0);
    const double f = lineSpacing_;
    double r = 0;
    if (spacingMode_ == 1) {
        // Here lineSpacing_ is a minimum pitch, and the line's extent wins if larger. The pitch is
        // split above and below the baseline in the ratio of ascent to extent: ascent 8, extent 10
        // and spacing 20 give u = 16 and descent -4, so two such lines have baselines 4 + 16 = 20
        // apart.
        const double p = std::max(f, m.extent);
        const double u = m.extent > 0 ? p * m.ascent / m.extent : 0;
        r = !emittedAny_ ? u : prevBaseline_ - prevDescent_ + u;
        // The two paragraph spacings do not add up; the larger wins. With pitches of 20, a
        // previous 0.5 and a current 1 add 20, not 30.
        if (emittedAny_ && spaced)
            r += std::max(prevParaSpacing_ * prevPitch_, paraSpacing_ * p);
        m.ascent = u;
        m.descent = u - p;
        pitch_ = p;
    } else {
        for (const auto& c : cells_) {
            if (!IsCentred(c))
                continue;
            const double h = c.boxBottom - c.boxTop;
            const double need = h + c.overMargin;
            // The room the box has is its part below the baseline plus m.above. With textEm 10,
            // textDescent -2, height 20, no margin and above 8, have is 5 + 8 + 2 = 15 against a
            // need of 20, so above grows to 13, just where boxTop lands further down. This has to
            // precede the baseline, which is built from m.above.
            const double have = (h - m.textEm) / 2 + m.above - m.textDescent;
            if (have < need)
                m.above += need - have;
        }
        const double t = m.above - (emittedAny_ ? prevDescent_ : 0);
        // Paragraph spacing and the part of the line spacing above 1 are multiples of g, while a
        // spacing between 0 and 1 shrinks t instead. With t = 10 and g = 10, a factor of 1.5 gives
        // a distance of 15 and 0.8 gives 8. After a paragraph with spacing the line factor is not
        // applied.
        const double g = m.gap - prevTextDescent_;
        if (!emittedAny_)
            r = t;
        else if (spaced)
            r = prevBaseline_ + t + std::max(prevParaSpacing_, paraSpacing_) * g;
        else if (f > 1)
            r = prevBaseline_ + t + (f - 1) * g;
        else if (f > 0)
            r = prevBaseline_ + f * t;
        else
            r = prevBaseline_ + t;
        pitch_ = m.extent;
    }
    r += regionTop_;
    baseline_ = r;
    for (auto& c : cells_) {
        if (IsTextKind(c.glyphKind)) {
            c.y += r;
            continue;
        }
        const double h = c.boxBottom - c.boxTop;
        c.y = r;
        if (c.glyphKind == kContentHorizontalInVertical)
            c.runThickness = spacingMode_ == 1 ? pitch_ : m.textEm;
        // A fitted horizontal-in-vertical run is centred as well, but the first loop made no room
        // for it, because EmitTurnedGlyph shrinks it to the line's thickness.
        if (IsCentred(c) || c.glyphKind == kContentHorizontalInVertical) {
            c.boxTop = r - (h + m.textEm) / 2 - m.textDescent;
        } else {
            c.boxTop = r - c.baselineOffset;
        }
        c.boxBottom = c.boxTop + h;
        // The baseline is already fixed, so this growth shows in the line record and, through
        // prevDescent_, in the next line's position. With spacing mode 1 the split pitch stays
        // untouched.
        if (spacingMode_ != 1 && !(c.glyphKind == kContentHorizontalInVertical && c.fitLine)) {
            m.descent = std::min(m.descent, -(c.boxBottom - r + c.underMargin));
            m.ascent = std::max(m.ascent, r - c.boxTop + c.overMargin);
        }
    }
}

// Turns a text cell into a glyph origin and a box. There are three cases: horizontal writing, an
// upright glyph in vertical writing, and a glyph laid along a vertical line. x runs along the line
// and y across it in each of them.
ComplexLayoutGlyph CComplexBlockProcessor::PlaceText(const LayoutGlyph& c) const {
    ComplexLayoutGlyph g;
    const GlyphMetrics& gm = c.glyphMetrics;
    const double a = c.advance, L = c.emHeight, fa = c.ascent, fd = c.descent, z = c.fontSize, k = c.scriptScale;
    const double x = c.x, y = c.y;
    const bool narrowed = Narrowed(c);
    double ox = x, oy = y;
    // Takes the lost width out of the side bearings in proportion, so the ink stays inside the
    // narrowed cell. With advance 10 cut to 7, ink width 4 and left bearing 1, the origin moves
    // left by 3 * 1 / 6 = 0.5. Equal advance and width would divide by zero and are skipped.
    auto horizontalShift = [&]() {
        if (narrowed && a < gm.horzAdvance && std::fabs(gm.horzAdvance - gm.width) > 1e-9)
            ox -= (gm.horzAdvance - a) * gm.horzBearingX / (gm.horzAdvance - gm.width);
    };
    if (!Vertical()) {
        horizontalShift();
        g.boxLeft = ox, g.boxRight = ox + a, g.boxTop = y - fa, g.boxBottom = y - fd;
        if (c.superscript || c.subscript) {
            // The scaled box of a superscript rises a third of its height above the full box, and
            // that of a subscript starts two thirds of its height above the baseline. With y 100,
            // ascent 8, descent -2 and k 0.6 the boxes span 90 to 96 and 96 to 102.
            const double q = k * fa, e = g.boxBottom - g.boxTop;
            oy = c.superscript ? q + g.boxTop - k * e / 3 : q + y - k * e * 2 / 3;
            g.boxTop = oy - q;
            g.boxBottom = oy - k * fd;
        }
    } else if (c.followsLine == 0) {
        g.orientation = 3;
        g.boxLeft = x, g.boxRight = x + a, g.boxTop = y - L / 2, g.boxBottom = g.boxTop + L;
        static constexpr std::u16string_view kCornerMarks = u"\u3002\uFF0C\u3001\uFF1B\uFF1F\uFF1A\uFF01";
        const size_t mark = kCornerMarks.find(c.character);
        if (mark != std::u16string_view::npos && c.verticalGlyph == 0) {
            // Style 0 treats the whole list this way and style 2 just its first three marks; a
            // mark with a vertical glyph never gets here.
            if (punctuationStyle_ == 0 || (punctuationStyle_ == 2 && mark < 3)) {
                ox = x + gm.horzBearingY + a / 10;
                oy = y - z / 2 + gm.width + gm.horzBearingX + L / 10;
            } else {
                ox = x + gm.vertBearingY + gm.horzBearingY;
                oy = y + gm.width / 2 + gm.horzBearingX;
            }
        } else {
            ox = x + gm.vertBearingY + gm.horzBearingY;
            oy = y + z / 2;
            if (narrowed && a < gm.vertAdvance && std::fabs(gm.vertAdvance - gm.height) > 1e-9)
                ox -= (gm.vertAdvance - a) * gm.vertBearingY / (gm.vertAdvance - gm.height);
        }
        // The box shrinks towards its top edge for a superscript and towards its bottom edge for a
        // subscript, and the origin's offset along the line shrinks by the same factor.
        if (c.superscript) {
            ox = x + (ox - x) * k;
            oy = g.boxTop + z * k;
            g.boxBottom = g.boxTop + (g.boxBottom - g.boxTop) * k;
        } else if (c.subscript) {
            ox = x + (ox - x) * k;
            oy = g.boxBottom;
            g.boxTop = g.boxBottom - (g.boxBottom - g.boxTop) * k;
        }
    } else {
        g.followsLine = 1;
        if (c.isWide)
            horizontalShift();
        // The first form centres the ink of a wide glyph on y. The second puts the baseline above
        // the box bottom by the size of the descent.
        oy = c.isWide && std::fabs(gm.horzBearingY) >= 0.0001 ? y + gm.horzBearingY - gm.height / 2 : y + L / 2 + fd;
        g.boxLeft = ox, g.boxRight = ox + a, g.boxTop = y - L / 2, g.boxBottom = g.boxTop + L;
        const double e = L * k;
        if (c.superscript) {
            // boxBottom must be computed before boxTop moves, since it is measured from the
            // unraised top.
            g.boxBottom = g.boxTop + 2 * e / 3;
            g.boxTop -= e / 3;
            oy = g.boxBottom + fd * k;
        } else if (c.subscript) {
            g.boxBottom = oy + e / 3;
            g.boxTop = oy - 2 * e / 3;
            oy = g.boxBottom + fd * k;
        }
    }
    g.x = ox;
    g.y = oy;
    return g;
}

// The cells of a group are laid out relative to the group's box, so its left and top are added to
// origin and box alike. Content flag, added flag and item come from the group, as the inner cells
// do not know the outer item.
void CComplexBlockProcessor::EmitGlyph(const LayoutGlyph& c, const LayoutGlyph* group) {
    ComplexLayoutGlyph g;
    if (IsTextKind(c.glyphKind)) {
        g = PlaceText(c);
    } else {
        g.boxLeft = c.boxLeft, g.boxTop = c.boxTop, g.boxRight = c.boxRight, g.boxBottom = c.boxBottom;
        g.x = c.boxLeft;
        g.y = c.y;
        if (Vertical()) {
            g.followsLine = c.keepUprightFlag;
            g.orientation = c.keepUprightFlag ? 0 : 3;
        }
    }
    g.character = c.character;
    g.verticalGlyph = c.verticalGlyph;
    g.scale = 1.0;
    g.kind = c.glyphKind;
    const LayoutGlyph& owner = group ? *group : c;
    g.ink = owner.content;
    g.added = owner.added;
    g.item = owner.itemIndex;
    if (group) {
        g.x += group->boxLeft, g.boxLeft += group->boxLeft, g.boxRight += group->boxLeft;
        g.y += group->boxTop, g.boxTop += group->boxTop, g.boxBottom += group->boxTop;
    }
    enumerator_->AddGlyph(g);
}

// A glyph of a horizontal-in-vertical run: the run's horizontal line turned
// to stand across the line, scaled to the line's thickness when it must fit.
void CComplexBlockProcessor::EmitTurnedGlyph(const LayoutGlyph& c, const LayoutGlyph& group) {
    ComplexLayoutGlyph g;
    const double gl = group.boxLeft, gt = group.boxTop, gb = group.boxBottom, e = gb - gt;
    const double thickness = group.runThickness;
    // Scaling only ever shrinks. A run of length 30 on a thickness of 20 gets k = 2/3, while a
    // shorter run keeps its size and is not enlarged.
    const bool scaled = group.fitLine && e > thickness && thickness > 0;
    const double k = scaled ? thickness / e : 1.0, middle = (gt + gb) / 2;
    if (IsTextKind(c.glyphKind)) {
        const GlyphMetrics& gm = c.glyphMetrics;
        double rx = c.x;
        if (Narrowed(c) && c.advance < gm.horzAdvance && std::fabs(gm.horzAdvance - gm.width) > 1e-9)
            rx -= (gm.horzAdvance - c.advance) * gm.horzBearingX / (gm.horzAdvance - gm.width);
        // The axes swap: the run's baseline offset becomes the position along the line, and its x
        // runs from the group's bottom edge towards its top.
        g.x = gl + c.y;
        g.boxLeft = g.x - c.ascent;
        g.boxRight = g.x - c.descent;
        // A scaled run starts half a thickness below the middle. With thickness 20 and k = 2/3, a
        // glyph at rx = 15 lands exactly on the middle.
        g.y = scaled ? middle + thickness / 2 - k * rx : gb - rx;
        g.boxBottom = g.y;
        g.boxTop = g.y - k * c.advance;
    } else {
        g.boxLeft = gl + c.boxTop;
        g.boxRight = g.boxLeft + (c.boxBottom - c.boxTop);
        g.boxTop = scaled ? middle + thickness / 2 - k * c.boxRight : gt + e - c.boxRight;
        g.boxBottom = g.boxTop + k * (c.boxRight - c.boxLeft);
        g.x = g.boxLeft;
        g.y = g.boxBottom;
    }
    g.character = c.character;
    g.scale = k;
    g.kind = c.glyphKind;
    g.orientation = 3;
    g.followsLine = Vertical() ? 0 : 3;
    g.ink = group.content;
    g.added = group.added;
    g.item = group.itemIndex;
    enumerator_->AddGlyph(g);
}

// Writes the placed line and then stores what the next PlaceLine reads. The first character and
// glyph indices are taken before anything is added, so they point at this line's start.
void CComplexBlockProcessor::EmitLine() {
    int records = 0, added = 0, compound = 0;
    LayoutLine line;
    line.firstCharacter = enumerator_->Count();
    line.firstGlyph = enumerator_->GlyphCount();
    for (const auto& c : cells_) {
        if (IsGroupKind(c.glyphKind)) {
            ++compound;
            records += c.groupGlyphCount;
        } else {
            ++records;
            added += c.added;
        }
    }
    // A measuring pass adds blank glyphs, which keeps the enumerator's counts advancing, but
    // writes no line record.
    if (measureOnly_) {
        ComplexLayoutGlyph placeholder;
        placeholder.ink = 1;
        for (int k = 0; k < records; ++k)
            enumerator_->AddGlyph(placeholder);
    } else {
        line.glyphCount = records;
        for (const auto& c : cells_)
            if (!IsWhite(c.character) || !IsTextKind(c.glyphKind)) {
                line.left = IsTextKind(c.glyphKind) ? c.x : c.boxLeft;
                break;
            }
        // Trailing white text does not count towards the right end. A last cell that has a squeeze
        // value is measured with its full advance.
        for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
            const LayoutGlyph& c = *it;
            if (IsTextKind(c.glyphKind) && IsWhite(c.character))
                continue;
            if (!IsTextKind(c.glyphKind))
                line.right = c.boxRight;
            else
                line.right = c.x + (c.squeeze != 0 && c.fullAdvance > 0 ? c.fullAdvance : c.advance);
            break;
        }
        line.baseline = baseline_;
        line.ascent = line_.ascent;
        line.descent = line_.descent;
        enumerator_->AddLine(line);
        // groupGlyphs_ holds the glyphs of the line's groups back to back in cell order, so this
        // index runs on from one group to the next.
        size_t groupGlyph = 0;
        for (const auto& c : cells_) {
            if (!IsGroupKind(c.glyphKind)) {
                EmitGlyph(c, nullptr);
                continue;
            }
            for (int k = 0; k < c.groupGlyphCount && groupGlyph < groupGlyphs_.size(); ++k) {
                if (c.glyphKind == kContentHorizontalInVertical)
                    EmitTurnedGlyph(groupGlyphs_[groupGlyph++], c);
                else
                    EmitGlyph(groupGlyphs_[groupGlyph++], &c);
            }
        }
        if (measureMode_)
            MeasureWidest(line);
    }
    // Added hyphens have no character in the text and are taken out of the count.
    enumerator_->AddCharacters(records - added);
    emittedAny_ = true;
    prevPitch_ = pitch_;
    prevBaseline_ = baseline_;
    prevDescent_ = line_.descent;
    prevTextDescent_ = line_.textDescent;
    lastExtent_ = line_.extent;
    lastHeight_ = line_.ascent - line_.descent;
    if (next_ > 0 && next_ <= static_cast<int>(content_.Text().size()) && At(next_ - 1) == u'\n')
        prevParaSpacing_ = paraSpacing_;
}

// The widest value of measure mode: the line's right end and its widest run
// of cells joined by positions where no break is allowed.
void CComplexBlockProcessor::MeasureWidest(const LayoutLine& line) {
    widestLine_ = std::max(widestLine_, line.right);
    double run = 0;
    size_t first = 0;
    while (first < cells_.size() && !cells_[first].content)
        ++first;
    for (size_t k = 0; k < cells_.size(); ++k) {
        // Relies on one cell per text position; an added hyphen breaks that, and is joined without
        // looking at its position.
        const int at = lineStart_ + static_cast<int>(k);
        bool joined = k <= first || cells_[k].added;
        if (!joined && at - 1 >= paraStart_ && at - 1 < paraEnd_) {
            const int cls = BreakClass(at - 1);
            const char16_t prev = At(at - 1), ch = At(at);
            // A slash or hyphen before a character up to 0xFF does not split the run, even where
            // the break class allows it.
            joined = !(cls == 0 || cls == 1) || ((prev == u'/' || prev == u'-') && ch <= 0xFF);
            if (!cells_[k].content)
                joined = true;
        }
        if (!joined)
            run = 0;
        // White cells join the run before them, so their width counts. With advances of 5 and a
        // break allowed after the space, "ab cd" gives runs of 15 and 10.
        run += cells_[k].advance;
        widestStretch_ = std::max(widestStretch_, run);
    }
}

} // namespace ostral
