/*
 * Keeps state of three lifetimes: settings that last until changed, fonts and targets that Bind
 * sets for a layout call, and working data that LayoutParagraph renews for each paragraph. Bind
 * has to come before LayoutParagraph, which otherwise reports the paragraph done without writing
 * anything. Afterwards LastBaseline and LastDescent tell where the last placed line lies.
 */
#pragma once
// Lays one paragraph of the simple block processor out into lines: font per
// character, CJK spacing and punctuation squeezing, breaks at libunibreak's
// opportunities, hyphenation, alignment, baselines, and the records written
// into the enumerator. Owned by the simple block processor.
#include <algorithm>
#include <string>
#include <vector>

#include "font/FontEngineDecorator.h"
#include "hyphen/Hyphenator.h"
#include "ostral/FontEngine.h"
#include "simple/FontSetting.h"
#include "simple/SimpleLayoutEnumerator.h"

namespace ostral {

struct ParagraphBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    double blockWidth = 0;
};

class CSimpleBlockParaProcessor {
public:
    virtual ~CSimpleBlockParaProcessor() = default;

    // Settings (through the processor).
    int alignment = 3;
    // Counted in sizes of the selected font; a negative value keeps the font's own tab advance.
    double tabWidth = -1;
    double firstLineIndent = -1;
    // Multiplies the distance between baselines; zero or less leaves it as the fonts give it.
    double lineSpacing = -1;
    double hyphenationThreshold = 0.9;
    int punctuationStyle = 0;
    int writingMode = 0;
    double currentSize = 0;
    bool cjkLatinSpacing = false;
    bool hangingPunctuation = false;
    bool squeezePunctuation = false;
    bool squeezeLeadingOpening = false;

    void SetHyphenation(int mode);
    void SetFlags(int bits);
    CHyphenator& Hyphenator() { return hyphenator_; }

    // Per layout call.
    void Bind(CSimpleBlockLayoutEnumerator* enumerator, COPFontEngineDecorator* decorator,
              const FontSetting& other, const FontSetting& wide);

    // 1 paragraph done, 2 block full (the line that did not fit is not written),
    // 3 a font could not be selected.
    int LayoutParagraph(std::u16string_view text, const ParagraphBox& box, bool indentFirst,
                        const char* language, bool measureOnly);

    // PlaceLine sets both values before the fit test, so after a result of 2 they describe the
    // line that was not written.
    double LastBaseline() const { return prevBaseline_; }
    double LastDescent() const { return prevDescent_; }

private:
    // One character of the line being built, or an inserted hyphen. x counts from the line's start
    // without box_.left, while y includes the box's top.
    struct Cell {
        char16_t ch = 0;
        bool visible = false;
        bool inserted = false;
        bool stretch = false;
        double x = 0, y = 0;
        int turned = 0;
        GlyphMetrics m;
        double advance = 0;
        // Positive is the width the cell may narrow to, 0 means not squeezable, and -1 means
        // narrowed for good.
        double squeezed = 0;
        // The advance before narrowing, up to which Justify can widen the cell again while
        // squeezed is positive.
        double fullAdvance = 0;
        double fontAdvance = 0;  // the font's own advance of the character
        double lineHeight = 0;
        double ascent = 0, descent = 0;
        int verticalGlyph = 0;
        int wide = 0;
    };

    bool Vertical() const { return writingMode != 0; }
    double Width() const { return box_.right - box_.left; }
    bool Squeezable(char16_t ch) const;
    double InkExtent(char16_t ch);
    double SqueezedWidth(char16_t ch, double advance) { return std::max(InkExtent(ch), advance / 2); }
    int SelectFontOf(char16_t ch);
    void GrowLineMetrics();
    Cell MakeCell(char16_t ch, double x, double advance, double squeezed, double full, double natural);
    double SqueezeLine(double amount);
    double Squeezability() const;
    double LineEndBefore(int b) const;
    int FindBreak();
    bool TryKeep(char16_t ch, double x0, double x1, double advance, double squeezed, double natural, bool changed);
    int BuildLine();
    int Fill();
    int FinishParagraph();
    int CommitBreak(int b);
    void FinishLine(int b);
    void TrimStretch(int b);
    void Align(int alignment);
    void Justify();
    void PlaceLine();
    void EmitLine();

    CHyphenator hyphenator_;
    int hyphenationMode_ = 0;
    bool patternsLoaded_ = false;

    CSimpleBlockLayoutEnumerator* enumerator_ = nullptr;
    COPFontEngineDecorator* decorator_ = nullptr;
    FontSetting fonts_[2];
    bool oneFont_ = false;
    bool hasKerning_ = false;
    bool hasVerticalMetrics_ = false;
    double fontAscent_ = 0, fontDescent_ = 0, fontLineHeight_ = 0;
    double fontSize_ = 0;

    std::u16string text_;
    // Break classes by character of text_, each about the place after its character.
    std::vector<char> breaks_;
    ParagraphBox box_;
    bool indentFirst_ = false;
    bool measureOnly_ = false;
    bool hyphenation_ = false;
    // Next character to take, while s_ is the first one of the current line; both index text_.
    int i_ = 0;
    int s_ = 0;
    int currentWide_ = 0;
    // Index in fonts_ of the font selected last, or -1 before a paragraph's first selection.
    int lastSelection_ = -1;
    bool firstLine_ = true;
    std::vector<Cell> cells_;
    double pen_ = 0;
    double lineAscent_ = 0, lineDescent_ = 0, lineHeight_ = 0, lineDescentPlusHeight_ = 0;
    double prevDescent_ = 0, prevLineHeight_ = 0;
    double prevBaseline_ = 0;
};

} // namespace ostral
