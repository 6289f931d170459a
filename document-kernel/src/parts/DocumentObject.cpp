// The document object: construction, the load of the root part and the page
// table with its least-recently-used cache.
#include "parts/DocumentObject.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "fonts/FontCache.h"
#include "model/QuirDocModel.h"
#include "parts/DocInfoReader.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentInPlaceEdit.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "parts/FileObject.h"
#include "parts/MainHeader.h"
#include "parts/OutlineView.h"
#include "parts/Page.h"
#include "parts/PageDirectory.h"
#include "parts/Resources.h"
#include "parts/StructureParts.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/PartNaming.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

// Stores the paths and links the object to its file and context, but reads nothing; Load does
// that.
CQuirDocument::CQuirDocument(CQuirFileContext* context, const char16_t* rootPath, int32_t index, void* docBody,
                             CQuirFile* file)
    : m_entry(static_cast<CQuirDocBody*>(docBody)), m_file(file), m_rootPath(rootPath ? rootPath : u""),
      m_index(index)
{
    if (file)
        Attach(file);
    // The document owns its context, which Attach replaced by the file's.
    SetFileContext(context);
    // One page numbered 0 stands in every table slot whose page is not loaded yet, so a slot is
    // tested by comparing its pointer with this one.
    m_placeholder.reset(new (std::nothrow) CQuirPage(this, 0, u""));
}

// Takes the parts down before the context, which is deleted last.
CQuirDocument::~CQuirDocument()
{
    // The in-place editor holds a plain pointer to this document and may hold forms built on the
    // context, so it goes while both still exist.
    m_inPlaceEditor.reset();
    m_resources.reset();
    m_commonData.reset();
    m_outlineView.reset();
    m_outlines.reset();
    m_actions.reset();
    m_extension.reset();
    // The context's link is cleared only if it points to this document's own forms, and before
    // they are destroyed, so it is not left dangling.
    if (CQuirFileContext* owner = GetFileContext(); owner && m_formsObject && owner->GetForms() == m_formsObject.get())
        owner->SetForms(nullptr);
    m_formsObject.reset();
    m_structure.reset();
    // Slots of pages not loaded share the placeholder, which is owned by m_placeholder; deleting
    // it here would free it more than once. Deleting a null slot, left by a failed load, does
    // nothing.
    for (PageSlot& slot : m_pageTable)
        if (slot.page != m_placeholder.get())
            delete slot.page;
    m_pageTable.clear();
    m_pageLru.clear();
    m_pages.reset();
    m_pagePaths.clear();
    CQuirFileContext* context = GetFileContext();
    if (context) {
        context->DestroyFontCache();
        context->DestroyPartNamer();
        if (context->GetDocument() == this)
            context->SetDocument(nullptr);
    }
    m_placeholder.reset();
    // The link is cleared before the context is deleted, so the object does not keep a pointer to
    // freed memory.
    SetFileContext(nullptr);
    delete context;
}

// The two editors are made on first request and kept, so later requests get the same object and
// its state. Null means that the allocation failed.
void* CQuirDocument::CastTo(int32_t id)
{
    if (id == 31)
        return static_cast<IQuirDocument*>(this);
    if (id == 108) {
        if (!m_editor)
            m_editor.reset(new (std::nothrow) CQuirDocumentEdit(this));
        return m_editor ? static_cast<IQuirDocumentEdit*>(m_editor.get()) : nullptr;
    }
    if (id == 153) {
        if (!m_inPlaceEditor)
            m_inPlaceEditor.reset(new (std::nothrow) CQuirDocumentInPlaceEdit(this));
        return m_inPlaceEditor ? static_cast<IQuirDocumentInPlaceEdit*>(m_inPlaceEditor.get()) : nullptr;
    }
    return CastNode(id);
}

