#pragma once
// CQuirDocument: one opened document (node kind 16) behind IQuirDocument:
// its file context, root part members, page table and page cache, resources,
// structure and lock. Its editing interface lives on its writer adapter
// (CastTo 108), its in-place editing interface is made on first request
// (CastTo 153).
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"
#include "zem/QuirDocument.h"

class CQuirActions;
class CQuirDocBody;
class CQuirDocumentEdit;
class CQuirDocumentInPlaceEdit;
class CQuirExtension;
class CQuirFile;
class CQuirForms;
class CQuirOutlines;
class CQuirOutlineView;
class CQuirPage;
struct CQuirStructureRoot;
class CQuirStructureRootObject;
class CQuirPageDirectory;
class CQuirResourceContainer;
struct CQuirCommonData;
struct CQuirDocumentPart;

class CQuirDocument final : public CQuirNode, public IQuirDocument {
public:
    // The DocBody entry belongs to the file's main header.
    CQuirDocument(CQuirFileContext* context, const char16_t* rootPath, int32_t index, void* docBody,
                  CQuirFile* file);
    ~CQuirDocument() override;

    int32_t GetKind() const override { return 16; }
    void* CastTo(int32_t id) override;
    float GetUnit() override;
    void RectUnitsToMm(QuirRect* rect) override;
    void PointUnitsToMm(QuirPoint* point) override;
    double UnitsToMm(double x) override;
    void RectUnitsToInch(QuirRect* rect) override;
    void PointUnitsToInch(QuirPoint* point) override;
    double UnitsToInch(double x) override;
    void RectMmToUnits(QuirRect* rect) override;
    void PointMmToUnits(QuirPoint* point) override;
    double MmToUnits(double x) override;
    void RectInchToUnits(QuirRect* rect) override;
    void PointInchToUnits(QuirPoint* point) override;
    double InchToUnits(double x) override;
    int32_t GetAccessLevel() override;
    int32_t CheckPassword(const char16_t* password) override;
    int32_t GetSegmentIDs(int32_t** ids, int32_t* count) override;
    int32_t GetSegmentOfPage(int32_t page) override;
    int32_t GetSegmentPageRanges(int32_t segmentId, int32_t* count, QuirPageRange** ranges) override;
    int32_t GetPermissionValue(int32_t kind, int32_t segment, int32_t* value) override;
    int32_t GetSignatureValue(int32_t* kind, QuirSignatureValue** value, int32_t* revision, int32_t* extra, int32_t signatureId, const char16_t* password) override;
    int32_t FreeSignatureValue(int32_t kind, QuirSignatureValue* value) override;
    int32_t VerifySignature(int32_t kind, QuirSignKey* key, int32_t signatureId, const char16_t* password) override;
    int32_t GetNextSignature(int32_t signatureId, int32_t* nextId, int32_t* revision, int32_t* physicalSeq) override;
    IQuirDocInfo* GetDocumentInfo() override;
    IQuirObject* GetResources() override;
    IQuirObject* GetResourceLookup() override;
    IQuirObject* GetOutlines() override;
    IQuirObject* GetActions() override;
    IQuirObject* FindResource(int32_t kind, int32_t id) override;
    void ReleaseResource(IQuirObject* resource) override;
    const char16_t* GetDefaultFaceName(int32_t charset) override;
    void SetDefaultFaceName(const char16_t* face, int32_t charset) override;
    int32_t GetBox(int32_t type, QuirRect* box) override;
    int32_t GetPageCount(int32_t* count) override;
    int32_t PageCount() override;
    int32_t FindPageNumber(int32_t pageId) override;
    int32_t GetPageID(int32_t page) override;
    IQuirPage* GetPage(int32_t page) override;
    void ReleasePage(int32_t page) override;
    void ReleasePageObject(IQuirPage* page) override;
    void SetPageCacheSize(int32_t size) override;
    int32_t RenderPage(QuirRenderRecord* record, IQuirObject* progress) override;
    int32_t RenderPageExt(QuirRenderRecord* record, int32_t* options) override;
    int32_t GetTemplatePageCount() override;
    IQuirObject* GetTemplatePage(int32_t index) override;
    IQuirObject* FindTemplatePage(int32_t id) override;
    int32_t GetDefaultReadingType() override;
    int32_t GetReadingModeCount() override;
    int32_t GetReadingMode(int32_t index, QuirReadingMode* mode) override;
    int32_t GetPageSectionCount() override;
    int32_t GetPageSection(int32_t index, QuirPageSection* section) override;
    int32_t GetExtPartCount() override;
    int32_t GetExtPart(int32_t index, QuirExtPartInfo* info) override;
    int32_t FindExtPart(QuirExtPartInfo* info) override;
    int32_t FreeExtPartInfo(QuirExtPartInfo* info) override;
    IQuirObject* GetForms() override;
    IQuirObject* GetStructureRoot() override;
    IQuirObject* GetGeneratedStructure() override;

