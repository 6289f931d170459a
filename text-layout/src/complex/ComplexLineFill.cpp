// Filling one line of the complex processor: cell widths, spacing, squeezing,
// hanging, breaking, hyphenation, alignment and justification.
#include <algorithm>
#include <cmath>

#include "complex/ComplexBlockProcessor.h"
#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"
#include "text/LineRules.h"

namespace ostral {
namespace {

// Limits the scan in FinishLine: of a longer word, just the first 50 characters are offered to the
// hyphenator.
constexpr int kMaxHyphenWord = 50;

// Defined by exclusion, so a kind missing from this list is measured from its boxRect.
bool IsBoxKind(int kind) {
    return kind != kContentText && kind != kContentLineBreak && kind != kContentRubyGroup &&
           kind != kContentHorizontalInVertical && kind != kContentCombinedLines;
}

} // namespace

// Vertical exclamation and question marks are left out here because TryKeep has a branch of its
// own for them.
bool CComplexBlockProcessor::Squeezable(char16_t ch) const {
    return COstralEnviroment::IsCompressiblePunctuation(ch) && !(Vertical() && IsExclamationOrQuestion(ch));
}

double CComplexBlockProcessor::Squeezability() const {
    double s = 0;
    // A cell's squeeze is the narrowest width it may take; 0 marks a cell that cannot give and -1
    // one already narrowed for good, so both fail this test. A cell 12 wide with squeeze 7 can
    // give 5.
    for (const auto& c : cells_)
        if (c.squeeze > 0 && c.advance > c.squeeze)
            s += c.advance - c.squeeze;
    return s;
}

// Narrows the squeezable cells in proportion to what each can still give, by
// at most what the line can give; later cells move back. Returns the amount.
double CComplexBlockProcessor::SqueezeLine(double amount) {
    const double total = Squeezability();
    if (total <= 0 || amount <= 0)
        return 0;
    const double d = std::min(amount, total);
    // With cells that can give 5 and 3 and an amount of 4, total is 8 and they lose 2.5 and 1.5.
    // Each cell first moves back by the losses before it, then gives up its own at its far end.
    double shift = 0;
    for (auto& c : cells_) {
        c.x -= shift;
        c.boxLeft -= shift;
        c.boxRight -= shift;
        if (c.squeeze > 0 && c.advance > c.squeeze) {
            double loss = (c.advance - c.squeeze) * d / total;
            c.advance -= loss;
            shift += loss;
        }
    }
    pen_ -= d;
    return d;
}

// End of the last content cell among the first `count` cells; 0 without one.
double CComplexBlockProcessor::ContentEnd(size_t count) const {
    // Trailing blanks are passed over, so Align, Justify and the break decisions measure the gap
    // from the last visible character.
    for (size_t k = std::min(count, cells_.size()); k-- > 0;)
        if (cells_[k].content)
            return cells_[k].x + cells_[k].advance;
    return 0;
}

// The font advance of character i in its item's font, scaled for scripts.
double CComplexBlockProcessor::FontAdvance(int i) {
    // Selecting the item also changes the current font, so a caller that goes on to use another
    // character's font must select that one again, as FinishLine does before it measures the
    // hyphen.
    int item = SelectItem(i);
    if (item < 0)
        return 0;
    const ComplexLayoutItem& it = Item(item);
    double a = decorator_->GetAdvance(At(i));
    if ((it.subscript || it.superscript) && it.fontSize > 0)
        a *= it.scriptFontSize / it.fontSize;
    return a;
}

// A ruby group or horizontal-in-vertical run as one unit at x0. A
// horizontal-in-vertical run is set horizontally and stands across the line:
// along the line it takes its line height, across it its length.
int CComplexBlockProcessor::SetRubyUnit(int item, double x0, LayoutGlyph* cell) {
    const ComplexLayoutItem& it = Item(item);
    const double before = it.boxMargins[0], after = it.boxMargins[1];
    double along = 0, across = 0;
    if (it.kind == kContentRubyGroup) {
        double box[4] = {};
        int result = ruby_.LayoutRubyGroup(it, measureOnly_, box);
        if (result != kLayoutDone)
            return result;
        along = RectWidth(box);
        across = RectHeight(box);
        cell->baselineOffset = ruby_.GroupBaseline();
        cell->emHeight = ruby_.GroupLineHeight();
        cell->descent = ruby_.GroupDescent();
    } else {
        // The layouter is switched to horizontal for this run and put back before the result is
        // checked, so a failure does not leave it in the wrong mode. The two outputs are passed
        // swapped: the run's length goes to across, its height to along.
        ruby_.SetWritingMode(0);
        int result = ruby_.LayoutInlineRuns(it.runs, it.runCount, &across, &along);
        ruby_.SetWritingMode(writingMode_);
        if (result != kLayoutDone)
            return result;
        cell->fitLine = it.fitLine;
    }
    cell->groupGlyphCount = static_cast<int>(ruby_.Glyphs().size());
    // The margins lie outside the box but inside the advance: at x0 = 100 with margins 2 and 3 and
    // along 20, the box runs from 102 to 122 and the advance is 25.
    cell->boxLeft = x0 + before;
    cell->boxRight = cell->boxLeft + along;
    cell->boxTop = 0;
    cell->boxBottom = across;
    cell->overMargin = it.boxMargins[2];
    cell->underMargin = it.boxMargins[3];
    cell->advance = along + before + after;
    return kLayoutDone;
}

int CComplexBlockProcessor::SetCombinedLines(int item, double x0, double available, LayoutGlyph* cell) {
    ComplexLayoutItem& it = content_.Items()[static_cast<size_t>(item)];
    double box[4] = {};
    const double before = it.boxMargins[0], after = it.boxMargins[1];
    // Layout resumes at firstGlyph, which lets one group run over several lines. The glyphs wait
    // in lines_ until AppendCell copies them, so a cell must be appended before the next group is
    // measured.
    int result = lines_.LayoutCombineLines(&it, box, language_, available, measureOnly_, alignment_, it.firstGlyph);
    if (result != kLayoutDone)
        return result;
    cell->groupGlyphCount = static_cast<int>(lines_.Output().size());
    cell->boxLeft = x0 + before;
    cell->boxRight = cell->boxLeft + RectWidth(box);
    cell->boxTop = 0;
    cell->boxBottom = RectHeight(box);
    cell->overMargin = it.boxMargins[2];
    cell->underMargin = it.boxMargins[3];
    cell->advance = RectWidth(box) + before + after;
    return kLayoutDone;
}

// Measures character i of `item` into a cell at pen_ (spacing excluded).
int CComplexBlockProcessor::MeasureCell(int i, int item, LayoutGlyph* out, bool withSpacing) {
    // The character's item must already be selected, since font_, fontSize_ and the decorator are
    // read as they stand. The cell is reset first, so anything set on it before this call is lost.
    const ComplexLayoutItem& it = Item(item);
    const char16_t ch = At(i);
    LayoutGlyph& c = *out;
    c = LayoutGlyph();
    c.character = ch;
    c.itemIndex = item;
    c.glyphKind = it.kind;
    c.isWide = IsWideChar(ch);
    c.emHeight = font_.emHeight;
    c.ascent = font_.ascent;
    c.descent = font_.descent;
    c.fontSize = fontSize_;
    c.x = pen_;
    if (it.kind == kContentRubyGroup || it.kind == kContentHorizontalInVertical)
        return SetRubyUnit(item, pen_, &c);
    if (it.kind == kContentCombinedLines) {
        const double margins = it.boxMargins[0] + it.boxMargins[1];
        return SetCombinedLines(item, pen_, Width() - pen_ - margins, &c);
    }
    if (IsBoxKind(it.kind)) {
        const double space = decorator_->GetAdvance(u' ');
        const double w = RectWidth(it.boxRect), h = RectHeight(it.boxRect);
        // One space's width is shared between the two sides of the box. With a space of 4, margins
        // of 1 and a width of 20, the box runs from pen + 3 to pen + 23 and the advance is 26.
        c.boxLeft = pen_ + it.boxMargins[0] + space / 2;
        c.boxRight = c.boxLeft + w;
        c.boxTop = 0;
        c.boxBottom = h;
        c.overMargin = it.boxMargins[2];
        c.underMargin = it.boxMargins[3];
        c.baselineFree = it.baselineFree;
        // The ratio is in thousandths of the height: 800 on a box 50 high puts the baseline offset
        // at 40.
        c.baselineOffset = h * it.baselineRatio / 1000.0;
        c.keepUprightFlag = it.rotateWithLine;
        c.advance = space + it.boxMargins[0] + w + it.boxMargins[1];
        c.followsLine = Vertical() ? it.rotateWithLine : 0;
        return kLayoutDone;
    }
    c.content = IsWhite(ch) ? 0 : 1;
    // Justify may open a gap before each visible character; TrimStretch later withdraws the places
    // where none may open.
    c.stretchBefore = c.content;
    if (it.fontSize > 0)
        c.scriptScale = it.scriptFontSize / it.fontSize;
    c.superscript = it.superscript;
    c.subscript = it.subscript;
    bool alongLine = false;
    if (Vertical()) {
        bool found = false;
        // Characters of this class are turned along the line if the font has no vertical glyph for
        // them. Their advance then comes straight from the engine below, past the decorator.
        if (TurnedWithoutVerticalForm(ch, punctuationStyle_)) {
            decorator_->GetVerticalGlyph(ch, &found);
            alongLine = !found;
        }
        c.followsLine = decorator_->IsUpright(ch) && !alongLine ? 0 : 1;
        if (c.isWide) {
            int glyph = decorator_->GetVerticalGlyph(ch, &found);
            if (found)
                c.verticalGlyph = glyph;
            decorator_->GetGlyphMetricsById(glyph, &c.glyphMetrics);
        }
    } else if (Squeezable(ch) || c.subscript || c.superscript) {
        decorator_->GetGlyphMetrics(ch, &c.glyphMetrics);
    }
    if (ch == u'\n' || ch == u'\r') {
        c.advance = 0;
    } else if (ch == u'\t') {
        // A tab width counts in font sizes, so 2 at size 12 gives 24; a negative one falls back to
        // the font's own tab advance.
        c.advance = it.tabWidth >= 0 ? it.tabWidth * it.fontSize : decorator_->GetAdvance(ch);
    } else {
        c.advance = alongLine ? decorator_->Engine()->GetAdvance(ch) : decorator_->GetAdvance(ch);
        if ((c.subscript || c.superscript) && it.fontSize > 0)
            c.advance *= c.scriptScale;
    }
    // CommitBreak measures without spacing for characters taken in after the break was found;
    // there a narrow character in vertical text follows the line whatever the test above chose.
    if (!withSpacing && Vertical() && !c.isWide)
        c.followsLine = 1;
    return kLayoutDone;
}

// Adds a measured cell and moves the pen to its end. For a group it also copies the glyphs out of
// the layouter and records the state before it, so that RemoveCellsFrom can undo the step. The
// record has to be made before firstGlyph moves on.
void CComplexBlockProcessor::AppendCell(const LayoutGlyph& cell, int item, bool changed) {
    if (cell.glyphKind == kContentRubyGroup || cell.glyphKind == kContentHorizontalInVertical) {
        const auto& glyphs = ruby_.Glyphs();
        groups_.push_back({cells_.size(), item, Item(item).firstGlyph, groupGlyphs_.size()});
        groupGlyphs_.insert(groupGlyphs_.end(), glyphs.begin(), glyphs.end());
    } else if (cell.glyphKind == kContentCombinedLines) {
        ComplexLayoutItem& it = content_.Items()[static_cast<size_t>(item)];
        const auto& glyphs = lines_.Output();
        groups_.push_back({cells_.size(), item, it.firstGlyph, groupGlyphs_.size()});
        groupGlyphs_.insert(groupGlyphs_.end(), glyphs.begin(), glyphs.end());
        it.firstGlyph += static_cast<int>(glyphs.size());
        // A group that sets nothing at the start of a line would never progress.
        if (glyphs.empty() && cells_.empty())
            it.firstGlyph = it.totalCharacters;
    }
    cells_.push_back(cell);
    // Taken from the cell and not added to the old pen, because TryKeep may have moved or narrowed
    // the cell.
    pen_ = cell.x + cell.advance;
    if (changed)
        RaiseMetrics(cell);
}

void CComplexBlockProcessor::RemoveCellsFrom(size_t index) {
    // Taking a group off the line also rewinds its item's firstGlyph, so the next line sets those
    // glyphs again. Going from the back lets groupGlyphs_ simply be cut at each recorded start.
    while (!groups_.empty() && groups_.back().cell >= index) {
        const GroupRecord& g = groups_.back();
        content_.Items()[static_cast<size_t>(g.item)].firstGlyph = g.firstGlyphBefore;
        groupGlyphs_.resize(g.glyphStart);
        groups_.pop_back();
    }
    // Without the test, resize would pad a shorter line with empty cells.
    if (index < cells_.size())
        cells_.resize(index);
}

int CComplexBlockProcessor::FinishParagraph() {
    next_ = paraEnd_;
    // Align acts on modes 1 and 2 alone, so the last line of a justified paragraph keeps its
    // natural spacing.
    Align(alignment_);
    return kLayoutDone;
}

// Sets the first cell of a line, with indent and shrinking of oversized boxes, then hands over to
// Fill. As in Fill, kLayoutDone means that the paragraph is used up and kLayoutBlockFull that the
// line ended with text left over.
int CComplexBlockProcessor::FirstCell() {
    const double W = Width();
    if (blankMode_) {
        // Leading blanks do not move the pen but still get cells: TrimStretch and FinishLine take
        // a cell's index as its character's offset from lineStart_.
        while (next_ < paraEnd_ && IsWhite(At(next_))) {
            int item = SelectItem(next_);
            if (item < 0)
                return kLayoutFontFailed;
            LayoutGlyph cell;
            cell.character = At(next_);
            cell.itemIndex = item;
            cell.glyphKind = Item(item).kind;
            cell.content = 0;
            cell.stretchBefore = 0;
            cell.emHeight = font_.emHeight, cell.ascent = font_.ascent, cell.descent = font_.descent;
            cell.fontSize = fontSize_;
            cells_.push_back(cell);
            ++next_;
        }
        if (next_ == paraEnd_)
            return FinishParagraph();
    }
    const int i = next_;
    const int item = SelectItem(i);
    if (item < 0)
        return kLayoutFontFailed;
    const ComplexLayoutItem& it = Item(item);
    // The indent leaves room for at least one em. With size 12 and factor 2 it is 24 in a width of
    // 100, 18 in a width of 30, and 0 in a width of 10, where the difference would be negative.
    double d = std::min(fontSize_ * indentFactor_, W - fontSize_);
    if (indentFactor_ > 0 && d < 0)
        d = 0;
    pen_ = d;
    LayoutGlyph cell;
    int result = MeasureCell(i, item, &cell, true);
    if (result != kLayoutDone)
        return result;
    const char16_t ch = At(i);
    const bool unit = it.kind == kContentRubyGroup || it.kind == kContentHorizontalInVertical;
    if ((it.kind == kContentCombinedLines || unit) && d != 0 &&
        ((!unit && Item(item).firstGlyph + cell.groupGlyphCount < it.totalCharacters) || cell.x + cell.advance > W)) {
        // A group that the indent would split or push over the edge gives up the indent and is
        // measured again over the full width. Nothing has been appended yet, so the second result
        // just replaces the first.
        pen_ = d = 0;
        result = MeasureCell(i, item, &cell, true);
        if (result != kLayoutDone)
            return result;
    } else if (IsBoxKind(it.kind)) {
        const double space = cell.advance - RectWidth(it.boxRect) - it.boxMargins[0] - it.boxMargins[1];
        const double margins = it.boxMargins[0] + it.boxMargins[1];
        const double w = RectWidth(it.boxRect), h = RectHeight(it.boxRect);
        if (w + d + margins + space > W) {
            // An oversized box is shrunk in proportion. With W = 100, no indent or margins, a
            // space of 4 and a box of 200 by 100, fit is 96, the scale 0.48 and the height 48. The
            // advance then fills the line exactly.
            const double fit = std::max(0.0, W - d - margins - space);
            const double scale = w > 0 ? fit / w : 0;
            cell.boxRight = cell.boxLeft + fit;
            cell.boxBottom = h * scale;
            cell.baselineOffset *= scale;
            cell.advance = W - d;
        }
    } else if (cell.glyphKind == kContentText && squeeze_ && Squeezable(ch)) {
        cell.fullAdvance = cell.advance;
        // Punctuation may shrink to half its width but not into its ink: 12 wide with ink to 5
        // gives 6, with ink to 8 gives 8. An opening bracket at the line start is narrowed at
        // once, and -1 keeps Justify from widening it again.
        cell.squeeze = std::max(decorator_->InkExtent(ch), cell.advance / 2);
        if (squeezeOpening_ && IsOpeningBracket(ch)) {
            cell.advance = cell.squeeze;
            cell.squeeze = -1;
        }
    }
    if (!acceptOversize_ && cell.x + cell.advance > W + kLineEpsilon)
        return kLayoutBoxTooLarge;
    AppendCell(cell, item, true);
    if (it.kind != kContentCombinedLines || Item(item).firstGlyph >= Item(item).totalCharacters)
        ++next_;
    else {
        // The group has glyphs left, so the line ends after this cell. FinishLine sets next_ past
        // the character; it must be set back afterwards so that the next line resumes the same
        // group.
        FinishLine(next_ + 1, next_ + 1, true);
        next_ = i;
        return kLayoutBlockFull;
    }
    if (next_ == paraEnd_)
        return FinishParagraph();
    return Fill();
}

// Adds characters until one crosses the edge. Each goes through the same order: spacing moves the
// pen, the cell is measured there, punctuation is narrowed, and then the end is tested. An
// overflowing cell is either kept by TryKeep or ends the line through CommitBreak.
int CComplexBlockProcessor::Fill() {
    const double W = Width();
    while (next_ < paraEnd_) {
        const int i = next_;
        const int item = SelectItem(i);
        if (item < 0)
            return kLayoutFontFailed;
        // Read before later selections can change it; kerning pairs are looked up within one font
        // and skipped across a change.
        const bool fontChanged = newSelection_;
        const bool changed = cells_.empty() || cells_.back().itemIndex != item;
        const ComplexLayoutItem& it = Item(item);
        const char16_t ch = At(i);
        // A combined-lines item gets one cell per line, so a further character of it starts a new
        // line.
        if (it.kind == kContentCombinedLines && !cells_.empty() && cells_.back().glyphKind == kContentCombinedLines &&
            cells_.back().itemIndex == item)
            return CommitBreak(i, i);

        // Spacing before the character.
        const bool textKind = it.kind == kContentText || it.kind == kContentLineBreak;
        double kernY = 0, quarter = 0;
        if (i != lineStart_ && !cells_.empty() && ch != u'\n' && ch != u'\r' && textKind) {
            const char16_t prev = At(i - 1);
            double dx = 0, dy = 0;
            if (font_.hasKerning && !font_.hasVerticalMetrics && !fontChanged && decorator_->GetKerning(prev, ch, &dx, &dy)) {
                pen_ += dx;
                kernY = dy;
            }
            if (cjkLatinSpacing_ && TakesCjkLatinSpace(prev, ch)) {
                // The space is a quarter of the ideograph's font size, whichever side it stands
                // on: 3 at size 12. It is added to the previous cell's advance, where it can be
                // taken back if the line breaks here.
                quarter = (IsSpacingIdeograph(ch) ? fontSize_ : cells_.back().fontSize) / 4;
                cells_.back().advance += quarter;
                pen_ += quarter;
            }
            if (std::fabs(it.letterSpacing) >= 0.0001)
                pen_ += it.letterSpacing;
            // Added once per run of blanks, at the first visible character after it.
            if (std::fabs(it.wordSpacing) >= 0.0001 && IsWhite(prev) && !IsWhite(ch))
                pen_ += it.wordSpacing;
        }
        LayoutGlyph cell;
        int result = MeasureCell(i, item, &cell, true);
        if (result != kLayoutDone)
            return result;
        // Set after measuring, because MeasureCell clears the cell.
        cell.y = kernY;

        // Punctuation squeezing.
        if (squeeze_ && textKind && Squeezable(ch)) {
            const double natural = cell.advance;
            cell.fullAdvance = natural;
            cell.squeeze = std::max(decorator_->InkExtent(ch), natural / 2);
            const bool lineStart =
                std::none_of(cells_.begin(), cells_.end(), [](const LayoutGlyph& g) { return g.content != 0; });
            if (i != lineStart_ && !cells_.empty() && Squeezable(At(i - 1))) {
                LayoutGlyph& p = cells_.back();
                // Of two adjacent marks, one gives up its blank half. After a closing mark 12 wide
                // with squeeze 6, that mark drops to 6, and the pen and this already measured cell
                // move back by 6. Between two opening brackets the second is narrowed instead. An
                // opening mark before a closing one changes nothing.
                if (!IsOpeningBracket(At(i - 1))) {
                    if (p.squeeze != -1) {
                        const double target = p.squeeze > 0 ? p.squeeze : p.advance / 2;
                        const double lost = std::max(0.0, p.advance - target);
                        if (p.fullAdvance <= 0)
                            p.fullAdvance = p.advance;
                        p.advance -= lost;
                        p.squeeze = -1;
                        pen_ -= lost;
                        cell.x -= lost;
                    }
                } else if (IsOpeningBracket(ch)) {
                    cell.advance = cell.squeeze;
                    cell.squeeze = -1;
                }
            } else if (squeezeOpening_ && IsOpeningBracket(ch) && lineStart) {
                cell.advance = cell.squeeze;
                cell.squeeze = -1;
            }
        }

        const double x0 = cell.x, x1 = x0 + cell.advance;
        // The small tolerance keeps rounding from pushing out a character that fits exactly.
        if (x1 > W + kLineEpsilon) {
            const int b = FindBreak(i);
            if (TryKeep(cell, x0, x1, b)) {
                AppendCell(cell, item, changed);
                ++next_;
                continue;
            }
            // The quarter space belongs between two characters of one line.
            if (b <= i && quarter > 0 && static_cast<int>(cells_.size()) == i - lineStart_)
                cells_.back().advance -= quarter;
            return CommitBreak(b, i);
        }
        AppendCell(cell, item, changed);
        if (it.kind == kContentCombinedLines && Item(item).firstGlyph < Item(item).totalCharacters) {
            FinishLine(i + 1, i + 1, true);
            next_ = i;
            return kLayoutBlockFull;
        }
        ++next_;
    }
    return FinishParagraph();
}

int CComplexBlockProcessor::FindBreak(int i) {
    // FindLineBreak works on offsets within the paragraph, so positions are converted on the way
    // in and out. The result may lie past i; CommitBreak then adds the characters in between.
    const std::u16string_view paragraph =
        std::u16string_view(content_.Text()).substr(static_cast<size_t>(paraStart_),
                                                     static_cast<size_t>(paraEnd_ - paraStart_));
    // Boxes and groups may stand apart from the text before them.
    auto boxAt = [this](int j) {
        const int item = FindItem(paraStart_ + j);
        const int kind = item >= 0 ? Item(item).kind : kContentText;
        return kind == kContentBox || kind == kContentRubyGroup || kind == kContentHorizontalInVertical ||
               kind == kContentCombinedLines;
    };
    return paraStart_ + FindLineBreak(paragraph, breaks_, lineStart_ - paraStart_, i - paraStart_, boxAt);
}

// Decides whether the overflowing cell can stay, by hanging it over the edge or squeezing the
// line. On success the cell has its final place and the caller appends it; on failure neither the
// cell nor the line has been changed.
bool CComplexBlockProcessor::TryKeep(LayoutGlyph& cell, double x0, double x1, int b) {
    const double W = Width();
    const char16_t ch = cell.character;
    const bool text = cell.glyphKind == kContentText || cell.glyphKind == kContentLineBreak;
    const bool compressible = text && Squeezable(ch);
    if (!squeeze_) {
        // Without squeezing, a hanging mark keeps its full width and needs just to start inside
        // the line.
        if (!(hanging_ && compressible && x0 < W))
            return false;
        return true;
    }
    if (b <= lineStart_)
        return false;
    const double S = Squeezability();
    const double h = (x1 - x0) / 2;
    if (compressible) {
        // Take W = 100 and a mark 12 wide, so h = 6. At x0 = 95 with S = 5, it is over by 7: the
        // line gives 1 and the mark stands from 94 to 100. At x0 = 97 with S = 1, that falls
        // short: with hanging it moves to 96 and ends at 102. At x0 = 92, it is simply cut to 8.
        if (x1 - W <= h) {
            cell.advance = W - x0;
        } else if (x0 - S >= W || (x0 - S > W - h && !hanging_)) {
            return false;
        } else if (W >= x1 - S - h) {
            SqueezeLine(x1 - W - h);
            cell.x = W - h;
            cell.advance = h;
        } else if (hanging_) {
            cell.x = x0 - SqueezeLine(S);
            cell.advance = h;
        } else {
            return false;
        }
        // Recording the half and the full width lets later squeezing take more from this mark and
        // Justify give some back.
        cell.squeeze = h;
        cell.fullAdvance = 2 * h;
        return true;
    }
    if (text && Vertical() && IsExclamationOrQuestion(ch)) {
        if (x0 - S >= W || (x0 - S > W - (x1 - x0) && !hanging_))
            return false;
        cell.x = x0 - SqueezeLine(x1 - W);
        return true;
    }
    double T = 0;
    for (const auto& c : cells_)
        if (c.squeeze > 0)
            T += c.fullAdvance - c.advance;
    // F is the gap that breaking at b would leave. The character stays if the line can give the
    // overflow and the total squeeze remains below that gap: with 2 already lost and 3 over, a gap
    // of 12 keeps it and a gap of 4 breaks.
    const double F = W - ContentEnd(static_cast<size_t>(std::max(0, b - lineStart_)));
    if (!(S >= x1 - W && T + (x1 - W) < F))
        return false;
    const double d = SqueezeLine(x1 - W);
    cell.x = x0 - d;
    // The box edges were measured from the old pen and have to move with x.
    cell.boxLeft -= d;
    cell.boxRight -= d;
    return true;
}

int CComplexBlockProcessor::CommitBreak(int b, int i) {
    const int s = lineStart_;
    if (b == s) {
        if (!acceptOversize_)
            return kLayoutBoxTooLarge;
        // No break was found after the line start, so one character is taken to make sure the line
        // advances, together with a line feed right behind it.
        b = s + 1;
        if (b < paraEnd_ && At(b) == u'\n')
            ++b;
    }
    if (b < s)
        return kLayoutFontFailed;
    b = std::min(b, paraEnd_);
    // When the break lies past the overflowing character, what stands between still belongs to
    // this line, even beyond the edge. Blank text gets cells that do not move the pen.
    for (int k = i; k < b; ++k) {
        const int item = SelectItem(k);
        if (item < 0)
            return kLayoutFontFailed;
        LayoutGlyph cell;
        if (IsWhite(At(k)) && Item(item).kind == kContentText) {
            cell.character = At(k);
            cell.itemIndex = item;
            cell.content = 0;
            cell.stretchBefore = 0;
            cell.x = pen_;
            cell.emHeight = font_.emHeight, cell.ascent = font_.ascent, cell.descent = font_.descent;
            cell.fontSize = fontSize_;
            cell.followsLine = Vertical() ? 1 : 0;
            cells_.push_back(cell);
            continue;
        }
        int result = MeasureCell(k, item, &cell, false);
        if (result != kLayoutDone)
            return result;
        AppendCell(cell, item, cells_.empty() || cells_.back().itemIndex != item);
    }
    if (b < paraEnd_) {
        FinishLine(b, i, true);
        return kLayoutBlockFull;
    }
    // Here b is past i, so FinishLine cannot hyphenate and next_ stays at the paragraph end. A
    // justified last line is left unstretched.
    next_ = paraEnd_;
    if (alignment_ == 1 || alignment_ == 2)
        FinishLine(b, i, true);
    return kLayoutDone;
}

void CComplexBlockProcessor::TrimStretch(size_t count) {
    count = std::min(count, cells_.size());
    size_t k = 0;
    // A gap before the first visible character would shift the line's start, and one among
    // trailing blanks would be lost at its end, so neither may stretch.
    for (; k < count && !cells_[k].content; ++k)
        cells_[k].stretchBefore = 0;
    if (k < count)
        cells_[k].stretchBefore = 0;
    for (size_t t = count; t-- > 0 && !cells_[t].content;)
        cells_[t].stretchBefore = 0;
    for (size_t c = 1; c < count; ++c) {
        const int at = lineStart_ + static_cast<int>(c);
        // The class stored for a character concerns the gap after it, hence at - 1 for the gap
        // before this cell.
        const int cls = BreakClass(at - 1);
        if (cls != 0 && cls != 1)
            cells_[c].stretchBefore = 0;
        if (cells_[c].character <= 0xFF && cells_[c - 1].character == u'-')
            cells_[c].stretchBefore = 0;
    }
}

// Ends the line at b (or earlier with a hyphen), drops the cells after the
// end and, with `aligned`, aligns or justifies what stays.
void CComplexBlockProcessor::FinishLine(int b, int i, bool aligned) {
    const double W = Width();
    const int s = lineStart_;
    const bool tryHyphen = hyphenation_ && i >= b + 3;
    // Stretch marks serve Justify and the looseness test below, so plain measuring can skip them.
    // The cells past b must stay until the hyphen search is over, because it reads their
    // positions.
    if (!(measureOnly_ && !tryHyphen))
        TrimStretch(static_cast<size_t>(std::max(0, b - s)));
    int end = b;
    bool hyphen = false;
    double hyphenX = 0, hyphenAdvance = 0;
    if (tryHyphen) {
        const size_t before = static_cast<size_t>(b - s);
        const double F = W - ContentEnd(before);
        double P = 0;
        for (size_t k = 0; k < std::min(before, cells_.size()); ++k)
            if (cells_[k].stretchBefore)
                P += cells_[k].advance;
        int ws = b;
        while (ws < paraEnd_ && IsWhite(At(ws)))
            ++ws;
        int we = ws;
        while (we < paraEnd_ && !IsWhite(At(we)) && we - ws < kMaxHyphenWord)
            ++we;
        // Hyphenation is tried when the line would be loose: F = 45 over P = 50 gives 0.9 and
        // reaches the default threshold, F = 20 gives 0.4 and does not. Words under five
        // characters are left whole.
        if (P > 0 && F / P >= stretchThreshold_ && we - ws >= 5) {
            auto marks = hyphenator_.Hyphenate(std::u16string_view(content_.Text()).substr(
                static_cast<size_t>(ws), static_cast<size_t>(we - ws)));
            // Goes from the longest part to the shortest and leaves at least two characters on
            // either side. For a word from 40 to 48 with i = 45, it tries 44, 43 and 42.
            for (int k = std::min(we - 2, i - 1); k >= ws + 2; --k) {
                const size_t cell = static_cast<size_t>(k - 1 - s);
                if (!marks[static_cast<size_t>(k - ws)] || cell >= cells_.size())
                    continue;
                const double charEnd = cells_[cell].x + FontAdvance(k - 1);
                // FontAdvance has selected the font of k - 1; the hyphen is measured and later
                // drawn with the font of k.
                if (SelectItem(k) < 0)
                    break;
                const double dash = decorator_->GetAdvance(u'-');
                if (charEnd + dash <= W + kLineEpsilon) {
                    end = k;
                    hyphen = true;
                    hyphenX = charEnd;
                    hyphenAdvance = dash;
                    break;
                }
            }
        }
    }
    RemoveCellsFrom(static_cast<size_t>(std::max(0, end - s)));
    next_ = end;
    if (hyphen) {
        LayoutGlyph h;
        h.character = u'-';
        h.x = hyphenX;
        h.advance = hyphenAdvance;
        h.emHeight = font_.emHeight, h.ascent = font_.ascent, h.descent = font_.descent, h.fontSize = fontSize_;
        h.content = 1;
        // The hyphen has no character in the text. This mark also stops the blank trimming below
        // at it.
        h.added = 1;
        h.stretchBefore = 0;
        h.followsLine = Vertical() ? 1 : 0;
        h.itemIndex = FindItem(end);
        cells_.push_back(h);
        pen_ = hyphenX + hyphenAdvance;
    }
    // Trailing blanks lose their width, but a box or group is left alone even if its character
    // counts as blank.
    for (size_t k = cells_.size(); k-- > 0 && IsWhite(cells_[k].character) && !cells_[k].added;) {
        if (cells_[k].glyphKind != kContentText && cells_[k].glyphKind != kContentLineBreak)
            break;
        cells_[k].advance = 0;
    }
    if (!aligned)
        return;
    if (alignment_ == 1 || alignment_ == 2)
        Align(alignment_);
    else if (alignment_ == 3 && !measureOnly_)
        Justify();
}

void CComplexBlockProcessor::Align(int how) {
    if (measureOnly_ || (how != 1 && how != 2))
        return;
    // With a width of 100 and content ending at 80, mode 1 moves the line by 20 and mode 2 by 10.
    // A hanging line that ends at 102 moves back by 2 in mode 1.
    double move = Width() - ContentEnd(cells_.size());
    if (how == 2)
        move /= 2;
    for (auto& c : cells_) {
        c.x += move;
        c.boxLeft += move;
        c.boxRight += move;
    }
    for (size_t k = cells_.size(); k-- > 0 && !cells_[k].content;)
        cells_[k].advance = 0;
}

void CComplexBlockProcessor::Justify() {
    double free = Width() - ContentEnd(cells_.size());
    if (free <= 0)
        return;
    // Punctuation squeezed to keep a character is let out first.
    double lost = 0;
    for (const auto& c : cells_)
        if (c.squeeze > 0 && c.advance < c.fullAdvance)
            lost += c.fullAdvance - c.advance;
    if (lost > 0) {
        // If 6 was squeezed out and 3 is free, each mark regains half of its loss and nothing
        // remains to spread. Marks with squeeze -1 stay narrow.
        const double part = std::min(1.0, free / lost);
        double shift = 0;
        for (auto& c : cells_) {
            c.x += shift;
            c.boxLeft += shift;
            c.boxRight += shift;
            if (c.squeeze > 0 && c.advance < c.fullAdvance) {
                const double gain = part * (c.fullAdvance - c.advance);
                c.advance += gain;
                shift += gain;
            }
        }
        free -= shift;
    }
    int points = 0;
    for (const auto& c : cells_)
        points += c.stretchBefore ? 1 : 0;
    if (points == 0 || free <= 1e-9)
        return;
    // A remainder of 12 over 4 points opens 3 before each marked cell. The shift grows before the
    // cell is moved, so the gap falls in front of it and advances stay as they are.
    const double each = free / points;
    double shift = 0;
    for (auto& c : cells_) {
        if (c.stretchBefore)
            shift += each;
        c.x += shift;
        c.boxLeft += shift;
        c.boxRight += shift;
    }
}

} // namespace ostral
