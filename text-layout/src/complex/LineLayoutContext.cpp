/*
 * Lays out a list of text and box runs, either as one line or as the two or three short lines of a
 * combined-lines item. LayoutRange does the work for both: it turns a character range into cells,
 * places them on a baseline and may justify them. For a combined item, LayoutCombineLines first
 * measures the text as a single line, picks breaks from the measured positions, and then lays out
 * the chosen ranges again into output_. The steps share indices: text_ has one character per cell,
 * so a text index minus startIndex_ finds both the measured cell and the break flag.
 */
#include "complex/LineLayoutContext.h"

#include <algorithm>
#include <cmath>

#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"
#include "text/LineRules.h"
#include "text/TextHelpers.h"

namespace ostral {
// Clears what one layout pass leaves for the next. The zero box width also keeps LayoutRange from
// justifying until breaks have been chosen, and the cached run has to go because it indexes the
// ranges of the previous text.
void CLineLayoutContext::ResetLines() {
    baseline_ = prevBaseline_ = prevDescent_ = 0;
    std::fill(box_, box_ + 4, 0.0);
    firstBreak_ = secondBreak_ = 0;
    lineEmAscent_ = lineAscent_ = lineDescent_ = lineExtent_ = textEm_ = textDescent_ = 0;
    cacheRun_ = -1;
}

// Joins the runs into one string and records a half-open range for each. The runs "ab", box, "c"
// give four characters with ranges 0-2, 2-3 and 3-4.
void CLineLayoutContext::BuildText() {
    text_.clear();
    runRanges_.clear();
    for (int r = 0; r < runCount_; ++r) {
        const LayoutRun& run = runs_[r];
        const int p = static_cast<int>(text_.size());
        if (run.kind == kContentText) {
            size_t n = BoundedLength(run.text, 0x40000000);
            text_.append(run.text ? run.text : u"", n);
        } else {
            // A box takes exactly one character, which keeps text indices and cells in step.
            text_.push_back(u'\n');
        }
        runRanges_.push_back({p, static_cast<int>(text_.size())});
    }
    if (!Vertical())
        return;
    for (size_t k = 0; k < text_.size(); ++k) {
        // A quote is replaced just where no vertical glyph is found for it. One character replaces
        // one, so the ranges above stay valid.
        char16_t replacement = VerticalQuoteReplacement(text_[k]);
        if (!replacement)
            continue;
        bool found = false;
        decorator_->GetVerticalGlyph(text_[k], &found);
        if (!found)
            text_[k] = replacement;
    }
}

// Tries the run found last before searching, which pays off for the ascending indices of the
// caller. An empty run has equal start and end and never matches; an index outside the text gives
// -1.
int CLineLayoutContext::FindRun(int i) {
    if (cacheRun_ >= 0 && i >= runRanges_[static_cast<size_t>(cacheRun_)].start &&
        i < runRanges_[static_cast<size_t>(cacheRun_)].end)
        return cacheRun_;
    for (size_t r = 0; r < runRanges_.size(); ++r)
        if (i >= runRanges_[r].start && i < runRanges_[r].end)
            return cacheRun_ = static_cast<int>(r);
    return -1;
}

// Collects the indices at which a new line may start. flags_[k] describes the boundary between
// characters startIndex_ + k and startIndex_ + k + 1, so a break before character i is found at i
// - startIndex_ - 1. Changes are written back to flags_, because TrimLineEnds and the short path
// of LayoutCombineLines read them later.
int CLineLayoutContext::FindBreakOpportunities(const char* language) {
    opportunities_.clear();
    const int n = static_cast<int>(text_.size());
    if (startIndex_ >= n) {
        flags_.clear();
        return 0;
    }
    flags_ = ComputeBreakClasses(std::u16string_view(text_).substr(static_cast<size_t>(startIndex_)), language);
    for (int i = startIndex_ + 1; i < n; ++i) {
        char& f = flags_[static_cast<size_t>(i - startIndex_ - 1)];
        const char16_t prev = text_[static_cast<size_t>(i - 1)], ch = text_[static_cast<size_t>(i)];
        if (IsWhite(prev) && IsWhite(ch)) {
            f = 1;
            opportunities_.push_back(i);
        } else if (f == 0 || f == 1) {
            if (SlashKeepsTogether(prev, ch))
                f = 2;
            else
                opportunities_.push_back(i);
        } else {
            const int r = FindRun(i);
            if (r >= 0 && runs_[r].kind != kContentText && !COstralEnviroment::IsLineEndForbidden(prev)) {
                f = 1;
                opportunities_.push_back(i);
            }
        }
    }
    return static_cast<int>(opportunities_.size());
}

// font_ is filled from the decorator, so it must be taken after the selection succeeded; on
// failure it keeps the previous font's values.
bool CLineLayoutContext::SelectRunFont(const LayoutRun& run) {
    fontSize_ = run.fontSize;
    if (!SelectFontBySource(*decorator_, run.fontSource, run.fontName, run.fontSize, run.fontParam1, run.fontParam2))
        return false;
    font_.Take(*decorator_);
    return true;
}

// Builds the cells of the characters first to last, both included, with L as the running position.
// It restarts line_ and the line metrics, and it returns 3 if a font cannot be selected, leaving
// the line partly filled. The length is the width before justification.
int CLineLayoutContext::LayoutRange(int first, int last, double* length) {
    lineStart_ = first;
    line_.clear();
    lineEmAscent_ = lineAscent_ = lineDescent_ = lineExtent_ = textEm_ = textDescent_ = 0;
    double L = 0;
    for (int r = 0; r < runCount_; ++r) {
        const CharRange range = runRanges_[static_cast<size_t>(r)];
        if (range.start > last)
            break;
        if (range.end <= first)
            continue;
        const LayoutRun& run = runs_[r];
        decorator_->SetScriptHint(run.kind == kContentText ? ScriptHint(run.text) : 2);
        if (!SelectRunFont(run))
            return 3;
        // The line takes the largest ascent and the lowest descent of the runs it touches, so one
        // large run sets the height for its neighbours.
        const double ascent = decorator_->GetAscent(), descent = decorator_->GetDescent();
        lineAscent_ = std::max(lineAscent_, ascent);
        lineDescent_ = std::min(lineDescent_, descent);
        lineExtent_ = std::max(lineExtent_, font_.emHeight);
        textEm_ = std::max(textEm_, font_.emHeight);
        textDescent_ = std::min(textDescent_, descent);
        lineEmAscent_ = std::max(lineEmAscent_, font_.emHeight + descent);
        if (run.kind != kContentText) {
            LayoutGlyph g;
            const double w = RectWidth(run.boxRect), h = RectHeight(run.boxRect);
            // A box is padded by one space, half on either side. With a space of 4, side margins
            // of 1 and a width of 20 the advance is 26 and the box starts at L + 3.
            const double space = decorator_->GetAdvance(u' ');
            g.boxLeft = L + run.boxMargins[0] + space / 2;
            g.boxRight = g.boxLeft + w;
            g.boxTop = run.boxRect[1];
            g.boxBottom = run.boxRect[3];
            g.overMargin = run.boxMargins[2];
            g.underMargin = run.boxMargins[3];
            g.baselineFree = run.baselineFree;
            g.keepUprightFlag = run.rotateWithLine;
            // The ratio is in thousandths: a height of 20 and a ratio of 800 put 16 above the
            // baseline and 4 below.
            g.baselineOffset = h * run.baselineRatio / 1000.0;
            g.glyphKind = kContentBox;
            g.x = L;
            g.advance = space + w + run.boxMargins[0] + run.boxMargins[1];
            L += g.advance;
            lineExtent_ = std::max(lineExtent_, h + run.boxMargins[2] + run.boxMargins[3]);
            // A box tied to the baseline can widen the line now. One with baselineFree 1 is
            // centred on the text and has to wait for PlaceLine, when the em of the whole line is
            // known.
            if (run.baselineFree == 0) {
                lineAscent_ = std::max(lineAscent_, g.baselineOffset + run.boxMargins[2]);
                lineEmAscent_ = std::max(lineEmAscent_, g.baselineOffset + run.boxMargins[2]);
                lineDescent_ = std::min(lineDescent_, -(h - g.baselineOffset + run.boxMargins[3]));
            }
            line_.push_back(g);
            continue;
        }
        const double scale = (run.subscript || run.superscript) && run.fontSize > 0 ? run.scriptFontSize / run.fontSize
                                                                                   : 1.0;
        for (int i = std::max(first, range.start); i <= std::min(last, range.end - 1); ++i) {
            const char16_t ch = text_[static_cast<size_t>(i)];
            const char16_t prev = i > 0 ? text_[static_cast<size_t>(i - 1)] : 0;
            double P = L;
            bool alongLine = false;
            if (Vertical() && TurnedWithoutVerticalForm(ch, punctuationStyle_)) {
                bool found = false;
                decorator_->GetVerticalGlyph(ch, &found);
                alongLine = !found;
            }
            const bool wide = IsWideChar(ch);
            // The gap is a quarter of the ideograph's own font size, whichever side it stands on:
            // 3 for size 12. It is added to the previous cell's advance, and P moves with L so
            // that this cell starts after it.
            if (cjkLatinSpacing_ && !line_.empty()) {
                double quarter = 0;
                if (IsSpacingIdeograph(ch) && IsLatinOrDigit(prev))
                    quarter = 0.25 * fontSize_;
                else if (IsSpacingIdeograph(prev) && IsLatinOrDigit(ch))
                    quarter = 0.25 * line_.back().fontSize;
                L += quarter, P += quarter;
                line_.back().advance += quarter;
            }
            double kernY = 0, dx = 0, dy = 0;
            // The kerning shift moves the cell's start, not its advance. The part across the line
            // waits in y until PlaceLine adds the baseline.
            if (font_.hasKerning && !font_.hasVerticalMetrics && i > startIndex_ && decorator_->GetKerning(prev, ch, &dx, &dy)) {
                L += dx, P += dx;
                kernY = dy;
            }
            LayoutGlyph g;
            bool advanceSet = false;
            if (squeezePunctuation_ && !line_.empty() && COstralEnviroment::IsCompressiblePunctuation(ch) &&
                COstralEnviroment::IsCompressiblePunctuation(prev)) {
                if (IsOpeningBracket(prev) && IsOpeningBracket(ch)) {
                    // Of two opening brackets the second gives up width, down to its ink or half
                    // its advance, whichever is larger.
                    const double full = decorator_->GetAdvance(ch) * scale;
                    L += std::max(decorator_->InkExtent(ch), full / 2);
                    g.squeeze = -1.0;
                    g.fullAdvance = full;
                    advanceSet = true;
                } else if (!IsOpeningBracket(prev) && !(Vertical() && IsExclamationOrQuestion(prev))) {
                    // Otherwise the previous cell shrinks after the fact, and L and P both step
                    // back by the same amount. An advance of 12 with ink 5 drops to 6, with ink 8
                    // to 8. A cell already at -1 is not cut a second time.
                    LayoutGlyph& p = line_.back();
                    if (p.squeeze != -1.0) {
                        const double a = p.advance, k = decorator_->InkExtent(prev);
                        const double removed = k < a / 2 ? a / 2 : a - k;
                        p.fullAdvance = a;
                        p.squeeze = -1.0;
                        p.advance -= removed;
                        L -= removed, P -= removed;
                    }
                }
            }
            // Tabs and line ends get no width here, but still get a cell.
            if (!advanceSet && ch != u'\t' && ch != u'\n' && ch != u'\r')
                L += (alongLine ? decorator_->Engine()->GetAdvance(ch) : decorator_->GetAdvance(ch)) * scale;
            g.character = ch;
            g.isWide = wide;
            g.content = IsWhite(ch) ? 0 : 1;
            g.stretchBefore = g.content;
            g.x = P;
            g.y = kernY;
            // The adjustments above moved L and P together, so the difference is the character's
            // own width.
            g.advance = L - P;
            g.emHeight = font_.emHeight, g.ascent = font_.ascent, g.descent = font_.descent, g.fontSize = fontSize_;
            g.scriptScale = run.fontSize > 0 ? run.scriptFontSize / run.fontSize : g.scriptScale;
            g.subscript = run.subscript;
            g.superscript = run.superscript;
            if (Vertical()) {
                g.followsLine = decorator_->IsUpright(ch) && !alongLine ? 0 : 1;
                if (wide) {
                    bool found = false;
                    int glyph = decorator_->GetVerticalGlyph(ch, &found);
                    if (found)
                        g.verticalGlyph = glyph;
                    decorator_->GetGlyphMetricsById(glyph, &g.glyphMetrics);
                } else if (g.squeeze != 0) {
                    decorator_->GetGlyphMetrics(ch, &g.glyphMetrics);
                }
            } else if (g.squeeze != 0) {
                decorator_->GetGlyphMetrics(ch, &g.glyphMetrics);
            }
            line_.push_back(g);
        }
    }
    if (length)
        *length = L;
    if (!line_.empty())
        PlaceLine();
    // TrimLineEnds has to run first, since Justify counts the stretchBefore flags it clears.
    if (!measureOnly_ && alignment_ == 3 && box_[2] > 0) {
        TrimLineEnds();
        Justify();
    }
    return 1;
}

// Stacks the line under the previous one and gives the cells their final place across it. It
// stores the baseline and descent for the next line, so a measuring pass must be followed by
// ResetLines before real lines are placed.
void CLineLayoutContext::PlaceLine() {
    for (const auto& g : line_) {
        if (g.glyphKind != kContentBox || g.baselineFree != 1)
            continue;
        const double h = g.boxBottom - g.boxTop;
        // Raises the em ascent until a centred box with its upper margin fits. This must be
        // complete before the baseline is computed from it.
        const double have = (h - textEm_) / 2 + lineEmAscent_ - textDescent_;
        if (have < h + g.overMargin)
            lineEmAscent_ += h + g.overMargin - have;
    }
    baseline_ = prevBaseline_ + lineEmAscent_ - prevDescent_;
    for (auto& g : line_) {
        if (g.glyphKind != kContentBox) {
            g.y += baseline_;
            continue;
        }
        const double h = g.boxBottom - g.boxTop;
        g.x = g.boxLeft;
        g.y = baseline_;
        if (g.baselineFree == 1) {
            // With textEm 10, textDescent -2 and height 20, c is 5 and the box reaches from 13
            // above the baseline to 7 below it. The descent of the line then drops to at least -7,
            // which pushes the next line down.
            const double c = (h - textEm_) / 2;
            g.boxTop = baseline_ - (h - c + textDescent_);
            g.boxBottom = baseline_ + c - textDescent_;
            lineDescent_ = std::min(lineDescent_, -(g.boxBottom - baseline_ + g.underMargin));
            lineAscent_ = std::max(lineAscent_, baseline_ - g.boxTop + g.overMargin);
        } else {
            g.boxTop = baseline_ - g.baselineOffset;
            g.boxBottom = g.boxTop + h;
        }
    }
    prevBaseline_ = baseline_;
    prevDescent_ = lineDescent_;
}

// Lays out one final line and appends its cells to output_. A failed layout appends nothing.
int CLineLayoutContext::CommitLine(int first, int last) {
    int result = LayoutRange(first, last, nullptr);
    if (result != 1)
        return result;
    output_.insert(output_.end(), line_.begin(), line_.end());
    return 1;
}

// The width before opportunity i in the one-line measure.
double CLineLayoutContext::Position(int i) const {
    const size_t at = static_cast<size_t>(opportunities_[static_cast<size_t>(i)] - startIndex_);
    return at < measure_.size() ? measure_[at].x : 0.0;
}

// Chooses breaks that make the lines as even as possible for a total width W and sets box_[2] to
// the widest line. A stored break is the last character of its line, one less than the
// opportunity.
void CLineLayoutContext::ChooseBalancedBreaks(double W) {
    const int n = static_cast<int>(opportunities_.size());
    const int N = item_->lineCount;
    // With fewer opportunities than lines there is nothing to choose. The width is that of the
    // widest piece, and LayoutCombineLines then breaks at each opportunity.
    if (n < N) {
        double length = W;
        if (n > 0) {
            length = std::max(Position(0), W - Position(n - 1));
            for (int i = 1; i < n; ++i)
                length = std::max(length, Position(i) - Position(i - 1));
        }
        box_[2] = length;
    } else if (N == 2) {
        // Takes the opportunity nearest the middle, the later one on a tie. For W = 100 and
        // positions 30, 45 and 70 it takes 45, and the box is 55 wide.
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs(Position(i) - W / 2) <= std::fabs(Position(best) - W / 2))
                best = i;
        firstBreak_ = opportunities_[static_cast<size_t>(best)] - 1;
        box_[2] = std::max(Position(best), W - Position(best));
    } else {
        // Looks for the pair with the smallest difference between its three line widths. For W =
        // 90 and positions 30, 40 and 60, the pair 30 and 40 has a spread of 40, and then 30 and
        // 60 has 0 and wins with a width of 30.
        double bestSpread = W;
        for (int i = 0; i < n; ++i) {
            const double a = Position(i), e = (W - a) / 2;
            if (std::fabs(e - a) > bestSpread)
                continue;
            double d = W - a;
            for (int j = i + 1; j < n; ++j) {
                const double b = Position(j) - a, c = W - Position(j);
                // For a given first break, a second one is considered just if it comes at least as
                // close to half of the rest as those before it.
                if (std::fabs(b - e) > d)
                    continue;
                d = std::fabs(b - e);
                const double spread = std::max({std::fabs(a - c), std::fabs(a - b), std::fabs(b - c)});
                if (spread <= bestSpread) {
                    firstBreak_ = opportunities_[static_cast<size_t>(i)] - 1;
                    secondBreak_ = opportunities_[static_cast<size_t>(j)] - 1;
                    box_[2] = std::max({a, b, c});
                    bestSpread = spread;
                }
            }
        }
    }
}

