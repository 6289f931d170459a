#pragma once
// The complex block processor: lays prepared content items out in one block,
// paragraph by paragraph and line by line (ComplexBlockProcessor.cpp), fills
// each line (ComplexLineFill.cpp) and places and emits it
// (ComplexLinePlace.cpp). Owns its enumerator, prepared content, hyphenator,
// line-layout context and font decorator (with its own engine unless the
// caller lent one). The stream and HTML processors embed one and drive it
// through the embedding operations.
#include <memory>
#include <string>
#include <vector>

#include "complex/ComplexLayoutEnumerator.h"
#include "complex/LayoutGlyph.h"
#include "complex/LineLayoutContext.h"
#include "complex/PreparedContent.h"
#include "complex/RubyRunLayouter.h"
#include "font/FontEngineDecorator.h"
#include "hyphen/Hyphenator.h"

namespace ostral {

class CComplexBlockProcessor final : public IComplexBlockProcessor {
public:
    explicit CComplexBlockProcessor(const double rect[4]);
    ~CComplexBlockProcessor() override;

    // Font set-up: over the caller's engine, or an own engine in (unit, dpi).
    void SetUpFonts(IOPFontEngine* engine, int unit, int dpi);
    COPFontEngineDecorator* Decorator() const { return decorator_.get(); }

    bool SetBlockRect(const double rect[4]) override;
    IComplexBlockLayoutEnumerator* GetLayoutEnumerator() override { return enumerator_.get(); }
    bool SetLineFeedMode(int) override { return true; }
    bool SetHyphenation(int mode) override;
    bool SetPunctuationStyle(int style) override;
    bool SetWritingMode(int mode) override;
    bool SetFlags(int bits) override;
    bool SetBlankMode(int mode) override;
    int LayoutItems(const ComplexItemArray* items, uint8_t measureOnly, uint8_t overflow) override;
    int LayoutItemsEx(const ComplexItemArray* items, const uint8_t* indentFirst, uint8_t measureOnly,
                      uint8_t overflow) override;

    // Embedding operations of the stream and HTML processors.
    void ResetLayoutState();
    void TakeItems(const std::vector<BlockContentItem>& items) { content_.Take(items, Vertical()); }
    void SetMeasureOnly(bool on) { measureOnly_ = on; }
    void SetOverflow(bool on) { overflow_ = on; }
    void SetAcceptOversize(bool on) { acceptOversize_ = on; }
    void SetFirstBlock(bool on) { firstBlock_ = on; }
    void SetOverflowAllowance(double allowance) { overflowAllowance_ = allowance; }
    void SetMeasureMode(bool on) { measureMode_ = on; }
    // Measure mode: the widest line and the widest run of cells that no
    // break may part, of the last layout call.
    double WidestLine() const { return widestLine_; }
    double WidestStretch() const { return widestStretch_; }
    // Vertical: width = |bottom - top|, height = |right - left|.
    void SetBlockSize(const double rect[4]);
    // Lays the prepared content out; throws nothing (allocation and length
    // errors give 4).
    int LayoutContent(bool indentFirst);
    double LastBaseline() const { return prevBaseline_; }
    double LastDescent() const { return prevDescent_; }
    double LastBottom() const { return prevBaseline_ - prevDescent_; }
    double LastLineExtent() const { return lastExtent_; }
    // Ascent to descent of the last line emitted.
    double LastLineHeight() const { return lastHeight_; }
    double ParagraphSpacing() const { return paraSpacing_; }
    const CPreparedContent& Content() const { return content_; }

private:
    struct LineMetrics {
        double ascent = 0, descent = 0, extent = 0, above = 0;
        double textEm = 0, textDescent = 0, gap = 0;
    };

    bool Vertical() const { return writingMode_ == 1; }
    double Width() const { return regionRight_ - regionLeft_; }
    double Height() const { return regionBottom_ - regionTop_; }
    const ComplexLayoutItem& Item(int index) const { return content_.Items()[static_cast<size_t>(index)]; }
    char16_t At(int i) const { return content_.Text()[static_cast<size_t>(i)]; }
    int BreakClass(int j) const { return breaks_[static_cast<size_t>(j - paraStart_)]; }

