/*
 * Lays content items out into one block, paragraph by paragraph and line by line. Run takes the
 * items in, the layout state is reset, and the text is cut at its line feeds; BeginParagraph reads
 * the paragraph's settings from its first item, then LayoutParagraph begins, fills, places and
 * emits one line after another. These steps share next_, the character at which the next line
 * starts, and one selected font, which SelectItem switches as the text passes from item to item.
 * SetUpFonts must come before a layout call, which otherwise answers kLayoutBadArguments.
 */
#include "complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "language/LanguageGuess.h"
#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"
#include "text/LineRules.h"
#include "text/TextHelpers.h"

namespace ostral {

CComplexBlockProcessor::CComplexBlockProcessor(const double rect[4]) { SetBlockRect(rect); }

// The engine is stopped in the body because decorator_ still exists here; members are destroyed
// only after the body has run.
CComplexBlockProcessor::~CComplexBlockProcessor() {
    enumerator_.reset();
    StopOwnFontEngine(decorator_.get());
}

void CComplexBlockProcessor::SetUpFonts(IOPFontEngine* engine, int unit, int dpi) {
    decorator_.reset(CreateFontDecorator(engine, unit, dpi));
    // SetWritingMode can only store the mode while there is no decorator, so the stored mode is
    // handed on here.
    decorator_->SetVertical(writingMode_ != 0);
    lines_.SetDecorator(decorator_.get());
    ruby_.SetDecorator(decorator_.get());
    // Metrics are read at once only from a caller's engine; otherwise font_ waits for the first
    // SelectFont.
    if (engine)
        font_.Take(*decorator_);
}

bool CComplexBlockProcessor::SetBlockRect(const double rect[4]) {
    if (!rect)
        return false;
    blockWidth_ = RectWidth(rect);
    blockHeight_ = RectHeight(rect);
    regionLeft_ = regionTop_ = 0;
    regionRight_ = blockWidth_;
    regionBottom_ = blockHeight_;
    return true;
}

void CComplexBlockProcessor::SetBlockSize(const double rect[4]) {
    if (!rect)
        return;
    if (Vertical()) {
        blockWidth_ = RectHeight(rect);
        blockHeight_ = RectWidth(rect);
    } else {
        blockWidth_ = RectWidth(rect);
        blockHeight_ = RectHeight(rect);
    }
}

bool CComplexBlockProcessor::SetHyphenation(int mode) {
    hyphenationMode_ = mode;
    // Patterns are loaded here only for a fixed language; in automatic mode BeginParagraph chooses
    // them once it has guessed the language.
    patternsLoaded_ = mode != kHyphenAuto && mode != 0 && hyphenator_.LoadHyphenPatterns(mode);
    return true;
}

bool CComplexBlockProcessor::SetPunctuationStyle(int style) {
    punctuationStyle_ = style;
    lines_.SetPunctuationStyle(style);
    ruby_.SetPunctuationStyle(style);
    return true;
}

// The mode is held here, in lines_, in ruby_ and in the decorator; all four must agree, or parts
// of one line would be measured for different directions.
bool CComplexBlockProcessor::SetWritingMode(int mode) {
    writingMode_ = mode;
    lines_.SetWritingMode(mode);
    ruby_.SetWritingMode(mode);
    if (decorator_)
        decorator_->SetVertical(mode != 0);
    return true;
}

bool CComplexBlockProcessor::SetFlags(int bits) {
    cjkLatinSpacing_ = bits & 1;
    hanging_ = bits & 2;
    squeeze_ = bits & 4;
    squeezeOpening_ = bits & 8;
    lines_.SetFlags(bits);
    ruby_.SetFlags(bits);
    return true;
}

bool CComplexBlockProcessor::SetBlankMode(int mode) {
    blankMode_ = static_cast<uint8_t>(mode);
    return true;
}

int CComplexBlockProcessor::LayoutItems(const ComplexItemArray* items, uint8_t measureOnly, uint8_t overflow) {
    return Run(items, true, measureOnly != 0, overflow != 0);
}

int CComplexBlockProcessor::LayoutItemsEx(const ComplexItemArray* items, const uint8_t* indentFirst,
                                          uint8_t measureOnly, uint8_t overflow) {
    // A null indentFirst means that the first line is indented.
    return Run(items, !indentFirst || *indentFirst != 0, measureOnly != 0, overflow != 0);
}

int CComplexBlockProcessor::Run(const ComplexItemArray* items, bool indentFirst, bool measureOnly, bool overflow) {
    try {
        content_.Take(items, Vertical());
    } catch (const std::exception&) {
        // An exception can leave the content half taken in, so it is dropped before the call ends.
        content_.Release();
        return kLayoutBadArguments;
    }
    measureOnly_ = measureOnly;
    overflow_ = overflow;
    return LayoutContent(indentFirst);
}

void CComplexBlockProcessor::ResetLayoutState() {
    next_ = lineStart_ = paraStart_ = paraEnd_ = 0;
    line_ = LineMetrics();
    cells_.clear();
    groupGlyphs_.clear();
    groups_.clear();
    pen_ = baseline_ = pitch_ = 0;
    emittedAny_ = false;
    prevBaseline_ = prevDescent_ = prevTextDescent_ = prevPitch_ = prevParaSpacing_ = 0;
    lastExtent_ = lastHeight_ = 0;
    firstParagraph_ = true;
    // Item indices have a new meaning with new content: a range or selection kept from the last
    // call could match an index by chance and leave the wrong font in use.
    cacheItem_ = -1;
    selectedItem_ = -1;
    language_ = "zh";
    // With 0 here the first paragraph, which starts at character 0, gets a language guess of its
    // own.
    languageEnd_ = 0;
    widestLine_ = widestStretch_ = 0;
}

int CComplexBlockProcessor::LayoutContent(bool indentFirst) {
    // Allocation and length errors end the call here: nothing crosses the
    // library's interface.
    try {
        return LayoutContentUnguarded(indentFirst);
    } catch (const std::exception&) {
        return kLayoutBadArguments;
    }
}

int CComplexBlockProcessor::LayoutContentUnguarded(bool indentFirst) {
    ResetLayoutState();
    indentFirst_ = indentFirst;
    if (!enumerator_)
        enumerator_ = std::make_unique<CComplexBlockLayoutEnumerator>();
    enumerator_->Clear();
    if (Vertical()) {
        regionLeft_ = regionTop_ = 0;
        regionRight_ = blockHeight_;
        regionBottom_ = blockWidth_;
        // Lines run down the page and follow each other from right to left: x' = blockWidth_ - y,
        // y' = x. In a block 200 wide, layout point (10, 30) lands at (170, 10).
        enumerator_->SetTransform(BlockTransform{0, 1, -1, 0, blockWidth_, 0});
    } else {
        regionLeft_ = regionTop_ = 0;
        regionRight_ = blockWidth_;
        regionBottom_ = blockHeight_;
        enumerator_->SetTransform(BlockTransform{});
    }
    if (!decorator_)
        return kLayoutBadArguments;

    std::u16string& text = content_.Text();
    // Quotes are exchanged only where the item's own font has no vertical form, so SelectItem must
    // run before the query. One unit replaces one unit, which keeps the item ranges valid, and it
    // happens before the break classes are computed from this text. A font that fails here is
    // passed over; the character then stays as it is.
    if (Vertical()) {
        for (size_t k = 0; k < text.size(); ++k) {
            char16_t replacement = VerticalQuoteReplacement(text[k]);
            if (!replacement || SelectItem(static_cast<int>(k)) < 0)
                continue;
            bool found = false;
            decorator_->GetVerticalGlyph(text[k], &found);
            if (!found)
                text[k] = replacement;
        }
    }
    if (text.empty())
        return kLayoutBadArguments;

    const int n = static_cast<int>(text.size());
    int c = 0;
    while (c < n) {
        size_t lf = text.find(u'\n', static_cast<size_t>(c));
        paraStart_ = c;
        // The line feed belongs to the paragraph it ends: "ab\ncd" gives [0, 3) and [3, 5), and a
        // line feed at the very end opens no empty paragraph.
        paraEnd_ = lf == std::u16string::npos ? n : static_cast<int>(lf) + 1;
        int result = BeginParagraph(c);
        if (result != kLayoutDone)
            return result;
        result = LayoutParagraph();
        if (result != kLayoutDone)
            return result;
        c = paraEnd_;
        firstParagraph_ = false;
    }
    return kLayoutDone;
}

// Finds the first range whose end lies beyond i, so the ranges must ascend and run parallel to
// RangeItems. With [0, 3) and [3, 5), character 3 falls into the second. A character in a gap or
// past the last range gives -1; the last hit is cached because neighbouring characters mostly
// share an item.
int CComplexBlockProcessor::FindItem(int i) {
    if (cacheItem_ >= 0 && i >= cacheRange_.start && i < cacheRange_.end)
        return cacheItem_;
    const auto& ranges = content_.Ranges();
    auto it = std::upper_bound(ranges.begin(), ranges.end(), i,
                               [](int v, const CharRange& r) { return v < r.end; });
    if (it == ranges.end() || i < it->start)
        return -1;
    cacheRange_ = *it;
    cacheItem_ = content_.RangeItems()[static_cast<size_t>(it - ranges.begin())];
    return cacheItem_;
}

// The item of character i with its font selected; -1 when there is none or
// its font cannot be selected.
int CComplexBlockProcessor::SelectItem(int i) {
    newSelection_ = false;
    int item = FindItem(i);
    if (item < 0)
        return -1;
    if (item != selectedItem_) {
        const ComplexLayoutItem& it = Item(item);
        // Items without text and without a font of their own keep the font in use.
        bool ownFont = it.kind == kContentText || it.kind == kContentLineBreak || it.fontName;
        if (ownFont && !SelectFont(it))
            return -1;
        // Reached only on success: after a failed selection the old index stays, so the next call
        // for this item tries again.
        selectedItem_ = item;
    }
    return item;
}

bool CComplexBlockProcessor::SelectFont(const ComplexLayoutItem& item) {
    decorator_->SetScriptHint(ScriptHint(item.text));
    if (!SelectFontBySource(*decorator_, item.fontSource, item.fontName, item.fontSize, item.fontParam1,
                            item.fontParam2))
        return false;
    font_.Take(*decorator_);
    fontSize_ = item.fontSize;
    newSelection_ = true;
    return true;
}

int CComplexBlockProcessor::BeginParagraph(int c) {
    indentPending_ = !firstParagraph_ || indentFirst_;
    const double above = emittedAny_ ? LastBottom() : 0.0;
    // The comparison is strict: a last line that ends exactly at the block's height leaves no room
    // for another paragraph.
    if (!(Height() > above))
        return kLayoutBlockFull;
    int item = SelectItem(c);
    if (item < 0)
        return kLayoutFontFailed;
    const ComplexLayoutItem& it = Item(item);
    alignment_ = it.alignment;
    spacingMode_ = it.lineSpacingMode;
    lineSpacing_ = it.lineSpacing;
    paraSpacing_ = it.paragraphSpacing;
    indentFactor_ = it.firstLineIndent;
    // In mode 0 a positive paragraph spacing is raised to at least the extra line spacing: with
    // line spacing 1.5, a value of 0.2 becomes 0.5. Zero stays zero.
    if (spacingMode_ == 0 && paraSpacing_ > 0 && paraSpacing_ < lineSpacing_ - 1)
        paraSpacing_ = lineSpacing_ - 1;
    // One guess serves every paragraph that starts before languageEnd_. The sample runs to the
    // first line feed at least kLanguageSpan characters on, or to the end of the text, so short
    // paragraphs are judged together with those after them.
    if (c >= languageEnd_) {
        const std::u16string& text = content_.Text();
        size_t end = text.size();
        size_t lf = text.find(u'\n', static_cast<size_t>(c) + kLanguageSpan);
        if (lf != std::u16string::npos)
            end = lf;
        language_ = GuessLanguage(std::u16string_view(text).substr(static_cast<size_t>(c), end - c));
        languageEnd_ = static_cast<int>(end);
        if (hyphenationMode_ == kHyphenAuto)
            hyphenation_ = hyphenator_.SelectHyphenationByLanguage(language_);
    }
    if (hyphenationMode_ != kHyphenAuto)
        hyphenation_ = patternsLoaded_;
    return kLayoutDone;
}

int CComplexBlockProcessor::LayoutParagraph() {
    // The classes are indexed from the paragraph's start, not from the start of the text.
    breaks_ = ComputeBreakClasses(std::u16string_view(content_.Text()).substr(
                                      static_cast<size_t>(paraStart_), static_cast<size_t>(paraEnd_ - paraStart_)),
                                  language_);
    next_ = paraStart_;
    for (;;) {
        int result = BeginLine();
        if (result != kLayoutDone)
            return result;
        // From the filling step, kLayoutBlockFull means that the line is full and the paragraph
        // goes on; the loop then starts another line at next_.
        result = indentPending_ && indentFactor_ != 0 ? FirstCell() : Fill();
        indentPending_ = false;
        if (result == kLayoutDone || result == kLayoutBlockFull)
            PlaceLine();
        const double bottom = baseline_ - line_.descent;
        // The descent is negative, so baseline 90 and descent -12 give bottom 102, too low for a
        // region that ends at 100. The line is given up before it is emitted, and the glyphs
        // already stored decide between a full block and a box too large. While firstBlock_ is
        // set, a line starting at character 0 is kept even if it is too low.
        if (!overflow_ && (result == kLayoutDone || result == kLayoutBlockFull) && bottom > regionBottom_ &&
            !(lineStart_ == 0 && firstBlock_))
            return enumerator_->GlyphCount() > 0 ? kLayoutBlockFull : kLayoutBoxTooLarge;
        if (result != kLayoutDone && result != kLayoutBlockFull)
            return result;
        // With region bottom 100 and allowance 20, a line ending at 110 is still emitted and one
        // ending at 120 is not. A negative allowance sets no such limit.
        if (overflow_ && overflowAllowance_ >= 0 && bottom >= regionBottom_ + overflowAllowance_)
            return kLayoutBlockFull;
        EmitLine();
        if (result == kLayoutDone)
            return kLayoutDone;
        // The line that reaches the bottom has been emitted, but no further line of this paragraph
        // follows it.
        if (overflow_ && bottom >= regionBottom_)
            return kLayoutBlockFull;
    }
}

// Widens the line's metrics to hold one cell and never narrows them. Descents are negative, hence
// min. Text is measured with the font selected at the moment, so the cell's item must be selected
// before the call.
void CComplexBlockProcessor::RaiseMetrics(const LayoutGlyph& cell) {
    LineMetrics& m = line_;
    switch (cell.glyphKind) {
    case kContentText:
    case kContentLineBreak: {
        const double ascent = decorator_->GetAscent(), descent = decorator_->GetDescent();
        m.extent = std::max(m.extent, font_.emHeight);
        m.ascent = std::max(m.ascent, ascent);
        m.descent = std::min(m.descent, descent);
        m.above = std::max(m.above, font_.emHeight + descent);
        m.textEm = std::max(m.textEm, font_.emHeight);
        m.textDescent = std::min(m.textDescent, descent);
        m.gap = std::max(m.gap, font_.emHeight + descent);
        break;
    }
    case kContentCombinedLines:
        m.extent = std::max(m.extent, cell.boxBottom - cell.boxTop + cell.overMargin + cell.underMargin);
        break;
    case kContentRubyGroup: {
        // t is the part of the group above the baseline. With h 20, t 15 and margins 1 over and 2
        // under, the extent is 23, the ascent 16 and the descent -7.
        const double h = cell.boxBottom - cell.boxTop, t = cell.baselineOffset;
        m.extent = std::max(m.extent, h + cell.overMargin + cell.underMargin);
        m.ascent = std::max(m.ascent, t + cell.overMargin);
        m.above = std::max(m.above, t + cell.overMargin);
        m.descent = std::min(m.descent, -(h - t + cell.underMargin));
        m.textEm = std::max(m.textEm, cell.emHeight);
        m.textDescent = std::min(m.textDescent, cell.descent);
        m.gap = std::max(m.gap, cell.emHeight + cell.descent);
        break;
    }
    case kContentHorizontalInVertical:
        // A run fitted to the line adds only its margins, since its size follows the line and must
        // not enlarge it.
        m.extent = std::max(m.extent, cell.overMargin + cell.underMargin +
                                          (cell.fitLine ? 0.0 : cell.boxBottom - cell.boxTop));
        break;
    case kContentBox: {
        const double h = cell.boxBottom - cell.boxTop;
        m.extent = std::max(m.extent, h + cell.overMargin + cell.underMargin);
        // A box free of the baseline counts for the extent alone and leaves ascent and descent as
        // they were.
        if (cell.baselineFree == 0) {
            const double t = cell.baselineOffset;
            m.ascent = std::max(m.ascent, t + cell.overMargin);
            m.descent = std::min(m.descent, -(cell.underMargin + h - t));
            m.above = std::max(m.above, cell.overMargin + t);
        }
        break;
    }
    default:
        break;
    }
}

int CComplexBlockProcessor::BeginLine() {
    cells_.clear();
    groupGlyphs_.clear();
    groups_.clear();
    line_ = LineMetrics();
    lineStart_ = next_;
    pen_ = 0;
    int item = SelectItem(next_);
    if (item < 0)
        return kLayoutFontFailed;
    const double ascent = decorator_->GetAscent(), descent = decorator_->GetDescent();
    // The line starts from the metrics of the font in use at its first character, so they hold
    // even before a cell is measured.
    line_.extent = font_.emHeight;
    line_.ascent = ascent;
    line_.descent = descent;
    line_.above = font_.emHeight + descent;
    // A ruby group brings the em height and descent of its own text in RaiseMetrics, so the item's
    // font must not set them beforehand.
    if (Item(item).kind != kContentRubyGroup) {
        line_.textEm = font_.emHeight;
        line_.textDescent = descent;
        line_.gap = font_.emHeight + descent;
    }
    // A box that opens the line raises its extent now; its part above the
    // baseline and groups are added when the cell is measured (Fill).
    const ComplexLayoutItem& opening = Item(item);
    if (opening.kind == kContentBox)
        line_.extent = std::max(line_.extent, RectHeight(opening.boxRect) + opening.boxMargins[2] +
                                                  opening.boxMargins[3]);
    // An early test that saves filling a line which cannot fit: with height 100, last bottom 92
    // and extent 10 the block is full. LayoutParagraph tests again once the baseline is known, as
    // taller cells may have joined the line.
    if (lineStart_ != 0 && !overflow_ && emittedAny_ && Height() < LastBottom() + line_.extent)
        return kLayoutBlockFull;
    return kLayoutDone;
}

} // namespace ostral
