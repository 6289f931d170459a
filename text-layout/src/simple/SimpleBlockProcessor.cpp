/*
 * Lays out a string in a block, one paragraph after another. The setters store values here or pass
 * them to the paragraph processor and the font decorator. A layout call resets its running state,
 * fixes the box, binds the paragraph processor to the output and the fonts, and hands over the
 * text in pieces that end with a line feed. Where one paragraph ends decides where the next
 * begins, and the first result other than kLayoutDone ends the run. A decorator and both fonts
 * must be set before that.
 */
#include "simple/SimpleBlockProcessor.h"

#include <cmath>

#include "language/LanguageGuess.h"
#include "text/LineRules.h"
#include "text/TextHelpers.h"

namespace ostral {

CSimpleBlockProcessor::CSimpleBlockProcessor(const double rect[4]) { SetBlockRect(rect); }

CSimpleBlockProcessor::~CSimpleBlockProcessor() = default;

// Only the distances between the corners are kept, so these may come in either order. Null leaves
// the old size in place.
bool CSimpleBlockProcessor::SetBlockRect(const double rect[4]) {
    if (!rect)
        return false;
    blockWidth_ = std::fabs(rect[2] - rect[0]);
    blockHeight_ = std::fabs(rect[3] - rect[1]);
    return true;
}

bool CSimpleBlockProcessor::SetLineFeedMode(int mode) {
    lineFeedMode_ = mode;
    return true;
}

bool CSimpleBlockProcessor::SetHyphenation(int mode) {
    para_.SetHyphenation(mode);
    return true;
}

bool CSimpleBlockProcessor::SetPunctuationStyle(int style) {
    para_.punctuationStyle = style;
    return true;
}

bool CSimpleBlockProcessor::SetWritingMode(int mode) {
    writingMode_ = mode;
    para_.writingMode = mode;
    if (decorator_)
        decorator_->SetVertical(mode != 0);
    return true;
}

bool CSimpleBlockProcessor::SetFlags(int bits) {
    para_.SetFlags(bits);
    return true;
}

bool CSimpleBlockProcessor::SelectFont(int which, int source, const char16_t* name, double size) {
    if (!name || !decorator_ || (which != 0 && which != 1))
        return false;
    FontSetting& chosen = fonts_[which];
    FontSetting& other = fonts_[1 - which];
    bool ok = source == 0 ? decorator_->SelectFontByName(name, size, 1, 1)
                          : decorator_->SelectFontFile(name, size, 1, 1);
    // A failed selection still overwrites the slot and marks it unset, so Layout refuses until a
    // font is accepted there.
    chosen.set = ok;
    chosen.source = source;
    chosen.size = size;
    chosen.name = name;
    // The first accepted font also fills an unset other slot, so one call is enough for a layout;
    // a later call for that slot replaces it.
    if (ok && !other.set) {
        other = chosen;
        other.set = true;
    }
    return ok;
}

bool CSimpleBlockProcessor::SetFont(int which, const char16_t* faceName, double size) {
    if (!faceName || !decorator_ || (which != 0 && which != 1))
        return false;
    lastSize_ = size;
    // A positive size goes to both slots, so choosing one font also resizes the other.
    if (size > 0) {
        para_.currentSize = size;
        fonts_[0].size = fonts_[1].size = size;
    }
    return SelectFont(which, 0, faceName, size);
}

bool CSimpleBlockProcessor::SetFontFile(int which, const char16_t* path, double size) {
    if (!path || !decorator_ || (which != 0 && which != 1))
        return false;
    // A negative size stands for the one last remembered by SetFont or SetFontFile; SetFontSize
    // does not change that value.
    if (size >= 0) {
        lastSize_ = size;
        if (size > 0) {
            para_.currentSize = size;
            fonts_[0].size = fonts_[1].size = size;
        }
    } else {
        size = lastSize_;
    }
    return SelectFont(which, 1, path, size);
}

// Zero reaches both slots and the decorator, but the paragraph processor keeps its last positive
// size.
bool CSimpleBlockProcessor::SetFontSize(double size) {
    if (size < 0)
        return false;
    fonts_[0].size = fonts_[1].size = size;
    if (size > 0)
        para_.currentSize = size;
    if (decorator_)
        decorator_->SetSize(size);
    return true;
}

bool CSimpleBlockProcessor::SetTabWidth(double ems) {
    para_.tabWidth = ems;
    return true;
}

bool CSimpleBlockProcessor::SetFirstLineIndent(double ems) {
    para_.firstLineIndent = ems;
    return true;
}

bool CSimpleBlockProcessor::SetAlignment(int alignment) {
    para_.alignment = alignment;
    return true;
}

bool CSimpleBlockProcessor::SetLineSpacing(double factor) {
    lineSpacing_ = factor;
    para_.lineSpacing = factor;
    return true;
}

bool CSimpleBlockProcessor::SetParagraphSpacing(double lines) {
    paragraphSpacing_ = lines;
    return true;
}

bool CSimpleBlockProcessor::SetHyphenationThreshold(double ratio) {
    para_.hyphenationThreshold = ratio;
    return true;
}

int CSimpleBlockProcessor::LayoutString(const char16_t* text, int measureOnly) {
    return Layout(text, true, measureOnly != 0);
}

// Null means no indent for the first paragraph. Later paragraphs are indented in either case.
int CSimpleBlockProcessor::LayoutStringEx(const char16_t* text, const bool* indentFirst, int measureOnly) {
    return Layout(text, indentFirst && *indentFirst, measureOnly != 0);
}

// Guesses once for a stretch of text and reuses the answer until start reaches its end. The
// stretch runs to the first line feed at least kLanguageSpan units on, or to the end of the text,
// so short paragraphs are judged together with those after them.
const char* CSimpleBlockProcessor::LanguageAt(size_t start) {
    if (start >= languageEnd_) {
        size_t end = text_.size();
        for (size_t k = start + kLanguageSpan; k < text_.size(); ++k)
            if (text_[k] == u'\n') {
                end = k;
                break;
            }
        language_ = GuessLanguage(std::u16string_view(text_).substr(start, end - start));
        languageEnd_ = end;
    }
    return language_;
}

// Moves nextTop_ by a number of line heights. After a line feed the larger of paragraph spacing
// and extra line spacing counts: 0.5 with a line spacing of 1.8 gives 0.8. Without paragraph
// spacing, 1.5 adds half a line and 0.8 takes back 0.2. The initial -1 of both values means no
// gap.
void CSimpleBlockProcessor::ApplyParagraphGap(size_t start) {
    double factor = 0;
    if (start > 0 && text_[start - 1] == u'\n' && paragraphSpacing_ > 0)
        factor = std::max(paragraphSpacing_, lineSpacing_ - 1);
    else if (lineSpacing_ > 0)
        factor = lineSpacing_ - 1;
    if (factor != 0)
        nextTop_ += factor * decorator_->GetLineHeight();
}

// Records a blank line without laying it out: nextTop_ stays, so the line takes no height, yet its
// characters are still counted and get glyphs.
void CSimpleBlockProcessor::AbsorbBlankLine(size_t start, size_t length, bool measureOnly) {
    SimpleLayoutGlyph g;
    if (measureOnly) {
        g.ink = 1;
        for (size_t k = 0; k < length; ++k)
            enumerator_->AddGlyph(g);
    } else {
        // The line feed joins the line before it, which therefore grows by its glyphs; they take
        // that line's baseline.
        if (LayoutLine* last = enumerator_->LastLine())
            last->glyphCount += static_cast<int>(length);
        for (size_t k = 0; k < length; ++k) {
            g.character = text_[start + k];
            g.y = para_.LastBaseline();
            enumerator_->AddGlyph(g);
        }
    }
    enumerator_->AddCharacters(static_cast<int>(length));
}

int CSimpleBlockProcessor::Layout(const char16_t* text, bool indentFirst, bool measureOnly) {
    nextTop_ = 0;
    blankLines_ = 0;
    language_ = "zh";
    languageEnd_ = 0;

    if (!enumerator_)
        enumerator_ = std::make_unique<CSimpleBlockLayoutEnumerator>();
    BlockTransform t;
    // Vertical text is laid out in a box with its sides swapped: a block 200 wide and 100 high
    // gives a box 100 wide and 200 high. The transform carries the turn to the enumerator.
    if (writingMode_ != 0) {
        boxLeft_ = 0, boxTop_ = 0, boxRight_ = blockHeight_, boxBottom_ = blockWidth_;
        t = BlockTransform{0, 1, -1, 0, blockWidth_, 0};
    } else {
        boxLeft_ = 0, boxTop_ = 0, boxRight_ = blockWidth_, boxBottom_ = blockHeight_;
    }
    enumerator_->SetTransform(t);
    nextTop_ = boxTop_;

    // The negated comparisons refuse a box without width or height and also one whose sides are
    // not numbers.
    if (!fonts_[0].set || !fonts_[1].set || !text || !decorator_ || !(boxTop_ < boxBottom_) ||
        !(boxLeft_ < boxRight_))
        return kLayoutBadArguments;
    text_ = text;
    if (text_.empty())
        return kLayoutBadArguments;

    decorator_->SetScriptHint(ScriptHint(text_.c_str()));
    para_.Bind(enumerator_.get(), decorator_.get(), fonts_[0], fonts_[1]);

    int result = kLayoutDone;
    size_t start = 0;
    bool first = true;
    while (result == kLayoutDone && start < text_.size()) {
        size_t lf = text_.find(u'\n', start);
        // The line feed belongs to the paragraph it ends, so a blank line is a piece of length 1
        // and each pass moves forward.
        size_t end = lf == std::u16string::npos ? text_.size() : lf + 1;
        bool indent = indentFirst;
        if (!first) {
            indent = true;
            bool blank = text_[start] == u'\n';
            // Mode 1 lays out the first blank line of a run and absorbs the rest: of the three
            // blank lines in "a\n\n\n\nb" two are absorbed.
            if (lineFeedMode_ == 1) {
                blankLines_ = blank ? blankLines_ + 1 : 0;
                if (blank && blankLines_ >= 2) {
                    AbsorbBlankLine(start, end - start, measureOnly);
                    start = end;
                    continue;
                }
                ApplyParagraphGap(start);
            } else if (lineFeedMode_ == 2 && blank) {
                // Mode 2 absorbs each blank line here. The first piece never comes this way and is
                // laid out even when blank.
                AbsorbBlankLine(start, end - start, measureOnly);
                start = end;
                continue;
            } else {
                ApplyParagraphGap(start);
            }
        }
        const char* language = LanguageAt(start);
        ParagraphBox box{boxLeft_, nextTop_, boxRight_, boxBottom_, blockWidth_};
        result = para_.LayoutParagraph(std::u16string_view(text_).substr(start, end - start), box, indent, language,
                                       measureOnly);
        // Read back after each paragraph because its height is known only then. Absorbed lines
        // skip this step, so the text after them starts from the same place.
        nextTop_ = para_.LastBaseline() - para_.LastDescent();
        start = end;
        first = false;
    }
    return result;
}

} // namespace ostral
