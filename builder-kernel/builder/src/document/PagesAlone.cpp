/*
 * Checks whether a page can be written off the package writer's thread, writes it there into a
 * part of its own, and later stores the resource parts set aside meanwhile. StoreDeferredParts
 * therefore runs after WritePagePartAlone, on the list that call filled.
 */
#include "document/PagesAlone.h"

#include "base/XmlWriter.h"
#include "document/Page.h"
#include "document/Resource.h"
#include "kernel/ItemStore.h"
#include "qob/QOBReturnCodes.h"

bool PageWritesAlone(const CQOBPage& page)
{
    for (const auto& container : page.GetPageResources()) {
        if (container == nullptr || !container->WritesAlone())
            return false;
    }
    return true;
}

int32_t WritePagePartAlone(CQOBPage* page, int32_t subset, int32_t version, CXmlPart& part,
                           DeferredPageParts& deferred)
{
    int32_t code = part.BeginCoded(deferred.schema, false);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Page") != 0)
        return QOB_E_FAIL;
    code = WritePage(page, part.Writer(), subset, version, &deferred);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Page") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t StoreDeferredParts(DeferredPageParts& deferred, QOBDocumentKey key, int32_t subset)
{
    for (DeferredPageParts::Part& kept : deferred.parts) {
        // The name is reserved and the items are stored even when kept.part is null; only the part
        // itself is then skipped. The first failure leaves the later entries unstored.
        int32_t code = ReserveItemForDocument(kept.name.GetText(), key);
        if (code == QOB_OK)
            code = StoreDeferredItems(kept.items, u"Res", key);
        if (code == QOB_OK && kept.part != nullptr)
            code = WriteDocumentPart(kept.name.GetText(), *kept.part, key, subset, true);
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}
