#pragma once
// The answers the model needs from the opened document (resource lookup, the
// page table, the form data). The document parts register them when a file
// context is made; until then every lookup answers null or 0.
#include <cstdint>

class CQuirCompositeGraphicUnit;
class CQuirFileContext;
class CQuirFont;
class CQuirForm;
class CQuirKind29;
class CQuirPageObject;
class CQuirResourceHolder;
class CQuirResourceObject;

struct QuirDocumentHooks {
    CQuirResourceObject* (*findResource)(CQuirResourceHolder* resources, int32_t type, int32_t id) = nullptr;
    int32_t (*pageID)(CQuirFileContext* context, int32_t pageNumber) = nullptr;
    int32_t (*pageNumber)(CQuirFileContext* context, int32_t pageID) = nullptr;
    CQuirKind29* (*formData)(CQuirFileContext* context) = nullptr;
    // A Font resource is going away: its file context's font cache forgets it.
    void (*fontDestroyed)(CQuirFont* font) = nullptr;
    // A story of the context's structure changed: the page structure indexes
    // of its document rebuild before their next use.
    void (*structureChanged)(CQuirFileContext* context) = nullptr;
    // A form's edits, done by the forms container of its context's document.
    int32_t (*renameForm)(CQuirForm* form, const char16_t* name) = nullptr;
    int32_t (*loadFormData)(CQuirForm* form, const uint8_t* buffer, int64_t size, bool defaultData) = nullptr;
    // A new object's ID from the context (the next ID, or a temporary one in
    // a 1.0 document); 0 when none is left.
    int32_t (*newObjectID)(CQuirFileContext* context) = nullptr;
    // A composite unit's content changed: its kept drawing goes.
    void (*compositeContentChanged)(CQuirCompositeGraphicUnit* unit) = nullptr;
    // A page object's clip sets changed: its boundary is computed again.
    void (*clipsChanged)(CQuirPageObject* object) = nullptr;
};

// Takes a table that outlives every model node (a static one); null clears.
void QuirSetDocumentHooks(const QuirDocumentHooks* hooks);
// Tells the document's font cache that a Font resource is destroyed.
void QuirFontDestroyed(CQuirFont* font);
// Tells the context's document that its structure changed.
void QuirStructureChanged(CQuirFileContext* context);
// A form renamed, or given data from a buffer, by its document's forms
// container: 1 without one.
int32_t QuirRenameForm(CQuirForm* form, const char16_t* name);
int32_t QuirLoadFormData(CQuirForm* form, const uint8_t* buffer, int64_t size, bool defaultData);
// A new object ID of the context: 0 without one.
int32_t QuirNewObjectID(CQuirFileContext* context);
void QuirCompositeContentChanged(CQuirCompositeGraphicUnit* unit);
void QuirClipsChanged(CQuirPageObject* object);
