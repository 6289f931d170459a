// Text queries of the page text collector: the page text, the text of a
// rectangle, hit tests and selections.
#include <algorithm>
#include <cmath>

#include "content/TextCollector.h"
#include "content/TextPage.h"

namespace {

// Answers text queries over a page's lines by walking the collector's two linked lists: content
// order for the page text, hit tests and drag selections, reading order for rectangles. Drag
// queries turn the drag's direction into two flags that tell on which side of a line a point is
// looked for, and measure the point against each line with them. A drag selection settles a start
// and an end line with character indices, then SelectRange puts them in page order and adds one
// rectangle per non-empty line. Orientations 0, 0.25, 0.5 and 0.75 mean reading rightwards,
// upwards, leftwards and downwards.
struct QueryPoint {
    double x, y;
};

// Which sides of a line a point is looked for on, from the direction of a drag.
struct QueryFlags {
    bool end = false;
    bool far = false;
};

// An axis on which the points differ by at most 0.0001 borrows its answer from the other axis. A
// drag from (10, 50) to (80, 20) goes right and down, so both flags are false and the point is
// looked for before the start of a line or above it. Two equal points give end true and far false.
QueryFlags DragFlags(QueryPoint p1, QueryPoint p2)
{
    QueryFlags f;
    f.end = std::fabs(p1.x - p2.x) <= 0.0001 ? p2.y >= p1.y : p2.x < p1.x;
    f.far = std::fabs(p1.y - p2.y) <= 0.0001 ? p2.x < p1.x : p1.y <= p2.y;
    return f;
}

// Vertical lines read the flags turned a quarter (and negated for downward
// lines); the change stays for the lines tested later.
void RemapFlags(const CSLTextLine& line, QueryFlags* f)
{
    if (!line.IsVertical())
        return;
    // Both old values are saved because each new flag depends on the other's old one: end becomes
    // the old far, and far the negated old end. Two upward lines in a row thus turn false/false
    // into false/true and then true/true, so the outcome depends on the order in which lines are
    // walked.
    const bool end = f->end, far = f->far;
    if (end && far)
        f->end = true, f->far = false;
    else if (!end && far)
        f->end = true, f->far = true;
    else if (end && !far)
        f->end = false, f->far = false;
    else
        f->end = false, f->far = true;
    if (line.orientation == 0.75)
        f->end = !f->end, f->far = !f->far;
}

// A point exactly on an edge is outside, so two lines that touch never both claim it.
bool LineStrictlyInside(const CSLTextLine& line, QueryPoint p)
{
    return p.x > line.x0 && p.x < line.x1 && p.y > line.y0 && p.y < line.y1;
}

// positions[i] is the far edge of character i in reading direction, so the first edge past c names
// the character. With edges 10, 20, 30, c = 15 gives 1, c = 10 also gives 1, and c = 30 gives -1.
// Lines read leftwards or downwards have falling edges, hence the turned comparison.
int32_t LineFirstIndexAt(const CSLTextLine& line, double c)
{
    for (int32_t i = 0; i < line.count; ++i) {
        const double pos = line.positions[i];
        if ((line.orientation == 0 && c < pos) || (line.orientation == 0.5 && c > pos) ||
            (line.orientation == 0.25 && c < pos) || (line.orientation == 0.75 && c > pos))
            return i;
    }
    return -1;
}

int32_t CharIndexAt(const CSLTextLine& line, QueryPoint p)
{
    if (!LineStrictlyInside(line, p))
        return -1;
    return LineFirstIndexAt(line, line.IsVertical() ? p.y : p.x);
}

double LineAxisCoord(const CSLTextLine& line, QueryPoint p) { return line.IsVertical() ? p.y : p.x; }

// Looks only along the line, so it also finds the character level with a point that lies above or
// below the line, where CharIndexAt gives -1.
int32_t CharIndexAtCoord(const CSLTextLine& line, double c)
{
    const bool inside = line.IsVertical() ? c > line.y0 && c < line.y1 : c > line.x0 && c < line.x1;
    return inside ? LineFirstIndexAt(line, c) : -1;
}

double LineThickness(const CSLTextLine& line) { return line.IsVertical() ? line.x1 - line.x0 : line.y1 - line.y0; }

double LineAverageCell(const CSLTextLine& line)
{
    const double extent = line.IsVertical() ? line.y1 - line.y0 : line.x1 - line.x0;
    // An empty line gets 0, which no distance is below, so it can never be matched through its
    // ends.
    return line.count > 0 ? extent / line.count : 0;
}

// The distance before the start edge (end false) or past the end edge, when
// the point lies across the line's band; -1 otherwise.
double BeyondDistance(const CSLTextLine& line, QueryPoint p, bool end)
{
    if (line.IsVertical()) {
        if (p.x < line.x0 || p.x > line.x1)
            return -1;
        // Start and end follow the reading direction: an upward line starts at its bottom edge, a
        // downward one at its top.
        const bool up = line.orientation == 0.25;
        const double startEdge = up ? line.y0 : line.y1, endEdge = up ? line.y1 : line.y0;
        const double d = end ? (up ? p.y - endEdge : endEdge - p.y) : (up ? startEdge - p.y : p.y - startEdge);
        // A point exactly on the edge counts as not beyond, the same as one on the inner side.
        return d > 0 ? d : -1;
    }
    if (p.y < line.y0 || p.y > line.y1)
        return -1;
    const bool left = line.orientation != 0.5;
    const double startEdge = left ? line.x0 : line.x1, endEdge = left ? line.x1 : line.x0;
    const double d = end ? (left ? p.x - endEdge : endEdge - p.x) : (left ? startEdge - p.x : p.x - startEdge);
    return d > 0 ? d : -1;
}

// The distance above or below the line (across its reading direction), when
// the point lies along its extent; -1 otherwise.
double BesideDistance(const CSLTextLine& line, QueryPoint p, bool far)
{
    double d;
    if (line.IsVertical()) {
        if (p.y < line.y0 || p.y > line.y1)
            return -1;
        // far means the side at the foot of the glyphs: right of an upward line, left of a
        // downward one, below a line read rightwards and above one read leftwards.
        const bool right = line.orientation == 0.25 ? far : !far;
        d = right ? p.x - line.x1 : line.x0 - p.x;
    } else {
        if (p.x < line.x0 || p.x > line.x1)
            return -1;
        const bool above = line.orientation == 0.5 ? far : !far;
        d = above ? p.y - line.y1 : line.y0 - p.y;
    }
    return d > 0 ? d : -1;
}

// Corners are taken on the page's axes whatever the orientation: end picks the right edge, far the
// lower one. The point must be strictly outside on both axes, and the distances are added, so 3 to
// the right and 4 below gives 7.
double CornerDistance(const CSLTextLine& line, QueryPoint p, bool end, bool far)
{
    const double cx = end ? line.x1 : line.x0, cy = far ? line.y0 : line.y1;
    const bool outside = (end ? p.x > cx : p.x < cx) && (far ? p.y < cy : p.y > cy);
    return outside ? std::fabs(p.x - cx) + std::fabs(p.y - cy) : -1;
}

// Select needs the kind as well as the hit: only Inside and Beside can name a character.
enum class NearKind { None, Inside, Beyond, Beside, Corner };

struct NearHit {
    NearKind kind = NearKind::None;
    double distance = 0;
};

// The first test of the hit-test order that a point passes within its
// threshold.
NearHit NearLine(const CSLTextLine& line, QueryPoint p, QueryFlags f)
{
    if (CharIndexAt(line, p) != -1)
        return {NearKind::Inside, 0};
    // Limits scale with the line. One 200 wide and 12 high with 40 characters accepts a point less
    // than 5 past its end, less than 6 above or below it, or less than 12 from a corner.
    const double beyond = BeyondDistance(line, p, f.end);
    if (beyond >= 0 && beyond < LineAverageCell(line))
        return {NearKind::Beyond, beyond};
    const double beside = BesideDistance(line, p, f.far);
    if (beside >= 0 && beside < LineThickness(line) / 2)
        return {NearKind::Beside, beside};
    const double corner = CornerDistance(line, p, f.end, f.far);
    if (corner >= 0 && corner < LineThickness(line))
        return {NearKind::Corner, corner};
    return {};
}

bool ShareBand(const CSLTextLine& line, const CSLTextLine& previous)
{
    if (line.y0 > previous.y1 || line.y1 < previous.y0)
        return false;
    // False when the line reaches past the previous one on both sides, and the two then share a
    // band whatever their centres.
    const bool edgeWithin = (line.y0 >= previous.y0 && line.y0 <= previous.y1) ||
                            (line.y1 >= previous.y0 && line.y1 <= previous.y1);
    const double smaller = std::min(line.y1 - line.y0, previous.y1 - previous.y0);
    const double centres = std::fabs((line.y0 + line.y1) / 2 - (previous.y0 + previous.y1) / 2);
    // Otherwise the centres may differ by at most a quarter of the smaller height. Against a
    // previous line at 100..112, one at 104..110 is 1 off with 1.5 allowed and shares the band;
    // one at 108..120 is 8 off with 3 allowed and does not.
    return !(edgeWithin && centres > smaller / 4);
}

const CSLTextLine* LastContentLine(const CSLTextLine* head)
{
    const CSLTextLine* line = head;
    while (line != nullptr && line->nextContent != nullptr)
        line = line->nextContent;
    return line;
}

// Stands in for the edge before character 0, which has no entry in positions.
double StartEdgeOf(const CSLTextLine& line)
{
    if (line.orientation == 0.5)
        return line.x1;
    if (line.orientation == 0.25)
        return line.y0;
    if (line.orientation == 0.75)
        return line.y1;
    return line.x0;
}

// The rectangle of characters start..end of a line, as a selection range sets it.
void RangeRect(const CSLTextLine& line, int32_t start, int32_t end, bool first, bool last, CHULTextRect* rect)
{
    rect->orientation = line.orientation;
    rect->x0 = line.x0, rect->y0 = line.y0, rect->x1 = line.x1, rect->y1 = line.y1;
    // Both indices must lie within the line's characters; SelectRange clamps them before calling.
    const double s = start > 0 ? line.positions[start - 1] : StartEdgeOf(line);
    const double e = line.positions[end];
    if (first && last) {
        if (line.IsVertical())
            rect->y0 = s, rect->y1 = e;
        else
            rect->x0 = s, rect->x1 = e;
        return;
    }
    // In a selection over several lines the first is cut only at its start and the last only at
    // its end; lines between keep their full box. The pointers pick the side by reading direction.
    double* startEdge = line.orientation == 0.5 ? &rect->x1 : line.orientation == 0.25 ? &rect->y0
                       : line.orientation == 0.75 ? &rect->y1 : &rect->x0;
    double* endEdge = line.orientation == 0.5 ? &rect->x0 : line.orientation == 0.25 ? &rect->y1
                     : line.orientation == 0.75 ? &rect->y0 : &rect->x1;
    if (first)
        *startEdge = s;
    if (last)
        *endEdge = e;
}

}  // namespace

