// The model's lookups answered over the opened document.
#include "parts/ModelLookups.h"

#include "model/DocumentHooks.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FontBinding.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "parts/PageDirectory.h"
#include "parts/ResourceSaving.h"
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

// The forms container of the form's document, when it holds the form.
CQuirForms* ContainerOf(CQuirForm* form)
{
    CQuirFileContext* context = form->GetFileContext();
    CQuirForms* forms = context ? context->GetForms() : nullptr;
    return forms && forms->IndexOfForm(form) >= 0 ? forms : nullptr;
}

int32_t RenameFormIn(CQuirForm* form, const char16_t* name)
{
    CQuirForms* forms = ContainerOf(form);
    return forms ? forms->RenameForm(form, CWideString(name ? name : u"")) : 1;
}

int32_t LoadFormDataIn(CQuirForm* form, const uint8_t* buffer, int64_t size, bool defaultData)
{
    CQuirForms* forms = ContainerOf(form);
    if (!forms || !forms->GetContext())
        return 1;
    if (defaultData)
        return forms->LoadDefaultFormData(form, buffer, size);
    if (int32_t refused = CheckFormFill(*forms->GetContext()))
        return refused;
    return forms->ReplaceFormData(form, buffer, size);
}

int32_t NewObjectIDOf(CQuirFileContext* context) { return context->NewObjectID(); }

// Edits hold the document's lock exclusive; a page drawn meanwhile reads
// the kept bitmap under the drawing's own lock.
void DropCompositeDrawing(CQuirCompositeGraphicUnit* unit)
{
    DropMaskedPixels(*unit);
    NoteResourceChanged(*unit);
}

void ClipsOfObjectChanged(CQuirPageObject* object) { ComputePageObjectBoundary(*object); }

const QuirDocumentHooks kModelLookups{FindResourceUp,      PageIDOfNumber,      PageNumberOfID, FormDataOfContext,
                                      ForgetDestroyedFont, InvalidateIndexesOf, RenameFormIn,   LoadFormDataIn,
                                      NewObjectIDOf,       DropCompositeDrawing, ClipsOfObjectChanged};

}  // namespace

void RegisterModelLookups()
{
    QuirSetDocumentHooks(&kModelLookups);
    RegisterFontReaders();
}
