/*
 * Turns a paragraph into lines with one loop in LayoutParagraph: BuildLine starts a line, Fill
 * adds cells until one overflows, and TryKeep or CommitBreak decides what happens to that
 * character. PlaceLine then sets the baseline, and EmitLine writes the finished cells to the
 * enumerator. The steps share text_, cells_ and pen_; while a line is filled, cell k stands for
 * character s_ + k, so a character taken needs a cell even at zero width. Bind must have run
 * before, and SelectFontOf must come before a character is measured, since the decorator answers
 * for its current font.
 */
#include "simple/SimpleParaProcessor.h"

#include <algorithm>
#include <cmath>

#include <linebreak.h>

#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"
#include "text/LineRules.h"

namespace ostral {
namespace {

constexpr char16_t kLF = u'\n';
constexpr char16_t kCR = u'\r';
constexpr char16_t kTab = u'\t';

} // namespace

void CSimpleBlockParaProcessor::SetHyphenation(int mode) {
    hyphenationMode_ = mode;
    // In automatic mode nothing is loaded here; LayoutParagraph picks the patterns by language
    // instead.
    patternsLoaded_ = mode != kHyphenAuto && hyphenator_.LoadHyphenPatterns(mode);
}

void CSimpleBlockParaProcessor::SetFlags(int bits) {
    cjkLatinSpacing = bits & 1;
    hangingPunctuation = bits & 2;
    squeezePunctuation = bits & 4;
    squeezeLeadingOpening = bits & 8;
}

void CSimpleBlockParaProcessor::Bind(CSimpleBlockLayoutEnumerator* enumerator, COPFontEngineDecorator* decorator,
                                     const FontSetting& other, const FontSetting& wide) {
    enumerator_ = enumerator;
    decorator_ = decorator;
    // SelectFontOf indexes fonts_ by its wide flag, so this order matters.
    fonts_[0] = other;
    fonts_[1] = wide;
    oneFont_ = other.source == wide.source && other.size == wide.size && other.name == wide.name;
    // In one-font mode the font selected last by the processor stays in use.
    hasKerning_ = decorator->HasKerning();
    hasVerticalMetrics_ = decorator->HasVerticalMetrics();
    fontAscent_ = decorator->Engine()->GetAscent();
    fontDescent_ = decorator->Engine()->GetDescent();
    fontLineHeight_ = decorator->GetLineHeight();
    fontSize_ = wide.size;
}

bool CSimpleBlockParaProcessor::Squeezable(char16_t ch) const {
    if (!COstralEnviroment::IsCompressiblePunctuation(ch))
        return false;
    return !(Vertical() && IsExclamationOrQuestion(ch));
}

double CSimpleBlockParaProcessor::InkExtent(char16_t ch) {
    GlyphMetrics m;
    if (!Vertical()) {
        decorator_->GetGlyphMetrics(ch, &m);
        return m.width;
    }
    bool found = false;
    decorator_->GetGlyphMetricsById(decorator_->GetVerticalGlyph(ch, &found), &m);
    return decorator_->IsUpright(ch) ? m.width : m.height;
}

// -1 failure, 0 the font stays, 1 the character changed the font.
int CSimpleBlockParaProcessor::SelectFontOf(char16_t ch) {
    // The flag is stored even when the font stays, because MakeCell copies it into the cell and
    // EmitLine places wide glyphs differently.
    int wide = IsWideChar(ch) ? 1 : 0;
    currentWide_ = wide;
    if (oneFont_ || wide == lastSelection_)
        return 0;
    const FontSetting& f = fonts_[wide];
    bool ok = false;
    if (f.source == 0)
        ok = decorator_->SelectFontByName(f.name.c_str(), f.size, f.param1, f.param2);
    else if (f.source == 1)
        ok = decorator_->SelectFontFile(f.name.c_str(), f.size, f.param1, f.param2);
    // A source other than 0 or 1 also ends here, with lastSelection_ and the cached metrics
    // untouched.
    if (!ok)
        return -1;
    lastSelection_ = wide;
    hasKerning_ = decorator_->HasKerning();
    hasVerticalMetrics_ = decorator_->HasVerticalMetrics();
    fontAscent_ = decorator_->Engine()->GetAscent();
    fontDescent_ = decorator_->Engine()->GetDescent();
    fontLineHeight_ = decorator_->GetLineHeight();
    fontSize_ = f.size;
    return 1;
}

void CSimpleBlockParaProcessor::GrowLineMetrics() {
    double ascent = decorator_->GetAscent();
    double descent = decorator_->GetDescent();
    double height = decorator_->GetLineHeight();
    lineAscent_ = std::max(lineAscent_, ascent);
    lineDescent_ = std::min(lineDescent_, descent);
    lineHeight_ = std::max(lineHeight_, height);
    // Descents are negative below the baseline, hence the min above. This maximum is taken font by
    // font: descent -2 with height 16, then -5 with 18, keeps it at 14, while the separate
    // extremes would give 13.
    lineDescentPlusHeight_ = std::max(lineDescentPlusHeight_, descent + height);
}

// In squeezed, 0 means the cell cannot narrow, a positive value is the width it may narrow to, and
// -1 marks one already narrowed that takes no further part in squeezing. The wide flag and font
// metrics come from the last SelectFontOf.
CSimpleBlockParaProcessor::Cell CSimpleBlockParaProcessor::MakeCell(char16_t ch, double x, double advance,
                                                                    double squeezed, double full, double natural) {
    Cell c;
    c.ch = ch;
    c.visible = !IsWhite(ch);
    c.stretch = c.visible;
    c.x = x;
    c.advance = advance;
    c.fontAdvance = natural;
    c.wide = currentWide_;
    if (Vertical()) {
        bool noVerticalForm = false;
        if (c.wide || TurnedWithoutVerticalForm(ch, punctuationStyle)) {
            bool found = false;
            int glyph = decorator_->GetVerticalGlyph(ch, &found);
            noVerticalForm = !found;
            if (c.wide) {
                if (found)
                    c.verticalGlyph = glyph;
                decorator_->GetGlyphMetricsById(glyph, &c.m);
            }
        }
        c.turned = !decorator_->IsUpright(ch) || (noVerticalForm && TurnedWithoutVerticalForm(ch, punctuationStyle));
    }
    if (std::fabs(squeezed) >= 0.0001 && squeezed <= advance) {
        c.squeezed = squeezed;
        c.fullAdvance = full;
        if (!Vertical())
            decorator_->GetGlyphMetrics(ch, &c.m);
    } else if (squeezePunctuation && Squeezable(ch)) {
        if (!Vertical())
            decorator_->GetGlyphMetrics(ch, &c.m);
        // An advance of 16 with 6 of ink may shrink to 8; with 10 of ink only to 10.
        c.squeezed = std::max(Vertical() ? InkExtent(ch) : c.m.width, advance / 2);
        c.fullAdvance = advance;
    }
    c.lineHeight = fontLineHeight_;
    c.ascent = fontAscent_;
    c.descent = fontDescent_;
    return c;
}

double CSimpleBlockParaProcessor::Squeezability() const {
    double s = 0;
    for (const auto& c : cells_)
        if (c.squeezed > 0 && c.advance > c.squeezed)
            s += c.advance - c.squeezed;
    return s;
}

// Narrows the squeezable cells in proportion to what each can still give, by
// at most what the line can give; later cells move back. Returns the amount.
double CSimpleBlockParaProcessor::SqueezeLine(double amount) {
    double total = Squeezability();
    if (total <= 0 || amount <= 0)
        return 0;
    double d = std::min(amount, total);
    double shift = 0;
    for (auto& c : cells_) {
        c.x -= shift;
        if (c.squeezed > 0 && c.advance > c.squeezed) {
            // Two cells of 16 that may shrink to 8 can give 16 in total; for an amount of 4 each
            // loses 2, the second moves back by 2 and the pen by 4.
            double loss = (c.advance - c.squeezed) * d / total;
            c.advance -= loss;
            shift += loss;
        }
    }
    pen_ -= d;
    return d;
}

// End of the last visible cell before character b.
double CSimpleBlockParaProcessor::LineEndBefore(int b) const {
    // b can lie beyond the cells made so far, hence the min. A line with nothing visible gives 0.
    for (int k = std::min<int>(b - s_, static_cast<int>(cells_.size())) - 1; k >= 0; --k)
        if (cells_[k].visible)
            return cells_[k].x + cells_[k].advance;
    return 0;
}

int CSimpleBlockParaProcessor::FindBreak() {
    return FindLineBreak(text_, breaks_, s_, i_, [](int) { return false; });
}

// Whether the overflowing character i can stay on the line; when it can, its
// cell is added and filling goes on.
bool CSimpleBlockParaProcessor::TryKeep(char16_t ch, double x0, double x1, double advance, double squeezed,
                                        double natural, bool changed) {
    const double W = Width();
    int b = FindBreak();
    // Each refusal in this method comes before any SqueezeLine, so after false the cells and the
    // pen are unchanged for CommitBreak.
    if (b <= s_ || b > i_)
        return false;
    double S = Squeezability();
    double x = 0, a = 0, sq = 0, full = 0;
    if (squeezePunctuation) {
        if (Squeezable(ch) && squeezed >= 0) {
            double h = (x1 - x0) / 2;
            if (x1 - W <= h) {
                // Width 100, x0 90, x1 106: the overflow of 6 is within the half width of 8, so
                // the character alone narrows to 10 and ends at the edge.
                x = x0, a = W - x0;
            } else if (x0 - S >= W || (x0 - S > W - h && !hangingPunctuation)) {
                // Even with the line fully squeezed, the character would start at or past the
                // edge, or its half width would cross the edge with hanging turned off.
                return false;
            } else if (x1 - S - h <= W) {
                // Width 100, x0 98, x1 114, S 10: the half width is 8, so the line gives 6 and the
                // character runs from 92 to 100.
                SqueezeLine(x1 - W - h);
                x = W - h, a = h;
            } else {
                // Reached only with hanging on: the line gives all it has and the half-width
                // character still crosses the edge. With S at 2 in the same example it runs from
                // 96 to 104.
                double d = SqueezeLine(S);
                x = x0 - d, a = h;
            }
            sq = h, full = 2 * h;
        } else if (Vertical() && IsExclamationOrQuestion(ch)) {
            // These marks are not narrowed themselves, so the line must make room for the full
            // advance; with hanging on, the mark need only start inside the edge.
            if (x0 - S >= W || (x0 - S > W - (x1 - x0) && !hangingPunctuation))
                return false;
            double d = SqueezeLine(x1 - W);
            x = x0 - d, a = x1 - x0;
        } else {
            double T = 0;
            for (const auto& c : cells_)
                if (c.squeezed > 0)
                    T += c.fullAdvance - c.advance;
            // T is what earlier squeezing took, F the gap left by breaking at b. The character
            // stays only if the line can give the whole overflow and the gap is larger than all
            // the squeezing together: overflow 4, T 3 and F 10 pass, since 10 exceeds 7.
            double F = W - LineEndBefore(b);
            if (!(S >= x1 - W && F > T + (x1 - W)))
                return false;
            SqueezeLine(x1 - W);
            x = W - advance, a = advance;
        }
    } else {
        // With squeezing off, a compressible mark may hang past the edge at full width as long as
        // it starts inside.
        if (!(hangingPunctuation && Squeezable(ch) && x0 < W))
            return false;
        x = x0, a = advance;
    }
    cells_.push_back(MakeCell(ch, x, a, sq, full, natural));
    pen_ = x + a;
    if (changed)
        GrowLineMetrics();
    ++i_;
    return true;
}

// Leaves stretch set only on cells before which Justify may open a gap. The first visible cell
// loses it, because space in front of it would push the line off its start.
void CSimpleBlockParaProcessor::TrimStretch(int b) {
    int count = std::min<int>(b - s_, static_cast<int>(cells_.size()));
    int k = 0;
    for (; k < count && !cells_[k].visible; ++k)
        cells_[k].stretch = false;
    if (k < count)
        cells_[k].stretch = false;
    for (int t = count - 1; t >= 0 && !cells_[t].visible; --t)
        cells_[t].stretch = false;
    for (int c = 1; c < count; ++c) {
        // The entry for the previous character tells whether a break, and thus extra space, may
        // come before this cell. In "ab cd" only c qualifies.
        int at = s_ + c;
        char o = breaks_[at - 1];
        if (o != LINEBREAK_MUSTBREAK && o != LINEBREAK_ALLOWBREAK)
            cells_[c].stretch = false;
        // Keeps a word such as "well-known" closed up after its hyphen, even where a break is
        // allowed.
        if (cells_[c].ch <= 0xFF && cells_[c - 1].ch == u'-')
            cells_[c].stretch = false;
    }
}

void CSimpleBlockParaProcessor::Align(int how) {
    if (measureOnly_ || (how != 1 && how != 2))
        return;
    double end = 0;
    for (int k = static_cast<int>(cells_.size()) - 1; k >= 0; --k)
        if (cells_[k].visible) {
            end = cells_[k].x + cells_[k].advance;
            break;
        }
    // Width 100 and a visible end at 80 move the line by 20 for alignment 1 and by 10 for
    // alignment 2. A hanging end gives a negative move.
    double move = Width() - end;
    if (how == 2)
        move /= 2;
    for (auto& c : cells_)
        c.x += move;
}

void CSimpleBlockParaProcessor::Justify() {
    double end = 0;
    for (int k = static_cast<int>(cells_.size()) - 1; k >= 0; --k)
        if (cells_[k].visible) {
            end = cells_[k].x + cells_[k].advance;
            break;
        }
    double free = Width() - end;
    if (free <= 0)
        return;
    // Squeezing done to keep a character is given back first.
    double lost = 0;
    for (const auto& c : cells_)
        if (c.squeezed > 0 && c.advance < c.fullAdvance)
            lost += c.fullAdvance - c.advance;
    if (lost > 0) {
        // With 10 free and 4 lost, all 4 are returned and 6 remain for the gaps; with 2 free, each
        // cell regains half its loss and nothing is left to spread.
        double part = std::min(1.0, free / lost);
        double shift = 0;
        for (auto& c : cells_) {
            c.x += shift;
            if (c.squeezed > 0 && c.advance < c.fullAdvance) {
                double gain = part * (c.fullAdvance - c.advance);
                c.advance += gain;
                shift += gain;
            }
        }
        free -= shift;
    }
    int points = 0;
    for (const auto& c : cells_)
        points += c.stretch;
    if (points == 0 || free <= 0)
        return;
    double each = free / points;
    double shift = 0;
    for (auto& c : cells_) {
        // The shift grows before the cell moves, so the space opens in front of it and carries on
        // to later cells.
        if (c.stretch)
            shift += each;
        c.x += shift;
    }
}

// Ends the line at b (or earlier, with a hyphen), drops the cells after the
// end and aligns or justifies what stays.
void CSimpleBlockParaProcessor::FinishLine(int b) {
    const double W = Width();
    const int n = static_cast<int>(text_.size());
    // The search below starts at i_ - 1 and stops two characters into the word, so fewer than
    // three characters past b leave no candidate.
    bool tryHyphen = hyphenation_ && i_ >= b + 3;
    // The stretch marks also feed the hyphenation test, so a measuring run needs them when a
    // hyphen may be tried; otherwise it could break lines elsewhere than the real layout.
    if (!(measureOnly_ && !tryHyphen))
        TrimStretch(b);
    int end = b;
    bool hyphen = false;
    double hyphenX = 0, hyphenAdvance = 0;
    int wordStart = b;
    if (tryHyphen) {
        double F = W - LineEndBefore(b);
        double P = 0;
        for (int k = 0; k < std::min<int>(b - s_, static_cast<int>(cells_.size())); ++k)
            if (cells_[k].stretch)
                P += cells_[k].advance;
        while (wordStart < n && IsWhite(text_[wordStart]))
            ++wordStart;
        int wordEnd = wordStart;
        while (wordEnd < n && !IsWhite(text_[wordEnd]) && wordEnd - wordStart < 50)
            ++wordEnd;
        // F / P weighs the gap against the total width of the cells that could take extra space: a
        // gap of 40 against 30 gives 1.33 and passes a threshold of 0.9, while 20 gives 0.67 and
        // does not.
        if (P > 0 && F / P >= hyphenationThreshold && wordEnd - wordStart >= 5 && SelectFontOf(u'-') >= 0) {
            auto marks = hyphenator_.Hyphenate(std::u16string_view(text_).substr(wordStart, wordEnd - wordStart));
            hyphenAdvance = decorator_->GetAdvance(u'-');
            // Tries the longest piece first and leaves at least two characters of the word on
            // either side of the hyphen.
            for (int k = std::min(wordEnd - 2, i_ - 1); k >= wordStart + 2; --k) {
                if (!marks[k - wordStart] || k - 1 - s_ >= static_cast<int>(cells_.size()))
                    continue;
                if (SelectFontOf(text_[k - 1]) < 0)
                    break;
                double charEnd = cells_[k - 1 - s_].x + decorator_->GetAdvance(text_[k - 1]);
                if (charEnd + hyphenAdvance <= W) {
                    end = k;
                    hyphen = true;
                    hyphenX = charEnd;
                    break;
                }
            }
        }
    }
    // Cells past the end are dropped and i_ is set to it, so the next line builds those characters
    // afresh.
    if (end - s_ < static_cast<int>(cells_.size()))
        cells_.resize(std::max(0, end - s_));
    i_ = end;
    if (hyphen) {
        Cell h;
        h.ch = u'-';
        h.x = hyphenX;
        h.advance = hyphenAdvance;
        h.fontAdvance = hyphenAdvance;
        // These metrics belong to the font of the character before the hyphen, which the search
        // selected last.
        h.lineHeight = fontLineHeight_;
        h.ascent = fontAscent_;
        h.descent = fontDescent_;
        h.visible = true;
        h.inserted = true;
        h.turned = Vertical() ? 1 : 0;
        cells_.push_back(h);
        pen_ = hyphenX + hyphenAdvance;
    }
    if (alignment == 3) {
        if (!measureOnly_ && !cells_.empty()) {
            // TrimStretch stopped at b, so the letters taken from the split word are still marked
            // and would be spread apart.
            if (hyphen)
                for (int k = wordStart; k < end; ++k)
                    cells_[k - s_].stretch = false;
            Justify();
        }
    } else {
        Align(alignment);
    }
}

// Returns 1 when the text is used up, 2 when more lines follow and 3 on failure. This 2 differs
// from LayoutParagraph's, which means a full block.
int CSimpleBlockParaProcessor::CommitBreak(int b) {
    const int n = static_cast<int>(text_.size());
    // With no break past the start, one character is taken anyway, together with a line feed after
    // it; otherwise the next line would start at the same place without end.
    if (b == s_) {
        b = s_ + 1;
        if (b < n && text_[b] == kLF)
            ++b;
    }
    if (b < s_)
        return 3;
    b = std::min(b, n);
    // When b lies past i_, the characters up to it stay on this line at zero width; their font
    // advance is still recorded for the line's right edge.
    for (int k = i_; k < b; ++k) {
        if (SelectFontOf(text_[k]) < 0)
            return 3;
        cells_.push_back(MakeCell(text_[k], pen_, 0, 0, 0, decorator_->GetAdvance(text_[k])));
    }
    for (int k = static_cast<int>(cells_.size()) - 1; k >= 1 && IsBreakSpace(cells_[k].ch); --k) {
        cells_[k].visible = false;
        cells_[k].stretch = false;
    }
    int result;
    if (b < n) {
        FinishLine(b);
        result = 2;
    } else {
        i_ = n;
        // Alignment 3 is left out, so the last line of a justified paragraph is not spread.
        if (text_[n - 1] != 0 && (alignment == 1 || alignment == 2))
            FinishLine(b);
        result = 1;
    }
    PlaceLine();
    return result;
}

int CSimpleBlockParaProcessor::FinishParagraph() {
    if (text_.back() != 0)
        Align(alignment);
    PlaceLine();
    return 1;
}

int CSimpleBlockParaProcessor::Fill() {
    const double W = Width();
    const int n = static_cast<int>(text_.size());
    while (i_ < n) {
        char16_t ch = text_[i_];
        if (ch == kLF || ch == kCR) {
            // A zero-width cell keeps cell and text positions in step.
            cells_.push_back(MakeCell(ch, pen_, 0, 0, 0, 0));
            ++i_;
            continue;
        }
        int selected = SelectFontOf(ch);
        if (selected < 0)
            return 3;
        bool changed = selected > 0;
        bool first = i_ == s_ || cells_.empty();
        char16_t prev = i_ > 0 ? text_[i_ - 1] : 0;
        if (!first) {
            if (cjkLatinSpacing && TakesCjkLatinSpace(prev, ch)) {
                double quarter = fonts_[1].size / 4;
                // The space is added to the previous cell, so its box grows: a wide font of size
                // 16 gives 4.
                cells_.back().advance += quarter;
                pen_ += quarter;
            }
            double dx = 0, dy = 0;
            // A kerning pair needs both characters in one font, so none is asked for right after a
            // change.
            if (hasKerning_ && !hasVerticalMetrics_ && !changed && decorator_->GetKerning(prev, ch, &dx, &dy))
                pen_ += dx;
        }
        double natural = decorator_->GetAdvance(ch);
        double advance = natural, squeezed = 0, full = 0;
        bool set = false;
        if (squeezePunctuation && !first && Squeezable(prev) && Squeezable(ch)) {
            // Of two marks in a row one gives up width: after an opening bracket a second one
            // narrows itself, otherwise the mark before narrows. An opening bracket followed by
            // another kind of mark changes nothing.
            if (IsOpeningBracket(prev) && IsOpeningBracket(ch)) {
                advance = SqueezedWidth(ch, natural);
                squeezed = -1, full = natural, set = true;
            } else if (!IsOpeningBracket(prev) && !(Vertical() && IsExclamationOrQuestion(prev))) {
                Cell& p = cells_.back();
                if (p.squeezed != -1) {
                    // A cell of 16 that may narrow to 8 loses 8, and the pen steps back by 8. The
                    // -1 then keeps SqueezeLine and Justify from changing its width again.
                    double target = p.squeezed > 0 ? p.squeezed : std::max(InkExtent(p.ch), p.advance / 2);
                    if (p.fullAdvance <= 0)
                        p.fullAdvance = p.advance;
                    double lost = std::max(0.0, p.advance - target);
                    p.advance -= lost;
                    p.squeezed = -1;
                    pen_ -= lost;
                }
            }
        }
        if (!set) {
            if (ch == kTab && tabWidth >= 0) {
                // The tab width counts in sizes of the current font: 2 at size 12 gives 24.
                advance = tabWidth * fontSize_;
            } else if (squeezePunctuation && squeezeLeadingOpening && IsOpeningBracket(ch) && first) {
                advance = SqueezedWidth(ch, natural);
                squeezed = -1, full = natural;
            }
        }
        double x0 = pen_, x1 = x0 + advance;
        if (x1 > W + kLineEpsilon) {
            // TryKeep has already added the cell and advanced i_, so the loop must not do it
            // again.
            if (TryKeep(ch, x0, x1, advance, squeezed, natural, changed))
                continue;
            return CommitBreak(FindBreak());
        }
        cells_.push_back(MakeCell(ch, x0, advance, squeezed, full, natural));
        pen_ = x1;
        if (changed)
            GrowLineMetrics();
        ++i_;
    }
    return FinishParagraph();
}

int CSimpleBlockParaProcessor::BuildLine() {
    const int n = static_cast<int>(text_.size());
    s_ = i_;
    cells_.clear();
    pen_ = 0;
    if (SelectFontOf(text_[i_]) < 0)
        return 3;
    lineAscent_ = decorator_->GetAscent();
    lineDescent_ = decorator_->GetDescent();
    lineHeight_ = decorator_->GetLineHeight();
    lineDescentPlusHeight_ = lineDescent_ + lineHeight_;
    if (firstLine_ && indentFirst_ && firstLineIndent > 0) {
        while (i_ < n && IsWhite(text_[i_])) {
            // White space before an indented start gets no width, so it does not add to the
            // indent.
            cells_.push_back(MakeCell(text_[i_], 0, 0, 0, 0, 0));
            ++i_;
        }
        if (i_ == n)
            return FinishParagraph();
        char16_t ch = text_[i_];
        int selected = SelectFontOf(ch);
        if (selected < 0)
            return 3;
        if (selected > 0)
            GrowLineMetrics();
        // An indent of 2 at size 12 is 24, but a box 30 wide cuts it to 18, which leaves room for
        // one character of the font's size.
        double d = std::max(0.0, std::min(firstLineIndent * fontSize_, Width() - fontSize_));
        double natural = decorator_->GetAdvance(ch);
        double advance = natural, squeezed = 0, full = 0;
        if (squeezePunctuation && Squeezable(ch)) {
            squeezed = SqueezedWidth(ch, natural);
            full = natural;
            if (squeezeLeadingOpening && IsOpeningBracket(ch)) {
                advance = squeezed;
                squeezed = -1;
            }
        }
        cells_.push_back(MakeCell(ch, d, advance, squeezed, full, natural));
        pen_ = d + advance;
        ++i_;
        if (i_ == n)
            return FinishParagraph();
    }
    return Fill();
}

void CSimpleBlockParaProcessor::PlaceLine() {
    // Subtracting the negative previous descent adds its depth: with descent -3 and height 16 on
    // both lines, 13 + 3 puts 16 between the baselines, or 24 with lineSpacing 1.5.
    double H = lineDescentPlusHeight_ - (firstLine_ ? 0.0 : prevDescent_);
    double baseline;
    // Only the first line of an empty block hangs from the box top by its ascent; the first line
    // of a later paragraph takes the line distance from box_.top.
    if (firstLine_ && enumerator_->Count() == 0) {
        baseline = box_.top + lineAscent_;
    } else {
        double previous = firstLine_ ? box_.top : prevBaseline_;
        baseline = previous + (lineSpacing > 0 ? lineSpacing * H : H);
    }
    for (auto& c : cells_)
        c.y = baseline;
    prevDescent_ = lineDescent_;
    prevLineHeight_ = lineHeight_;
    prevBaseline_ = baseline;
}

void CSimpleBlockParaProcessor::EmitLine() {
    if (!enumerator_ || cells_.empty())
        return;
    int consumed = 0;
    for (const auto& c : cells_)
        consumed += !c.inserted;
    // A measuring run records placeholder glyphs and no line, yet still adds the characters,
    // because LayoutParagraph tests that count when it checks whether a line fits.
    if (measureOnly_) {
        for (size_t k = 0; k < cells_.size(); ++k) {
            SimpleLayoutGlyph g;
            g.ink = 1;
            enumerator_->AddGlyph(g);
        }
        enumerator_->AddCharacters(consumed);
        return;
    }
    LayoutLine line;
    // Both counts are read before this line adds to them, so they are the positions of its first
    // character and glyph.
    line.firstCharacter = enumerator_->Count();
    line.firstGlyph = enumerator_->GlyphCount();
    line.glyphCount = static_cast<int>(cells_.size());
    for (const auto& c : cells_)
        if (!IsWhite(c.ch)) {
            line.left = c.x;
            break;
        }
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it)
        if (!IsWhite(it->ch)) {
            line.right = it->x + it->fontAdvance;
            break;
        }
    line.baseline = cells_.front().y;
    line.ascent = lineAscent_;
    line.descent = lineDescent_;
    enumerator_->AddLine(line);