// Fills the lines one after another up to width X, for the case that the balanced lines are too
// wide. Text after the last chosen break stays out of output_, so the cells may cover fewer
// characters than text_.
int CLineLayoutContext::BreakToWidth(double X) {
    const int n = static_cast<int>(opportunities_.size());
    const int N = item_->lineCount;
    const int last = static_cast<int>(text_.size()) - 1;
    auto glyphEnd = [this](int c) {
        const size_t at = static_cast<size_t>(c - startIndex_);
        return at < measure_.size() ? measure_[at].x + measure_[at].advance : 0.0;
    };
    auto glyphX = [this](int c) {
        const size_t at = static_cast<size_t>(c - startIndex_);
        return at < measure_.size() ? measure_[at].x : 0.0;
    };
    auto opp = [this](int k) { return opportunities_[static_cast<size_t>(k)] - 1; };
    // Without an opportunity everything goes on one line, even if it is wider than X.
    firstBreak_ = secondBreak_ = last;
    int r = last;
    double S = 0, T = 0;
    if (n > 0) {
        firstBreak_ = opp(0);
        int k = 0;
        // Searches back for the last opportunity that fits, starting early enough to leave N - 1
        // more for the later lines. If none fits, the first one is used and the line exceeds X.
        for (int kk = std::min(n - N, n - 1); kk >= 0; --kk)
            if (Position(kk) <= X) {
                k = kk;
                firstBreak_ = opp(kk);
                break;
            }
        if (k + 1 <= n - N + 1 && k + 1 < n)
            secondBreak_ = r = opp(k + 1);
        S = glyphX(firstBreak_ + 1);
        int j = k + 1;
        // The same search for the second line, measured from its start S. If nothing fits, the
        // preset next opportunity stays.
        for (int jj = std::min(n - N + 1, n - 1); jj >= 0; --jj)
            if (S < Position(jj) && Position(jj) <= S + X) {
                secondBreak_ = opp(jj);
                j = jj;
                break;
            }
        if (N == 3) {
            if (j + 1 <= n - 1)
                r = opp(j + 1);
            T = glyphX(secondBreak_ + 1);
            for (int o = n - 1; o >= 0; --o)
                if (T < Position(o) && Position(o) <= T + X) {
                    r = opp(o);
                    break;
                }
        }
    }
    // The box takes the widest line really chosen, which may be below X or, after an overlong
    // piece, above it. It has to be set before the lines are committed, because Justify fills them
    // to this width.
    double length = glyphEnd(firstBreak_);
    if (secondBreak_ > firstBreak_)
        length = std::max(length, glyphEnd(secondBreak_) - S);
    if (N == 3 && r > secondBreak_)
        length = std::max(length, glyphEnd(r) - T);
    if (length > 0)
        box_[2] = length;
    int result = 1;
    if (firstBreak_ >= startIndex_)
        result = CommitLine(startIndex_, firstBreak_);
    // A second break that did not move past the first means there is no such line, so no empty
    // range is laid out.
    if (result == 1 && secondBreak_ > firstBreak_)
        result = CommitLine(firstBreak_ + 1, secondBreak_);
    if (result == 1 && N == 3 && r > secondBreak_)
        result = CommitLine(secondBreak_ + 1, r);
    return result;
}