// Holds the exclusive lock throughout and does nothing once the document is loaded. m_loaded is
// set only after every step has succeeded.
int32_t CQuirDocument::Load()
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (m_loaded)
        return 0;
    CQuirFileContext* context = GetFileContext();
    if (!context || m_rootPath.IsEmpty() || !context->GetPackage())
        return 1;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    if (!diagnostics)
        return 8;
    int32_t result = CZemFontCache::EnsureCreated(context);
    // Without the font manager there is no cache to make yet.
    if (result != 0 && result != ZEM_E_PENDING)
        return result;
    GetParentPath(m_rootFolder, m_rootPath);
    // The folder always ends in a slash; an empty one becomes "/". The paths in the root part are
    // joined to it later.
    if (m_rootFolder.IsEmpty() || m_rootFolder.GetText()[m_rootFolder.GetLength() - 1] != u'/')
        m_rootFolder += u"/";
    diagnostics->SetCurrentPath(m_rootPath.GetText());
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), QUIR_ROOT_DOCUMENT);
    std::unique_ptr<CQuirDocumentPart> part(new (std::nothrow) CQuirDocumentPart);
    // Both branches assign `result`, so a pending font cache from above does not fail the load.
    if (!root || !part)
        result = 8;
    else {
        CQuirSchemaSaxHandler handler(root, part.get(), diagnostics);
        result = context->OpenPartStream(context->GetKeyInfo(), m_rootPath.GetText(), &handler, nullptr);
        // A parse the handler did not stop failed in the XML itself.
        if (result != 0 && !handler.IsStopped() && handler.GetDepth() > 0)
            diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, nullptr);
    }
    // The common data is required: the steps below use m_commonData without testing it.
    if (result == 0 && !part->CommonData)
        result = 1;
    if (result == 0)
        result = OnDocumentLoaded(*part);
    // Undoes what was made on the context for this load, so a failed attempt leaves no font cache
    // or part namer behind.
    if (result != 0) {
        context->DestroyFontCache();
        context->DestroyPartNamer();
        return result;
    }
    m_loaded = true;
    context->SetDefaultUnit(m_commonData->DefaultUnit);
    context->SetMaxUnitID(m_commonData->MaxUnitID);
    if (CQuirPartNameRegistry* namer = context->GetPartNamer())
        namer->SetBaseFolder(m_rootFolder.GetText());
    return 0;
}

