/*
 * Removes a graphic unit from a page's resource part, but only when the checks find no other use
 * of it. The unit is looked up by ID in the page's own resources, and then the page's content and
 * actions and the units in the page's and the document's resources are searched for references to
 * that ID. Last, the part itself must not be shared with the document or another page. Each
 * refusal comes before the removal, so it leaves the resources as they were. After a removal the
 * page is told which of its parts was edited.
 */
#include "parts/UnitRelease.h"

#include <initializer_list>

#include "base/WideString.h"
#include "model/QuirActions.h"
#include "model/QuirControls.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "serializers/ResourcePartWriter.h"

namespace {

bool ReleaseBlocksRefer(const QuirList<CQuirPageBlock>& blocks, int32_t id);

bool ReleaseObjectsRefer(const QuirList<CQuirPageObject>& objects, int32_t id)
{
    for (const auto& object : objects)
        if (object && object->BaseRef == id)
            return true;
    return false;
}

// Blocks can hold further blocks, so the search goes down through every level and stops at the
// first match.
bool ReleaseBlocksRefer(const QuirList<CQuirPageBlock>& blocks, int32_t id)
{
    for (const auto& block : blocks)
        if (block && (ReleaseObjectsRefer(block->PageObject, id) || ReleaseBlocksRefer(block->PageBlock, id)))
            return true;
    return false;
}

bool ReleaseContentRefers(const CQuirContent* content, int32_t id)
{
    if (!content)
        return false;
    for (const auto& layer : content->Layer)
        if (layer && ReleaseBlocksRefer(layer->PageBlock, id))
            return true;
    return false;
}

// Only sound and movie operations are compared by ID. An empty entry needs no test of its own,
// because dynamic_cast of null gives null.
bool ReleaseActionsRefer(const CQuirActions* actions, int32_t id)
{
    if (!actions)
        return false;
    for (const auto& action : actions->Action) {
        if (!action)
            continue;
        for (const auto& item : action->Operations) {
            if (auto* sound = dynamic_cast<const CQuirSoundAction*>(item.get()); sound && sound->Sound == id)
                return true;
            if (auto* movie = dynamic_cast<const CQuirMovieAction*>(item.get()); movie && movie->Movie == id)
                return true;
        }
    }
    return false;
}

bool ReleaseBackgroundRefers(const CQuirBackground* background, int32_t id)
{
    return background && (background->Image == id || background->Shading == id);
}

// Whether a unit other than the released one draws or plays it.
bool ReleaseUnitRefers(const CQuirResourceObject& member, int32_t id)
{
    // References inside the released unit do not count, since they disappear with it.
    if (member.ID == id)
        return false;
    // Members that are not graphic units are taken as holding no reference.
    const auto* unit = dynamic_cast<const CQuirGraphic*>(&member);
    if (!unit)
        return false;
    // Actions are tested before the kinds below because any graphic unit may carry them, and those
    // branches return at once.
    if (ReleaseActionsRefer(unit->Actions.get(), id))
        return true;
    if (const auto* composite = dynamic_cast<const CQuirCompositeGraphicUnit*>(unit))
        return ReleaseContentRefers(composite->Content.get(), id) || (composite->Mask && composite->Mask->Image == id);
    if (const auto* pattern = dynamic_cast<const CQuirPattern*>(unit))
        return ReleaseContentRefers(pattern->CellContent.get(), id);
    if (const auto* table = dynamic_cast<const CQuirTable*>(unit)) {
        if (ReleaseContentRefers(table->Content.get(), id))
            return true;
        for (const auto& row : table->Row)
            if (row)
                for (const auto& cell : row->Cell)
                    if (cell && ReleaseContentRefers(cell->Content.get(), id))
                        return true;
        return false;
    }
    if (const auto* control = dynamic_cast<const CQuirControl*>(unit))
        return ReleaseObjectsRefer(control->Caption.TextObj, id) ||
               ReleaseBackgroundRefers(control->Background.get(), id) ||
               ReleaseBackgroundRefers(control->UIBackground.get(), id);
    if (const auto* video = dynamic_cast<const CQuirVideo*>(unit))
        return video->Poster && video->Poster->Image == id;
    return false;
}

// Whether a part of that path is the document's or another page lists it;
// true as well when a page cannot be read (its list is not known).
bool ReleasePartShared(CQuirPage& page, const CWideString& path)
{
    // Without a document the other users cannot be examined, so the part counts as shared and the
    // release is refused.
    CQuirDocument* document = page.GetDocument();
    if (!document)
        return true;
    if (CQuirResourceContainer* publicResources = document->GetResourceContainer())
        for (int32_t i = 0; i < publicResources->GetPartCount(); ++i)
            if (publicResources->PartAt(i)->GetPartPath() == path)
                return true;
    for (int32_t number = 1; number <= document->PageCount(); ++number) {
        IQuirPage* fetched = document->GetPage(number);
        if (!fetched)
            return true;
        bool listed = false;
        // The page being edited naturally lists the part, so it is left out of the comparison,
        // though it is fetched and given back like the others.
        if (fetched != static_cast<IQuirPage*>(&page)) {
            const CQuirPagePart* part = static_cast<CQuirPage*>(fetched)->GetPart();
            // A page without a part has an unknown list and therefore counts as listing the path.
            listed = !part;
            for (size_t i = 0; part && !listed && i < part->PageRes.size(); ++i)
                listed = part->PageRes[i] == path;
        }
        // The fetched page is given back before the result is acted on, so an early return does
        // not keep it held.
        document->ReleasePageObject(fetched);
        if (listed)
            return true;
    }
    return false;
}

}  // namespace