    const double F = fonts_[1].size;
    for (const auto& c : cells_) {
        SimpleLayoutGlyph g;
        g.character = c.ch;
        g.ink = c.visible;
        g.added = c.inserted;
        g.wide = c.wide;
        g.turned = c.turned;
        g.verticalGlyph = c.verticalGlyph;
        const double a = c.advance, e = c.lineHeight;
        const GlyphMetrics& m = c.m;
        bool narrowed = std::fabs(c.squeezed) >= 0.0001 && (c.fullAdvance > a || c.squeezed < 0);
        double x = c.x, y = c.y;
        if (!Vertical()) {
            g.boxLeft = c.x, g.boxTop = c.y - c.ascent, g.boxRight = c.x + a, g.boxBottom = c.y - c.descent;
            double sides = m.horzAdvance - m.width;
            // Takes the lost width from both sides in proportion to the bearings. Advance 16, ink
            // 6, left bearing 8 and a cell of 8 move the origin back by 8 * 8 / 10 = 6.4, so the
            // ink starts 1.6 into the cell.
            if (narrowed && a < m.horzAdvance && std::fabs(sides) > 1e-9)
                x -= (m.horzAdvance - a) * m.horzBearingX / sides;
        } else if (!c.turned) {
            g.boxLeft = c.x, g.boxTop = c.y - e / 2, g.boxRight = c.x + a, g.boxBottom = c.y + e / 2;
            static constexpr std::u16string_view kCornerMarks = u"\u3002\uFF0C\u3001\uFF1B\uFF1F\uFF1A\uFF01";
            size_t mark = kCornerMarks.find(c.ch);
            if (mark != std::u16string_view::npos && c.verticalGlyph == 0) {
                // Reached only for marks with no vertical glyph stored. Style 0 covers the whole
                // list, style 2 just its first three, the full stop and two commas; the rest take
                // the placement below.
                if (punctuationStyle == 0 || (punctuationStyle == 2 && mark < 3)) {
                    x = c.x + m.horzBearingY + a / 10;
                    y = c.y - F / 2 + m.width + m.horzBearingX + e / 10;
                } else {
                    x = c.x + m.vertBearingY + m.horzBearingY;
                    y = c.y + m.width / 2 + m.horzBearingX;
                }
            } else {
                x = c.x + m.vertBearingY + m.horzBearingY;
                y = c.y + F / 2;
                double sides = m.vertAdvance - m.height;
                if (narrowed && a < m.vertAdvance && std::fabs(sides) > 1e-9)
                    x -= (m.vertAdvance - a) * m.vertBearingY / sides;
            }
        } else {
            if (c.wide) {
                y = std::fabs(m.horzBearingY) < 0.0001 ? c.y + e / 2 + c.descent : m.horzBearingY + c.y - m.height / 2;
                double sides = m.horzAdvance - m.width;
                if (narrowed && a < m.horzAdvance && std::fabs(sides) > 1e-9)
                    x -= (m.horzAdvance - a) * m.horzBearingX / sides;
            } else {
                y = c.y + e / 2 + c.descent;
            }
            // The box starts at the shifted x here, while the upright case keeps the cell's own.
            g.boxLeft = x, g.boxTop = c.y - e / 2, g.boxRight = x + a, g.boxBottom = c.y + e / 2;
        }
        g.x = x;
        g.y = y;
        enumerator_->AddGlyph(g);
    }
    enumerator_->AddCharacters(consumed);
}