std::u16string CSLTextCollector::GetPageText(bool withBreaks) const
{
    std::u16string text;
    // The first content line alone decides whether the page can get breaks at all.
    const bool horizontal = contentHead != nullptr && !contentHead->IsVertical();
    for (const CSLTextLine* line = contentHead; line != nullptr; line = line->nextContent) {
        if (withBreaks && horizontal && line->prevContent != nullptr && !ShareBand(*line, *line->prevContent))
            text += u"\r\n";
        AppendTextValues(line->chars, line->count, text);
    }
    return text;
}

// The page's y runs upwards: lines whose middle lies above highY are passed
// over and the walk ends at the first line whose middle is at or below lowY.
std::u16string CSLTextCollector::GetTextInRect(double left, double lowY, double right, double highY) const
{
    std::u16string text;
    bool anyPiece = false, anyBreak = false;
    double previousEnd = 0;
    const CSLTextLine* previous = nullptr;
    for (const CSLTextLine* line = readingHead; line != nullptr; line = line->nextReading) {
        const double middle = (line->y0 + line->y1) / 2;
        // Stopping here gives the whole text only while the reading list runs from the top of the
        // page down.
        if (middle <= lowY)
            break;
        // Lines that merely touch the rectangle's side are left out, and empty ones must be, since
        // positions is read below.
        if (middle > highY || !(line->x0 < right && left < line->x1) || line->count == 0)
            continue;
        auto charMiddle = [line](int32_t i) {
            return ((i > 0 ? line->positions[i - 1] : line->x0) + line->positions[i]) / 2;
        };
        // A character belongs to the rectangle by its middle. For a line from 100 with edges 110,
        // 120, 130 the middles are 105, 115 and 125, so a rectangle from 112 to 122 takes only the
        // second character.
        int32_t first = 0;
        while (first < line->count && charMiddle(first) < left)
            ++first;
        if (first == line->count)
            continue;
        int32_t last = line->count - 1;
        // Stopping at first means at least one character is taken from here on.
        while (last > first && charMiddle(last) > right)
            --last;
        const double startEdge = first > 0 ? line->positions[first - 1] : line->x0;
        if (anyPiece) {
            // A piece that starts left of where the previous one ended, or lies wholly below it,
            // begins a new row. After a piece ending at 180, one starting at 240 at the same
            // height is joined with four spaces, one starting at 72 gets a break.
            if (previousEnd > startEdge || previous->y0 > line->y1) {
                text += u"\r\n";
                anyBreak = true;
            } else {
                text += u"    ";
            }
        }
        AppendTextValues(line->chars + first, last - first + 1, text);
        previousEnd = line->positions[last];
        previous = line;
        anyPiece = true;
    }
    // Text of a single row gets no closing break.
    if (anyBreak)
        text += u"\r\n";
    return text;
}

