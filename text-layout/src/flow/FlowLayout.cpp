/*
 * Fills one block from a callback, alternating between collected text and single pictures. Run
 * pulls items into pending_ until one cannot join the text; that item waits in buffer_ while the
 * text is set, and is handled next. Text goes through SetText, which lays it out in the inner
 * processor and copies the result into the caller's records in block coordinates. The bottoms and
 * spacing of the last text and the last picture are kept apart, and together they decide where the
 * next piece starts. A floating picture switches the following text to a narrower rectangle, and
 * what does not fit there is set again below the float.
 */
#include "flow/FlowLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace ostral {
namespace {

constexpr double kNear = 0.0001;
// Side of the block used for measuring, large enough that ordinary content meets no width or
// height limit.
constexpr double kMeasureBlock = 10000000;
// Characters of the first collection of a block before it may end at a
// paragraph's end; grown fourfold while the block takes all of it.
constexpr size_t kFirstCollection = 4096;

bool Near(double a, double b) { return std::fabs(a - b) < kNear; }

// Counts one for each run that is not text; a null list counts as zero.
int RunCharacters(const LayoutRun* runs, int count) {
    int n = 0;
    for (int k = 0; runs && k < count; ++k)
        n += runs[k].kind == kContentText ? static_cast<int>(BoundedLength(runs[k].text, kTextLimit)) : 1;
    return n;
}

// Characters of a group item still to set: its glyphs in the inner layout.
int GroupCharacters(const BlockContentItem& item) {
    if (!item.runGroup)
        return 0;
    if (item.kind == kContentRubyGroup) {
        const auto* lists = static_cast<const RubyRunLists*>(item.runGroup);
        return RunCharacters(lists->firstRuns, lists->firstCount) +
               RunCharacters(lists->secondRuns, lists->secondCount);
    }
    const auto* list = static_cast<const InlineRunList*>(item.runGroup);
    const int total = RunCharacters(list->runs, list->count);
    // A combined-lines group may start at a later glyph: 10 characters with firstGlyph 4 leave 6.
    // The clamp keeps an out-of-range start from giving a negative or too large count.
    if (item.kind == kContentCombinedLines)
        return std::max(0, total - std::clamp(list->firstGlyph, 0, total));
    return total;
}

} // namespace

CFlowLayout::CFlowLayout(FlowStyle style, const double rect[4], void* user, ContentItemCallback next)
    : style_(style), user_(user), next_(next) {
    static const double kEmpty[4] = {0, 0, 0, 0};
    // The inner processor starts with an empty block because SetText gives it a size before each
    // layout.
    inner_ = std::make_unique<CComplexBlockProcessor>(kEmpty);
    SetBlockRect(rect ? rect : kEmpty);
    InitBlockContentItem(&buffer_);
}

void CFlowLayout::SetBlockRect(const double rect[4]) {
    blockWidth_ = RectWidth(rect);
    blockHeight_ = RectHeight(rect);
}

int CFlowLayout::Layout(CFlowRecords& out, bool indentFirst, bool measureOnly) {
    out_ = &out;
    try {
        return Run(indentFirst, measureOnly);
    } catch (const std::exception&) {
        // Exceptions derived from std::exception stop here and become a result code, which also
        // lets Measure restore its settings afterwards.
        return kLayoutBadArguments;
    }
}

int CFlowLayout::Measure(CFlowRecords& out, bool indentFirst, double* minWidth, double* maxWidth) {
    const double width = blockWidth_, height = blockHeight_;
    // The real block size is replaced for the run and put back below. An early return added
    // between the two would leave the engine with the huge block.
    blockWidth_ = blockHeight_ = kMeasureBlock;
    measuring_ = true;
    minWidth_ = maxWidth_ = 0;
    inner_->SetMeasureMode(true);
    const int result = Layout(out, indentFirst, false);
    inner_->SetMeasureMode(false);
    measuring_ = false;
    blockWidth_ = width;
    blockHeight_ = height;
    if (minWidth)
        *minWidth = minWidth_;
    if (maxWidth)
        *maxWidth = maxWidth_;
    return result;
}

