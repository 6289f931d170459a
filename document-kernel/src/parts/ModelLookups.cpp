// The model's lookups answered over the opened document.
#include "parts/ModelLookups.h"

#include "model/DocumentHooks.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FontBinding.h"
#include "parts/PageDirectory.h"
#include "parts/Resources.h"

namespace {

CQuirResourceObject* FindResourceUp(CQuirResourceHolder* resources, int32_t type, int32_t id)
{
    return id != 0 ? LookupResource(resources, type, id) : nullptr;
}

// The page directory of the context's open document; null without one. The
// caller holds the document's lock, as for every model read.
const CQuirPageDirectory* OpenPageDirectory(CQuirFileContext* context)
{
    CQuirDocument* document = context->GetDocument();
    return document ? document->GetPageDirectory() : nullptr;
}

int32_t PageIDOfNumber(CQuirFileContext* context, int32_t pageNumber)
{
    const CQuirPageDirectory* pages = OpenPageDirectory(context);
    return pages ? pages->GetPageID(pageNumber) : 0;
}

int32_t PageNumberOfID(CQuirFileContext* context, int32_t pageID)
{
    const CQuirPageDirectory* pages = OpenPageDirectory(context);
    return pages ? pages->FindPageNumber(pageID) : 0;
}

CQuirKind29* FormDataOfContext(CQuirFileContext* context) { return context->GetFormData(); }

// Pieces the index records may have gone: every loaded page's index rebuilds.
void InvalidateIndexesOf(CQuirFileContext* context)
{
    if (CQuirDocument* document = context->GetDocument())
        document->InvalidateStructureIndexes();
}

const QuirDocumentHooks kModelLookups{FindResourceUp,    PageIDOfNumber,      PageNumberOfID,
                                      FormDataOfContext, ForgetDestroyedFont, InvalidateIndexesOf};

}  // namespace

void RegisterModelLookups()
{
    QuirSetDocumentHooks(&kModelLookups);
    RegisterFontReaders();
}
