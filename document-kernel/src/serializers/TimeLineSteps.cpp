// The steps of a page's time line and the running step.
#include "serializers/TimeLineSteps.h"

#include <unordered_map>
#include <unordered_set>

#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/AnimationPlayback.h"
#include "parts/FileContext.h"
#include "schema/Diagnostics.h"
#include "serializers/BehaviourEditing.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// a later than b, an indefinite time later than every finite one.
bool TimeIsLater(const TimeValue& a, const TimeValue& b)
{
    // Two indefinite times are equal here: neither counts as later than the other.
    if (a.indefinite)
        return !b.indefinite;
    return !b.indefinite && a.value > b.value;
}

// Into the time line's file context, or the content's.
void ReportTimeLineError(CQuirTimeLine& timeline, const CQuirContent* content, int32_t code)
{
    // Without a file context or its diagnostics the error is dropped silently, and the build goes
    // on either way.
    CQuirFileContext* context = timeline.GetFileContext();
    if (!context && content)
        context = content->GetFileContext();
    if (context)
        if (CQuirDiagnostics* diagnostics = context->GetDiagnostics())
            diagnostics->ReportError(code, timeline.ID);
}

}  // namespace

// Dirty is the one sign that a rebuild is due, so code that changes the animations has to set it.
// A rebuild ends a running step.
void CQuirTimeLinePlayer::EnsureBuilt()
{
    if (!m_timeline.Dirty)
        return;
    // ActiveAnimators holds plain pointers into Animators, so the step must be undone before the
    // animators are destroyed below.
    StopStep();
    m_timeline.Steps.clear();
    // The flags are cleared through the old list before it is emptied; the objects in it must
    // therefore still exist when the rebuild comes.
    for (CQuirPageObject* object : m_timeline.AnimatedObjects)
        object->Animated = false;
    m_timeline.AnimatedObjects.clear();
    m_timeline.Animators.clear();
    // Cleared before Build, so a build that runs out of memory is not tried again on each call.
    m_timeline.Dirty = false;
    try {
        Build();
    } catch (const std::bad_alloc&) {
        // What was built stays; the steps are built again on the next change.
    }
}

// Runs over the animation entries once, keeping two times for the current step: base, handed to
// the animators as their start, and current, the end reached so far. stepIndex stays the index of
// the last step in the list.
void CQuirTimeLinePlayer::Build()
{
    if (m_timeline.Animation.empty())
        return;
    std::unordered_map<int32_t, CQuirPageObject*> objects;
    if (m_content) {
        // This walk is not deep, so objects inside composite units can't be animated by ID. On a
        // duplicate ID emplace keeps the first object found.
        CQuirTreeEnumerator walk(&m_content->Layer, 0);
        while (walk.MoveNext())
            if (CQuirPageObject* object = walk.Current(); object && object->ID > 0)
                objects.emplace(object->ID, object);
    }
    std::vector<CQuirTimeLineStep>& steps = m_timeline.Steps;
    TimeValue base;
    TimeValue current;
    int32_t stepIndex = 0;
    std::vector<CQuirPageObject*> targetSet;
    std::unordered_set<CQuirPageObject*> seen;
    for (size_t i = 0; i < m_timeline.Animation.size(); ++i) {
        CQuirAnimation& animation = *m_timeline.Animation[i];
        bool opened = false;
        // The first entry opens step 0 whatever its trigger; the step records whether that trigger
        // was 1. The opened flag keeps trigger 1 from adding a second step below.
        if (steps.empty()) {
            steps.push_back(CQuirTimeLineStep{animation.Trigger == 1, TimeValue{}});
            opened = true;
        }
        switch (animation.Trigger) {
        case 1:
            if (!opened) {
                steps.push_back(CQuirTimeLineStep{true, TimeValue{}});
                ++stepIndex;
                // Times are counted anew in each step, so nothing carries over from the one
                // before.
                base = current = TimeValue{};
            }
            break;
        // Trigger 2 follows on: if the entry before ended at 500, this one gets 500 as its base.
        // Trigger 3 keeps the base of the entry before and sets current back to it, so both run
        // side by side.
        case 2: base = current; break;
        case 3: current = base; break;
        // This continue belongs to the for loop, so an entry with another trigger gets no
        // animators.
        default: continue;
        }
        // targets serves this entry alone, while targetSet collects each object once over the
        // whole time line, in the order of first mention.
        std::vector<CQuirPageObject*> targets;
        for (int32_t r = 0; r < animation.GetRefIDCount(); ++r) {
            const auto found = objects.find(animation.GetRefID(r));
            if (found == objects.end())
                continue;
            targets.push_back(found->second);
            if (seen.insert(found->second).second)
                targetSet.push_back(found->second);
        }
        if (targets.empty()) {
            ReportTimeLineError(m_timeline, m_content, 1222);
            continue;
        }
        // Children form the outer loop, so Animators lists the first child for each target, then
        // the second. The span methods depend on this order.
        for (const auto& child : animation.Animations) {
            for (CQuirPageObject* target : targets) {
                std::unique_ptr<CQuirAnimationTiming> animator = CreateAnimator(target, stepIndex, child.get(), base);
                if (!animator) {
                    ReportTimeLineError(m_timeline, m_content, 1223);
                    continue;
                }
                if (!current.indefinite && TimeIsLater(animator->ActiveEnd, current))
                    current = animator->ActiveEnd;
                m_timeline.Animators.push_back(std::move(animator));
            }
        }
        // The step ends with its latest entry. If End is 500 and a parallel entry reaches 200, End
        // stays 500; an indefinite End is never replaced.
        TimeValue& end = steps.back().End;
        if (!end.indefinite && (current.indefinite || current.value >= end.value))
            end = current;
    }
    for (CQuirPageObject* object : targetSet) {
        // Listed first and flagged second, so a failed push_back can't leave a flagged object that
        // the next rebuild would not find.
        m_timeline.AnimatedObjects.push_back(object);
        object->Animated = true;
    }
}