int CFlowLayout::Run(bool indentFirst, bool measureOnly) {
    if (!user_ || !next_)
        return kLayoutBadArguments;
    CFlowRecords& out = *out_;
    out.Clear();
    const bool stream = Stream();
    textBottom_ = boxBottom_ = 0;
    // The sign of the space below matters to stream content: -1 means that the next piece gets no
    // space at all, 0 that it brings its own. HTML starts from 0.
    textUnder_ = boxUnder_ = stream ? -1.0 : 0.0;
    handled_ = pulled_ = false;
    floatMode_ = false;
    floatSide_ = 0;
    pending_.clear();
    continued_.clear();
    inner_->SetWritingMode(Vertical() ? 1 : 0);
    if (Vertical()) {
        // Vertical text is laid out as if horizontal, so the area's width is the block's height. A
        // block 300 wide and 500 high gives an area 500 wide and 300 high, and the transform goes
        // out with the records.
        area_ = {blockHeight_, blockWidth_};
        out.transform = BlockTransform{0, 1, -1, 0, blockWidth_, 0};
    } else {
        area_ = {blockWidth_, blockHeight_};
        out.transform = BlockTransform{};
    }
    if (stream && (!(area_.width > 0) || !(area_.height > 0)))
        return kLayoutBadArguments;

    // This is the answer if the content ends before any text or picture has set a result.
    int result = kLayoutFontFailed;
    double largest = 0;
    bool capped = false;
    size_t cap = kFirstCollection;
    for (;;) {
        if (!pulled_ || handled_) {
            pending_.clear();
            continued_.clear();
            pendingCharacters_ = 0;
            // Text beside a float and measuring take the whole collection.
            cap = floatMode_ || measuring_ ? SIZE_MAX : kFirstCollection;
            // With the cap at SIZE_MAX the pull cannot stop early, so capped is false and the
            // retry loop below is left after one pass. Text beside a float needs this because
            // setting it changes pending_ and the float's state.
            capped = Pull(&largest, cap);
            pulled_ = true;
            handled_ = false;
        }
        const bool collected = !pending_.empty();
        if (floatMode_ && collected) {
            result = stream ? StreamTextBesideFloat(measureOnly) : TextBesideFloat(measureOnly);
        } else if (collected) {
            // A collection that ended early at a paragraph's end sets the same
            // lines as the whole one as long as the block is full before its
            // end; otherwise it grows and is set again.
            const size_t glyphs = out.glyphs.size(), lines = out.lines.size();
            const int count = out.count;
            const double textBottom = textBottom_, textUnder = textUnder_;
            for (;;) {
                result = PlaceText(indentFirst, measureOnly);
                // A full block means that text after the cap could not have fitted, so the result
                // stands. Only a collection that was used up before the block was full has to
                // grow.
                if (!capped || result != kLayoutDone)
                    break;
                // Rolling back the glyphs also matters for the next trial, since PlaceText takes
                // the first indent from whether the block is empty.
                out.glyphs.resize(glyphs);
                out.lines.resize(lines);
                out.count = count;
                textBottom_ = textBottom, textUnder_ = textUnder;
                // The cap grows from 4096 to 16384, then 65536; the test against SIZE_MAX / 4
                // keeps the multiplication from overflowing.
                cap = cap > SIZE_MAX / 4 ? SIZE_MAX : cap * 4;
                // pending_ was not cleared, so this pull appends to it and carries on after the
                // last item taken.
                capped = Pull(&largest, cap);
            }
        }
        if (collected) {
            pending_.clear();
            // The largest font size belongs to one collection; the next starts afresh when it
            // judges whether a picture is small enough to stay in line.
            largest = 0;
            if (result != kLayoutDone)
                return result;
        }
        // The callback has no more items, so the result of the last piece becomes the result of
        // the block.
        if (!lastAnswer_)
            return result;
        switch (buffer_.kind) {
        // Kind 2 ends a collection and places nothing itself.
        case 2: result = kLayoutDone; break;
        case 3:
        // Boxes that get here were refused by Collects, so they are set as pictures outside the
        // text.
        case kContentBox:
            if (measuring_) {
                MeasurePicture();
                result = kLayoutDone;
            } else {
                result = PlacePicture(measureOnly);
            }
            break;
        // Another kind keeps the result so far: the run goes on after a success and otherwise
        // stops.
        default: break;
        }
        if (result != kLayoutDone)
            return result;
        handled_ = true;
    }
}

