// The page editor's Goto edits for pages that move: Gotos into removed pages
// dropped, Gotos past an insertion moved, in the page's own actions and in
// the actions of the units of its resource parts.
#include <cmath>
#include <new>
#include <vector>

#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"
#include "serializers/ActionWriters.h"
#include "serializers/ResourcePartWriter.h"
#include "zem/ZemResult.h"

namespace {

// The holder, its entries and their operations attached below `owner`.
void AttachActionsTo(CQuirActions& actions, CQuirNode* owner)
{
    actions.Attach(owner);
    for (auto& entry : actions.Action)
        if (entry) {
            entry->Attach(&actions);
            for (auto& item : entry->Operations)
                if (item)
                    item->Attach(entry.get());
        }
}

}  // namespace

template <typename Touches, typename Edit>
int32_t CQuirPageEditor::EditPageRefs(Touches touches, Edit edit)
{
    CQuirPage* page = Page();
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    CQuirResourceContainer* container = page->GetResourceContainer();
    if (!part || !container)
        return ZEM_E_NO_MEMORY;
    // Every holder the edit changes is found first, so that a refusal
    // changes nothing.
    std::vector<CQuirActions*> holders;
    bool unitsTouched = false;
    // Attached, the Gotos resolve their pages through the document (the
    // writer stores the page ID the number gives).
    if (part->Actions)
        AttachActionsTo(*part->Actions, page);
    try {
        if (part->Actions && touches(*part->Actions))
            holders.push_back(part->Actions.get());
        for (int32_t i = 0; i < container->GetPartCount(); ++i) {
            CQuirResourcePart& resources = *container->PartAt(i);
            if (!resources.GetContent() && !resources.IsLoadFailed())
                LoadPart(&resources);
            if (!resources.GetContent())
                continue;
            for (const auto& group : resources.GetContent()->Groups)
                if (group)
                    for (const auto& member : group->Items) {
                        auto* unit = dynamic_cast<CQuirGraphic*>(member.get());
                        if (!unit || !unit->Actions || !touches(*unit->Actions))
                            continue;
                        // The page's save writes its first resource part only.
                        if (i != 0 || !CanWriteResourcePart(resources))
                            return ZEM_E_PENDING;
                        holders.push_back(unit->Actions.get());
                        unitsTouched = true;
                    }
        }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    for (CQuirActions* actions : holders)
        if (int32_t result = edit(*actions); result != 0)
            return result;
    if (holders.empty())
        return ZEM_OK;
    if (unitsTouched)
        page->MarkResourcesEdited();
    m_modified = true;
    return ZEM_OK;
}

int32_t CQuirPageEditor::RemapIDs(int32_t from, int32_t to)
{
    return EditPageRefs([&](CQuirActions& actions) { return GotosInto(actions, from, to); },
                        [&](CQuirActions& actions) {
                            RemoveGotosInto(actions, from, to);
                            return ZEM_OK;
                        });
}

int32_t CQuirPageEditor::RemapIDsScaled(int32_t start, int32_t count, double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
        return ZEM_E_INVALID_ARG;
    bool fits = true;
    // A page number pushed out of range refuses the whole shift.
    int32_t result = EditPageRefs(
        [&](CQuirActions& actions) {
            if (!GotosFrom(actions, start))
                return false;
            fits = fits && GotoShiftFits(actions, start, count);
            return true;
        },
        [&](CQuirActions& actions) {
            return fits ? ShiftGotoDestinations(actions, start, count, scale) : ZEM_E_INVALID_ARG;
        });
    return result;
}
