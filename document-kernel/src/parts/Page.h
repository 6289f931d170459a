#pragma once
// CQuirPage: a page of a document behind IQuirPage (node kind 23), loaded in
// levels (1 part parsed, 2 resources bound, 3 laid out), with its own lock;
// its hit testing (CastTo 154) and structure index (155) are made on first
// request. Operations the document's security refuses answer 51
// (operations: 1 view, 3 print, 4 extract, 5 edit).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/RWLock.h"
#include "base/WideString.h"
#include "model/QuirNode.h"
#include "parts/PageContent.h"
#include "zem/QuirPage.h"

class CFloatMatrix;
class CQuirDocument;
class CQuirPageHitTest;
class CQuirPageObject;
class CQuirPiece;
class CQuirLayer;
class CQuirPageStructureIndex;
class CQuirResourceContainer;
class CQuirTemplatePage;
class IEosStream;
struct CQuirExtractLists;
struct CQuirPagePart;
class IQuirSaveProgress;
class IZemRenderDevice;

class CQuirPage final : public CQuirNode, public IQuirPage {
public:
    CQuirPage(CQuirDocument* owner, int32_t pageNumber, const char16_t* partPath);
    ~CQuirPage() override;

    int32_t GetKind() const override { return 23; }
    void* CastTo(int32_t id) override;
    // The page's editor (parts/PageEditor.h), made on first use.
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetPageNumber() override;
    int32_t GetPageID() override;
    int32_t GetBox(int32_t type, QuirRect* box) override;
    double GetDefaultUnit() override;
    IQuirObject* GetContent() override;
    IQuirObject* GetResources() override;
    IQuirObject* GetResourcesAlt() override;
    IQuirObject* GetActions() override;
    IQuirObject* GetTimeLine() override;
    int32_t RenderTo(void* request) override;
    int32_t RenderToAlt(void* request) override;
    int32_t GetText(const char16_t** text, int32_t* length, bool withLineBreaks, int32_t mode) override;
    int32_t GetTextRunRecords(QuirExtractRecord** list) override;
    int32_t GetTextLineRecords(QuirExtractRecord** list) override;
    int32_t GetPathRecords(QuirExtractRecord** list) override;
    int32_t GetImageRecords(QuirExtractRecord** list) override;
    IZemTextUnitEnumerator* NewTextEnumerator() override;
    void ReleaseTextEnumerator(IZemTextUnitEnumerator* enumerator) override;
    IZemPathEnumerator* NewPathEnumerator() override;
    void ReleasePathEnumerator(IZemPathEnumerator* enumerator) override;
    IZemImageEnumerator* NewImageEnumerator() override;
    void ReleaseImageEnumerator(IZemImageEnumerator* enumerator) override;
    IZemObjectEnumerator* NewObjectEnumerator(int32_t kind) override;
    IZemObjectEnumerator* NewFlatObjectEnumerator(int32_t kind) override;
    IZemObjectEnumerator* NewDeepObjectEnumerator(int32_t kind) override;
    void ReleaseObjectEnumerator(IZemObjectEnumerator* enumerator) override;
    void Unload() override;
    int32_t ListResources(IQuirObject*** list, int32_t* count) override;
    void FreeResourceList(IQuirObject** list, int32_t count) override;
    int32_t FindText(const QuirSearchQuery* query, QuirSearchHit** hits, int32_t* count) override;
    int32_t RunScript(const IQuirObject* scriptReference, const char16_t* argument) override;
    IQuirObject* GetObjectByID(int32_t id) override;
    IQuirObject* GetObjectByAnchorName(const char16_t* name) override;
    bool GetObjectInfoAtPoint(const QuirRect* rect, QuirObjectInfo* info) override;
    int32_t RenderToDevice(void* a, void* b) override;
    IQuirObject* HitTestObject(const QuirRect* rect, IQuirObject* after, bool onlyAnnotations) override;
    int32_t GetObjectsInRect(const QuirRect* rect, int32_t mode, IQuirObject*** objects, int32_t* count) override;
    void FreeArray(IQuirObject** objects) override;
    IQuirObject* GetParentBlock(IQuirObject* pageObject) override;
    int32_t SetObjectMarks(IQuirObject* pageObject, uint8_t flagA, uint8_t flagB) override;
    int32_t MarkObject(IQuirObject* pageObject) override;
    void ClearObjectMarks() override;
    int32_t FindObjectLayer(IQuirObject* pageObject, IQuirObject** layer, int32_t* index) override;
    int32_t GetTemplateCount() override;
    IQuirObject* GetTemplate(int32_t index) override;