// Pulls items into the collection until one ends it or the content ends;
// answers true when it stopped early instead, at the end of a paragraph once
// the collection holds `cap` characters (the last item pulled is collected).
bool CFlowLayout::Pull(double* largest, size_t cap) {
    for (;;) {
        // The buffer is reset before each call so that fields the callback leaves alone do not
        // carry over from the item before.
        InitBlockContentItem(&buffer_);
        lastAnswer_ = next_(user_, &buffer_);
        // The refused item is not added to pending_ but stays in buffer_, where Run finds it after
        // setting the text.
        if (!lastAnswer_ || !Collects(largest))
            return false;
        pending_.push_back(buffer_);
        bool paragraphEnd = buffer_.kind == kContentLineBreak;
        if (buffer_.kind == kContentText) {
            // A length of zero or less means that none was given, and the general text limit
            // applies.
            const size_t limit = buffer_.textLength > 0 ? static_cast<size_t>(buffer_.textLength) : kTextLimit;
            const size_t n = BoundedLength(buffer_.text, limit);
            pendingCharacters_ += n;
            paragraphEnd = n > 0 && buffer_.text[n - 1] == u'\n';
        } else {
            ++pendingCharacters_;
        }
        // Stopping only at a paragraph's end keeps the cap from cutting through a paragraph, whose
        // line breaks could depend on the text still to come.
        if (paragraphEnd && pendingCharacters_ >= cap)
            return true;
    }
}

bool CFlowLayout::Collects(double* largest) {
    switch (buffer_.kind) {
    case kContentText:
        if (!Stream())
            *largest = std::max(*largest, buffer_.fontSize);
        return true;
    case kContentLineBreak:
    case kContentRubyGroup:
    case kContentHorizontalInVertical:
    case kContentCombinedLines: return true;
    case kContentBox: {
        if (buffer_.boxPlacement != kBoxInLine)
            return false;
        if (Stream())
            return true;
        // With a largest font size of 12 so far, an HTML box stays in line up to 36 high and half
        // the area wide. If no text size is known yet, only the width is tested. A larger box is
        // changed to stand on its own lines, which ends the collection.
        const double f = *largest;
        const bool small = (f <= 0 || RectHeight(buffer_.boxRect) <= 3 * f) &&
                           RectWidth(buffer_.boxRect) <= area_.width / 2;
        if (!small)
            buffer_.boxPlacement = kBoxOwnLines;
        return small;
    }
    default: return false;
    }
}

void CFlowLayout::UseMargins(const BlockContentItem& first, TextRect* rect) const {
    if (Stream())
        return;
    const double before = first.boxMargins[0], after = first.boxMargins[1];
    // The margins apply together or not at all. In a rectangle from 0 to 600, margins of 20 and 30
    // give 20 to 570, while a negative margin or a pair that would use up the width leaves the
    // rectangle alone.
    if (before >= 0 && after >= 0 && before + after < rect->right - rect->left) {
        rect->left += before;
        rect->right -= after;
    }
}

CFlowLayout::TextRect CFlowLayout::FullWidth(const BlockContentItem& first, double top) const {
    TextRect rect{0, top, area_.width, area_.height};
    UseMargins(first, &rect);
    return rect;
}

