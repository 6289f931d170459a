/*
 * Answers questions about a text unit: its font and switches, its runs, kerning marks, glyph
 * positions and the character under a point. CTextQueryView keeps only a pointer to the unit,
 * which in turn owns the view, so run data is read from the unit at the time of each call. The run
 * and kerning queries first have the runs built, then measured, and only then read the list. Hit
 * testing maps the point back to document units in HitTestTextUnit and tries the runs in order
 * with HitTestRun.
 */
#include "text/TextQuery.h"

#include <algorithm>
#include <new>

#include "base/FloatMatrix.h"
#include "model/QuirGraphics.h"
#include "fonts/FontCache.h"
#include "parts/FileContext.h"
#include "text/TextLayout.h"
#include "text/TextRuns.h"
#include "zem/ZemResult.h"

namespace {

class CTextQueryView final : public IQuirTextQuery {
public:
    explicit CTextQueryView(CQuirTextUnit* unit) : m_unit(unit) {}
    void* CastTo(int32_t id) override { return m_unit->CastTo(id); }
    // The unit's Font resource as the font cache registered it; null
    // without a cache or such a font.
    IQuirObject* GetFont() override
    {
        CQuirFileContext* context = m_unit->GetFileContext();
        CZemFontCache* cache = context ? context->GetFontCache() : nullptr;
        CQuirFont* font = cache ? cache->FindFontResource(m_unit->Font) : nullptr;
        return font ? static_cast<IQuirObject*>(static_cast<IQuirFont*>(font)) : nullptr;
    }
    double GetSize() override { return m_unit->Size; }
    bool GetStroke() override { return m_unit->Stroke != 0; }
    bool GetFill() override { return m_unit->Fill != 0; }
    int32_t GetReadDirection() override { return m_unit->ReadDirection; }
    int32_t GetCharDirection() override { return m_unit->CharDirection; }
    double GetHScale() override { return m_unit->HScale; }
    int32_t HitTest(double x, double y, const float* transform, int32_t* run, int32_t* character) override
    {
        int32_t r = -1, c = -1;
        if (transform) {
            const CFloatMatrix m(transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]);
            HitTestTextUnit(*m_unit, x, y, &m, r, c);
        } else {
            HitTestTextUnit(*m_unit, x, y, nullptr, r, c);
        }
        if (run)
            *run = r;
        if (character)
            *character = c;
        // A miss is still ZEM_OK; the caller tells it by the -1 left in both outputs.
        return ZEM_OK;
    }
    int32_t GetRunCount() override
    {
        Runs();
        return m_unit->RunCount;
    }
    int32_t GetRun(int32_t index, TextRunInfo* info) override
    {
        Runs();
        EnsureMeasured(*m_unit);
        TextRun* run = TextRunAt(*m_unit, index);
        if (!run || !info)
            return ZEM_E_INVALID_ARG;
        info->x = run->x;
        info->y = run->y;
        info->text = run->text.c_str();
        info->hasCharDistance = run->hasCharDistance ? 1 : 0;
        info->charDistance = run->charDistance;
        info->charSpace = run->charSpace;
        info->wordSpace = run->wordSpace;
        info->underLine = run->underLine;
        info->deleteLine = run->deleteLine;
        std::copy(run->box, run->box + 4, info->box);
        // Points into the run's own storage, so it is good only until the runs are dropped or
        // measured again.
        info->advances = run->advances.empty() ? nullptr : run->advances.data();
        return ZEM_OK;
    }
    int32_t GetGlyphPositions(int32_t index, double** positions, int32_t* count) override
    {
        // The leading :: picks the free function rather than this method of the same name.
        return ::GetGlyphPositions(index, count, *m_unit, CFloatMatrix(), positions);
    }
    void FreeGlyphPositions(double* positions) override { delete[] positions; }
    int32_t GetKernings(int32_t index, KerningMark** marks, int32_t* count) override
    {
        // Outputs are cleared before the first check, so every failure leaves a null array and a
        // zero count.
        if (marks)
            *marks = nullptr;
        if (count)
            *count = 0;
        Runs();
        EnsureMeasured(*m_unit);
        TextRun* run = TextRunAt(*m_unit, index);
        if (!run || !marks || !count)
            return ZEM_E_INVALID_ARG;
        // A valid run without marks gives ZEM_E_FAIL, which sets it apart from the
        // ZEM_E_INVALID_ARG of a bad index.
        if (run->kernings.empty())
            return ZEM_E_FAIL;
        // The caller gets an array of its own, unaffected by a later rebuild of the runs, and
        // hands it back through FreeKernings.
        auto* copy = new (std::nothrow) KerningMark[run->kernings.size()];
        if (!copy)
            return ZEM_E_NO_MEMORY;
        std::copy(run->kernings.begin(), run->kernings.end(), copy);
        *marks = copy;
        *count = static_cast<int32_t>(run->kernings.size());
        return ZEM_OK;
    }
    void FreeKernings(KerningMark* marks) override { delete[] marks; }

private:
    // Cheap to call each time, as EnsureTextRuns returns at once when the runs are built. Without
    // it RunCount could be read before there are runs.
    void Runs()
    {
        CQuirFileContext* context = m_unit->GetFileContext();
        EnsureTextRuns(*m_unit, context ? context->GetDiagnostics() : nullptr);
    }

