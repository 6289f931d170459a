// Operations of the model whose work lands with later parts: each answers
// "not supported" or its neutral value.
#include "model/QuirActions.h"
#include "model/QuirControls.h"
#include "zem/ZemResult.h"

// The document's resources are the document parts'.
CQuirResourceObject* QuirFindResource(CQuirResourceHolder*, int32_t, int32_t) { return nullptr; }

bool CQuirActions::HitTestRegions(const CGeoPoint&)
{
    // With no action entry every point hits; regions need a render device.
    return Action.empty();
}

// The page table and the form data belong to the opened document.
int32_t QuirDocumentPageID(CQuirFileContext*, int32_t) { return 0; }
int32_t QuirDocumentPageNumber(CQuirFileContext*, int32_t) { return 0; }
CQuirKind29* QuirFormDataOf(CQuirFileContext*) { return nullptr; }