// Stream: below the later of the last text and the last picture, with the
// first item's space before unless nothing above asks for space.
double CFlowLayout::TextStart(const BlockContentItem& first) const {
    const bool text = boxBottom_ < textBottom_;
    const double b = text ? textBottom_ : boxBottom_, u = text ? textUnder_ : boxUnder_;
    const double c = first.spaceBefore * first.fontSize;
    // The larger space wins instead of the sum: with b = 100 and c = 10, a space below of 6 starts
    // the text at 110, one of 15 at 115, and -1 at 100.
    if (Near(u, 0))
        return b + c;
    return u > 0 ? b + std::max(u, c) : b;
}

// Chooses the start of a picture from the lower of the last text and the last picture, given the
// picture's own margin above.
double CFlowLayout::PictureStart(double over) const {
    const bool text = boxBottom_ < textBottom_;
    const double b = text ? textBottom_ : boxBottom_, u = text ? textUnder_ : boxUnder_;
    if (Near(u, 0))
        return b + over;
    if (Stream())
        return u > 0 ? b + std::max(u, over) : b;
    // HTML treats a negative space below as zero and still grants the picture its margin; in
    // stream content a negative value drops that margin too.
    return b + std::max(std::max(u, 0.0), over);
}

// Sets the pending items in one rectangle and appends the outcome to the records. It leaves
// pending_ in place, so callers use setCount_ to see how much was set.
int CFlowLayout::SetText(const TextRect& rect, bool indent, bool acceptOversize, bool firstBlock, bool overflow,
                         bool measureOnly) {
    CFlowRecords& out = *out_;
    CComplexBlockProcessor& inner = *inner_;
    // Cleared before the early returns, so that a call that sets nothing does not leave the counts
    // of the call before.
    setCount_ = 0;
    linesAdded_ = 0;
    const double width = std::max(0.0, rect.right - rect.left), height = std::max(0.0, rect.bottom - rect.top);
    // The inner processor expects the block's sides as on the page, so the rectangle's sides are
    // swapped back for vertical text.
    const double size[4] = {0, 0, Vertical() ? height : width, Vertical() ? width : height};
    inner.SetBlockRect(size);
    inner.SetAcceptOversize(acceptOversize);
    inner.SetFirstBlock(firstBlock);
    inner.TakeItems(pending_);
    if (inner.Content().Text().empty())
        return kLayoutDone;  // nothing that sets a glyph
    inner.SetMeasureOnly(measureOnly);
    inner.SetOverflow(overflow);
    const int result = inner.LayoutContent(indent);
    auto* e = static_cast<CComplexBlockLayoutEnumerator*>(inner.GetLayoutEnumerator());
    if (!e)
        return result;
    if (measuring_) {
        minWidth_ = std::max(minWidth_, inner.WidestStretch());
        maxWidth_ = std::max(maxWidth_, inner.WidestLine());
    }
    // A full block still holds the lines that fitted. An oversized box counts as a partial success
    // only when overflow is asked for, as beside a float, where the callers set the remainder
    // below.
    if (result == kLayoutDone || result == kLayoutBlockFull || (overflow && result == kLayoutBoxTooLarge)) {
        const BlockContentItem& first = pending_.front();
        const bool stream = Stream();
        int number = first.itemNumber;
        for (const ComplexLayoutGlyph& g : e->Glyphs()) {
            FlowGlyph f;
            if (measureOnly) {
                // Measuring still adds one bare record per glyph, because later steps ask whether
                // the block is empty.
                f.ink = 1;
                out.glyphs.push_back(f);
                continue;
            }
            // An added glyph repeats the number before it and uses up none: starting from 40, two
            // characters, an added glyph and another character get 40, 41, 41 and 42.
            f.number = g.added ? number - 1 : number++;
            f.kind = g.kind;
            f.ink = g.ink;
            f.character = g.character;
            f.x = rect.left + g.x;
            f.y = rect.top + g.y;
            f.boxLeft = rect.left + g.boxLeft, f.boxRight = rect.left + g.boxRight;
            f.boxTop = rect.top + g.boxTop, f.boxBottom = rect.top + g.boxBottom;
            if (stream) {
                f.verticalGlyph = g.verticalGlyph;
                f.scale = g.scale;
                f.orientation = g.orientation;
                f.followsLine = g.followsLine;
            }
            out.glyphs.push_back(f);
        }
        if (!measureOnly) {
            for (const LayoutLine& l : e->Lines()) {
                FlowLine line;
                line.firstNumber = first.itemNumber + l.firstCharacter;
                line.glyphCount = l.glyphCount;
                line.start = rect.left + l.left;
                line.end = rect.left + l.right;
                // Ascent and descent are both subtracted, so a descent below the baseline is
                // negative. With rect.top 100, baseline 20, ascent 16 and descent -4 the line runs
                // from 104 to 124.
                line.top = rect.top + l.baseline - l.ascent;
                line.bottom = rect.top + l.baseline - l.descent;
                out.lines.push_back(line);
            }
            linesAdded_ = static_cast<int>(e->Lines().size());
        }
        setCount_ = e->Count();
        out.count += setCount_;
        // The text position moves only if something was set; otherwise the next piece still starts
        // from the earlier text.
        if (e->GlyphCount() > 0) {
            textBottom_ = rect.top + inner.LastBottom();
            // HTML keeps the first item's margin below. Stream content asks for paragraph spacing
            // only when all of the text was set; a break in the middle gives -1, so no space
            // follows.
            if (!stream)
                textUnder_ = first.boxMargins[3];
            else
                textUnder_ = result == kLayoutDone ? inner.ParagraphSpacing() * inner.LastLineExtent() : -1.0;
        }
    }
    e->Clear();
    return result;
}