int32_t CQuirTimeLinePlayer::GetStepCount()
{
    EnsureBuilt();
    return static_cast<int32_t>(m_timeline.Steps.size());
}

// Copies the step out; on a bad index out is left as it was.
int32_t CQuirTimeLinePlayer::GetStep(int32_t index, CQuirTimeLineStep& out)
{
    EnsureBuilt();
    if (index < 0 || index >= static_cast<int32_t>(m_timeline.Steps.size()))
        return ZEM_E_INVALID_ARG;
    out = m_timeline.Steps[static_cast<size_t>(index)];
    return ZEM_OK;
}

// Goes by list position and not by the smallest and largest times: if the last two animators end
// at 500 and 200, end is 200.
int32_t CQuirTimeLinePlayer::GetTotalSpan(TimeValue& start, TimeValue& end)
{
    EnsureBuilt();
    if (m_timeline.Animators.empty())
        return ZEM_E_FAIL;
    start = m_timeline.Animators.front()->Begin;
    end = m_timeline.Animators.back()->ActiveEnd;
    return ZEM_OK;
}

int32_t CQuirTimeLinePlayer::GetAnimationSpan(const CQuirAnimation* animation, TimeValue& start, TimeValue& end)
{
    if (!animation)
        return ZEM_E_INVALID_ARG;
    EnsureBuilt();
    const CQuirAnimationTiming* first = nullptr;
    const CQuirAnimationTiming* last = nullptr;
    for (const auto& animator : m_timeline.Animators) {
        // An animator points to the child animation it plays, so the entry is recognised as that
        // child's parent.
        if (!animator->Animation || animator->Animation->GetParent() != animation)
            continue;
        if (!first)
            first = animator.get();
        last = animator.get();
    }
    if (!first)
        return ZEM_E_FAIL;
    start = first->Begin;
    end = last->ActiveEnd;
    return ZEM_OK;
}

// On success the step counts as running even when no animator applied, so StopStep must come
// before the next StartStep.
int32_t CQuirTimeLinePlayer::StartStep(int32_t index, double time)
{
    EnsureBuilt();
    if (index < 0 || index >= static_cast<int32_t>(m_timeline.Steps.size()))
        return ZEM_E_INVALID_ARG;
    if (m_timeline.StepRunning)
        return ZEM_E_FAIL;
    m_timeline.StepRunning = true;
    // Each animator is asked, whatever its step, and decides itself from index and time. Those
    // that return true are remembered for Restore.
    for (const auto& animator : m_timeline.Animators)
        if (animator->Apply(index, time))
            m_timeline.ActiveAnimators.push_back(animator.get());
    return ZEM_OK;
}

// Several animators may work on one object, so they are undone in reverse order and the first one
// applied has the last word. Without a running step this does nothing.
void CQuirTimeLinePlayer::StopStep()
{
    for (auto it = m_timeline.ActiveAnimators.rbegin(); it != m_timeline.ActiveAnimators.rend(); ++it)
        (*it)->Restore();
    m_timeline.ActiveAnimators.clear();
    m_timeline.StepRunning = false;
}

// Draws in the order in which the time line first names the objects, which need not be their
// document order. One clip state is shared by all the objects drawn.
void CQuirTimeLinePlayer::DrawAnimatedObjects(IZemRenderDevice* device, const CFloatMatrix& matrix,
                                              const QuirSkipTable* marks)
{
    EnsureBuilt();
    if (m_timeline.AnimatedObjects.empty())
        return;
    CQuirClipState clipState(matrix, device);
    for (CQuirPageObject* object : m_timeline.AnimatedObjects) {
        if (IsSkipped(device, object, marks))
            continue;
        RenderPageObject(*object, device, matrix, clipState);
    }
}

void CQuirTimeLinePlayer::HideAnimatedObjects(QuirSkipTable& marks)
{
    EnsureBuilt();
    for (CQuirPageObject* object : m_timeline.AnimatedObjects)
        SetSkip(marks, object, true, true);
}

CQuirAnimation* AppendTimeLineAnimation(CQuirTimeLine& timeline)
{
    return InsertTimeLineAnimation(timeline, static_cast<int32_t>(timeline.Animation.size()));
}

void RenderPageContent(CQuirPagePart& part, IZemRenderDevice* device, const CFloatMatrix& matrix,
                       const QuirTimeLineRequest* request, const QuirSkipTable* marks)
{
    if (!part.Content)
        return;
    if (!request || !part.TimeLine) {
        RenderContent(*part.Content, device, matrix, marks);
        return;
    }
    CQuirTimeLinePlayer player(*part.TimeLine, part.Content.get());
    // The running step is kept in the time line and outlives a player. One left over would make
    // StartStep fail below, or show its changed values in the whole page.
    player.StopStep();
    if (request->wholePage) {
        QuirSkipTable hidden;
        try {
            // The caller's marks are const, so the animated objects are added to a copy. If memory
            // runs out, nothing is drawn.
            if (marks)
                hidden = *marks;
            player.HideAnimatedObjects(hidden);
        } catch (const std::bad_alloc&) {
            return;
        }
        RenderContent(*part.Content, device, matrix, &hidden);
        return;
    }
    // A step that can't start draws nothing: with two steps, a request for step 2 ends here.
    if (player.StartStep(request->step, request->time) != ZEM_OK)
        return;
    player.DrawAnimatedObjects(device, matrix, marks);
    player.StopStep();
}
