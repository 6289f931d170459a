// The editing interface of a text unit: its font, size, switches and
// directions, and its runs set, inserted and removed. Every change is
// reported to the unit and measures the runs it touches, unless BeginEdit
// defers measuring until EndEdit.
#include <new>

#include "model/ModelWriting.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "text/TextLayout.h"
#include "text/TextQuery.h"
#include "text/TextRuns.h"
#include "zem/ZemResult.h"

namespace {

// Edits a text unit through CTextEditView, which TextEditOf creates on first request and stores in
// the unit. An edit writes a field or changes the run list and then calls Changed, which measures
// if needed and reports the change. Font, size and direction measure every run, setting or
// inserting a run measures that run, and the other edits measure nothing. Angles other than 90,
// 180 and 270 are stored as 0, so -90 and 450 both become 0.
int32_t QuarterTurnOf(int32_t degrees) { return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0; }

void CopyRunInfo(const TextRunInfo& info, TextRun& run)
{
    run.x = info.x;
    run.y = info.y;
    run.hasCharDistance = info.hasCharDistance != 0;
    run.charDistance = run.hasCharDistance ? info.charDistance : 0.0;
    run.charSpace = info.charSpace;
    run.wordSpace = info.wordSpace;
    run.underLine = info.underLine != 0;
    run.deleteLine = info.deleteLine != 0;
    run.text = info.text ? info.text : u"";
    // These lists describe the run's former text and must not outlive it.
    run.clusters.clear();
    run.clusterEntries.clear();
    run.advances.clear();
    run.kernings.clear();
}

class CTextEditView final : public IQuirTextEdit {
public:
    explicit CTextEditView(CQuirTextUnit* unit) : m_unit(unit) {}
    void* CastTo(int32_t id) override { return m_unit->CastTo(id); }
    int32_t BeginEdit() override
    {
        // This is a flag, not a count: after two BeginEdit calls one EndEdit already resumes
        // measuring.
        m_deferred = true;
        return ZEM_OK;
    }
    int32_t EndEdit() override
    {
        m_deferred = false;
        // Deferred edits do not record which runs they touched, so all of them are measured here.
        return Changed(nullptr, true);
    }
    int32_t SetFont(IQuirObject* font) override
    {
        auto* object = dynamic_cast<CQuirResourceObject*>(font);
        if (!object)
            return ZEM_E_INVALID_ARG;
        // Only the ID is kept. A null font or an object of another type has already been refused,
        // with the unit unchanged.
        m_unit->Font = object->ID;
        return Changed(nullptr, true);
    }
    int32_t SetSize(double size) override
    {
        m_unit->Size = size;
        return Changed(nullptr, true);
    }
    int32_t SetStroke(bool stroke) override
    {
        m_unit->Stroke = stroke;
        return Changed(nullptr, false);
    }
    int32_t SetFill(bool fill) override
    {
        m_unit->Fill = fill;
        return Changed(nullptr, false);
    }
    int32_t SetReadDirection(int32_t degrees) override
    {
        m_unit->ReadDirection = QuarterTurnOf(degrees);
        return Changed(nullptr, true);
    }
    int32_t SetCharDirection(int32_t degrees) override
    {
        m_unit->CharDirection = QuarterTurnOf(degrees);
        return Changed(nullptr, true);
    }
    int32_t SetHScale(double scale) override
    {
        m_unit->HScale = scale;
        return Changed(nullptr, false);
    }
    int32_t SetRun(int32_t index, const TextRunInfo* info) override
    {
        Runs();
        TextRun* run = TextRunAt(*m_unit, index);
        if (!run || !info)
            return ZEM_E_INVALID_ARG;
        CopyRunInfo(*info, *run);
        return Changed(run, false);
    }
    int32_t AppendRun(const TextRunInfo* info) override
    {
        // The runs must be built before RunCount is read as the insert position. A null info is
        // left for InsertRun to refuse.
        Runs();
        return InsertRun(m_unit->RunCount, info);
    }
    int32_t InsertRun(int32_t index, const TextRunInfo* info) override
    {
        if (!info)
            return ZEM_E_INVALID_ARG;
        Runs();
        std::unique_ptr<TextRun> run(new (std::nothrow) TextRun);
        if (!run)
            return ZEM_E_NO_MEMORY;
        CopyRunInfo(*info, *run);
        // link points at the pointer that owns the next run, so the head needs no special case. An
        // index past the end stops at the empty last link: with 3 runs, index 7 appends. A
        // negative index inserts at the front.
        std::unique_ptr<TextRun>* link = &m_unit->FirstRun;
        for (int32_t i = 0; i < index && *link; ++i)
            link = &(*link)->next;
        // The rest of the list must move into the new run before the link takes that run, or it
        // would be deleted.
        run->next = std::move(*link);
        *link = std::move(run);
        ++m_unit->RunCount;
        return Changed(link->get(), false);
    }
    int32_t RemoveRun(int32_t index) override
    {
        Runs();
        if (index < 0 || index >= m_unit->RunCount)
            return ZEM_E_INVALID_ARG;
        std::unique_ptr<TextRun>* link = &m_unit->FirstRun;
        for (int32_t i = 0; i < index && *link; ++i)
            link = &(*link)->next;
        if (!*link)
            return ZEM_E_INVALID_ARG;
        // The local keeps the run alive while its successor is linked in. By then its next is
        // empty, so only this one run is deleted on return.
        std::unique_ptr<TextRun> removed = std::move(*link);
        *link = std::move(removed->next);
        --m_unit->RunCount;
        return Changed(nullptr, false);
    }

private:
    void Runs()
    {
        CQuirFileContext* context = m_unit->GetFileContext();
        EnsureTextRuns(*m_unit, context ? context->GetDiagnostics() : nullptr);
    }
    // Reports the change and measures the run (every run with `all`) unless deferred.
    int32_t Changed(TextRun* run, bool all)
    {
        Runs();
        if (!m_deferred) {
            if (all)
                MeasureAll(*m_unit);
            else if (run)
                MeasureRun(*m_unit, run);
        }
        // Deferring holds back measuring only; the unit is told of each change at once.
        NotifyNodeModified(*m_unit);
        return ZEM_OK;
    }

    CQuirTextUnit* m_unit;
    bool m_deferred = false;
};

}  // namespace

IQuirTextEdit* TextEditOf(CQuirTextUnit& unit)
{
    // The unit owns the view and the view points back at it without owning it. Without memory the
    // result is null, and a later call tries again.
    if (!unit.EditView)
        unit.EditView.reset(new (std::nothrow) CTextEditView(&unit));
    return unit.EditView.get();
}