int CFlowLayout::PlaceText(bool indentFirst, bool measureOnly) {
    CFlowRecords& out = *out_;
    const BlockContentItem& first = pending_.front();
    TextRect rect;
    if (Stream()) {
        rect = {0, TextStart(first), area_.width, area_.height};
    } else {
        // HTML adds the margins up: a picture ending at 100 with 10 below, text ending at 90 with
        // 5 below and a margin of 8 above start the new text at 118.
        const double s = std::max(boxBottom_ + boxUnder_, textBottom_ + textUnder_) + first.boxMargins[2];
        rect = FullWidth(first, s);
    }
    const bool empty = out.glyphs.empty();
    // The caller's indent choice applies only to the first text of an empty block; later
    // collections start with an indent.
    const int result = SetText(rect, empty ? indentFirst : true, true, empty, false, measureOnly);
    if (result == kLayoutBlockFull && setCount_ == 0 && out.glyphs.empty())
        return kLayoutBoxTooLarge;  // not even an empty block takes it
    // Since the block already holds something, the box may still fit in an empty one, so the block
    // is reported as full instead.
    if (result == kLayoutBoxTooLarge && !out.glyphs.empty())
        return kLayoutBlockFull;
    return result;
}

// Full width below the float, continuing a paragraph when no LF was removed.
int CFlowLayout::SetTextBelow(double top, bool indent, bool measureOnly) {
    // Leaving float mode first makes the next collection go through PlaceText again.
    floatMode_ = false;
    const int result = SetText(FullWidth(pending_.front(), top), indent, true, false, false, measureOnly);
    if (result == kLayoutBoxTooLarge && !out_->glyphs.empty())
        return kLayoutBlockFull;
    return result;
}