// Clears stretchBefore where justification must not add space. It needs flags_ from
// FindBreakOpportunities for the current text.
void CLineLayoutContext::TrimLineEnds() {
    if (line_.empty())
        return;
    line_.front().stretchBefore = 0;
    // Goes one cell past the leading white text, so the first visible cell keeps its place too.
    for (size_t k = 1; k < line_.size() && IsWhite(line_[k - 1].character) && line_[k - 1].glyphKind == 0; ++k)
        line_[k].stretchBefore = 0;
    for (size_t k = line_.size(); k-- > 0 && IsWhite(line_[k].character) && line_[k].glyphKind == 0;)
        line_[k].stretchBefore = 0;
    // Inside the line, space may go just where a break would be allowed; a position without a flag
    // counts as unbreakable. This keeps the letters of a word together.
    for (size_t k = 1; k < line_.size(); ++k) {
        const int at = lineStart_ + static_cast<int>(k);
        const size_t flag = static_cast<size_t>(at - startIndex_ - 1);
        const int f = flag < flags_.size() ? flags_[flag] : 2;
        if (f != 0 && f != 1)
            line_[k].stretchBefore = 0;
        else if (line_[k - 1].character == u'-' && line_[k].character <= 0xFF)
            line_[k].stretchBefore = 0;
    }
}