// Moves the parsed parts into the document and joins most of their paths to the root folder. A
// failed allocation anywhere in the block is caught and returned as 8.
int32_t CQuirDocument::OnDocumentLoaded(CQuirDocumentPart& part)
{
    CQuirFileContext* context = GetFileContext();
    if (!context)
        return 1;
    try {
        // The paths are rewritten in place, so from here on the model holds full package paths for
        // public resources and template pages, not the text that was read.
        m_commonData = std::move(part.CommonData);
        for (CWideString& path : m_commonData->PublicRes)
            path = CWideString(CombinePackagePath(m_rootFolder.GetText(), path.GetText()).c_str());
        m_resources.reset(new CQuirResourceContainer(this, m_rootFolder.GetText(), nullptr));
        m_resources->SetOwner(this);
        if (!m_commonData->PublicRes.empty()) {
            int32_t result = LoadParts(m_resources.get(), &m_commonData->PublicRes);
            if (result != 0)
                return result;
        }
        for (auto& templatePage : m_commonData->TemplatePage)
            if (templatePage)
                templatePage->BaseLoc =
                    CWideString(CombinePackagePath(m_rootFolder.GetText(), templatePage->BaseLoc.GetText()).c_str());
        m_pages.reset(new CQuirPageDirectory(std::move(part.Pages)));
        m_pages->Index();
        m_pageCount = m_pages->GetCount();
        // Page numbers start at 1, so the path list and the page table have one element more than
        // there are pages, and index 0 is not used for a page.
        m_pagePaths.assign(static_cast<size_t>(m_pageCount) + 1, CWideString());
        int32_t result = m_pages->AssignPageNumbers(m_pagePaths, m_rootFolder);
        if (result != 0)
            return result;
        // Every slot starts with the placeholder: opening a document loads no page, and FetchPage
        // fills the slots on demand.
        m_pageTable.assign(static_cast<size_t>(m_pageCount) + 1, PageSlot{m_placeholder.get(), 0});
        m_pageLru.clear();
        m_outlines = std::move(part.Outlines);
        m_actions = std::move(part.Actions);
        m_extension = std::move(part.Extension);
        // Forms are read with their own issue; their path is kept as read.
        m_formsPath = part.Forms;
        if (!m_formsPath.IsEmpty())
            m_formsPath = CWideString(CombinePackagePath(m_rootFolder.GetText(), m_formsPath.GetText()).c_str());
        m_structureRootPath = part.StructureRoot;
        if (!m_structureRootPath.IsEmpty())
            m_structureRootPath =
                CWideString(CombinePackagePath(m_rootFolder.GetText(), m_structureRootPath.GetText()).c_str());
        // Unlike the forms and structure paths, this one is kept as read and is not joined to the
        // root folder.
        m_customTagsPath = part.CustomTags;
        // The forms and their data; a part that does not read is reported
        // and leaves the document without forms.
        if (!m_formsPath.IsEmpty() && context->GetSubset() == 16 && context->GetVersion() >= 0x101) {
            m_formsObject = std::make_unique<CQuirForms>(context);
            m_formsObject->SetPartPath(m_formsPath);
            // The result is not passed on, so a forms part that fails to load does not fail the
            // document.
            if (m_formsObject->Load() == 0)
                context->SetForms(m_formsObject.get());
            else
                m_formsObject.reset();
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    context->SetDocument(this);
    return 0;
}

// Returns a reference, to a shared empty string when the number is out of range. Inserting or
// removing pages rebuilds the list, so callers should not keep the reference across such a change.
const CWideString& CQuirDocument::GetPagePath(int32_t page) const
{
    static const CWideString empty;
    if (page < 1 || static_cast<size_t>(page) >= m_pagePaths.size())
        return empty;
    return m_pagePaths[static_cast<size_t>(page)];
}

CQuirPage* CQuirDocument::LoadedPage(int32_t page) const
{
    return IsPageLoaded(page) ? m_pageTable[static_cast<size_t>(page)].page : nullptr;
}

// A slot has three states: the placeholder for a page not loaded, null for one whose load failed,
// and otherwise the page itself. Only the last counts as loaded.
bool CQuirDocument::IsPageLoaded(int32_t page) const
{
    if (page < 1 || static_cast<size_t>(page) >= m_pageTable.size())
        return false;
    CQuirPage* held = m_pageTable[static_cast<size_t>(page)].page;
    return held && held != m_placeholder.get();
}

// Removes the pages from the directory, the table and the recently-used list, then renumbers what
// follows. With ten pages, removing three from page 4 makes the old pages 7 to 10 the new 4 to 7.
int32_t CQuirDocument::RemovePageRange(int32_t first, int32_t count, std::vector<CWideString>& removedPaths)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    std::lock_guard<std::mutex> cache(m_cacheLock);
    // Written as a subtraction because first + count could overflow for large arguments.
    if (!m_pages || first < 1 || count < 1 || count > m_pageCount - first + 1)
        return 5;
    const int32_t last = first + count - 1;
    // The paths are collected first, since the list is rebuilt at the end under the new numbering.
    for (int32_t page = first; page <= last; ++page)
        removedPaths.push_back(m_pagePaths[static_cast<size_t>(page)]);
    // Goes from last to first, so that removing one page does not shift the numbers of those still
    // to be removed.
    for (int32_t page = last; page >= first; --page)
        if (int32_t result = m_pages->RemovePage(page); result != 0)
            return result;
    // Loaded pages are handed to m_removedPages and not deleted here, so pointers to them do not
    // dangle because of the removal.
    for (int32_t page = first; page <= last; ++page) {
        PageSlot& slot = m_pageTable[static_cast<size_t>(page)];
        if (slot.page && slot.page != m_placeholder.get())
            m_removedPages.emplace_back(slot.page);
    }
    m_pageTable.erase(m_pageTable.begin() + first, m_pageTable.begin() + last + 1);
    m_pageCount -= count;
    // The list holds page numbers, not pointers, so entries in the range are dropped and later
    // ones lowered to match the shifted table.
    m_pageLru.remove_if([&](int32_t page) { return page >= first && page <= last; });
    for (int32_t& page : m_pageLru)
        if (page > last)
            page -= count;
    // A loaded page knows its own number, which must again equal its slot's index.
    for (size_t n = static_cast<size_t>(first); n < m_pageTable.size(); ++n)
        if (m_pageTable[n].page && m_pageTable[n].page != m_placeholder.get())
            m_pageTable[n].page->SetPageNumber(static_cast<int32_t>(n));
    m_pagePaths.assign(static_cast<size_t>(m_pageCount) + 1, CWideString());
    return m_pages->AssignPageNumbers(m_pagePaths, m_rootFolder);
}

int32_t CQuirDocument::InsertPageEntry(int32_t position, int32_t id, const char16_t* baseLoc)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    std::lock_guard<std::mutex> cache(m_cacheLock);
    if (int32_t result = EnterPageEntry(position, id, baseLoc); result != 0)
        return result;
    // EnterPageEntry does not update the paths, so they are rebuilt here from the directory.
    m_pagePaths.assign(static_cast<size_t>(m_pageCount) + 1, CWideString());
    return m_pages->AssignPageNumbers(m_pagePaths, m_rootFolder);
}