bool CSLTextCollector::HitTestPoint(double x, double y) const
{
    for (const CSLTextLine* line = contentHead; line != nullptr; line = line->nextContent)
        if (LineStrictlyInside(*line, {x, y}))
            return true;
    return false;
}

bool CSLTextCollector::HitTestRect(double x0, double y0, double x1, double y1) const
{
    QueryFlags f = DragFlags({x0, y0}, {x1, y1});
    for (const CSLTextLine* line = contentHead; line != nullptr; line = line->nextContent) {
        // The flags are carried from line to line, so this must run for each line before its test,
        // in list order.
        RemapFlags(*line, &f);
        if (NearLine(*line, {x0, y0}, f).kind != NearKind::None)
            return true;
    }
    return false;
}

CHULTextRects* CSLTextCollector::Select(double x0, double y0, double x1, double y1, int32_t mode)
{
    if (mode != 1)
        return SelectRect(x0, y0, x1, y1);
    const QueryPoint p1{x0, y0}, p2{x1, y1};
    QueryFlags f = DragFlags(p1, p2);

    const CSLTextLine* start = nullptr;
    int32_t startIndex = -1;
    // Lines containing the point are tried over the whole page first; otherwise an earlier line
    // that is merely near would win.
    for (const CSLTextLine* line = contentHead; line != nullptr && start == nullptr; line = line->nextContent)
        if ((startIndex = CharIndexAt(*line, p1)) != -1)
            start = line;
    for (const CSLTextLine* line = contentHead; line != nullptr && start == nullptr; line = line->nextContent) {
        RemapFlags(*line, &f);
        const NearHit hit = NearLine(*line, p1, f);
        if (hit.kind == NearKind::None)
            continue;
        start = line;
        // Past an end or at a corner no character is level with the point, so -1 stays and
        // SelectRange replaces it.
        startIndex = hit.kind == NearKind::Beside ? CharIndexAtCoord(*line, LineAxisCoord(*line, p1)) : -1;
    }
    // With no line near, the drag starts from an end of the page: the last line when far is set,
    // else the first.
    if (start == nullptr)
        start = f.far ? LastContentLine(contentHead) : contentHead;
    // Reached only when the page has no lines; the caller gets an empty list rather than null.
    if (start == nullptr)
        return NewResults();

    // The end point is looked for on the opposite sides. The flags are negated as the walk above
    // left them, turns for vertical lines included.
    f.end = !f.end, f.far = !f.far;
    const CSLTextLine* end = nullptr;
    int32_t endIndex = -1;
    for (const CSLTextLine* line = contentHead; line != nullptr && end == nullptr; line = line->nextContent)
        if ((endIndex = CharIndexAt(*line, p2)) != -1)
            end = line;
    double bestBeside = 100000, bestCorner = 100000;
    const CSLTextLine* candidate = nullptr;
    int32_t candidateIndex = -1;
    for (const CSLTextLine* line = contentHead; line != nullptr && end == nullptr; line = line->nextContent) {
        RemapFlags(*line, &f);
        const double beyond = BeyondDistance(*line, p2, f.end);
        if (beyond >= 0 && beyond < LineAverageCell(*line)) {
            end = line, endIndex = -1;
            break;
        }
        const double beside = BesideDistance(*line, p2, f.far);
        if (beside >= 0 && beside < LineThickness(*line) / 2) {
            end = line, endIndex = CharIndexAtCoord(*line, LineAxisCoord(*line, p2));
            break;
        }
        // A candidate must beat both best distances so far: with a beside distance of 20
        // remembered, a corner at 15 replaces it and one at 25 does not.
        if (beside >= 0 && beside < bestBeside && beside < bestCorner) {
            candidate = line, candidateIndex = CharIndexAtCoord(*line, LineAxisCoord(*line, p2));
            bestBeside = beside;
        }
        const double corner = CornerDistance(*line, p2, f.end, f.far);
        if (corner >= 0 && corner < bestBeside && corner < bestCorner) {
            candidate = line, candidateIndex = -1;
            bestCorner = corner;
        }
    }
    if (end == nullptr)
        end = candidate, endIndex = candidateIndex;
    // With no candidate either, the selection runs to the last character of the last line, unless
    // that line proves to be the start of the range.
    if (end == nullptr)
        end = LastContentLine(contentHead), endIndex = -1;
    return SelectRange(start, startIndex, end, endIndex);
}