// Shares the free width equally among the stretch points and shifts cells by the running sum. A
// box width of 100, an end at 88 and 4 points give 3 each, so the cells after the last point move
// by 12.
void CLineLayoutContext::Justify() {
    int points = 0;
    double end = 0;
    for (const auto& g : line_) {
        points += g.stretchBefore ? 1 : 0;
        // The end is taken from cells with content, so trailing white text hangs past the box
        // edge.
        if (g.content)
            end = g.x + g.advance;
    }
    if (points == 0)
        return;
    const double share = (box_[2] - end) / points;
    double sum = 0;
    for (auto& g : line_) {
        if (g.stretchBefore)
            sum += share;
        if (g.glyphKind == kContentBox) {
            g.boxLeft += sum;
            g.boxRight += sum;
        } else {
            g.x += sum;
        }
    }
}

// Lays out the runs as a single unjustified line, whose cells stay in line_ and are not copied to
// output_. Null runs or a negative count act as an empty list, which succeeds with length 0 and
// zero metrics.
int CLineLayoutContext::SetRunLine(const LayoutRun* runs, int count, double* length) {
    measureOnly_ = false;
    alignment_ = 0;
    runs_ = runs;
    runCount_ = runs ? std::max(count, 0) : 0;
    startIndex_ = 0;
    line_.clear();
    BuildText();
    if (text_.empty()) {
        if (length)
            *length = 0;
        lineEmAscent_ = lineAscent_ = lineDescent_ = lineExtent_ = textEm_ = textDescent_ = 0;
        return 1;
    }
    return LayoutRange(0, static_cast<int>(text_.size()) - 1, length);
}

