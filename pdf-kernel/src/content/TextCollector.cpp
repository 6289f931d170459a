// Line building of the page text collector: runs, glyphs, the duplicate test
// of overprinted text and the two line lists.
#include "content/TextCollector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "content/GraphicsState.h"
#include "content/TextObject.h"
#include "content/TextPage.h"
#include "hul/PdfFont.h"
#include "hul/PdfGeometry.h"

// Groups positioned glyphs into lines and files each finished line twice. BeginRun opens the line
// in current. AddGlyphs starts a new one at a wide gap, drops glyphs that recent lines already
// hold and appends the rest. EndRun puts a copy at the tail of the content list and the line
// itself into the reading list. The lists share no line, so each can be merged and freed alone.
// Glyphs that arrive with no run open are ignored.
CSLTextLine* NewTextLine(double size)
{
    CSLTextLine* line = new (std::nothrow) CSLTextLine;
    if (line != nullptr)
        line->size = size;
    return line;
}

CSLTextLine* CopyTextLine(const CSLTextLine& line)
{
    CSLTextLine* copy = new (std::nothrow) CSLTextLine(line);
    if (copy == nullptr)
        return nullptr;
    // The copy constructor took the source's array pointers. They are cleared before GrowTextLine,
    // so that realloc allocates new arrays instead of moving the source's.
    copy->chars = nullptr;
    copy->positions = nullptr;
    copy->capacity = 0;
    copy->count = 0;
    copy->reversed = 0;
    if (!GrowTextLine(copy, line.capacity)) {
        delete copy;
        return nullptr;
    }
    if (line.count > 0) {
        std::memcpy(copy->chars, line.chars, sizeof(int32_t) * line.count);
        std::memcpy(copy->positions, line.positions, sizeof(double) * line.count);
    }
    copy->count = line.count;
    return copy;
}

void DestroyTextLine(CSLTextLine* line)
{
    if (line == nullptr)
        return;
    std::free(line->chars);
    std::free(line->positions);
    delete line;
}

bool GrowTextLine(CSLTextLine* line, int32_t capacity)
{
    if (capacity <= line->capacity)
        return true;
    auto* chars = static_cast<int32_t*>(std::realloc(line->chars, sizeof(int32_t) * capacity));
    if (chars == nullptr)
        return false;
    // Stored at once, because realloc may have freed the old block. If the second realloc fails,
    // capacity keeps its old value, which both arrays still hold.
    line->chars = chars;
    auto* positions = static_cast<double*>(std::realloc(line->positions, sizeof(double) * capacity));
    if (positions == nullptr)
        return false;
    line->positions = positions;
    line->capacity = capacity;
    return true;
}

double StateFontHeight(const CSLState* state)
{
    if (state == nullptr)
        return 0;
    double dx = 0, dy = 0;
    state->TransformVector(0, state->fontSize, &dx, &dy);
    return std::hypot(dx, dy);
}

// Fonts drawn by glyph procedures scale by the text-space width of code 1
// (its Widths entry through FontMatrix); a font without one keeps the size.
double TextObjectCaptureSize(const CSLTextObject* text, const CSLState* state)
{
    if (text == nullptr || state == nullptr)
        return StateFontHeight(state);
    double size = text->GetTransformedFontSize(state);
    const CPDFFont* font = text->GetFont();
    if (text->runsGlyphProcs && font != nullptr) {
        // A width of 500 under a matrix scale of 0.001 gives 0.5 and halves the size. A zero,
        // infinite or NaN product leaves the size alone.
        const double width = std::fabs(font->GetWidth(1) * font->GetFontMatrix()[0]);
        if (width > 0 && std::isfinite(width))
            size *= width;
    }
    return size;
}