    // Reads the root part and what hangs on it.
    int32_t Load();
    // The page at once: deleted, the placeholder put back (not for the placeholder).
    void UnloadPage(IQuirPage* page);
    // ReleasePageObject under the exclusive lock.
    void ReleasePageLocked(IQuirPage* page);

    // Save steps of the editing adapter.
    // After a save: the part names handed out are forgotten (the package now
    // holds them). Removed pages stay until the document goes, so a page a
    // caller still holds stays valid. 0.
    int32_t ReleasePendingObjects();
    void ApplyPendingSecurity();
    // A new DocID for the document information (stored with the main
    // header): 1 without document information, 8 without its editor.
    int32_t RenewDocID();
    // Each extension's data item read with the current key information and
    // stored with that of the next save (only when the context rewrites
    // every part; data set by editing is stored at once): 0 without
    // extensions, else the first failure.
    int32_t SaveExtensionData();
    void InvalidateStructureIndexes();
    // The stories of the structure model take the document's file context,
    // so that their edits reach the page structure indexes.
    void BindStructureStories();

    // The root part's step once "Document" has been read: public resources,
    // template pages and forms made absolute and loaded, the page paths and
    // an empty page table.
    int32_t OnDocumentLoaded(CQuirDocumentPart& part);

    // A page fetched (held: bit 1, else bit 0) under the caller's exclusive
    // lock; 5 for a number outside 1..count, 1 for a page that cannot load.
    int32_t FetchPage(int32_t page, bool hold, CQuirPage** fetched);
    // Unloads least recently used pages while the cache is over its size.
    void TrimCache();
    // Clears the page's flags (bit 0 only for a partial release).
    void ReleasePageNumber(int32_t page, bool full);