// Enters all pages or none: they go in one after the other, and an error part way takes the
// entered ones out again. Entering two at position 3 makes them pages 3 and 4.
int32_t CQuirDocument::InsertPageEntries(int32_t position, const std::vector<NewPageEntry>& pages)
{
    int32_t entered = 0;
    int32_t result = 0;
    {
        // The locks end with this block, because RemovePageRange below takes the same ones and
        // neither is recursive.
        std::unique_lock<std::shared_mutex> lock(m_lock);
        std::lock_guard<std::mutex> cache(m_cacheLock);
        // Keeps the page count, which is a 32-bit number, from overflowing.
        if (pages.size() > static_cast<size_t>(INT32_MAX - m_pageCount))
            return 5;
        try {
            // Reserving for the whole batch reports a lack of memory before anything is changed,
            // and spares reallocation for each entry.
            m_pageTable.reserve(m_pageTable.size() + pages.size());
            m_pagePaths.reserve(static_cast<size_t>(m_pageCount) + 1 + pages.size());
        } catch (const std::bad_alloc&) {
            return 8;
        }
        for (const NewPageEntry& page : pages) {
            if ((result = EnterPageEntry(position + entered, page.id, page.baseLoc.c_str())) != 0)
                break;
            ++entered;
        }
        // Nothing was entered, so there is nothing to undo; an empty list returns 0 here.
        if (entered == 0)
            return result;
        m_pagePaths.assign(static_cast<size_t>(m_pageCount) + 1, CWideString());
        // The paths are rebuilt even after an error, because the removal below reads them. The
        // first error is the one returned.
        if (int32_t assigned = m_pages->AssignPageNumbers(m_pagePaths, m_rootFolder); result == 0)
            result = assigned;
    }
    // Pages already entered stay consistent: take them out again.
    if (result != 0) {
        std::vector<CWideString> removed;
        RemovePageRange(position, entered, removed);
    }
    return result;
}