int CFlowLayout::TextBesideFloat(bool measureOnly) {
    CFlowRecords& out = *out_;
    const BlockContentItem& first = pending_.front();
    // The margin is added to the stored position, not just to a local copy, so the float's
    // remaining height shrinks with it.
    floatTop_ += first.boxMargins[2];
    const double y = floatTop_;
    if (y >= floatBottom_)
        return SetTextBelow(y, true, measureOnly);
    TextRect rect;
    // Side 1 is a float at the right with text to its left; side 0 is the reverse. In both cases
    // the rectangle ends at the float's bottom.
    if (floatSide_ == 1)
        rect = {0, y, floatLeft_, floatBottom_};
    else if (floatSide_ == 0)
        rect = {floatRight_, y, area_.width, floatBottom_};
    else
        return kLayoutBadArguments;
    UseMargins(first, &rect);
    // No usable width is left beside the float, so the text goes below both the picture and any
    // earlier text.
    if (rect.right - rect.left < kNear) {
        const double s = std::max(boxBottom_ + boxUnder_, textBottom_ + textUnder_) + first.boxMargins[2];
        return SetTextBelow(s, true, measureOnly);
    }
    // Tells the inner processor how much room lies between the float's bottom and the area's. It
    // is reset right after the call so that full-width text is not set with it.
    inner_->SetOverflowAllowance(area_.height - floatBottom_);
    int result = SetText(rect, true, false, false, true, measureOnly);
    inner_->SetOverflowAllowance(-1);
    // The test also skips the case where only measuring was asked for, since floatLine_ is then
    // the largest size_t and names no line.
    if (floatLine_ < out.lines.size())
        out.lines[floatLine_].linesBeside += linesAdded_;
    if (result == kLayoutDone) {
        floatTop_ = textBottom_ + textUnder_;
        // Text shorter than the float leaves room, so the next collection may also go beside it,
        // starting below this one.
        floatMode_ = floatTop_ < floatBottom_;
        return kLayoutDone;
    }
    if (result != kLayoutBlockFull && result != kLayoutBoxTooLarge)
        return result;
    // The characters already set are taken off so that the second pass starts with the first one
    // left over; lf tells whether that one begins a new paragraph and may be indented.
    const bool lf = RemoveSet(setCount_);
    if (pending_.empty()) {
        floatTop_ = textBottom_;
        floatMode_ = floatTop_ < floatBottom_;
        return kLayoutDone;
    }
    // The last line beside the float may hang below its bottom, so the lower of the two is used.
    const double top = std::max(floatBottom_, textBottom_);
    if (top >= area_.height)
        return kLayoutBlockFull;
    return SetTextBelow(top, lf, measureOnly);
}

int CFlowLayout::StreamTextBesideFloat(bool measureOnly) {
    CFlowRecords& out = *out_;
    const BlockContentItem& first = pending_.front();
    TextRect rect;
    if (floatSide_ == 0)
        rect = {floatRight_, floatTop_, area_.width, floatBottom_};
    else if (floatSide_ == 1)
        rect = {0, floatTop_, floatLeft_, floatBottom_};
    else
        return kLayoutBadArguments;
    if (rect.right - rect.left < kNear) {
        const double c = first.spaceBefore * first.fontSize;
        double top = boxBottom_;
        if (Near(boxUnder_, 0))
            top += c;
        else if (boxUnder_ > 0)
            top += std::max(boxUnder_, c);
        return SetTextBelow(top, true, measureOnly);
    }
    inner_->SetOverflowAllowance(area_.height - floatBottom_);
    int result = SetText(rect, true, false, false, true, measureOnly);
    inner_->SetOverflowAllowance(-1);
    // Stream content sets only one collection beside a float; the next starts at full width even
    // if height is left there.
    floatMode_ = false;
    if (floatLine_ < out.lines.size())
        out.lines[floatLine_].linesBeside += linesAdded_;
    if (result == kLayoutDone)
        return kLayoutDone;
    if (result != kLayoutBlockFull && result != kLayoutBoxTooLarge)
        return result;
    const bool lf = RemoveSet(setCount_);
    if (pending_.empty())
        return kLayoutDone;
    const BlockContentItem& next = pending_.front();
    double top;
    if (result == kLayoutBlockFull) {
        const double h = next.lineHeight;
        // Keeps the line distance across the break. A line height of 1.5 at size 12 starts the
        // rest 6 below the last text; a height near 1, or none, uses the last line's extent less
        // its height.
        top = Near(h, 1) || h <= 0 ? textBottom_ + inner_->LastLineExtent() - inner_->LastLineHeight()
                                   : textBottom_ + (h - 1) * next.fontSize;
    } else {
        top = TextStart(next);
    }
    if (top >= area_.height)
        return kLayoutBlockFull;
    return SetTextBelow(top, lf, measureOnly);
}

