// Finish of the page text collector: neighbouring fragments of one line are
// joined, first along the reading list, then along the content list.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content/TextCollector.h"

namespace {

// Joins fragments of one line after the glyphs have been collected. For each pair of neighbours
// MeasurePair gives the thickness and gap, a test for the list in hand decides, and JoinLines
// appends the second to the first, with a space if the gap is wide. The surviving line is then
// tried against its next neighbour, so a chain of fragments folds into one. Finish runs this over
// both lists and drops the insertion pointers.
enum class MergePass { Reading, Content };

bool MergeNear(double a, double b) { return std::fabs(a - b) <= 0.0001; }

bool MergeIsVertical(double orientation) { return MergeNear(orientation, 0.25) || MergeNear(orientation, 0.75); }

// minE and maxE are the smaller and larger thickness across the reading axis; gap is the distance
// along it, negative when the lines overlap.
struct MergeGeometry {
    double minE = 0, maxE = 0, gap = 0;
};

MergeGeometry MeasurePair(const CSLTextLine& p, const CSLTextLine& q, MergePass pass)
{
    MergeGeometry g;
    if (MergeIsVertical(p.orientation)) {
        g.minE = std::min(p.x1 - p.x0, q.x1 - q.x0), g.maxE = std::max(p.x1 - p.x0, q.x1 - q.x0);
        g.gap = MergeNear(p.orientation, 0.25) ? q.y0 - p.y1 : p.y0 - q.y1;
    } else {
        g.minE = std::min(p.y1 - p.y0, q.y1 - q.y0), g.maxE = std::max(p.y1 - p.y0, q.y1 - q.y0);
        // The content list follows drawing order, so text at 0.5 is measured leftward there. The
        // reading list orders it left to right like other horizontal text.
        g.gap = pass == MergePass::Content && p.orientation == 0.5 ? p.x0 - q.x1 : q.x0 - p.x1;
    }
    return g;
}

bool ReadingMergeable(const CSLTextLine& p, const CSLTextLine& q, const MergeGeometry& g)
{
    // Sizes may differ by up to half the smaller one: 10 joins 15 but not 16.
    if (p.orientation != q.orientation || std::fabs(p.size - q.size) > std::min(p.size, q.size) / 2)
        return false;
    if (MergeIsVertical(p.orientation))
        return q.x1 > p.x0 && std::fabs(q.x0 - p.x0) < 0.25 * g.minE && 1.25 * g.minE > g.maxE &&
               -0.75 * g.minE < g.gap && g.gap < g.minE;
    // With a smaller height of 10, the larger must stay below 12.5, the lower edges within 2.5 and
    // a positive gap below 10. Overlapping lines join unless the second ends 2.5 or more left of
    // the first's start.
    return p.y0 < q.y1 && std::fabs(q.y0 - p.y0) < 0.25 * g.minE && g.maxE < 1.25 * g.minE &&
           ((g.gap >= 0 && g.gap < g.minE) || (g.gap < 0 && p.x0 - q.x1 < 0.25 * g.minE));
}

bool MergeWithin(double v, double low, double high) { return v >= low && v <= high; }

bool ContentMergeable(const CSLTextLine& p, const CSLTextLine& q, const MergeGeometry& g)
{
    if (p.orientation != q.orientation)
        return false;
    if (MergeIsVertical(p.orientation))
        return (MergeWithin(q.x0, p.x0, p.x1) || MergeWithin(q.x1, p.x0, p.x1)) &&
               std::fabs((q.x0 + q.x1) / 2 - (p.x0 + p.x1) / 2) < 0.25 * g.minE && 1.25 * g.minE > g.maxE &&
               -0.75 * g.minE < g.gap && g.gap < g.minE;
    // Unlike the reading test, this compares middles instead of lower edges, and it sets no lower
    // limit on the gap.
    return (MergeWithin(q.y0, p.y0, p.y1) || MergeWithin(q.y1, p.y0, p.y1)) &&
           std::fabs((q.y0 + q.y1) / 2 - (p.y0 + p.y1) / 2) < 0.25 * g.minE && 1.25 * g.minE > g.maxE &&
           g.gap < g.minE;
}

// Where Q starts on the reading axis.
double MergeStartEdge(const CSLTextLine& q, MergePass pass)
{
    if (MergeIsVertical(q.orientation))
        return MergeNear(q.orientation, 0.25) ? q.y0 : q.y1;
    return pass == MergePass::Content && q.orientation == 0.5 ? q.x1 : q.x0;
}

// Appends Q to P; false (both unchanged) when memory runs out.
bool JoinLines(CSLTextLine* p, const CSLTextLine& q, const MergeGeometry& g, MergePass pass, double collectorSize)
{
    const int32_t lastChar = p->count > 0 ? p->chars[p->count - 1] : 0;
    const int32_t firstChar = q.count > 0 ? q.chars[0] : 0;
    // With a collector size of 10, a gap above 2.2 gets a space. Codes far apart, such as 65 and
    // 28450, are measured against the smaller thickness instead. The 64-bit cast keeps the
    // subtraction from overflowing.
    const double t = std::abs(static_cast<int64_t>(lastChar) - firstChar) <= 16384 ? collectorSize : g.minE;
    const bool space = g.gap > 0.22 * t;
    const int32_t needed = p->count + q.count + (space ? 1 : 0);
    // Rounds up to a multiple of 16, so 17 entries ask for 32. Growing comes before any other
    // change, which leaves P intact on failure.
    if (!GrowTextLine(p, (needed + 15) / 16 * 16))
        return false;
    const double start = MergeStartEdge(q, pass);
    if (space) {
        p->chars[p->count] = 32;
        p->positions[p->count] = start;
        ++p->count;
    } else if (g.gap < 0 && pass == MergePass::Reading && !MergeIsVertical(p->orientation)) {
        if (p->count > 0)
            p->positions[p->count - 1] = q.x0;
    } else if (p->count > 0) {
        // Saved first because the loop overwrites the entries it compares with. Trailing
        // characters that share one end all move to Q's start, which closes the small gap.
        const double last = p->positions[p->count - 1];
        for (int32_t i = p->count - 1; i >= 0 && MergeNear(p->positions[i], last); --i)
            p->positions[i] = start;
    }
    std::copy_n(q.chars, q.count, p->chars + p->count);
    std::copy_n(q.positions, q.count, p->positions + p->count);
    p->count += q.count;
    if (MergeIsVertical(p->orientation)) {
        p->y0 = std::min(p->y0, q.y0), p->y1 = std::max(p->y1, q.y1);
    } else {
        if (pass == MergePass::Content)
            p->x0 = std::min(p->x0, q.x0);
        p->x1 = std::max(p->x1, q.x1);
    }
    return true;
}

}  // namespace