// Enters one page while the caller holds both locks, and leaves the paths for the caller to
// rebuild once. A position of page count + 1 appends.
int32_t CQuirDocument::EnterPageEntry(int32_t position, int32_t id, const char16_t* baseLoc)
{
    if (!m_pages || position < 1 || position > m_pageCount + 1 || m_pageCount == INT32_MAX)
        return 5;
    try {
        // Reserved before the directory changes, so that the insertion into the table below needs
        // no new memory and the two cannot get out of step.
        m_pageTable.reserve(m_pageTable.size() + 1);
        m_pagePaths.reserve(m_pagePaths.size() + 1);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (int32_t result = m_pages->InsertPage(position, id, baseLoc); result != 0)
        return result;
    m_pages->ShiftSectionsForInsertion(position);
    m_pageTable.insert(m_pageTable.begin() + position, PageSlot{m_placeholder.get(), 0});
    ++m_pageCount;
    // Pages from the insertion point on move up by one, and so do their numbers in the
    // recently-used list.
    for (int32_t& page : m_pageLru)
        if (page >= position)
            ++page;
    // Starts after the new slot, which holds the placeholder and has no page to renumber.
    for (size_t n = static_cast<size_t>(position) + 1; n < m_pageTable.size(); ++n)
        if (m_pageTable[n].page && m_pageTable[n].page != m_placeholder.get())
            m_pageTable[n].page->SetPageNumber(static_cast<int32_t>(n));
    return 0;
}

// Loads the page on first use, marks its slot as in use and moves it to the front of the
// recently-used list. Result 5 is a bad number; 1 means the page has no path or cannot be loaded.
int32_t CQuirDocument::FetchPage(int32_t page, bool hold, CQuirPage** fetched)
{
    *fetched = nullptr;
    std::lock_guard<std::mutex> cache(m_cacheLock);
    if (page < 1 || page > m_pageCount || static_cast<size_t>(page) >= m_pageTable.size())
        return 5;
    PageSlot& slot = m_pageTable[static_cast<size_t>(page)];
    if (slot.page == m_placeholder.get()) {
        const CWideString& path = GetPagePath(page);
        if (path.IsEmpty())
            return 1;
        std::unique_ptr<CQuirPage> made(new (std::nothrow) CQuirPage(this, page, path.GetText()));
        if (!made)
            return 8;
        if (m_pages)
            made->SetTemplateIDs(m_pages->GetTemplates(page));
        // The page is not in the table yet, so a failed one is freed by `made`. The null left in
        // the slot differs from the placeholder, so later calls return 1 without trying again.
        if (made->EnsureLoaded(2) != 0) {
            // The page stays failed for this document object.
            slot.page = nullptr;
            return 1;
        }
        made->ResolveTemplates();
        slot.page = made.release();
    }
    if (!slot.page)
        return 1;
    // Bit 2 marks a page handed out to be held, bit 1 one that was only fetched. TrimCache leaves
    // a page alone while either is set.
    slot.flags |= hold ? 2 : 1;
    // The old entry is removed first, so a number is in the list at most once, with the latest
    // page in front.
    m_pageLru.remove(page);
    m_pageLru.push_front(page);
    *fetched = slot.page;
    return 0;
}

// Takes no lock and does not touch the recently-used list: TrimCache and UnloadPage hold
// m_cacheLock and remove the number themselves. The slot goes back to the placeholder, so the page
// can be loaded again.
void CQuirDocument::UnloadSlot(int32_t page)
{
    PageSlot& slot = m_pageTable[static_cast<size_t>(page)];
    if (slot.page && slot.page != m_placeholder.get())
        delete slot.page;
    slot = {m_placeholder.get(), 0};
}

// Once the cache exceeds its size, unloads from the least recently used end down to three quarters
// of it. With a size of 8 and nine pages listed, 6 are to be kept, so up to 3 are unloaded.
void CQuirDocument::TrimCache()
{
    std::lock_guard<std::mutex> cache(m_cacheLock);
    const size_t count = m_pageLru.size();
    // Computed in 64 bits, because three times a large cache size would overflow an int32_t.
    const size_t keep = static_cast<size_t>(3 * static_cast<int64_t>(m_pageCacheSize) / 4);
    if (count <= static_cast<size_t>(m_pageCacheSize) || m_pageLru.empty())
        return;
    size_t toUnload = count - keep;
    auto it = m_pageLru.end();
    --it;
    // Stops before the front element, so the page used last is never unloaded, even when a size of
    // 1 makes `keep` 0.
    while (toUnload > 0 && it != m_pageLru.begin()) {
        // The iterator steps on before the element may be erased, so it stays valid.
        auto current = it--;
        const int32_t n = *current;
        PageSlot& slot = m_pageTable[static_cast<size_t>(n)];
        CQuirPage* held = slot.page;
        CQuirWriterAdapter* adapter =
            held && held != m_placeholder.get() && held->HasAdapter() ? held->GetWriterAdapter() : nullptr;
        const bool changed = adapter && adapter->IsModified();
        // Pages in use or with unsaved changes stay loaded, so the cache can remain above its
        // size.
        if (slot.flags != 0 || changed)
            continue;
        UnloadSlot(n);
        m_pageLru.erase(current);
        --toUnload;
    }
}

void CQuirDocument::ReleasePageNumber(int32_t page, bool full)
{
    {
        std::lock_guard<std::mutex> cache(m_cacheLock);
        if (page < 1 || page > m_pageCount || static_cast<size_t>(page) >= m_pageTable.size())
            return;
        PageSlot& slot = m_pageTable[static_cast<size_t>(page)];
        if (!slot.page)
            return;
        // A full release clears both marks; otherwise only bit 1 goes and a held page stays held.
        // Marks are not counted, so one full release ends several holds.
        slot.flags &= full ? 0 : ~1;
    }
    // Called after the block has released m_cacheLock, since TrimCache locks the same
    // non-recursive mutex.
    TrimCache();
}

// Returns the page marked as held, so the cache does not unload it until it is released. The
// document's lock is taken before the cache lock, the order to keep wherever both are needed.
IQuirPage* CQuirDocument::GetPage(int32_t page)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    CQuirPage* fetched = nullptr;
    if (FetchPage(page, true, &fetched) != 0)
        return nullptr;
    return fetched;
}

