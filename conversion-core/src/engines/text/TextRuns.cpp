// The inner loop of the text engine: one page's block of text laid out,
// its glyphs cut into runs, each run written as one text code.
#include <cmath>
#include <string>
#include <vector>

#include "core/DocBuilder.h"
#include "core/FreeTypeHolders.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "engines/text/TxtEngine.h"
#include "fonts/FontSubsetEmbedder.h"
#include "ostral/OstralProcessor.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Text.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// Tolerance for comparing laid-out positions, used both to see a new line and to see a change of
// spacing.
constexpr double kEpsilon = 0.0001;
constexpr int32_t kMsgUnknownCharacter = 404;
constexpr size_t kFirstChunk = 2000;

bool Differs(double a, double b)
{
    return std::fabs(a - b) > kEpsilon;
}

}  // namespace

double CTxt2QUIREngine::GetCharAdvance(char16_t c)
{
    const double em = currentFontSize * kPoint;
    // Everything from 128 up counts as one em wide, whatever the face says. The face is only asked
    // whether it has the character, and the flag keeps the warning from being repeated for each
    // missing one.
    if (c >= 128) {
        if (cjkFaceFile && cjkFaceFile->IsOpen() && !notFoundReported && cjkFaceFile->MapUnicode(c) == 0) {
            notFoundReported = true;
            ReportTableMessage(kMsgUnknownCharacter, QUIR_MESSAGE_WARNING, pageNumberNow);
        }
        return em;
    }
    // Without a Latin face or a glyph the em stands in, and no width is recorded, so WidthsText
    // will not list the character.
    if (!latinFaceFile || !latinFaceFile->IsOpen())
        return em;
    const uint32_t glyph = latinFaceFile->MapUnicode(c);
    if (glyph == 0)
        return em;
    // Points, then tenths of a millimetre.
    const double advance = latinFaceFile->GetAdvance(glyph, currentFontSize) * 25.4 / 72.0 / 0.1;
    // Stored in thousandths of the em and cut to a whole number: an advance of 0.5566 em becomes
    // 556. Being relative to the font size, the first value found for a character is kept.
    if (!LatinWidthsMap.count(c))
        LatinWidthsMap[c] = static_cast<int32_t>(advance * 1000.0 / currentFontSize / kPoint);
    return advance;
}

std::u16string CTxt2QUIREngine::WidthsText() const
{
    // Consecutive codes of one width as "first last width", consecutive
    // codes of differing widths as "first [w1 w2 ...]".
    std::string out = "[";
    // Relies on the map running in ascending order of codes. Widths of 600 for 65 to 67 and 500
    // for 70 give "[65 67 600 70 [500]]"; an empty map gives "[]".
    auto it = LatinWidthsMap.begin();
    bool first = true;
    while (it != LatinWidthsMap.end()) {
        auto end = std::next(it);
        bool same = true;
        // Only a hole in the codes ends a group, a change of width does not. 65 and 66 at 600 with
        // 67 at 500 become "65 [600 600 500]".
        while (end != LatinWidthsMap.end() && end->first == std::prev(end)->first + 1) {
            same = same && end->second == it->second;
            ++end;
        }
        if (!first)
            out += ' ';
        first = false;
        const size_t count = static_cast<size_t>(std::distance(it, end));
        if (same && count > 1) {
            out += std::to_string(it->first) + ' ' + std::to_string(std::prev(end)->first) + ' ' +
                   std::to_string(it->second);
        } else {
            out += std::to_string(it->first) + " [";
            for (auto k = it; k != end; ++k) {
                if (k != it)
                    out += ' ';
                out += std::to_string(k->second);
            }
            out += ']';
        }
        it = end;
    }
    out += ']';
    // The text is made of digits, spaces, brackets and possibly a minus sign, so widening char by
    // char is exact.
    return std::u16string(out.begin(), out.end());
}

int32_t CTxt2QUIREngine::BuildWidthsText(IQOBFont* font)
{
    if (!font)
        return kTextNoWidthsFont;
    // Covers only the characters GetCharAdvance has met so far, so this has to run after the text
    // that uses the font is laid out. The string must outlive the call below, as `info` merely
    // points into it.
    const std::u16string widths = WidthsText();
    FontWidthsInfo info{1000, {-880, 1000}, widths.c_str(), nullptr};
    font->SetFontWidthsInfo(&info);
    return QUIR_OK;
}

