// The page's links and object actions under a rectangle: the annotation or
// the action of the first page object (drawing order) under its centre,
// the value of an object action of a given kind, and whether an action
// container's regions hold a point.
#include "base/FloatMatrix.h"
#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "parts/GraphicUnit.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/PathGeometry.h"
#include "render/RasterDevice.h"
#include "render/RenderObjects.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// Kinds a link record reports: Goto to Movie.
constexpr int32_t kLastLinkKind = QUIR_ACTION_MOVIE;

// What an action hit is asked at: the rectangle's centre on the page.
struct ActionProbe {
    QuirRect area;
    CGeoPoint centre;
};

ActionProbe ProbeOf(const QuirRect& rect)
{
    ActionProbe probe;
    probe.area = OrderedRect(rect);
    probe.centre = CGeoPoint((probe.area.left + probe.area.right) / 2.0, (probe.area.top + probe.area.bottom) / 2.0);
    return probe;
}

bool HasObjectActions(const CQuirPageObject& object)
{
    return object.Unit && object.Unit->Actions && !object.Unit->Actions->Action.empty();
}

// An action without a region covers its whole object; otherwise one of the
// region's areas (in the unit's coordinates) must hold the point.
bool RegionHoldsPoint(const CQuirAction& action, const CGeoPoint& local, IZemRenderDevice& device)
{
    if (!action.Region || action.Region->Area.empty())
        return true;
    for (const auto& area : action.Region->Area) {
        if (!area)
            continue;
        IZemRenderPath* path = device.CreatePath(nullptr);
        if (!path)
            return false;
        const bool holds = BuildDevicePath(*area, CFloatMatrix(), path) == 0 && path->IsVisible(local.x, local.y);
        device.DestroyObject(path);
        if (holds)
            return true;
    }
    return false;
}

// The probe's centre in the unit's coordinates; false when the matrix has no inverse.
bool LocalCentre(const CFloatMatrix& matrix, const ActionProbe& probe, CGeoPoint& local)
{
    CFloatMatrix inverse;
    if (!CFloatMatrix::Invert(matrix, inverse))
        return false;
    local = probe.centre;
    CFloatMatrix::TransformPoint(inverse, local);
    return true;
}

bool RegionHoldsProbe(const CQuirAction& action, const CFloatMatrix& matrix, const ActionProbe& probe,
                      IZemRenderDevice& device)
{
    if (!action.Region || action.Region->Area.empty())
        return true;
    CGeoPoint local;
    return LocalCentre(matrix, probe, local) && RegionHoldsPoint(action, local, device);
}

// The value a link record carries for an operation: the destination page
// number of Goto and GotoR, Launch's OSType, the unit ID of Sound and
// Movie, Submit's Type, the script ID of RunScript; 0 for URI and Reset.
// `second` asks for the next value instead: the destination's Type, Sound's
// Volume, Movie's Operator, RunScript's Refresh; 0 for the others.
int32_t OperationValue(const CQuirActionItem& item, bool second)
{
    switch (item.GetActionType()) {
    case QUIR_ACTION_GOTO: {
        const auto& go = static_cast<const CQuirGotoAction&>(item);
        return second ? go.Dest.Type : go.GetPageNum();
    }
    case QUIR_ACTION_GOTO_R: {
        const auto& go = static_cast<const CQuirGotoRAction&>(item);
        return second ? go.Dest.Type : go.Dest.PageNum;
    }
    case QUIR_ACTION_LAUNCH: return second ? 0 : static_cast<const CQuirLaunchAction&>(item).OSType;
    case QUIR_ACTION_SOUND: {
        const auto& sound = static_cast<const CQuirSoundAction&>(item);
        return second ? sound.Volume : sound.Sound;
    }
    case QUIR_ACTION_MOVIE: {
        const auto& movie = static_cast<const CQuirMovieAction&>(item);
        return second ? movie.Operator : movie.Movie;
    }
    case QUIR_ACTION_SUBMIT: return second ? 0 : static_cast<const CQuirSubmitAction&>(item).Type;
    case QUIR_ACTION_RUN_SCRIPT: {
        const auto& script = static_cast<const CQuirRunScriptAction&>(item);
        return second ? script.Refresh : script.Script;
    }
    default: return 0;
    }
}