void CQuirDocument::ReleasePage(int32_t page) { ReleasePageNumber(page, true); }

void CQuirDocument::ReleasePageObject(IQuirPage* page)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    ReleasePageLocked(page);
}

// For callers that already hold the document's lock. The slot is searched by pointer, since
// insertions and removals can change a page's number; a page not in the table is ignored.
void CQuirDocument::ReleasePageLocked(IQuirPage* page)
{
    if (!page)
        return;
    int32_t number = 0;
    {
        std::lock_guard<std::mutex> cache(m_cacheLock);
        for (size_t n = 1; n < m_pageTable.size(); ++n)
            if (m_pageTable[n].page && static_cast<IQuirPage*>(m_pageTable[n].page) == page &&
                m_pageTable[n].page != m_placeholder.get()) {
                number = static_cast<int32_t>(n);
                break;
            }
    }
    if (number != 0)
        ReleasePageNumber(number, true);
}

// Deletes the page at once, whatever its marks, so pointers to it are invalid afterwards. The
// placeholder is refused because unloaded slots share it.
void CQuirDocument::UnloadPage(IQuirPage* page)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (!page || page == static_cast<IQuirPage*>(m_placeholder.get()))
        return;
    std::lock_guard<std::mutex> cache(m_cacheLock);
    for (size_t n = 1; n < m_pageTable.size(); ++n) {
        if (m_pageTable[n].page && static_cast<IQuirPage*>(m_pageTable[n].page) == page) {
            UnloadSlot(static_cast<int32_t>(n));
            m_pageLru.remove(static_cast<int32_t>(n));
            return;
        }
    }
}

void CQuirDocument::SetPageCacheSize(int32_t size)
{
    // At least 1, so zero and negative sizes still give a usable limit; a smaller size takes
    // effect at once.
    m_pageCacheSize = size > 0 ? size : 1;
    TrimCache();
}

int32_t CQuirDocument::GetPageCount(int32_t* count)
{
    if (!count)
        return 5;
    *count = m_pageCount;
    return 0;
}

int32_t CQuirDocument::PageCount() { return m_pageCount; }

// A shared lock lets several lookups run together while still keeping out changes to the page
// table.
int32_t CQuirDocument::FindPageNumber(int32_t pageId)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_pages ? m_pages->FindPageNumber(pageId) : 0;
}

// Returns 0 for a number out of range or before the pages are loaded, so no error code is needed.
int32_t CQuirDocument::GetPageID(int32_t page)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (!m_pages || page < 1 || page > m_pageCount)
        return 0;
    return m_pages->GetPageID(page);
}

// The entry belongs to the file and is found by this document's index in it; without a file there
// is none.
IQuirDocInfo* CQuirDocument::GetDocumentInfo()
{
    return m_file ? m_file->GetDocumentEntry(m_index) : nullptr;
}