namespace {

// The box of a line from its first glyph (s: the line's size).
void InitLineBox(CSLTextLine* line, double x, double y, double dx, double dy)
{
    // The box is provisional: it gives IsDuplicate something to compare before AppendChar moves an
    // edge to the glyph's end. Size 10 at (100, 200) moving right spans x 100 to 109.5 and y 196.5
    // to 209.5.
    const double s = line->size;
    if (dy > 0.001) {
        line->x0 = x - 0.95 * s, line->x1 = x + 0.35 * s, line->y0 = y, line->y1 = y + 0.95 * s;
    } else if (dy < -0.001) {
        line->x0 = x, line->x1 = x + 0.95 * s, line->y0 = y, line->y1 = y + 0.95 * s;
    } else if (dx < -0.001) {
        line->x0 = x, line->x1 = x + 0.95 * s, line->y0 = y - 0.95 * s, line->y1 = y;
    } else {
        line->x0 = x, line->x1 = x + 0.95 * s, line->y0 = y - 0.35 * s, line->y1 = y + 0.95 * s;
    }
}

bool BreaksLine(const CSLTextLine& line, double x, double y, double h)
{
    if (line.count == 0)
        return false;
    const double last = line.positions[line.count - 1];
    if (line.orientation == 0.25) {
        const double limit = 0.1 * (line.x1 - line.x0);
        if (line.y0 >= y && last == line.y1)
            return line.y0 - (y + h) > limit;
        return (y - last) - std::fabs(h) > limit;
    }
    if (line.orientation == 0.75) {
        const double limit = 0.1 * (line.x1 - line.x0);
        if (y >= line.y1 && last == line.y0)
            return (y + h) - line.y1 > limit;
        return last - (y + std::fabs(h)) > limit;
    }
    return x - last > 0.1 * (line.y1 - line.y0);
}

// The cell of character k of a finished line, as (left, top, right, bottom):
// one average cell back from its end position along the reading axis, the
// line's box across it.
void FinishedCell(const CSLTextLine& line, int32_t k, double cell[4])
{
    // Four characters over x 0 to 40 give cells 10 wide, so position 20 gives 10 to 20. Downward
    // text ends at the low edge of a cell, so there the cell extends up from the position.
    const double pos = line.positions[k];
    if (line.IsVertical()) {
        const double width = (line.y1 - line.y0) / line.count;
        const double low = line.orientation == 0.75 ? pos : pos - width;
        cell[0] = line.x0, cell[1] = low + width, cell[2] = line.x1, cell[3] = low;
    } else {
        const double width = (line.x1 - line.x0) / line.count;
        cell[0] = pos - width, cell[1] = line.y1, cell[2] = pos, cell[3] = line.y0;
    }
}

void DestroyLineList(CSLTextLine* head, CSLTextLine* CSLTextLine::*link)
{
    while (head != nullptr) {
        CSLTextLine* next = head->*link;
        DestroyTextLine(head);
        head = next;
    }
}

}  // namespace

CSLTextCollector::~CSLTextCollector() { Clear(); }

void CSLTextCollector::BeginRun(CSLState* state, CSLTextObject* text)
{
    // A run opened inside another only raises depth. Its glyphs join the outer line, and the
    // matching EndRun lowers depth instead of closing that line.
    if (current != nullptr) {
        ++depth;
        return;
    }
    textObject = text;
    size = text != nullptr ? TextObjectCaptureSize(text, state) : StateFontHeight(state);
    current = NewTextLine(size);
}