    CQuirTextUnit* m_unit;
};

}  // namespace

IQuirTextQuery* TextQueryOf(CQuirTextUnit& unit)
{
    // Made on first use and kept, so later calls return the same view. When memory runs out the
    // result is null and the next call tries again.
    if (!unit.QueryView)
        unit.QueryView.reset(new (std::nothrow) CTextQueryView(&unit));
    return unit.QueryView.get();
}

int32_t HitTestRun(const TextRun& run, int32_t readDirection, double x, double y, bool wholeClusters,
                   bool kerningSpaces)
{
    if (run.advances.empty() || x < run.box[0] || x > run.box[2] || y < run.box[1] || y > run.box[3])
        return -1;
    const size_t length = std::min(run.text.size(), run.advances.size());
    int32_t found = -1;
    for (size_t i = 0; i < length && found < 0; ++i) {
        const double edge = run.advances[i];
        // Advances hold the far edge of each character as a coordinate, not a width. With edges
        // 10, 18 and 30 in direction 0, x = 12 gives index 1; x = 10 also gives 1, since a point
        // on an edge belongs to the next character. In direction 180 the edges run down, so the
        // test is reversed.
        const bool beyond = readDirection == 90    ? edge - y > 0.0
                            : readDirection == 180 ? x - edge > 0.0
                            : readDirection == 270 ? y - edge > 0.0
                                                   : edge - x > 0.0;
        if (beyond)
            found = static_cast<int32_t>(i);
    }
    if (found < 0)
        return -1;
    // Characters with a cluster count of 0 belong to the cluster before them. With counts 1, 1, 0,
    // 0 a hit on index 1 moves to index 3, the last one covered.
    if (wholeClusters)
        while (static_cast<size_t>(found) + 1 < length && run.ClusterCount(static_cast<size_t>(found) + 1) == 0)
            ++found;
    if (kerningSpaces) {
        int32_t added = 0;
        const double point = readDirection == 90 || readDirection == 270 ? y : x;
        for (const KerningMark& mark : run.kernings) {
            if (!mark.isSpace)
                continue;
            // A mark lies before the character at its position, so marks up to the hit each add
            // one. The mark just after it counts only when the point is nearer to the edge than
            // the mark's width: hit 3, edge 40, point 37 and a width of 5 give 3 < 5.
            if (mark.position <= found)
                ++added;
            else if (mark.position == found + 1 &&
                     std::abs(run.advances[static_cast<size_t>(found)] - point) < mark.extraWidth)
                ++added;
        }
        found += added;
    }
    return found;
}

void HitTestTextUnit(CQuirTextUnit& unit, double x, double y, const CFloatMatrix* transform, int32_t& run,
                     int32_t& character)
{
    // Set before any return, so a transform that can't be inverted reads as a miss.
    run = character = -1;
    CGeoPoint point(x, y);
    if (transform) {
        CFloatMatrix inverse;
        if (!CFloatMatrix::Invert(*transform, inverse))
            return;
        CFloatMatrix::TransformPoint(inverse, point);
    }
    EnsureMeasured(unit);
    int32_t index = 0;
    for (TextRun* r = unit.FirstRun.get(); r; r = r->next.get(), ++index) {
        // The first run that matches wins where boxes overlap. The index counts list nodes from 0.
        const int32_t found = HitTestRun(*r, unit.ReadDirection, point.x, point.y, false, false);
        if (found >= 0) {
            run = index;
            character = found;
            return;
        }
    }
}
