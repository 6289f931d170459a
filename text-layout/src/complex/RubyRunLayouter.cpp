/*
 * Lays out a pair of stacked run lists, or a single list, through one line setter and keeps the
 * resulting cells for the caller to read. The setter reports only the line it set last, so each
 * list's cells, width and metrics are copied out before the other list is set. Once both widths
 * are known, the cells of the narrower line are shifted along the line and the two lists are
 * joined.
 */
#include "complex/RubyRunLayouter.h"

#include <algorithm>

namespace ostral {

namespace {

enum RubyAlign { kRubyCentre = 0, kRubyEnd = 2, kRubySpread = 3, kRubySpreadHalf = 4 };

void MoveCell(LayoutGlyph& c, double dx) {
    c.x += dx;
    c.boxLeft += dx;
    c.boxRight += dx;
}

} // namespace

// Moves the cells of the narrower line within the difference d.
void CRubyRunLayouter::Align(std::vector<LayoutGlyph>& cells, double d, int how) {
    const size_t n = cells.size();
    // Spreading divides by n - 1, which is zero for a single cell, so one cell is centred instead.
    if ((how == kRubySpread || how == kRubySpreadHalf) && n < 2)
        how = kRubyCentre;
    for (size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i);
        switch (how) {
        case kRubyCentre: MoveCell(cells[i], d / 2); break;
        case kRubyEnd: MoveCell(cells[i], d); break;
        // The outer cells reach both ends: with d = 12 and four cells the shifts are 0, 4, 8 and
        // 12.
        case kRubySpread: MoveCell(cells[i], k * d / static_cast<double>(n - 1)); break;
        case kRubySpreadHalf:
            // Leaves half a gap at each end: with d = 12 and four cells the shifts are 1.5, 4.5,
            // 7.5 and 10.5.
            MoveCell(cells[i], d / (2.0 * static_cast<double>(n)) + k * d / static_cast<double>(n));
            break;
        default: return;
        }
    }
}

int CRubyRunLayouter::LayoutRubyGroup(const ComplexLayoutItem& item, bool measureOnly, double rect[4]) {
    if (item.kind != kContentRubyGroup)
        return 4;
    glyphs_.clear();
    groupBaseline_ = groupLineHeight_ = groupDescent_ = 0;
    std::fill(rect, rect + 4, 0.0);
    setter_.StartUnit();
    std::vector<LayoutGlyph> listA, listB;  // A the second list, B the first
    double widthA = 0, widthB = 0;
    auto setSecond = [&]() {
        int result = setter_.SetRunLine(item.secondRuns, item.secondRunCount, &widthA);
        listA = setter_.Line();
        groupBaseline_ = setter_.Baseline();
        groupLineHeight_ = setter_.LineExtent();
        groupDescent_ = setter_.LineDescent();
        return result;
    };
    auto setFirst = [&]() {
        int result = setter_.SetRunLine(item.firstRuns, item.firstRunCount, &widthB);
        listB = setter_.Line();
        return result;
    };
    // The setting decides which list is set first, and the other is tried only if that one
    // succeeds.
    int result = item.secondGroupSetting == 0 ? setFirst() : setSecond();
    if (result == 1)
        result = item.secondGroupSetting == 0 ? setSecond() : setFirst();
    if (result != 1)
        return result;
    rect[2] = std::max(widthA, widthB);
    // The setter now describes the lower line, whichever list that was, so this is the bottom of
    // the whole unit.
    rect[3] = setter_.Baseline() - setter_.LineDescent();
    if (!measureOnly) {
        if (widthB > widthA)
            Align(listA, widthB - widthA, item.firstGroupSetting);
        else
            Align(listB, widthA - widthB, item.firstGroupSetting);
    }
    glyphs_ = std::move(listB);
    glyphs_.insert(glyphs_.end(), listA.begin(), listA.end());
    return 1;
}

int CRubyRunLayouter::LayoutInlineRuns(const LayoutRun* runs, int count, double* width, double* height) {
    glyphs_.clear();
    setter_.StartUnit();
    double length = 0;
    int result = setter_.SetRunLine(runs, count, &length);
    if (result != 1)
        return result;
    glyphs_ = setter_.Line();
    if (width)
        *width = length;
    if (height)
        *height = setter_.LineExtent();
    return 1;
}

} // namespace ostral
