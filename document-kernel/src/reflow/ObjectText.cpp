// The plain text of a composite object on a page: its units' texts as the
// reflow items of its content give them.
#include <memory>
#include <vector>

#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/StructureItems.h"
#include "reflow/PageContext.h"
#include "reflow/ReflowItems.h"
#include "zem/ZemResult.h"

int32_t GetObjectText(CQuirPageContext* page, int32_t pageId, int32_t objectId, CWideString& text)
{
    text.Empty();
    if (!page)
        return ZEM_E_INVALID_ARG;
    CQuirPage* found = page->FindPage(pageId);
    if (!found || found->EnsureLoaded(2) != 0)
        return ZEM_E_FAIL;
    auto* object = dynamic_cast<CQuirPageObject*>(static_cast<IQuirObject*>(found->GetObjectByID(objectId)));
    if (!object)
        return ZEM_E_FAIL;
    // Other objects have no text of this kind.
    auto* composite = dynamic_cast<CQuirCompositeGraphicUnit*>(object->Unit);
    if (!composite || !composite->Content)
        return ZEM_OK;
    std::vector<CQuirPageObject*> objects;
    for (const auto& layer : composite->Content->Layer)
        if (layer)
            for (const auto& block : layer->PageBlock)
                if (block)
                    CollectBlockObjects(*block, objects);
    CQuirReflowItemList items;
    const int32_t result = BuildItemsFromGraphics(objects, {}, pageId, true, false, items, nullptr);
    if (result == 0)
        for (const CQuirReflowItem* item : items)
            if (item && item->GetKind() == QUIR_REFLOW_TEXT)
                text += static_cast<const CQuirTextPiece*>(item)->text;
    DestroyReflowItems(items);
    return result;
}