    bool IsLoaded() const { return m_loaded; }
    CQuirDocBody* GetEntry() const { return m_entry; }
    // The position of the entry in the main header.
    int32_t GetIndex() const { return m_index; }
    // The editing interface when it was asked for; null before.
    CQuirDocumentEdit* GetEditor() const { return m_editor.get(); }
    CQuirFile* GetFile() const { return m_file; }
    const CWideString& GetRootPath() const { return m_rootPath; }
    const CWideString& GetRootFolder() const { return m_rootFolder; }
    const CQuirCommonData* GetCommonData() const { return m_commonData.get(); }
    CQuirCommonData* GetCommonDataForEdit() { return m_commonData.get(); }
    // The public resource parts were listed anew: the root part is written
    // again until a save commits it.
    void NoteResourceListChanged() { m_resourceListChanged = true; }
    bool ResourceListChanged() const { return m_resourceListChanged; }
    void ClearResourceListChanged() { m_resourceListChanged = false; }
    // The outline as read; null without one.
    const CQuirOutlines* GetOutlineModel() const { return m_outlines.get(); }
    // The document's actions as read; null without them.
    const CQuirActions* GetActionsModel() const { return m_actions.get(); }
    // The models that page edits renumber.
    CQuirOutlines* GetOutlineForEdit() { return m_outlines.get(); }
    CQuirActions* GetActionsForEdit() { return m_actions.get(); }
    CQuirPageDirectory* GetPageDirectory() const { return m_pages.get(); }
    CQuirResourceContainer* GetResourceContainer() const { return m_resources.get(); }
    const CWideString& GetPagePath(int32_t page) const;
    const CWideString& GetFormsPath() const { return m_formsPath; }
    // The forms read when the document loaded (QUIR_Full from 1.1 with a
    // forms part); null otherwise.
    CQuirForms* GetFormsObject() const { return m_formsObject.get(); }
    // The forms container, made empty with a new forms part path when the
    // document has none; the file context's forms then point to it. Null
    // when memory runs out or no part name can be given.
    CQuirForms* GetOrCreateFormsObject();
    // Drops the container and its path (the file context's forms too).
    void RemoveFormsObject();
    // The outline and the document's actions, made empty when missing (null
    // when memory runs out), and dropped.
    CQuirOutlines* GetOrCreateOutlineModel();
    void RemoveOutlineModel();
    CQuirActions* GetOrCreateActionsModel();
    void RemoveActionsModel();
    const CWideString& GetStructureRootPath() const { return m_structureRootPath; }
    // The structure part's model, read on the first call and kept; null
    // without a structure part or when it cannot be read.
    CQuirStructureRoot* GetStructureModel();
    // A new structure part at `path` (a package path) for a document that
    // has none: the model is taken over and marked changed.
    CQuirStructureRoot* AdoptStructureModel(std::unique_ptr<CQuirStructureRootObject> structure,
                                            const CWideString& path);
    // The structure was edited: the indexes of loaded pages rebuild and the
    // save writes the part again. Edits through the structure's editing
    // interfaces count too (its stories remember them).
    void MarkStructureChanged();
    bool IsStructureChanged() const;
    // After the part was written.
    void ClearStructureChanged();
    // Drops the structure and its path (the file context's story too).
    void RemoveStructureModel();
    std::shared_mutex& GetLock() { return m_lock; }
    // The extension list, made (attached to the document) when `create` is set.
    CQuirExtension* GetExtensionForEdit(bool create);
    // Pages in the cache's list, most recently fetched first.
    const std::list<int32_t>& GetPageLru() const { return m_pageLru; }
    int32_t GetPageCacheSize() const { return m_pageCacheSize; }
    bool IsPageLoaded(int32_t page) const;
    // The loaded page object of `page`, not fetched (null when not loaded);
    // the caller holds the document as for IsPageLoaded.
    CQuirPage* LoadedPage(int32_t page) const;
    // Takes pages first..first+count-1 out of the page directory and the page
    // table; the following pages are numbered again. The removed pages'
    // part paths are appended to `removedPaths`; page objects loaded for
    // them are kept until the document goes, so a holder's pointer stays
    // valid. 5 for a range outside the pages.
    int32_t RemovePageRange(int32_t first, int32_t count, std::vector<CWideString>& removedPaths);
    // A new page `position` (count + 1 appends) with the object ID `id`, its
    // part at `baseLoc` (relative to the document's folder), not loaded; the
    // following pages are numbered again and page sections follow it.
    // 5 for a position outside, 1 when the directory refuses it, 8 memory.
    int32_t InsertPageEntry(int32_t position, int32_t id, const char16_t* baseLoc);
    // New pages from `position` on, in order, as InsertPageEntry enters one,
    // numbered once at the end; on failure none of them stays.
    struct NewPageEntry {
        int32_t id;
        std::u16string baseLoc;
    };
    int32_t InsertPageEntries(int32_t position, const std::vector<NewPageEntry>& pages);

private:
    struct PageSlot {
        CQuirPage* page;
        int32_t flags;
    };
    void UnloadSlot(int32_t page);
    // One page into the directory and the page table, under both locks;
    // the part paths are left to a later AssignPageNumbers.
    int32_t EnterPageEntry(int32_t position, int32_t id, const char16_t* baseLoc);
    const char16_t* SectionText(const CWideString& text) const;
    int32_t FillExtPart(int32_t index, QuirExtPartInfo* info);

    std::shared_mutex m_lock;
    // The page table and its list: a fetch inside rendering holds only the
    // shared lock.
    std::mutex m_cacheLock;
    CQuirDocBody* m_entry = nullptr;
    CQuirFile* m_file = nullptr;
    CWideString m_rootFolder;
    CWideString m_rootPath;
    int32_t m_index = 0;
    int32_t m_pageCount = 0;
    bool m_loaded = false;
    std::unique_ptr<CQuirCommonData> m_commonData;
    std::unique_ptr<CQuirPageDirectory> m_pages;
    std::unique_ptr<CQuirOutlines> m_outlines;
    std::unique_ptr<CQuirOutlineView> m_outlineView;
    CWideString m_formsPath;
    std::unique_ptr<CQuirForms> m_formsObject;
    std::unique_ptr<CQuirActions> m_actions;
    CWideString m_structureRootPath;
    CWideString m_customTagsPath;
    std::unique_ptr<CQuirExtension> m_extension;
    std::vector<CWideString> m_pagePaths;
    std::vector<PageSlot> m_pageTable;
    std::list<int32_t> m_pageLru;
    int32_t m_pageCacheSize = 50;
    std::unique_ptr<CQuirResourceContainer> m_resources;
    std::unique_ptr<CQuirPage> m_placeholder;
    std::unique_ptr<CQuirDocumentEdit> m_editor;  // made on the first CastTo(108)
    std::unique_ptr<CQuirDocumentInPlaceEdit> m_inPlaceEditor;  // made on the first CastTo(153)
    std::vector<std::unique_ptr<CQuirPage>> m_removedPages;
    std::unique_ptr<CQuirStructureRootObject> m_structure;
    bool m_structureRead = false;
    bool m_structureChanged = false;
    bool m_resourceListChanged = false;
};
