// Script include lists and timeline animation lists.
#include "serializers/BehaviourEditing.h"

#include <new>

#include "model/ModelWriting.h"
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"
#include "serializers/UnitWriters.h"
#include "zem/ZemResult.h"

namespace {

// A list move: 1 for an empty list, else the checks of MoveListItem.
template <typename O, typename L>
int32_t MoveInList(O& owner, L& list, int32_t from, int32_t to)
{
    if (list.empty())
        return ZEM_E_FAIL;
    return MoveNotifying(owner, list, from, to);
}

}  // namespace

int32_t SetScriptInclude(CQuirScript& script, int32_t index, const int32_t* id)
{
    // The index must name an existing entry; unlike an insertion, nothing is clamped here.
    if (!id || index < 0 || static_cast<size_t>(index) >= script.Include.size())
        return ZEM_E_INVALID_ARG;
    script.Include[static_cast<size_t>(index)] = *id;
    NotifyNodeModified(script);
    return ZEM_OK;
}

int32_t InsertScriptInclude(CQuirScript& script, int32_t index, int32_t id)
{
    // A negative index inserts at the front. Cast directly, -1 would become a huge position and
    // the entry would be appended instead.
    const size_t position = index < 0 ? 0 : static_cast<size_t>(index);
    if (InsertListItem(script.Include, position, id) != 0)
        return ZEM_E_NO_MEMORY;
    NotifyNodeModified(script);
    return ZEM_OK;
}

int32_t MoveScriptInclude(CQuirScript& script, int32_t from, int32_t to)
{
    return MoveInList(script, script.Include, from, to);
}

int32_t RemoveScriptInclude(CQuirScript& script, int32_t index)
{
    return RemoveNotifying(script, script.Include, index);
}

int32_t RenumberScript(CQuirScript& script, QuirIdMap& ids)
{
    script.ID = AllocateMappedId(script.ID, ids);
    // Included IDs of 0 or below stay as they are, and the list keeps its order and length.
    for (int32_t& id : script.Include)
        if (id > 0)
            id = RemapObjectID(id, ids);
    NotifyNodeModified(script);
    return ZEM_OK;
}

CQuirAnimation* InsertTimeLineAnimation(CQuirTimeLine& timeline, int32_t index)
{
    // The raw pointer is kept because ownership moves into the timeline's list while the entry
    // must still be attached and returned. The caller gets a borrowed pointer and must not delete
    // it.
    auto* animation = new (std::nothrow) CQuirAnimation();
    if (!animation)
        return nullptr;
    const size_t position = index < 0 ? 0 : static_cast<size_t>(index);
    // If the insertion fails, the unique_ptr frees the entry, so `animation` must not be used
    // after that.
    if (InsertListItem(timeline.Animation, position, std::unique_ptr<CQuirAnimation>(animation)) != 0)
        return nullptr;
    // The entry gets its parent only once it is in the list, but before the timeline reports the
    // change.
    animation->Attach(&timeline);
    NotifyNodeModified(timeline);
    return animation;
}

int32_t MoveTimeLineAnimation(CQuirTimeLine& timeline, int32_t from, int32_t to)
{
    return MoveInList(timeline, timeline.Animation, from, to);
}

int32_t RemoveTimeLineAnimation(CQuirTimeLine& timeline, int32_t index)
{
    // Any failure is turned into 1 here, whereas RemoveScriptInclude passes on the code it
    // receives.
    return RemoveNotifying(timeline, timeline.Animation, index) == 0 ? ZEM_OK : ZEM_E_FAIL;
}