void CTxt2QUIREngine::AddChapterOutlineItem(int32_t pageNumber)
{
    if (!chapter.pending)
        return;
    // The outline is fetched with the first heading, so a text without headings never asks the
    // builder for it.
    if (!outlineRoot)
        outlineRoot = builder->GetOutline();
    if (IQOBOutline* item = outlineRoot ? outlineRoot->AddOutlineItem() : nullptr) {
        item->SetTitle(chapter.text.c_str());
        item->SetExpanded(1);
        IQOBActionList* actions = item->GetActions();
        IQOBAction* action = actions ? actions->AddAction() : nullptr;
        if (action) {
            action->SetEvent(QOB_EVENT_LEFT_DOWN);
            if (IQOBActionGoto* go = action->AddGotoAction()) {
                go->SetDestType(QOB_DEST_XYZ);
                go->SetDestZoom(0.0);
                go->SetDestLeft(chapter.x);
                go->SetDestTop(chapter.y);
                go->SetDestPageNum(pageNumber);
            }
        }
    }
    // Cleared even when no item could be made, otherwise the same heading would be tried again at
    // the next line.
    chapter.pending = false;
    chapter.text.clear();
    chapter.y = 0.0;
}

int32_t CTxt2QUIREngine::FlushTextObject(double top, double bottom, CZulPageBuilder* page, bool paragraphEnd,
                                         bool blockEnd)
{
    // Callers may flush without an open object; that is no error.
    if (!currentText)
        return QUIR_OK;
    page->AddPageResource(currentText);
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* reference = factory ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF)) : nullptr;
    if (!reference)
        return QUIR_E_NO_OBJECT;
    // The text object itself goes to the page's resources, and the page content holds only this
    // reference to it.
    reference->SetGraphicUnit(currentText);
    // Books of version 1.0 need a boundary on every placed object.
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    page->AddContent(reference);
    const double d = 1.5 * headerFontSize * kPoint;
    page->layerRecord = QOBRect{marginLeft, top + d, pageRect.right - marginRight, bottom + d};
    if (UseTextStructure(options)) {
        // Latin blocks take the second body style, made on first use.
        if (!currentIsCjk && !builder->HasSecondBodyStyle())
            builder->CreateSecondBodyStyle(latinFace.c_str(), bodyFontSize, "GB");
        // The style is chosen before the piece is added, so that the piece is recorded under the
        // style of its own script.
        builder->SelectBodyStyle(currentIsCjk);
        builder->AddStructurePiece(page, 0, paragraphEnd, true, static_cast<int32_t>(GetIndentCharSize(options)),
                                   blockEnd, 0.0, 1.0, 0);
    }
    page->CloseContentLayer();
    // The page has the object now. The null pointer makes WriteSegment start a new one for the
    // next segment.
    currentText = nullptr;
    return QUIR_OK;
}

int32_t CTxt2QUIREngine::WriteSegment(size_t start, size_t count, bool cjk, bool fresh, bool inRange,
                                      const Area& area, double charDistance, double paragraphTop,
                                      double lineBottom, CZulPageBuilder* page)
{
    if (count == 0 || start + count > chunk.size())
        return QUIR_OK;
    const std::u16string_view segment(chunk.data() + start, count);
    if (IsAllBlank(segment))
        return QUIR_OK;
    // On a page outside the range nothing is created; only the script is remembered.
    if (!inRange) {
        currentIsCjk = cjk;
        return QUIR_OK;
    }
    // A text object has a single font, so a change of script closes the open one. `fresh` forces a
    // new object even within one script.
    if (currentText && (fresh || currentIsCjk != cjk))
        if (int32_t code = FlushTextObject(paragraphTop, lineBottom, page))
            return code;
    if (!currentText) {
        IQOBObjectFactory* factory = builder->GetObjectFactory();
        currentText = factory ? static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT)) : nullptr;
        IQOBFont* font = FontObject(cjk);
        if (!currentText || !font)
            return QUIR_E_NO_OBJECT;
        currentText->SetFontSize(bodyFontSize);
        currentText->SetFont(font);
        currentIsCjk = cjk;
    }
    // A blank that ends the block is no part of the run.
    std::u16string run(segment);
    // back() needs a non-empty string, and the IsAllBlank test above guarantees a character at
    // which this loop stops.
    while (IsTextBlank(run.back()))
        run.pop_back();
    TextCodeRecord code{};
    // Points into the local `run`, which has to stay alive until AddTextCode returns.
    code.text = run.c_str();
    // Every segment stands where its first character was laid out.
    code.x = area.left + chunkX[start];
    code.y = area.top + chunkY[start];
    code.charDistance = charDistance;
    currentText->AddTextCode(code);
    return QUIR_OK;
}