// The new glyph's cell starts at its origin and runs one cell of the current
// line (its width over count + 1) in the direction of its advance.
bool CSLTextCollector::IsDuplicate(int32_t code, double x, double y, double dx, double dy) const
{
    const CSLTextLine& line = *current;
    const double box[4] = {line.x0, line.y1, line.x1, line.y0};
    double cell[4];
    if (std::fabs(dy) > 0.001) {
        // The divisor counts the new glyph too, which keeps it above zero while the line is empty.
        const double width = (line.y1 - line.y0) / (line.count + 1);
        const double low = dy > 0 ? y : y - width;
        cell[0] = line.x0, cell[1] = low + width, cell[2] = line.x1, cell[3] = low;
    } else {
        const double width = (line.x1 - line.x0) / (line.count + 1);
        const double left = dx < -0.001 ? x - width : x;
        cell[0] = left, cell[1] = line.y1, cell[2] = left + width, cell[3] = line.y0;
    }
    bool duplicate = false;
    int32_t looked = 0;
    // Searches finished lines, newest first, and stops after ten, counting those whose box does
    // not meet this one. The open line is not in the list yet, so a letter repeated within it is
    // not compared with itself.
    for (const CSLTextLine* other = contentTail; other != nullptr && looked < 10;
         other = other->prevContent, ++looked) {
        const double otherBox[4] = {other->x0, other->y1, other->x1, other->y0};
        if (!PdfBoxesIntersect(box, otherBox))
            continue;
        for (int32_t k = 0; k < other->count; ++k) {
            if (other->chars[k] != code)
                continue;
            double otherCell[4];
            FinishedCell(*other, k, otherCell);
            duplicate = PdfCellsOverlap(cell, otherCell);
        }
    }
    return duplicate;
}

void CSLTextCollector::AppendChar(CSLState* state, double x, double y, double dx, double dy, int32_t code)
{
    CSLTextLine& line = *current;
    if (line.count == line.capacity && !GrowTextLine(&line, line.capacity + 16))
        return;
    line.chars[line.count] = code;
    double position;
    if (dy > 0.001) {
        // A glyph below the bottom edge shows that the text runs downward although each advance
        // points up. A single earlier glyph was stored with its top as its end, so it is switched
        // to the bottom edge before y0 is overwritten.
        if (line.count > 0 && y < line.y0) {
            if (line.count == 1 && line.orientation == 0.25)
                line.positions[0] = line.y0;
            position = y, line.y0 = y, line.orientation = 0.75;
        } else {
            position = y + dy, line.y1 = y + dy, line.orientation = 0.25;
        }
    } else if (dy < -0.001) {
        if (line.count > 0 && y > line.y1) {
            if (line.count == 1 && line.orientation == 0.75)
                line.positions[0] = line.y1;
            position = y, line.y1 = y, line.orientation = 0.25;
        } else {
            // At an angle of 90 the advance gives the end. Otherwise the end lies 0.15 of the size
            // below the origin, 1.5 for size 10, whatever the advance.
            const bool quarterTurn = state != nullptr && state->GetAngle() == 90;
            position = quarterTurn ? y + dy : y - 0.15 * line.size;
            line.y0 = position, line.orientation = 0.75;
        }
    } else if (dx < -0.001) {
        line.reversed = 1;
        position = x, line.x0 = x, line.orientation = 0.5;
    } else {
        line.reversed = 0;
        // Zero advances land here too, and the orientation stays as it was. A glyph at 100 with
        // advance 6 ends at 106.
        position = x + dx, line.x1 = x + dx;
    }
    line.positions[line.count] = position;
    ++line.count;
}

void CSLTextCollector::AddGlyphs(CSLState* state, double x, double y, double w, double h, double, double,
                                 const int32_t* codes, int32_t n)
{
    if (current == nullptr)
        return;
    if (codes == nullptr || n < 0)
        n = 0;
    if (n > 8)
        n = 8;
    if (BreaksLine(*current, x, y, h)) {
        // BeginRun opens the next line with the same text object and leaves current null when
        // memory runs out. In a nested run the pair only lowers and raises depth, so the outer
        // line goes on.
        EndRun();
        BeginRun(state, textObject);
        if (current == nullptr)
            return;
    }
    double dx = w, dy = h;
    if (state != nullptr)
        state->TransformVector(w, h, &dx, &dy);
    // The codes share the advance: three codes over 9 units sit at x, x + 3 and x + 6.
    if (n > 0)
        dx /= n, dy /= n;
    for (int32_t i = 0; i < n; ++i) {
        const double px = x + i * dx, py = y + i * dy;
        // Tested for each code, because a dropped duplicate leaves the line empty and the next
        // glyph must set the box afresh. IsDuplicate reads that box, so this comes first.
        if (current->count == 0)
            InitLineBox(current, px, py, dx, dy);
        if (IsDuplicate(codes[i], px, py, dx, dy))
            continue;
        AppendChar(state, px, py, dx, dy, codes[i]);
    }
}