CHULTextRects* CSLTextCollector::SelectRange(const CSLTextLine* first, int32_t firstIndex, const CSLTextLine* last,
                                             int32_t lastIndex)
{
    CHULTextRects* rects = NewResults();
    if (first == nullptr || last == nullptr)
        return rects;
    bool swapped = false;
    // Indices decide the order only within one line, where -1 as the last index means the line's
    // end and not a place before the first. Otherwise the line met first in content order starts
    // the range.
    if (first != last || lastIndex >= firstIndex || lastIndex == -1) {
        for (const CSLTextLine* line = contentHead; line != nullptr; line = line->nextContent) {
            if (line == first)
                break;
            if (line == last) {
                swapped = true;
                break;
            }
        }
    } else {
        swapped = true;
    }
    int32_t startIndex, endIndex;
    if (swapped) {
        // On one line, indices 7 and 3 become the range 3..7, so dragging backwards selects the
        // same characters.
        std::swap(first, last);
        startIndex = lastIndex < 0 ? 0 : lastIndex;
        endIndex = firstIndex < 0 ? 0 : firstIndex;
    } else {
        startIndex = firstIndex < 0 ? 0 : firstIndex;
        endIndex = lastIndex < 0 ? last->count - 1 : lastIndex;
    }
    for (const CSLTextLine* line = first; line != nullptr; line = line->nextContent) {
        const bool isFirst = line == first, isLast = line == last;
        // An empty line adds no rectangle but can still end the walk. The test also keeps the
        // upper bound of clamp from falling below 0.
        if (line->count > 0) {
            const int32_t from = isFirst ? std::clamp(startIndex, 0, line->count - 1) : 0;
            int32_t to = isLast ? std::clamp(endIndex, 0, line->count - 1) : line->count - 1;
            if (to < from)
                to = from;
            CHULTextRect* rect = rects->Add();
            RangeRect(*line, from, to, isFirst, isLast, rect);
            // A new rectangle's text is a single space, which must go before the characters are
            // appended.
            rect->text.clear();
            AppendTextValues(line->chars + from, to - from + 1, rect->text);
        }
        if (isLast)
            break;
    }
    return rects;
}

