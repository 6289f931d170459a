/*
 * Gathers the graphic unit IDs that a layer list's page objects refer to, appending them in list
 * order.
 */
#include "objects/ContentReferences.h"

#include "kernel/FamilyHooks.h"
#include "kernel/KernelObject.h"
#include "objects/GraphicRef.h"

void CollectPlacedUnitIds(IQOBLayerList* content, std::vector<int32_t>& ids)
{
    if (content == nullptr)
        return;
    std::vector<IQOBObject*> objects;
    CollectLayerListObjects(content, objects);
    for (IQOBObject* object : objects) {
        // Other objects and references without a unit are skipped; repeated IDs stay.
        auto* placed = FinalCast<CQOBGraphicRef>(object);
        if (placed != nullptr && placed->GetUnit() != nullptr)
            ids.push_back(placed->GetUnit()->GetID());
    }
}
