#pragma once
// Sets a combined-lines group (content kind 8): the item's runs joined into
// one text, measured on one line, broken into LineCount balanced lines (or
// lines that fit the width still free in the processor's line) and laid out
// with the processors' typesetting rules. The complex processor owns one and
// lends it its font decorator.
#include <string>
#include <vector>

#include "complex/LayoutGlyph.h"
#include "complex/PreparedContent.h"
#include "font/FontEngineDecorator.h"
#include "ostral/ContentItems.h"

namespace ostral {

class CLineLayoutContext {
public:
    void SetDecorator(COPFontEngineDecorator* decorator) { decorator_ = decorator; }
    void SetWritingMode(int mode) { writingMode_ = mode; }
    void SetPunctuationStyle(int style) { punctuationStyle_ = style; }
    // Bits 0 (CJK-Latin spacing) and 2 (punctuation squeezing).
    void SetFlags(int bits) {
        cjkLatinSpacing_ = bits & 1;
        squeezePunctuation_ = bits & 4;
    }

    // Sets item from its glyph startIndex on. box receives (0, 0, line
    // length, height). Results: 1 done, 4 not of kind 8, 3 a run's font was
    // refused. The output holds every line's glyphs in the group's own
    // coordinates (x from 0 along the line, y the line's baseline).
    int LayoutCombineLines(const ComplexLayoutItem* item, double box[4], const char* language, double available,
                           bool measureOnly, int alignment, int startIndex);
    const std::vector<LayoutGlyph>& Output() const { return output_; }

    // The ruby layouter's road: one run list set on one line below the lines
    // set since StartUnit. Results 1, or 3 when a run's font was refused.
    // The line's cells stay in Line(), placed on Baseline().
    void StartUnit() { ResetLines(); }
    int SetRunLine(const LayoutRun* runs, int count, double* length);
    std::vector<LayoutGlyph>& Line() { return line_; }
    double Baseline() const { return baseline_; }
    double LineDescent() const { return lineDescent_; }
    double LineExtent() const { return lineExtent_; }

private:
    bool Vertical() const { return writingMode_ == 1; }
    void ResetLines();
    void BuildText();
    int FindBreakOpportunities(const char* language);
    int FindRun(int i);
    bool SelectRunFont(const LayoutRun& run);
    int LayoutRange(int first, int last, double* length);
    void PlaceLine();
    int CommitLine(int first, int last);
    double Position(int opportunity) const;
    void ChooseBalancedBreaks(double W);
    int BreakToWidth(double X);
    void TrimLineEnds();
    void Justify();

    bool measureOnly_ = false;
    double baseline_ = 0, prevBaseline_ = 0;
    std::vector<LayoutGlyph> line_, output_, measure_;
    COPFontEngineDecorator* decorator_ = nullptr;
    double fontSize_ = 0;
    FontFacts font_;
    double lineEmAscent_ = 0, lineAscent_ = 0, lineDescent_ = 0, lineExtent_ = 0;
    double textEm_ = 0, textDescent_ = 0, prevDescent_ = 0;
    double box_[4] = {};
    int writingMode_ = 0;
    std::vector<CharRange> runRanges_;
    int cacheRun_ = -1;
    std::vector<char> flags_;
    std::vector<int> opportunities_;
    std::u16string text_;
    const ComplexLayoutItem* item_ = nullptr;
    const LayoutRun* runs_ = nullptr;
    int runCount_ = 0;
    int firstBreak_ = 0, secondBreak_ = 0;
    int alignment_ = 0;
    int lineStart_ = 0, startIndex_ = 0;
    int punctuationStyle_ = 0;
    bool cjkLatinSpacing_ = false, squeezePunctuation_ = false;
};

} // namespace ostral