void CSLTextCollector::MergeReading()
{
    for (CSLTextLine* p = readingHead; p != nullptr && p->nextReading != nullptr;) {
        CSLTextLine* q = p->nextReading;
        const MergeGeometry g = MeasurePair(*p, *q, MergePass::Reading);
        if (ReadingMergeable(*p, *q, g) && JoinLines(p, *q, g, MergePass::Reading, size)) {
            p->nextReading = q->nextReading;
            DestroyTextLine(q);
        } else {
            p = q;
        }
    }
}

void CSLTextCollector::MergeContent()
{
    for (CSLTextLine* p = contentHead; p != nullptr && p->nextContent != nullptr;) {
        CSLTextLine* q = p->nextContent;
        const MergeGeometry g = MeasurePair(*p, *q, MergePass::Content);
        if (ContentMergeable(*p, *q, g) && JoinLines(p, *q, g, MergePass::Content, size)) {
            p->nextContent = q->nextContent;
            // IsDuplicate walks back through prevContent from contentTail, so both must stop
            // pointing at Q before it is freed.
            if (q->nextContent != nullptr)
                q->nextContent->prevContent = p;
            else
                contentTail = p;
            DestroyTextLine(q);
        } else {
            p = q;
        }
    }
}

void CSLTextCollector::Finish()
{
    MergeReading();
    MergeContent();
    // The insertion shortcut's lines may have been merged away.
    lastInserted = nullptr;
    // With both pointers null, a line inserted after this is placed by a walk from the head of the
    // list.
    insertHint = nullptr;
}