CHULTextRects* CSLTextCollector::SelectRect(double x0, double y0, double x1, double y1)
{
    CHULTextRects* rects = NewResults();
    // The corners may come in any order. Unlike GetTextInRect, lines that only touch the rectangle
    // are considered.
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double high = std::max(y0, y1), low = std::min(y0, y1);
    for (const CSLTextLine* line = readingHead; line != nullptr; line = line->nextReading) {
        if (!(line->x1 >= left && line->x0 <= right && line->y0 <= high && line->y1 >= low) || line->count == 0)
            continue;
        const QueryPoint topLeft{left, high}, bottomRight{right, low};
        int32_t first = CharIndexAt(*line, topLeft);
        // When the upper left corner is neither in the line nor beside it, the range starts at the
        // line's first character; an upward line has its last character at the top, so that one is
        // taken.
        if (first == -1)
            first = BesideDistance(*line, topLeft, false) >= 0 ? CharIndexAtCoord(*line, LineAxisCoord(*line, topLeft))
                    : line->orientation == 0.25                ? line->count - 1
                                                               : 0;
        int32_t second = CharIndexAt(*line, bottomRight);
        // The lower right corner mirrors this, looking from the foot side and falling back to the
        // other end of the line.
        if (second == -1)
            second = BesideDistance(*line, bottomRight, true) >= 0
                         ? CharIndexAtCoord(*line, LineAxisCoord(*line, bottomRight))
                     : line->orientation == 0.25 ? 0
                                                 : line->count - 1;
        // A corner beside the line can still miss every character, for instance when exactly level
        // with the line's edge; such a line is skipped.
        if (first == -1 || second == -1)
            continue;
        // Lines read leftwards or upwards meet the two corners in reverse order, and the range
        // below needs first to be the smaller index.
        if (second < first)
            std::swap(first, second);
        CHULTextRect* rect = rects->Add();
        rect->text.clear();
        AppendTextValues(line->chars + first, second - first + 1, rect->text);
        if (line->IsVertical()) {
            rect->x0 = line->x0, rect->x1 = line->x1;
            rect->y0 = first > 0 ? line->positions[first - 1] : StartEdgeOf(*line);
            rect->y1 = line->positions[second];
        } else {
            double s = first > 0 ? line->positions[first - 1] : line->x0;
            double e = line->positions[second];
            // Lines marked reversed take their closing edge from the next character's position, or
            // from x1 after the last character.
            if (line->reversed) {
                if (first == 0)
                    s = std::min(line->x0, line->positions[0]);
                e = second + 1 < line->count ? line->positions[second + 1] : line->x1;
            }
            rect->x0 = s, rect->y0 = line->y0, rect->x1 = e, rect->y1 = line->y1;
        }
    }
    return rects;
}