    int32_t EnsureLoaded(int32_t level);
    int32_t Render(IZemRenderDevice* device, const CFloatMatrix& matrix, void* timelineRequest, int32_t options);
    void SetTemplateIDs(const std::vector<int32_t>* ids);
    void ResolveTemplates();
    int32_t WritePart(IEosStream* stream, int32_t subset, int32_t version);
    int32_t Save(int32_t subset, int32_t version, IQuirSaveProgress* progress);
    bool CheckPermission(int32_t operation);

    int32_t GetLoadLevel() const { return m_loadLevel; }
    // After pages before this one were removed.
    void SetPageNumber(int32_t number) { m_pageNumber = number; }
    // The context's page shift round in which this page's destinations
    // were renumbered; -1 before.
    int32_t GetRefsShiftRound() const { return m_refsShiftRound; }
    void SetRefsShiftRound(int32_t round) { m_refsShiftRound = round; }
    // The package path of the page's content part.
    const CWideString& GetPartPath() const { return m_partPath; }
    // The page's own lock: shared to read the marks (a drawing takes a copy
    // of them), exclusive to change them.
    RWLock* GetLock() { return &m_lock; }
    // The part as read (null before level 1) and the page's own resources
    // (null before level 2).
    CQuirPagePart* GetPart() const { return m_part.get(); }
    CQuirResourceContainer* GetResourceContainer() const { return m_resources.get(); }
    // Edits of the page editor: the four boxes, the object index rebuilt on
    // next use, the load level held at or below `level`.
    void SetArea(const QuirRect area[4])
    {
        for (int32_t i = 0; i < 4; ++i)
            m_area[i] = area[i];
    }
    void ForgetObjectIndex()
    {
        m_objectsById.clear();
        m_objectsIndexed = false;
    }
    CQuirDocument* GetDocument() const { return m_owner; }
    const std::vector<int32_t>& GetTemplateIds() const { return m_templateIds; }
    // The page's own template list (written into its part) replaces the
    // inherited one; IDs no template page of the document has are dropped.
    void ReplaceTemplates(const std::vector<int32_t>& ids);
    // A resource part of the page (by index, the first by default) changed:
    // the save writes it too.
    void MarkResourcesEdited(int32_t part = 0) { m_editedResourceParts.insert(part); }
    void LimitLoadLevel(int32_t level)
    {
        if (m_loadLevel > level)
            m_loadLevel = level;
    }

private:
    int32_t LoadPart();
    // parts/PageEnumerators.cpp: the content's layers (level 2 loaded), null
    // without content; a list of the extraction lists rebuilt; an enumerator.
    void* ContentLayers();
    template <class Build>
    int32_t BuildExtractList(int32_t index, QuirExtractRecord** list, Build build);
    template <class Enumerator>
    Enumerator* NewEnumerator(bool needsExtract, int32_t kind, bool deep);
    int32_t BindResources();
    int32_t RenderTemplates(IZemRenderDevice* device, const CFloatMatrix& matrix, void* timelineRequest,
                            int32_t options, bool background);

    CQuirDocument* m_owner = nullptr;
    int32_t m_pageNumber = 0;
    CWideString m_partPath;
    int32_t m_loadLevel = 0;
    int32_t m_refsShiftRound = -1;
    QuirRect m_area[4] = {};
    std::unique_ptr<CQuirPagePart> m_part;
    std::unique_ptr<CQuirResourceContainer> m_resources;
    std::vector<int32_t> m_templateIds;
    std::vector<CQuirTemplatePage*> m_templates;
    bool m_templatesFromDirectory = false;
    std::set<int32_t> m_editedResourceParts;
    // Page objects by ID, built on the first lookup.
    std::map<int32_t, CQuirPageObject*> m_objectsById;
    bool m_objectsIndexed = false;
    // What GetText and FindText hand out, kept until Unload.
    std::u16string m_text;
    std::vector<QuirSearchHit> m_searchHits;
    std::shared_ptr<CQuirExtractLists> m_extractLists;
    // Marked page objects: hidden on devices attached with the mode flag
    // clear (first flag) or set (second flag).
    std::unique_ptr<QuirSkipTable> m_marks;
    RWLock m_lock;
    // Made on the first CastTo(155).
    std::unique_ptr<CQuirPageStructureIndex> m_structureIndex;
    // Made on the first cast to 154; lives as long as the page.
    std::unique_ptr<CQuirPageHitTest> m_hitTest;

public:
    // Null before the first request.
    CQuirPageStructureIndex* GetStructureIndex() const { return m_structureIndex.get(); }
    CQuirDocument* GetOwner() const { return m_owner; }
};