// Lines earlier in reading order than the new line: above it, or on its band
// and not past its end.
static bool PrecedesInReading(const CSLTextLine& p, const CSLTextLine& line)
{
    const double w = line.x1 - line.x0, h = line.y1 - line.y0;
    if (line.orientation == 0.25)
        return p.x1 >= line.x0 + 0.5 * w && (p.x0 >= line.x0 + 0.2 * w || p.y0 <= line.y1);
    if (line.orientation == 0.75)
        return p.x0 <= line.x0 + 0.5 * w && (p.x1 <= line.x0 + 0.8 * w || p.y1 >= line.y0);
    // For a line with y from 100 to 110, a box from 108 to 118 lies above 102 and precedes it at
    // any x. One from 101 to 111 shares the band and precedes it only if it starts no later than
    // the line's right edge.
    return p.y1 >= line.y0 + 0.5 * h && (p.y0 >= line.y0 + 0.2 * h || p.x0 <= line.x1);
}

// The line goes between lastInserted and insertHint when it falls there, else
// before the first line that does not precede it.
void CSLTextCollector::InsertReading(CSLTextLine* line)
{
    // insertHint is the line that follows lastInserted, so text arriving in reading order needs no
    // walk from the head. A null lastInserted with a filled list, as after Finish, forces the
    // walk.
    const bool afterLast = lastInserted != nullptr ? PrecedesInReading(*lastInserted, *line) : readingHead == nullptr;
    CSLTextLine* before = lastInserted;
    CSLTextLine* at = insertHint;
    if (!afterLast || (insertHint != nullptr && PrecedesInReading(*insertHint, *line))) {
        before = nullptr;
        at = readingHead;
        while (at != nullptr && PrecedesInReading(*at, *line))
            before = at, at = at->nextReading;
        insertHint = at;
    }
    line->nextReading = at;
    if (before != nullptr)
        before->nextReading = line;
    else
        readingHead = line;
    lastInserted = line;
}

void CSLTextCollector::EndRun()
{
    if (depth >= 1) {
        --depth;
        return;
    }
    CSLTextLine* line = current;
    current = nullptr;
    if (line == nullptr)
        return;
    if (line->count == 0) {
        DestroyTextLine(line);
        return;
    }
    // Merging changes lines differently in the two lists, and each list frees its own. If the copy
    // fails, the line still enters the reading list.
    if (CSLTextLine* copy = CopyTextLine(*line)) {
        copy->nextReading = nullptr;
        copy->nextContent = nullptr;
        copy->prevContent = contentTail;
        if (contentTail != nullptr)
            contentTail->nextContent = copy;
        else
            contentHead = copy;
        contentTail = copy;
    }
    InsertReading(line);
}

void CSLTextCollector::Clear()
{
    DestroyTextLine(current);
    current = nullptr;
    depth = 0;
    DestroyLineList(readingHead, &CSLTextLine::nextReading);
    DestroyLineList(contentHead, &CSLTextLine::nextContent);
    delete results;
    results = nullptr;
    // These would otherwise point at freed lines, and IsDuplicate starts its walk at contentTail.
    readingHead = contentHead = lastInserted = insertHint = contentTail = nullptr;
}

CHULTextRects* CSLTextCollector::NewResults()
{
    delete results;
    results = new CHULTextRects;
    return results;
}
