#pragma once
// A page's time line at run time: its steps (a click opens one; Sequence
// and Parallel animations follow in it), their spans, the animators of
// every target and child animation, a running step, and the drawing of the
// animated objects. The state lives in the CQuirTimeLine; a player works on
// it with the page content whose objects the animations name.
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/TextFormat.h"
#include "parts/PageContent.h"

class CQuirAnimation;
class CQuirContent;
class CQuirTimeLine;
class IZemRenderDevice;
struct CQuirTimeLineStep;

// What a page draws with its time line: the whole page (wholePage non-zero,
// the animated objects left out), or the animated objects of one step at a
// time in milliseconds from the step's start.
struct QuirTimeLineRequest {
    int32_t wholePage = 1;
    int32_t step = 0;
    double time = 0.0;
};

class CQuirTimeLinePlayer {
public:
    // content: the page's content (may be null: nothing is animated).
    CQuirTimeLinePlayer(CQuirTimeLine& timeline, CQuirContent* content) : m_timeline(timeline), m_content(content) {}

    // Builds the steps and animators again when the time line changed.
    void EnsureBuilt();
    int32_t GetStepCount();
    // 5 when the index is not below the step count.
    int32_t GetStep(int32_t index, CQuirTimeLineStep& out);
    // From the begin of the first animator to the end of the last; 1 without animators.
    int32_t GetTotalSpan(TimeValue& start, TimeValue& end);
    // The same over the animators of one animation entry; 5 for null, 1 when it has none.
    int32_t GetAnimationSpan(const CQuirAnimation* animation, TimeValue& start, TimeValue& end);
    // Applies every animator active or frozen at (index, time) and keeps
    // them as the running step: 5 for an index not below the step count, 1
    // while a step runs.
    int32_t StartStep(int32_t index, double time);
    // Puts back the values of the running step's animators, the last first.
    void StopStep();
    // The animated objects through the page objects' drawing, without those the marks hide.
    void DrawAnimatedObjects(IZemRenderDevice* device, const CFloatMatrix& matrix, const QuirSkipTable* marks);
    // Adds the animated objects to `marks`, hidden on every device.
    void HideAnimatedObjects(QuirSkipTable& marks);

private:
    void Build();

    CQuirTimeLine& m_timeline;
    CQuirContent* m_content;
};

struct CQuirPagePart;
// The page part's content as the request asks: everything without a
// request or a time line; else the whole page without the animated
// objects (the running step stopped), or one step's animated objects at
// its time, their values put back afterwards.
void RenderPageContent(CQuirPagePart& part, IZemRenderDevice* device, const CFloatMatrix& matrix,
                       const QuirTimeLineRequest* request, const QuirSkipTable* marks);

// A new animation entry at the end of the time line's list.
CQuirAnimation* AppendTimeLineAnimation(CQuirTimeLine& timeline);