// Returns 4 for a null item or another kind of item, 3 if a font fails and 1 on success; box is
// written on success alone. The order is fixed: measure, find opportunities, reset, choose breaks,
// commit.
int CLineLayoutContext::LayoutCombineLines(const ComplexLayoutItem* item, double box[4], const char* language,
                                           double available, bool measureOnly, int alignment, int startIndex) {
    if (!item || item->kind != kContentCombinedLines)
        return 4;
    measureOnly_ = measureOnly;
    alignment_ = alignment;
    item_ = item;
    runs_ = item->runs;
    runCount_ = item->runs ? item->runCount : 0;
    output_.clear();
    line_.clear();
    ResetLines();
    BuildText();
    startIndex_ = std::clamp(startIndex, 0, static_cast<int>(text_.size()));
    const int last = static_cast<int>(text_.size()) - 1;
    double W = 0;
    int result = LayoutRange(startIndex_, last, &W);
    if (result != 1)
        return result;
    // The measured cells must be copied here, as the first committed line overwrites line_.
    measure_ = line_;
    const int n = FindBreakOpportunities(language);
    // The measuring pass moved the previous baseline and descent; without this reset the first
    // real line would sit below the measured one.
    ResetLines();
    ChooseBalancedBreaks(W);
    const int N = item_->lineCount;
    if (available > 0 && available < box_[2]) {
        box_[2] = available;
        result = BreakToWidth(available);
    } else if (n < N) {
        // Too few opportunities: each allowed break ends a line, and the rest of the text forms
        // the last one.
        int from = startIndex_;
        for (int i = startIndex_; i <= last && result == 1; ++i) {
            const size_t flag = static_cast<size_t>(i - startIndex_);
            if (i < last && flag < flags_.size() && (flags_[flag] == 0 || flags_[flag] == 1)) {
                result = CommitLine(from, i);
                from = i + 1;
            }
        }
        if (result == 1 && from <= last)
            result = CommitLine(from, last);
    } else if (N == 2) {
        result = CommitLine(startIndex_, firstBreak_);
        if (result == 1)
            result = CommitLine(firstBreak_ + 1, last);
    } else {
        result = CommitLine(startIndex_, firstBreak_);
        if (result == 1)
            result = CommitLine(firstBreak_ + 1, secondBreak_);
        if (result == 1)
            result = CommitLine(secondBreak_ + 1, last);
    }
    if (result != 1)
        return result;
    box[0] = box[1] = 0;
    box[2] = box_[2];
    // The first line starts at 0, so the height is the last baseline plus the room below it.
    box[3] = output_.empty() ? 0.0 : baseline_ - lineDescent_;
    return 1;
}

} // namespace ostral