// The first operation of the object's actions that holds the probe and
// whose kind `accept` takes.
template <typename Accept>
const CQuirActionItem* FirstOperation(const CQuirPageObject& object, const CFloatMatrix& matrix,
                                      const ActionProbe& probe, IZemRenderDevice& device, Accept accept)
{
    for (const auto& action : object.Unit->Actions->Action) {
        if (!action || !RegionHoldsProbe(*action, matrix, probe, device))
            continue;
        for (const auto& operation : action->Operations)
            if (operation && accept(operation->GetActionType()))
                return operation.get();
    }
    return nullptr;
}

// Calls `visit` with each page object under the probe that has actions or
// an annotation, in drawing order, until it answers true; false when none
// does or the page has no content.
template <typename Visit>
bool VisitObjectsUnderProbe(CQuirPage& page, const ActionProbe& probe, Visit visit)
{
    CQuirPagePart* part = page.EnsureLoaded(2) == 0 ? page.GetPart() : nullptr;
    if (!part || !part->Content)
        return false;
    CQuirTreeEnumerator walk(&part->Content->Layer, 0);
    while (walk.MoveNext()) {
        CQuirPageObject* object = walk.Current();
        if (object && object->Unit && (object->Unit->Annot || HasObjectActions(*object)) &&
            PageObjectMatchesRect(*object, walk.CurrentMatrix(), probe.area) && visit(*object, walk.CurrentMatrix()))
            return true;
    }
    return false;
}

}  // namespace

bool CQuirActions::HitTestRegions(const CGeoPoint& point)
{
    if (Action.empty())
        return true;
    CZemRasterDevice device;
    for (const auto& action : Action)
        if (action && RegionHoldsPoint(*action, point, device))
            return true;
    return false;
}

bool ObjectActionAtRect(CQuirPageObject& object, const CFloatMatrix& matrix, const QuirRect& area, int32_t& kind,
                        int32_t& value)
{
    if (!HasObjectActions(object))
        return false;
    const ActionProbe probe = ProbeOf(area);
    CGeoPoint local;
    if (!LocalCentre(matrix, probe, local) || !object.Unit->Actions->HitTestRegions(local))
        return false;
    CZemRasterDevice device;
    const CQuirActionItem* operation = FirstOperation(object, matrix, probe, device, [](int32_t found) {
        return found >= 1 && found <= kLastLinkKind;
    });
    if (!operation)
        return false;
    kind = operation->GetActionType();
    value = OperationValue(*operation, false);
    return true;
}

bool CQuirPageHitTest::GetLinkAtPoint(const QuirRect* rect, QuirLinkInfo* link)
{
    if (!IsFiniteRect(rect) || !link)
        return false;
    const ActionProbe probe = ProbeOf(*rect);
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    CZemRasterDevice device;
    bool filled = false;
    // Only the first object under the probe answers.
    VisitObjectsUnderProbe(*m_page, probe, [&](CQuirPageObject& object, const CFloatMatrix& matrix) {
        const CGeoRect& box = GetPageObjectBoundary(object);
        const QuirRect boundary{box.left, box.top, box.right, box.bottom};
        if (object.Unit->Annot) {
            *link = QuirLinkInfo{boundary, 0, 3, 0};
            filled = true;
        } else if (const CQuirActionItem* operation =
                       FirstOperation(object, matrix, probe, device,
                                      [](int32_t kind) { return kind >= 1 && kind <= kLastLinkKind; })) {
            *link = QuirLinkInfo{boundary, 1, operation->GetActionType(), OperationValue(*operation, false)};
            filled = true;
        }
        return true;
    });
    return filled;
}

int32_t CQuirPageHitTest::GetActionValue(const QuirRect* rect, int32_t kind, int32_t argument)
{
    if (!IsFiniteRect(rect) || kind < QUIR_ACTION_GOTO || kind > QUIR_ACTION_RUN_SCRIPT || argument < 0 || argument > 1)
        return ZEM_E_INVALID_ARG;
    const ActionProbe probe = ProbeOf(*rect);
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    CZemRasterDevice device;
    int32_t value = ZEM_E_FAIL;
    VisitObjectsUnderProbe(*m_page, probe, [&](CQuirPageObject& object, const CFloatMatrix& matrix) {
        if (!HasObjectActions(object))
            return false;
        const CQuirActionItem* operation =
            FirstOperation(object, matrix, probe, device, [kind](int32_t found) { return found == kind; });
        if (operation)
            value = OperationValue(*operation, argument == 1);
        return operation != nullptr;
    });
    return value;
}