    // ComplexBlockProcessor.cpp
    int Run(const ComplexItemArray* items, bool indentFirst, bool measureOnly, bool overflow);
    int LayoutContentUnguarded(bool indentFirst);
    int FindItem(int i);
    int SelectItem(int i);
    bool SelectFont(const ComplexLayoutItem& item);
    int BeginParagraph(int c);
    int LayoutParagraph();
    int BeginLine();
    void RaiseMetrics(const LayoutGlyph& cell);

    // ComplexLineFill.cpp
    int FirstCell();
    int Fill();
    int MeasureCell(int i, int item, LayoutGlyph* cell, bool withSpacing);
    int SetCombinedLines(int item, double x0, double available, LayoutGlyph* cell);
    int SetRubyUnit(int item, double x0, LayoutGlyph* cell);
    void AppendCell(const LayoutGlyph& cell, int item, bool changed);
    double FontAdvance(int i);
    bool Squeezable(char16_t ch) const;
    double Squeezability() const;
    double SqueezeLine(double amount);
    double ContentEnd(size_t cells) const;
    int FindBreak(int i);
    bool TryKeep(LayoutGlyph& cell, double x0, double x1, int b);
    int CommitBreak(int b, int i);
    void FinishLine(int b, int i, bool aligned);
    void TrimStretch(size_t cells);
    void Align(int how);
    void Justify();
    int FinishParagraph();
    void RemoveCellsFrom(size_t index);

    // ComplexLinePlace.cpp
    void PlaceLine();
    void EmitLine();
    void EmitGlyph(const LayoutGlyph& cell, const LayoutGlyph* group);
    void EmitTurnedGlyph(const LayoutGlyph& cell, const LayoutGlyph& group);
    ComplexLayoutGlyph PlaceText(const LayoutGlyph& c) const;
    void MeasureWidest(const LayoutLine& line);

    // Geometry and settings.
    double blockWidth_ = 0, blockHeight_ = 0;
    double regionLeft_ = 0, regionTop_ = 0, regionRight_ = 0, regionBottom_ = 0;
    int writingMode_ = 0;
    bool cjkLatinSpacing_ = false, hanging_ = false, squeeze_ = false, squeezeOpening_ = false;
    int hyphenationMode_ = 0;
    bool patternsLoaded_ = false;
    int punctuationStyle_ = 0;
    uint8_t blankMode_ = 1;
    double stretchThreshold_ = 0.9;

    // Embedding controls.
    bool measureOnly_ = false, overflow_ = false;
    bool acceptOversize_ = true, firstBlock_ = false;
    double overflowAllowance_ = -1;
    bool measureMode_ = false;
    double widestLine_ = 0, widestStretch_ = 0;

    CPreparedContent content_;

    // Paragraph state.
    int next_ = 0;         // next character to lay out
    int lineStart_ = 0;
    int paraStart_ = 0, paraEnd_ = 0;
    int alignment_ = 0, spacingMode_ = 0;
    double lineSpacing_ = 1, paraSpacing_ = 0, indentFactor_ = 0;
    bool indentPending_ = false;
    bool indentFirst_ = true;
    bool firstParagraph_ = true;
    const char* language_ = "zh";
    int languageEnd_ = 0;
    bool hyphenation_ = false;
    std::vector<char> breaks_;

    // Line state.
    std::vector<LayoutGlyph> cells_;
    std::vector<LayoutGlyph> groupGlyphs_;  // glyphs of the line's combined-lines groups
    struct GroupRecord {
        size_t cell;
        int item;
        int firstGlyphBefore;
        size_t glyphStart;
    };
    std::vector<GroupRecord> groups_;
    LineMetrics line_;
    double pen_ = 0;
    double baseline_ = 0, pitch_ = 0;
    bool afterParagraph_ = false;  // the line follows an LF of a text item
    bool emittedAny_ = false;
    double prevBaseline_ = 0, prevDescent_ = 0, prevTextDescent_ = 0, prevPitch_ = 0;
    double prevParaSpacing_ = 0;
    double lastExtent_ = 0, lastHeight_ = 0;

    // Fonts.
    std::unique_ptr<COPFontEngineDecorator> decorator_;
    FontFacts font_;
    double fontSize_ = 0;
    int selectedItem_ = -1;
    bool newSelection_ = false;
    int cacheItem_ = -1;
    CharRange cacheRange_;

    CHyphenator hyphenator_;
    CLineLayoutContext lines_;
    CRubyRunLayouter ruby_;
    std::unique_ptr<CComplexBlockLayoutEnumerator> enumerator_;
};

} // namespace ostral