// Lays out the text that follows `consumed`, walks the glyphs, cuts them into runs of one script
// and one spacing, and moves `consumed` to the last character placed. Outside the range it does
// the same layout and bookkeeping without writing objects, because the next page must start at the
// right character and the widths and embedded codes are gathered there as well.
int32_t CTxt2QUIREngine::LayoutBlock(const Area& area, bool& done, bool inRange, int32_t pageNumber,
                                     int32_t sourcePage, CZulPageBuilder* page)
{
    done = false;
    currentFontSize = bodyFontSize;
    // The layout works in units of pixelSize, so lengths are divided here and glyph positions
    // multiplied back later. The block starts at height 0, which is why area.top is added whenever
    // a vertical position is written.
    const double block[4] = {area.left / pixelSize, 0.0, area.right / pixelSize,
                             (area.bottom - area.top + 1.0) / pixelSize};
    processor->SetBlockRect(block);
    processor->SetAlignment(3);
    processor->SetLineSpacing(GetLineValue(options) + 1.0);
    processor->SetParagraphSpacing(GetParaDistance(options));
    processor->SetFirstLineIndent(GetIndentCharSize(options));
    if (filterSwitch)
        processor->SetLineFeedMode(2);
    // A later page indents its first line only when the block before ended with a line break;
    // paragraphStart carries that over from the previous call.
    const bool indentFirst = sourcePage == 1 ? true : paragraphStart;

    // `consumed` is the index of the last character placed, not a count. With -1 the text starts
    // at 0; with 1199 the next block starts at 1200.
    const size_t start = static_cast<size_t>(consumed + 1);
    auto copyChunk = [&](size_t capacity) { return text.Copy(start, capacity - 1, chunk); };
    if (auto* previous = processor->GetLayoutEnumerator())
        previous->Clear();
    size_t n = kFirstChunk;
    if (!copyChunk(n))
        return kTextUnreadable;
    int result = processor->LayoutStringEx(chunk.c_str(), &indentFirst, 0);
    if (result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull)
        return kTextLayoutFailed;
    // A finished layout means that all the given text fitted, so the block may have room for more.
    // The chunk is doubled to 4000, 8000 and so on and laid out again from its start, until the
    // block is full or the text is used up.
    while (result == ostral::kLayoutDone && consumed + static_cast<int64_t>(n) < textLength) {
        n *= 2;
        if (!copyChunk(n))
            return kTextUnreadable;
        processor->GetLayoutEnumerator()->Clear();
        result = processor->LayoutStringEx(chunk.c_str(), &indentFirst, 0);
        if (result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull)
            return kTextLayoutFailed;
    }
    ostral::ISimpleBlockLayoutEnumerator* enumerator = processor->GetLayoutEnumerator();
    if (!enumerator)
        return kTextLayoutFailed;
    // Copied out first because the walk below must know which glyph is the last.
    std::vector<ostral::SimpleLayoutGlyph> glyphs;
    enumerator->Reset();
    while (enumerator->NextGlyph()) {
        glyphs.emplace_back();
        enumerator->GetGlyph(&glyphs.back());
    }
    // Positions by index into the chunk, so WriteSegment can place a segment by its first
    // character alone.
    chunkX.assign(chunk.size(), 0.0);
    chunkY.assign(chunk.size(), 0.0);

    const bool analyse = GetOutlineAnalyse(options);
    int64_t pos = -1;
    int64_t runStart = 0;
    int runCount = 0;
    double previousLineY = 0.0;
    double paragraphTop = area.top, lineBottom = area.top;
    bool newLine = false, previousWasBlank = false, isCjk = false, previousIsCjk = false, topDeferred = false;
    // An error return from an earlier block can leave this pointer set; each block must begin
    // without an open object.
    currentText = nullptr;

    const size_t count = glyphs.size();
    for (size_t w = 1; w <= count; ++w) {
        const ostral::SimpleLayoutGlyph& glyph = glyphs[w - 1];
        bool gap = false, spacingChanged = false;
        const double x = glyph.x * pixelSize, y = glyph.y * pixelSize;
        // An added glyph such as a hyphen has no character in the source, so the index into the
        // chunk stands still.
        if (!glyph.added)
            ++pos;
        if (pos < 0 || static_cast<size_t>(pos) >= chunk.size())
            continue;  // a hyphen before the first character
        ++runCount;
        const char16_t c = glyph.added ? glyph.character : chunk[pos];
        if (!glyph.added) {
            chunkX[pos] = x;
            chunkY[pos] = y;
        }
        const bool blank = IsTextBlank(c);
        const bool lineGrew = y > previousLineY + kEpsilon;

        // Has to stay ahead of the update of paragraphStart further down: here the flag still
        // tells whether the glyph before ended a paragraph. The block's first glyph is tested in
        // any case.
        if (inRange && analyse && (w == 1 || (paragraphStart && lineGrew)))
            DetectChapterHeading(chunk, static_cast<size_t>(pos), chapter);

        if (w == 1) {
            isCjk = previousIsCjk = glyph.wide != 0;
            previousLineY = y;
        } else {
            previousIsCjk = isCjk;
            // A blank keeps the script of the text before it, so a space between two CJK
            // characters does not count as a change of script.
            if (!blank)
                isCjk = glyph.wide != 0;
        }
        const bool scriptChange = w > 1 && !previousWasBlank && !blank && isCjk != previousIsCjk;
        done = w == count;

        if (lineGrew && w > 1) {
            newLine = true;
            previousLineY = y;
            if (paragraphStart) {
                // The top of a paragraph comes from a glyph with ink. If the line opens without
                // one, topDeferred puts it off until the first glyph that is not blank, and a
                // pending heading waits with it.
                if (glyph.ink)
                    paragraphTop = glyph.boxTop * pixelSize + area.top;
                else
                    topDeferred = true;
            }
        } else if (w > 1) {
            newLine = false;
        }
        if (lineGrew || w == 1) {
            // Taken from the first glyph of each line, so at a flush it holds the bottom of the
            // latest line.
            lineBottom = glyph.boxBottom * pixelSize + area.top;
            if (inRange && chapter.pending && !topDeferred) {
                chapter.x = area.left + x;
                chapter.y = paragraphTop;
                AddChapterOutlineItem(pageNumber);
            }
            paragraphStart = false;
        }
        // Describes the current character, but is read mainly by the next glyph, and by the next
        // block when this is the last one.
        paragraphStart = c == u'\r' || c == u'\n';

        // Saved because previousX is overwritten before the cut below, which still needs the
        // distance between the two characters.
        double spacingPreviousX = previousX;
        if (!blank) {
            if (topDeferred) {
                paragraphTop = glyph.boxTop * pixelSize + area.top;
                topDeferred = false;
                if (inRange && chapter.pending) {
                    chapter.x = area.left + x;
                    chapter.y = paragraphTop;
                    AddChapterOutlineItem(pageNumber);
                }
            }
            // The first character after a blank opens a run. runCount then tells how many
            // characters of the run lie before the current one.
            if (previousWasBlank || w == 1) {
                runStart = pos;
                runCount = 0;
            }
            if (!newLine && runCount > 0) {
                const double step = x - previousX;
                // The second character sets the run's spacing, and later wide characters must keep
                // to it, since a text code carries a single charDistance.
                if (runCount == 1) {
                    runCharDistance = step;
                } else if (Differs(step, runCharDistance) && !scriptChange && glyph.wide) {
                    spacingChanged = true;
                    spacingPreviousX = previousX;
                }
                // A Latin run is written with no extra distance, so each step has to equal the
                // natural advance of the character before. Where the layout has stretched it, the
                // run is cut and the next part gets its own position.
                if (pos > 0 && Differs(step, previousAdvance) && !previousIsCjk && !IsTextBlank(chunk[pos - 1]))
                    gap = true;
            }
            // Replaced only now, as the test above needs the advance of the previous character.
            // The call also records the character's width.
            previousAdvance = GetCharAdvance(c);
            previousX = x;
            if (glyph.wide && cjkEmbedder)
                cjkEmbedder->AddCode(c, 0);
            if (!glyph.wide && latinEmbedder)
                latinEmbedder->AddCode(c, 0);
        }

        // Only the first of several blanks cuts; the others have no run left to end.
        const bool cut = (blank && !previousWasBlank) || newLine || spacingChanged || done || paragraphStart ||
                         scriptChange || gap;
        if (cut) {
            const int64_t p = pos, r = runStart;
            int64_t firstStart = r, firstCount = 0, secondStart = 0, secondCount = 0;
            if (!spacingChanged) {
                if (!done || paragraphStart) {
                    // The current character is a blank or a line break or opens the next run, so
                    // it is left out.
                    firstCount = p - r;
                } else if (scriptChange) {
                    // The last glyph is in another script: the run ends before it, and it gets a
                    // segment of its own because no later glyph would write it.
                    firstCount = p - r;
                    secondStart = p;
                    secondCount = 1;
                } else {
                    // Nothing follows, so the last glyph belongs to the run: with a start of 10
                    // and p at 14, five characters are written.
                    firstCount = p - r + 1;
                }
            } else {
                // With x at 0, 10, 20 and 32 the change shows at p = 3. Characters 0 and 1 are
                // written at distance 10, and the run restarts at character 2 with distance 12,
                // because that character already belongs to the new spacing.
                firstCount = p - r - 1;
                if (done || paragraphStart || scriptChange || !(!blank || previousWasBlank || gap)) {
                    secondStart = p - 1;
                    secondCount = done || paragraphStart ? 2 : 1;
                }
            }
            // WriteSegment drops an all-blank segment and still reports success, so this is worked
            // out separately: the run's start moves on here only when something was really
            // written.
            const bool firstWritten = firstCount > 0 &&
                                      !IsAllBlank(std::u16string_view(chunk).substr(firstStart, firstCount));
            if (firstCount > 0) {
                // A distance is passed only for two or more characters that are CJK or evenly
                // respaced; otherwise 0 leaves the font's own widths in force.
                const bool spaced = pos > 0 && firstCount > 1 && (spacingChanged || previousIsCjk);
                if (int32_t code = WriteSegment(firstStart, firstCount, previousIsCjk, false, inRange, area,
                                                spaced ? runCharDistance : 0.0, paragraphTop, lineBottom, page))
                    return code;
            }
            if (firstWritten) {
                if (spacingChanged) {
                    runStart = p - 1;
                    runCount = 1;
                    runCharDistance = x - spacingPreviousX;
                } else {
                    runStart = p;
                    runCount = 0;
                }
            }
            if (secondCount > 0 && secondStart >= 0) {
                const bool spaced = secondCount > 1 && (spacingChanged || isCjk);
                // Taken from the recorded positions, as runCharDistance still describes the run
                // before.
                const double distance = spaced ? chunkX[secondStart + 1] - chunkX[secondStart] : 0.0;
                const bool secondWritten =
                    !IsAllBlank(std::u16string_view(chunk).substr(secondStart, secondCount));
                if (int32_t code = WriteSegment(secondStart, secondCount, isCjk, true, inRange, area, distance,
                                                paragraphTop, lineBottom, page))
                    return code;
                if (secondWritten) {
                    runCount = 0;
                    runStart = p;
                }
            }
        }
        previousWasBlank = blank;
        // A paragraph's end closes the object too, so no text object spans two paragraphs.
        if (currentText && inRange && (paragraphStart || done))
            if (int32_t code = FlushTextObject(paragraphTop, lineBottom, page, paragraphStart, done))
                return code;
        // After these cuts the current character opens the next run even if nothing was written.
        // newLine must be cleared here, or the following glyph would be cut off as well.
        if (scriptChange || gap || newLine) {
            runStart = pos;
            runCount = 0;
            newLine = false;
        }
    }

    // pos is the index of the last character laid out in this chunk, so this gives its index in
    // the whole text: -1 with pos at 1199 becomes 1199.
    consumed += pos + 1;
    progress = textLength > 0 ? static_cast<float>(consumed + 1) / static_cast<float>(textLength) : 1.0f;
    if (currentText && inRange)
        if (int32_t code = FlushTextObject(paragraphTop, lineBottom, page, paragraphStart, true))
            return code;
    // The loop never ran, so `done` has to be set here for a block without glyphs.
    if (count == 0)
        done = true;
    chunk.clear();
    return QUIR_OK;
}
