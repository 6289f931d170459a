/*
 * Turns a story's pieces into positioned glyphs, lines and line runs by letting a stream block
 * processor pull them through a feeder context. A layout prepares the pieces and their start
 * offsets, sets the processor up for the box and writing direction, rewinds the feeder and then
 * runs under the font cache's exclusive lock. LayoutPage only measures what fits, while
 * LayoutRegion also copies the processor's records into the glyph and line lists and groups the
 * lines. The box and the style table are read when a layout starts, so they must be set before it.
 * The piece list is borrowed and must outlive the results.
 */
#include "reflow/FlowLayout.h"

#include <algorithm>
#include <new>

#include "base/RWLock.h"
#include "fonts/FontCache.h"
#include "fonts/FontEngine.h"
#include "model/QuirStructure.h"
#include "ostral/OstralProcessor.h"
#include "parts/FileContext.h"
#include "zem/ZemResult.h"

namespace {

// The user pointer is the layout's own m_feeder, given to the processor when it was created.
bool PullFlowItem(void* user, ostral::BlockContentItem* item)
{
    return NextContentItem(static_cast<CQuirLayoutContext*>(user), item);
}

// Codes other than 1, 2 and 3 count as unrotated, so the records hold only 0, 90, 180 or 270.
int32_t RotationDegrees(int32_t code)
{
    switch (code) {
    case 1:
        return 90;
    case 2:
        return 180;
    case 3:
        return 270;
    default:
        return 0;
    }
}

}  // namespace

CZemFlowLayout::CZemFlowLayout(CQuirFileContext* context) : m_context(context), m_feeder(context)
{
    // Without a context or a cache the font engine stays null; SetupProcessor then cannot create a
    // processor and DrawGlyphs refuses to draw.
    CZemFontCache* cache = context ? context->GetFontCache() : nullptr;
    if (cache)
        m_fontEngine = new (std::nothrow) CZemFontEngine(cache);
}

CZemFlowLayout::~CZemFlowLayout()
{
    // The processor was given the font engine and the feeder, so it is destroyed while both still
    // exist.
    if (m_processor)
        DestroyStreamBlockProcessor(m_processor);
    delete m_fontEngine;
}

// Forgets the results and the borrowed piece list without deleting any piece. The processor, box,
// style table and view matrix stay for the next layout.
void CZemFlowLayout::Reset()
{
    m_glyphs.clear();
    m_lines.clear();
    m_runs.clear();
    m_pieces = nullptr;
    m_pieceStarts.clear();
    m_firstLine = 0;
}

// The values are stored unchecked; PreparePieces refuses a size or zoom that is not positive when
// the next layout starts.
void CZemFlowLayout::SetBox(double width, double height, double zoom, int32_t resolution)
{
    m_width = width;
    m_height = height;
    m_zoom = zoom;
    m_resolution = resolution;
}

bool CZemFlowLayout::SetupProcessor(bool paged)
{
    const int32_t direction = m_styles ? m_styles->WritingDirection : 0;
    if (direction != 0 && direction != 1)
        return false;
    m_vertical = direction == 1;
    double rect[4] = {0.0, 0.0, m_width, m_height};
    // Without pages the block must never fill up, so its far edge in the direction the lines
    // advance is moved out of reach. A 600 by 800 box becomes 600 by 1e12 for horizontal text and
    // 1e12 by 800 for vertical text.
    if (!paged)
        rect[m_vertical ? 2 : 3] = 1e12;
    if (!m_processor) {
        if (!m_fontEngine)
            return false;
        // Created once and given a new rectangle on later layouts. It keeps the address of
        // m_feeder, which is one reason this class must not be copied or moved.
        m_processor = CreateStreamBlockProcessor(rect, 0, 0, &m_feeder, &PullFlowItem, m_fontEngine);
        if (!m_processor)
            return false;
    } else {
        m_processor->SetBlockRect(rect);
    }
    // The style table counts 1 as no hyphenation; the processor counts 0.
    int32_t hyphenation = m_styles ? m_styles->Hyphenation : 0;
    // Values 2 to 4 pass unchanged; 1 and anything out of range become 0, so 5 also means no
    // hyphenation.
    if (hyphenation == 1 || hyphenation < 0 || hyphenation > 4)
        hyphenation = 0;
    m_processor->SetHyphenation(hyphenation);
    m_processor->SetWritingMode(direction);
    m_processor->SetFlags(13);
    m_processor->SetLineFeedMode(m_styles ? m_styles->LineOption : 1);
    return true;
}