// Removes the first n characters set from the pending items; answers whether
// the last one removed ended a paragraph.
bool CFlowLayout::RemoveSet(int n) {
    bool lf = false;
    while (n > 0 && !pending_.empty()) {
        BlockContentItem& item = pending_.front();
        switch (item.kind) {
        case kContentText: {
            const size_t limit = item.textLength > 0 ? static_cast<size_t>(item.textLength) : kTextLimit;
            const int length = static_cast<int>(BoundedLength(item.text, limit));
            // Cuts within a text item: removing 4 of 10 characters moves the pointer and the
            // number on by 4 and a given length down to 6. As length is greater than n, a given
            // length cannot drop to 0, which would read as not given.
            if (length > n) {
                lf = item.text[n - 1] == u'\n';
                item.text += n;
                item.itemNumber += n;
                if (item.textLength > 0)
                    item.textLength -= n;
                return lf;
            }
            lf = length > 0 && item.text[length - 1] == u'\n';
            n -= length;
            break;
        }
        case kContentRubyGroup:
        case kContentHorizontalInVertical:
        case kContentCombinedLines: {
            const int characters = GroupCharacters(item);
            // Only a combined-lines group can go on from its middle. Ruby and
            // horizontal-in-vertical groups are removed whole, even if n then falls below zero,
            // which ends the loop.
            if (item.kind == kContentCombinedLines && characters > n) {
                // The copy leaves the caller's list unchanged. A deque keeps its elements in place
                // when it grows at the end, so runGroup pointers to earlier copies stay valid.
                continued_.push_back(*static_cast<const InlineRunList*>(item.runGroup));
                continued_.back().firstGlyph += n;
                item.runGroup = &continued_.back();
                item.itemNumber += n;
                return false;
            }
            lf = false;
            n -= characters;
            break;
        }
        default:
            lf = item.kind == kContentLineBreak;
            n -= 1;
            break;
        }
        pending_.erase(pending_.begin());
    }
    return lf;
}

