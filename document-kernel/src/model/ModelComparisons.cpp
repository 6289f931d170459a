// The comparisons of spans, page areas and text positions, the scaling of
// metric records and the walk over a time line's entries.
#include <algorithm>
#include <cmath>

#include "model/QuirDocModel.h"
#include "zem/ZemResult.h"

// Compares spans, text positions and page areas, scales metric records and walks the entries of a
// time line. Spans are close when their starts differ by less than half the shorter extent, or
// when they overlap by more than that half.
bool SpansClose(const CQuirSpan& a, const CQuirSpan& b)
{
    double half = std::min(a.extent, b.extent) * 0.5;
    if (std::fabs(b.start - a.start) < half)
        return true;
    // Spans 0 to 20 and 8 to 18 give a half of 5: the starts are 8 apart, but the overlap of 10
    // makes them close.
    double overlap = std::min(a.start + a.extent, b.start + b.extent) - std::max(a.start, b.start);
    return overlap > half;
}

bool PositionLess(const CQuirTextPosition& a, const CQuirTextPosition& b)
{
    return a.index < b.index || (a.index == b.index && a.offset < b.offset);
}

void ScaleMetrics(double metrics[8], double sx, double sy)
{
    for (int i : {0, 2, 4, 5})
        metrics[i] *= sx;
    for (int i : {1, 3, 6, 7})
        metrics[i] *= sy;
}

namespace {

bool BoxesClose(const CGeoRect& a, const CGeoRect& b)
{
    if (&a == &b)
        return true;
    constexpr double kTolerance = 0.0001;
    return std::fabs(a.left - b.left) <= kTolerance && std::fabs(a.top - b.top) <= kTolerance &&
           std::fabs(a.right - b.right) <= kTolerance && std::fabs(a.bottom - b.bottom) <= kTolerance;
}

}  // namespace

bool PageAreasEqual(const CQuirPageArea& a, const CQuirPageArea& b)
{
    return &a == &b || (BoxesClose(a.PhysicalBox, b.PhysicalBox) && BoxesClose(a.ApplicationBox, b.ApplicationBox) &&
                        BoxesClose(a.ContentBox, b.ContentBox) && BoxesClose(a.BleedBox, b.BleedBox));
}

int32_t CQuirTimeLine::Walk(CQuirTimeLineFirst& first, CQuirTimeLineCurrent& current, int32_t fromID,
                            int32_t toID) const
{
    // An ID of 0 never names an entry here, so it fails before either output is touched.
    if (fromID == 0 || toID == 0)
        return ZEM_E_FAIL;
    auto from = std::find_if(Entries.begin(), Entries.end(),
                             [fromID](const CQuirTimeLineEntry& entry) { return entry.ID == fromID; });
    if (from == Entries.end())
        return ZEM_E_FAIL;
    first.Start = from->Start;
    std::copy(std::begin(from->Words), std::end(from->Words), first.Words);
    current = {from->Start, from->Value, from->Present, from->Word};
    // Starts at the first entry again, which simply takes its own values. The order of the entries
    // matters: if toID comes before fromID, the walk runs to the end and fails with the outputs
    // already changed.
    for (auto it = from; it != Entries.end(); ++it) {
        const CQuirTimeLineEntry& entry = *it;
        bool take = false;
        if (entry.Start > current.Start) {
            current.Start = entry.Start;
            take = true;
        } else {
            // Without a later start, an entry replaces the current one if it is present, or if its
            // Present matches and its value is at least as large.
            take = entry.Present != 0 || (entry.Present == current.Present && entry.Value >= current.Value);
        }
        if (take) {
            current.Value = entry.Value;
            current.Present = entry.Present;
            current.Word = entry.Word;
        }
        if (entry.ID == toID)
            return ZEM_OK;
    }
    return ZEM_E_FAIL;
}
