// Steps of a document's save: a new DocID, the extension parts' data
// stored again, and the names and objects kept until the save let go.
#include <mutex>
#include <new>

#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "parts/ResourceData.h"
#include "serializers/PartNaming.h"
#include "zem/QuirDocInfo.h"

int32_t CQuirDocument::RenewDocID()
{
    // Exclusive, because the ID changes under readers that hold the lock shared.
    std::unique_lock<std::shared_mutex> lock(m_lock);
    IQuirDocInfo* info = GetDocumentInfo();
    if (!info || !info->CastTo(0))
        return 1;
    // The editing interface is asked for separately from the plain one, and its absence returns 8
    // rather than 1.
    auto* edit = static_cast<IQuirDocInfoEdit*>(info->CastTo(109));
    if (!edit)
        return 8;
    return edit->NewDocID();
}

// Stops at the first failure, so parts handled before it stay saved. A document without extension
// parts succeeds even with no file context.
int32_t CQuirDocument::SaveExtensionData()
{
    CQuirExtension* list = m_extension.get();
    CQuirFileContext* context = GetFileContext();
    if (!list || list->ExtPart.empty())
        return 0;
    if (!context)
        return 1;
    const QuirKeyInfo current = context->GetKeyInfo();
    for (const auto& entry : list->ExtPart) {
        if (!entry)
            continue;
        const std::u16string path = CombinePackagePath(m_rootFolder.GetText(), entry->Data.Name().GetText());
        std::unique_ptr<CQuirResourceData> data(new (std::nothrow) CQuirResourceData(context, path.c_str()));
        if (!data)
            return 8;
        // The key info is looked up per path, since it may differ between items, while the current
        // one is the same for the whole loop.
        const QuirKeyInfo next = context->GetDefaultItemKeyInfo(path.c_str(), 0);
        if (int32_t result = data->SaveData(current, &next); result != 0)
            return result;
    }
    return 0;
}

// Clears the part name registry. A missing context or registry leaves nothing to clear and also
// returns 0.
int32_t CQuirDocument::ReleasePendingObjects()
{
    if (CQuirFileContext* context = GetFileContext())
        if (CQuirPartNameRegistry* namer = context->GetPartNamer())
            namer->Clear();
    return 0;
}