int CSimpleBlockParaProcessor::LayoutParagraph(std::u16string_view text, const ParagraphBox& box, bool indentFirst,
                                               const char* language, bool measureOnly) {
    if (text.empty() || !decorator_ || !enumerator_)
        return 1;
    text_.assign(text);
    box_ = box;
    indentFirst_ = indentFirst;
    measureOnly_ = measureOnly;
    i_ = 0;
    s_ = 0;
    // Unless one font serves both kinds of character, this makes the first one select its font
    // again.
    lastSelection_ = -1;
    firstLine_ = true;
    prevDescent_ = 0;
    prevLineHeight_ = 0;
    prevBaseline_ = box.top;
    const char* lang = language ? language : "zh";

    if (Vertical()) {
        for (auto& c : text_) {
            char16_t replacement = VerticalQuoteReplacement(c);
            if (!replacement)
                continue;
            if (SelectFontOf(c) < 0)
                return 3;
            bool found = false;
            decorator_->GetVerticalGlyph(c, &found);
            // Quotes are swapped one for one and before the break classes are computed, so the
            // classes match the final text.
            if (!found)
                c = replacement;
        }
    }
    hyphenation_ = hyphenationMode_ == kHyphenAuto ? hyphenator_.SelectHyphenationByLanguage(lang) : patternsLoaded_;

    breaks_ = ComputeBreakClasses(text_, lang);

    for (;;) {
        int result = BuildLine();
        if (result == 3)
            return 3;
        // PlaceLine has already stored this line's values, so the difference is its bottom:
        // baseline 96 and descent -3 give 99, which fits a box ending at 100. With nothing
        // recorded yet the line is written even if too tall, so the block gets at least one.
        if (enumerator_->Count() > 0 && prevBaseline_ - prevDescent_ > box_.bottom + kLineEpsilon)
            return 2;
        EmitLine();
        firstLine_ = false;
        if (result == 1)
            return 1;
    }
}

} // namespace ostral