int CFlowLayout::PlacePicture(bool measureOnly) {
    CFlowRecords& out = *out_;
    BlockContentItem& item = buffer_;
    if (Vertical()) {
        const double w = RectWidth(item.boxRect), h = RectHeight(item.boxRect);
        // The picture is turned into the area's axes along with its sides: margins of 5, 6, 7 and
        // 8 become 7, 8, 6 and 5.
        const double m[4] = {item.boxMargins[2], item.boxMargins[3], item.boxMargins[1], item.boxMargins[0]};
        item.boxRect[0] = item.boxRect[1] = 0;
        item.boxRect[2] = h;
        item.boxRect[3] = w;
        std::copy(m, m + 4, item.boxMargins);
    }
    // A picture aligned to one side sits flush against it, so the margin on that side is dropped
    // before any width is worked out.
    if (item.boxAlignment == 0)
        item.boxMargins[0] = 0;
    if (item.boxAlignment == 1)
        item.boxMargins[1] = 0;
    const double before = item.boxMargins[0], after = item.boxMargins[1];
    const double over = item.boxMargins[2], under = item.boxMargins[3];
    const double W = area_.width, H = area_.height;
    const double w = RectWidth(item.boxRect), h = RectHeight(item.boxRect);
    const double y = PictureStart(over);
    // A picture too high for the rest of a used block waits for the next one; in an empty block it
    // is scaled down instead. The margin below is not part of this test, so it can still cause
    // some scaling.
    if (!out.glyphs.empty() && H < h + y)
        return kLayoutBlockFull;
    // Each factor is 1 when that direction fits. A width of 400 with margins of 20 on both sides
    // leaves 360, so a picture 720 wide gets 0.5.
    const double sx = W - before - after < w ? (W - before - after) / w : 1;
    const double sy = h > H - y - under ? (H - y - under) / h : 1;
    // The margins or the start position leave no room at all, so no scale could make the picture
    // fit.
    if (!(sx > 0) || !(sy > 0))
        return kLayoutBoxTooLarge;
    double left = 0, right = 0, top = y, bottom = y + h;
    auto place = [&](double width) {
        switch (item.boxAlignment) {
        case 1: left = W - after - width, right = W - after; break;
        case 2: left = before + (W - width - before - after) / 2, right = left + width; break;
        case 0:
        case 3: left = before, right = before + width; break;
        default: break;
        }
    };
    if (sx >= 1 && sy >= 1) {
        // The smaller factor scales both sides, which keeps the proportions. With sx = 0.5 and sy
        // = 0.8 a picture of 800 by 600 becomes 400 by 300 and fills the width; in the opposite
        // case it ends at H - under and is aligned by its reduced width.
        place(w);
    } else if (sx > sy) {
        bottom = H - under;
        place(w * sy);
    } else {
        left = before;
        right = W - after;
        bottom = y + sx * h;
    }
    FlowGlyph g;
    g.number = item.itemNumber;
    g.kind = item.kind;
    g.ink = 1;
    g.boxLeft = left, g.boxTop = top, g.boxRight = right, g.boxBottom = bottom;
    g.orientation = Vertical() ? 3 : 0;
    out.glyphs.push_back(g);
    out.count += 1;
    if (!measureOnly) {
        // Taken before the line is added, so it is the index of the picture's own line, whose
        // linesBeside the float text counts up later.
        floatLine_ = out.lines.size();
        FlowLine line;
        line.firstNumber = item.itemNumber;
        line.glyphCount = 1;
        // The line covers the margins as well, while the glyph's box holds the picture alone.
        line.start = left - before;
        line.end = right + after;
        line.top = y - over;
        line.bottom = bottom + under;
        out.lines.push_back(line);
    } else {
        floatLine_ = static_cast<size_t>(-1);
    }
    // The bottom is stored without the margin below, so the next piece can either add that margin
    // or take the larger of two spaces.
    boxBottom_ = bottom;
    boxUnder_ = under;
    // Only pictures at a side can float; one that is centred takes its own lines even if it asks
    // to float.
    floatMode_ = item.boxPlacement == kBoxFloats && (item.boxAlignment == 0 || item.boxAlignment == 1);
    if (floatMode_) {
        floatSide_ = item.boxAlignment;
        // The float's rectangle includes its margins, so text beside it keeps that distance
        // without further sums.
        floatLeft_ = left - before, floatTop_ = y - over, floatRight_ = right + after, floatBottom_ = bottom + under;
    }
    return kLayoutDone;
}

// Measuring: a picture is not placed; its width with its margins counts as
// an unbreakable stretch and as a line.
void CFlowLayout::MeasurePicture() {
    // The width counts at full size, since no block limits it here: a picture 200 wide with
    // margins of 10 and 15 raises both results to at least 225.
    const double w = RectWidth(buffer_.boxRect) + buffer_.boxMargins[0] + buffer_.boxMargins[1];
    minWidth_ = std::max(minWidth_, w);
    maxWidth_ = std::max(maxWidth_, w);
}

} // namespace ostral