class CQuirPageHitTest final : public IQuirPageHitTest {
public:
    explicit CQuirPageHitTest(CQuirPage* page);
    ~CQuirPageHitTest() override;

    void* CastTo(int32_t id) override;
    int32_t IsPointOnText(const QuirPoint* point) override;
    int32_t GetTextRotationAt(const QuirPoint* point) override;
    bool IsTextInRect(const QuirRect* rect) override;
    int32_t SelectText(const QuirPoint* a, const QuirPoint* b, int32_t mode, QuirRect** rects, int32_t* rectCount, char16_t** text, int32_t* textLength) override;
    int32_t GetTextPositions(const QuirPoint* a, const QuirPoint* b, QuirTextPosition* positionA, QuirTextPosition* positionB, bool textOnly) override;
    bool IsImageAtPoint(const QuirRect* rect) override;
    int32_t GetImageAtPoint(const QuirRect* rect, QuirImageAtPoint* image) override;
    bool GetLinkAtPoint(const QuirRect* rect, QuirLinkInfo* link) override;
    int32_t GetActionValue(const QuirRect* rect, int32_t kind, int32_t argument) override;

    // Frees what the last selection handed out (the page's Unload).
    void ReleaseSelection();

private:
    CQuirPage* m_page;
    // Guards the selection's rectangles and text below.
    std::mutex m_selectionLock;
    std::vector<QuirRect> m_selectionRects;
    std::u16string m_selectionText;
    // BGRA rows of the last image GetImageAtPoint returned.
    std::vector<uint8_t> m_imageBuffer;
};

class CQuirPageStructureIndex final : public IQuirPageStructureIndex {
public:
    explicit CQuirPageStructureIndex(CQuirPage* page);
    ~CQuirPageStructureIndex() override;

    void* CastTo(int32_t id) override;
    int32_t GetMembers(IQuirObject* block, IQuirObject*** objects, int32_t* count) override;
    void FreeArray(IQuirObject** objects) override;
    int32_t SetMembers(IQuirObject* block, IQuirObject** objects, int32_t count) override;
    int32_t AddMembers(IQuirObject* block, IQuirObject** objects, int32_t count) override;
    int32_t RemoveMembers(IQuirObject* block, IQuirObject** objects, int32_t count) override;
    int32_t ClearMembers(IQuirObject* block) override;
    int32_t Refresh() override;

    // Membership changes and Refresh regroup the page's objects: each run
    // of one layer and one owning piece in drawing order becomes one page
    // block (IDs of the page's earlier blocks reused, smallest first), which
    // the owner references; a run no piece owns gets a block no piece
    // references. Pieces not on this page's fragments give 5. A failure
    // (1 no ID left, 8) changes nothing; regrouping marks the page modified
    // and the pieces changed.

    // Called by the structure tree's editing.
    int32_t AddBlock(IQuirObject* block);
    int32_t RemoveBlock(IQuirObject* block);
    void MarkDirty();

    // The page objects in drawing order and their owning structure blocks
    // (pieces); valid after a rebuild.
    struct OrderRecord {
        CQuirPageObject* object;
        CQuirPiece* owner;
        CQuirLayer* layer;
    };
    const std::vector<OrderRecord>& GetOrder() const { return m_order; }
    const std::vector<CQuirPiece*>& GetBlocks() const { return m_blocks; }
    const std::set<int32_t>& GetUsedBlockIDs() const { return m_usedBlockIds; }
    bool IsValid() const { return m_valid; }

private:
    // Rebuilds when dirty or when the page's content was read again.
    int32_t EnsureBuilt();
    int32_t Rebuild();
    // EnsureBuilt and the used page-block IDs collected again.
    int32_t BeginChange();
    CQuirPiece* ListedPiece(IQuirObject* block) const;
    void SetOwners(IQuirObject** objects, int32_t count, CQuirPiece* owner, const CQuirPiece* from);
    enum class MemberChange { Set, Add, Remove };
    int32_t ChangeMembers(IQuirObject* block, IQuirObject** objects, int32_t count, MemberChange change);
    int32_t Regroup();

    CQuirPage* m_page;
    const void* m_builtOver = nullptr;
    bool m_valid = false;
    bool m_dirty = true;
    std::vector<CQuirPiece*> m_blocks;
    std::vector<OrderRecord> m_order;
    std::set<int32_t> m_usedBlockIds;
};