int32_t CZemFlowLayout::PreparePieces(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset)
{
    m_glyphs.clear();
    m_lines.clear();
    m_runs.clear();
    m_firstLine = 0;
    // The negated comparisons refuse NaN as well as zero and negative sizes.
    if (!pieces || !(m_width > 0.0) || !(m_height > 0.0) || !(m_zoom > 0.0) || startOffset < 0)
        return -1;
    m_pieces = pieces;
    m_pieceStarts.clear();
    m_pieceStarts.reserve(pieces->size());
    int64_t total = 0;
    for (CQuirReflowItem* piece : *pieces) {
        // Null pieces get an entry too, so an index into m_pieceStarts is also an index into the
        // pieces. Lengths 4, null and 3 give the starts 0, 4 and 4 and a total of 7.
        m_pieceStarts.push_back(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
        if (!piece)
            continue;
        // Outside the font cache's lock, which loading a page takes.
        piece->LoadPageResources(load ? load->Pages : nullptr);
        // A negative length counts as 0, which keeps the starts in ascending order for the binary
        // search in PieceOfCharacter.
        total += std::max(piece->GetLength(), 0);
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// The processor consumes the feeder while it pulls, so the feeder has to be rewound and given the
// current box and style before every run.
void CZemFlowLayout::ResetFeeder(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset)
{
    if (load)
        m_feeder.CurrentStyle = load->CurrentStyle;
    else
        m_feeder.CurrentStyle = DefaultReflowTextStyle();
    m_feeder.FileContext = m_context;
    m_feeder.Pages = load ? load->Pages : nullptr;
    m_feeder.Styles = m_styles;
    m_feeder.Items = pieces;
    m_feeder.NextItem = 0;
    m_feeder.SkipCharacters = startOffset;
    m_feeder.Position = 0;
    m_feeder.FirstOfParagraph = true;
    m_feeder.Resolution = m_resolution;
    m_feeder.Zoom = m_zoom;
    m_feeder.AvailableWidth = m_width;
    m_feeder.AvailableHeight = m_height;
}

int CZemFlowLayout::RunLayout(bool startOfContent, int measureOnly)
{
    CZemFontCache* cache = m_context ? m_context->GetFontCache() : nullptr;
    const uint8_t indentFirst = startOfContent ? 1 : 0;
    if (cache) {
        // The lock covers the whole pull, including the calls back into PullFlowItem. That is why
        // PreparePieces loads page resources beforehand.
        RWLockScope hold(cache->GetLock(), RWLockExclusive);
        return m_processor->LayoutPulledEx(&indentFirst, measureOnly);
    }
    return m_processor->LayoutPulledEx(&indentFirst, measureOnly);
}

// A measuring pass only: the glyph and line lists are empty afterwards, so LayoutRegion must run
// before anything is drawn or hit.
int32_t CZemFlowLayout::LayoutPage(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                                   int32_t* laidOut, bool* pageFull)
{
    if (!laidOut || !pageFull)
        return ZEM_E_INVALID_ARG;
    const int32_t total = PreparePieces(load, pieces, startOffset);
    if (total < 0)
        return ZEM_E_INVALID_ARG;
    // Nothing is left to lay out, for example after the last page. This succeeds without touching
    // the processor.
    if (startOffset >= total) {
        *laidOut = startOffset;
        *pageFull = false;
        return ZEM_OK;
    }
    if (!SetupProcessor(true))
        return ZEM_E_FAIL;
    ResetFeeder(load, pieces, startOffset);
    const int result = RunLayout(startOffset == 0, 1);
    ostral::IStreamBlockLayoutEnumerator* enumerator = m_processor->GetLayoutEnumerator();
    // Results 1 and 2 are both successes; 2 says that the page filled up.
    if ((result != 1 && result != 2) || !enumerator)
        return ZEM_E_FAIL;
    *pageFull = result == 2;
    *laidOut = enumerator->Count();
    return ZEM_OK;
}

int32_t CZemFlowLayout::LayoutRegion(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                                     bool paged, double anchorY)
{
    const int32_t total = PreparePieces(load, pieces, startOffset);
    if (total < 0)
        return ZEM_E_INVALID_ARG;
    if (startOffset >= total)
        return ZEM_OK;
    if (!SetupProcessor(paged))
        return ZEM_E_FAIL;
    // An unpaged layout always starts at the first character, so its line breaks do not depend on
    // startOffset, which then only selects the line to anchor.
    ResetFeeder(load, pieces, paged ? startOffset : 0);
    const int result = RunLayout(!paged || startOffset == 0, 0);
    if (result != 1 && result != 2)
        return ZEM_E_FAIL;
    ReadRecords();
    if (!paged) {
        m_firstLine = 0;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const ZemFlowLine& line = m_lines[i];
            const size_t end = static_cast<size_t>(line.firstGlyph + line.glyphCount);
            if (end > 0 && end <= m_glyphs.size() && m_glyphs[end - 1].number >= startOffset) {
                m_firstLine = static_cast<int32_t>(i);
                break;
            }
        }
        if (!m_lines.empty()) {
            // Puts the top of the selected line at anchorY. With that line at 340 and an anchor of
            // 100 everything moves by -240, so earlier lines may end up at negative positions.
            const double shift = anchorY - m_lines[static_cast<size_t>(m_firstLine)].y0;
            for (ZemFlowGlyph& glyph : m_glyphs) {
                glyph.y += shift;
                glyph.box[1] += shift;
                glyph.box[3] += shift;
            }
            for (ZemFlowLine& line : m_lines) {
                line.y0 += shift;
                line.y1 += shift;
                line.lineEnd.y += shift;
                line.lineEnd.box[1] += shift;
                line.lineEnd.box[3] += shift;
            }
        }
    }
    BuildLineRuns();
    return ZEM_OK;
}

void CZemFlowLayout::ReadRecords()
{
    ostral::IStreamBlockLayoutEnumerator* enumerator = m_processor->GetLayoutEnumerator();
    if (!enumerator)
        return;
    ostral::BlockTransform transform;
    enumerator->GetBlockSummary(&transform);
    m_viewMatrix[0] = transform.a;
    m_viewMatrix[1] = transform.b;
    m_viewMatrix[2] = transform.c;
    m_viewMatrix[3] = transform.d;
    // m_width is the real box width even when SetupProcessor widened the rectangle to 1e12 for
    // unpaged vertical text.
    m_viewMatrix[4] = m_vertical ? m_width : transform.e;
    m_viewMatrix[5] = transform.f;
    std::vector<ZemFlowGlyph> glyphs;
    // The enumerator is read twice, first for all glyphs and then for the lines, and each walk has
    // to start from the beginning.
    enumerator->Reset();
    while (enumerator->NextGlyph()) {
        ostral::FlowGlyph source;
        enumerator->GetGlyph(&source);
        ZemFlowGlyph glyph;
        glyph.number = source.number;
        glyph.kind = source.kind;
        glyph.character = source.character;
        glyph.visible = source.ink != 0;
        if (source.kind == 0) {
            glyph.x = source.x;
            glyph.y = source.y;
        }
        glyph.box[0] = source.boxLeft;
        glyph.box[1] = source.boxTop;
        glyph.box[2] = source.boxRight;
        glyph.box[3] = source.boxBottom;
        glyph.glyphRotation = RotationDegrees(source.orientation);
        glyph.lineRotation = RotationDegrees(source.followsLine);
        glyph.piece = PieceOfCharacter(glyph.number);
        if (m_vertical && source.verticalGlyph > 0)
            glyph.verticalGlyph = static_cast<uint32_t>(source.verticalGlyph);
        glyphs.push_back(glyph);
    }
    enumerator->Reset();
    // The layout counts a glyph it adds at a break (a hyphen, numbered like
    // the character before it) among the line's glyphs: it leaves the glyph
    // records and becomes the line's end glyph, the later records moving
    // down by one, so that each record stands for characters of the text.
    size_t next = 0;
    const int32_t lineCount = enumerator->GetLineCount();
    for (int32_t i = 0; i < lineCount && enumerator->NextLine(); ++i) {
        ostral::FlowLine source;
        enumerator->GetLine(&source);
        ZemFlowLine line;
        line.firstGlyph = static_cast<int32_t>(m_glyphs.size());
        line.x0 = source.start;
        line.x1 = source.end;
        line.y0 = source.top;
        line.y1 = source.bottom;
        line.sharing = std::max(source.linesBeside, 0);
        // Limited to the glyphs read, so a line count larger than the records left cannot index
        // past them.
        const size_t end = std::min(glyphs.size(), next + static_cast<size_t>(std::max(source.glyphCount, 0)));
        for (size_t k = next; k < end; ++k) {
            // A line's first glyph never counts as added. Numbers 5, 6, 7, 7 leave the records 5,
            // 6 and 7, the second 7 becomes the end glyph, and glyphCount is 3 although the layout
            // counted 4.
            const bool added = k > next && glyphs[k].kind == 0 && glyphs[k].number == glyphs[k - 1].number;
            if (!added) {
                m_glyphs.push_back(glyphs[k]);
            } else if (k + 1 == end) {
                line.hasLineEnd = true;
                line.lineEnd = glyphs[k];
            }
        }
        line.glyphCount = static_cast<int32_t>(m_glyphs.size()) - line.firstGlyph;
        next = end;
        m_lines.push_back(line);
    }
    // Records no line holds (a layout without lines) stay in order.
    for (; next < glyphs.size(); ++next)
        m_glyphs.push_back(glyphs[next]);
}

void CZemFlowLayout::BuildLineRuns()
{
    m_runs.clear();
    size_t i = 0;
    while (i < m_lines.size()) {
        const ZemFlowLine& head = m_lines[i];
        ZemFlowLineRun run{head.y0, head.y1, 1};
        size_t j = i + 1;
        const size_t limit = std::min(m_lines.size(), i + 1 + static_cast<size_t>(head.sharing));
        for (; j < limit; ++j) {
            // A line reaching below the head ends the run, so the head's bottom is the bottom of
            // the whole run and only the top has to be widened.
            if (m_lines[j].y1 > head.y1)
                break;
            run.top = std::min(run.top, m_lines[j].y0);
            ++run.lineCount;
        }
        m_runs.push_back(run);
        // j is at least i + 1, so every run holds one line or more and the runs cover all lines in
        // order without gaps.
        i = j;
    }
}

// Returns the line index and, if run is given, the index of its run; both are -1 when no line
// holds the glyph. Counting lines across the runs works only while m_runs was built from the
// current m_lines.
int32_t CZemFlowLayout::RunOfGlyph(int32_t glyph, int32_t* run)
{
    int32_t line = 0;
    int32_t runIndex = 0;
    for (const ZemFlowLineRun& current : m_runs) {
        for (int32_t k = 0; k < current.lineCount; ++k, ++line) {
            const ZemFlowLine& record = m_lines[static_cast<size_t>(line)];
            if (glyph >= record.firstGlyph && glyph < record.firstGlyph + record.glyphCount) {
                if (run)
                    *run = runIndex;
                return line;
            }
        }
        ++runIndex;
    }
    if (run)
        *run = -1;
    return -1;
}
