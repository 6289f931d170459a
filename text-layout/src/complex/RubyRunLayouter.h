#pragma once
// Sets the complex processor's ruby groups (content kind 6: two run lists
// stacked, the narrower line aligned over the wider) and horizontal-in-vertical
// runs (kind 7: one run list on one horizontal line) as single units. The
// runs of each list are set on one line by a line-layout context of its own;
// the processor lends its font decorator and keeps the settings current.
#include <vector>

#include "complex/LayoutGlyph.h"
#include "complex/LineLayoutContext.h"
#include "ostral/ContentItems.h"

namespace ostral {

class CRubyRunLayouter {
public:
    void SetDecorator(COPFontEngineDecorator* decorator) { setter_.SetDecorator(decorator); }
    void SetWritingMode(int mode) { setter_.SetWritingMode(mode); }
    void SetPunctuationStyle(int style) { setter_.SetPunctuationStyle(style); }
    void SetFlags(int bits) { setter_.SetFlags(bits); }

    // Sets a ruby group; rect receives (0, 0, widest line, bottom). Results:
    // 1, 4 not of kind 6, 3 a run's font was refused. Glyphs() then holds the
    // first list's cells, then the second's, in the unit's coordinates.
    int LayoutRubyGroup(const ComplexLayoutItem& item, bool measureOnly, double rect[4]);
    // Sets one run list on one line: its length and largest line height.
    int LayoutInlineRuns(const LayoutRun* runs, int count, double* width, double* height);

    const std::vector<LayoutGlyph>& Glyphs() const { return glyphs_; }
    // Of the second list's line: the ruby baseline (from the unit's top),
    // its largest line height and smallest descent.
    double GroupBaseline() const { return groupBaseline_; }
    double GroupLineHeight() const { return groupLineHeight_; }
    double GroupDescent() const { return groupDescent_; }

private:
    static void Align(std::vector<LayoutGlyph>& cells, double d, int how);

    CLineLayoutContext setter_;
    std::vector<LayoutGlyph> glyphs_;
    double groupBaseline_ = 0, groupLineHeight_ = 0, groupDescent_ = 0;
};

} // namespace ostral