// Returns 0 after a removal and 1 for any refusal, without telling the reasons apart. An ID of 0
// is refused.
int32_t ReleasePageUnit(CQuirPage& page, int32_t unitId)
{
    CQuirResourceContainer* container = page.GetResourceContainer();
    CQuirPagePart* pagePart = page.GetPart();
    if (!container || !pagePart || unitId == 0)
        return 1;
    int32_t index = -1;
    CQuirResourceObject* unit = nullptr;
    // The search ends at the first part that has the ID, and index then names that part for the
    // owner lookup and for the edit mark.
    for (int32_t i = 0; i < container->GetPartCount() && !unit; ++i)
        if ((unit = container->PartAt(i)->Find(unitId, 0)) != nullptr)
            index = i;
    if (!unit || !dynamic_cast<CQuirGraphic*>(unit))
        return 1;
    CQuirResourcePart& owner = *container->PartAt(index);
    // Tested before anything changes, so a unit is not removed from a part that could not be
    // written back.
    if (!owner.GetContent() || !CanWriteResourcePart(owner))
        return 1;
    if (ReleaseContentRefers(pagePart->Content.get(), unitId) || ReleaseActionsRefer(pagePart->Actions.get(), unitId))
        return 1;
    // The page's units, and the document's, whose members may resolve here.
    CQuirDocument* document = page.GetDocument();
    // The document's holder may be null, which the inner loop's condition covers.
    for (CQuirResourceContainer* holder : {container, document ? document->GetResourceContainer() : nullptr})
        for (int32_t i = 0; holder && i < holder->GetPartCount(); ++i) {
            const CQuirResPart* content = holder->PartAt(i)->GetContent();
            if (!content)
                continue;
            for (const auto& group : content->Groups)
                if (group)
                    for (const auto& member : group->Items)
                        if (member && ReleaseUnitRefers(*member, unitId))
                            return 1;
        }
    // This check can fetch every page of the document, so it comes after the cheaper ones.
    if (ReleasePartShared(page, owner.GetPartPath()))
        return 1;
    if (!owner.RemoveResource(unit->GetResourceType(), unitId))
        return 1;
    // The mark is set only after the removal succeeded. The unit pointer must not be used from
    // here on.
    page.MarkResourcesEdited(index);
    return 0;
}
