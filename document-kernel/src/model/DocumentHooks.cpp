// The model's lookups into the opened document, through the registered table.
#include "model/DocumentHooks.h"

#include <atomic>

#include "model/QuirActions.h"
#include "model/QuirControls.h"

namespace {

// Routes the model's questions and change notices to the opened document through one table of
// function pointers shared by the whole process. Each function loads the table and calls its entry
// only if the table, the entry and the object passed in are all present. Otherwise object lookups
// answer null, IDs and page numbers answer 0, form edits answer 1 and notices do nothing.
std::atomic<const QuirDocumentHooks*> g_documentHooks{nullptr};

// The acquire load pairs with the release store in QuirSetDocumentHooks, so a thread that sees the
// pointer also sees the entries filled in before it was registered.
const QuirDocumentHooks* DocumentHooks() { return g_documentHooks.load(std::memory_order_acquire); }

}  // namespace

void QuirSetDocumentHooks(const QuirDocumentHooks* hooks) { g_documentHooks.store(hooks, std::memory_order_release); }

CQuirResourceObject* QuirFindResource(CQuirResourceHolder* resources, int32_t type, int32_t id)
{
    // The pointer is read once and kept, so the tests and the call use the same table even if
    // another thread registers a new one in between.
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->findResource && resources ? hooks->findResource(resources, type, id) : nullptr;
}

int32_t QuirDocumentPageID(CQuirFileContext* context, int32_t pageNumber)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->pageID && context ? hooks->pageID(context, pageNumber) : 0;
}

int32_t QuirDocumentPageNumber(CQuirFileContext* context, int32_t pageID)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->pageNumber && context ? hooks->pageNumber(context, pageID) : 0;
}

CQuirKind29* QuirFormDataOf(CQuirFileContext* context)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->formData && context ? hooks->formData(context) : nullptr;
}

// Runs from the destructor of CQuirFont, so the hook may use the pointer to find and drop its
// entry but must not keep it.
void QuirFontDestroyed(CQuirFont* font)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    if (hooks && hooks->fontDestroyed && font)
        hooks->fontDestroyed(font);
}

void QuirStructureChanged(CQuirFileContext* context)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    if (hooks && hooks->structureChanged && context)
        hooks->structureChanged(context);
}

int32_t QuirRenameForm(CQuirForm* form, const char16_t* name)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    // The fallback is 1 and not 0, so a rename that nobody carried out is not taken for success.
    return hooks && hooks->renameForm && form ? hooks->renameForm(form, name) : 1;
}

int32_t QuirLoadFormData(CQuirForm* form, const uint8_t* buffer, int64_t size, bool defaultData)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->loadFormData && form ? hooks->loadFormData(form, buffer, size, defaultData) : 1;
}

int32_t QuirNewObjectID(CQuirFileContext* context)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    return hooks && hooks->newObjectID && context ? hooks->newObjectID(context) : 0;
}

void QuirCompositeContentChanged(CQuirCompositeGraphicUnit* unit)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    if (hooks && hooks->compositeContentChanged && unit)
        hooks->compositeContentChanged(unit);
}

void QuirClipsChanged(CQuirPageObject* object)
{
    const QuirDocumentHooks* hooks = DocumentHooks();
    if (hooks && hooks->clipsChanged && object)
        hooks->clipsChanged(object);
}
