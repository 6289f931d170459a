#pragma once
// CQuirDocument: one opened document (node kind 16) behind IQuirDocument:
// its file context, root part members, page table and page cache, resources,
// structure and lock. Its editing interface lives on its writer adapter
// (CastTo 108), its in-place editing interface is made on first request
// (CastTo 153).
#include <cstdint>

#include "model/QuirNode.h"
#include "zem/QuirDocument.h"

class CQuirFile;
class CQuirPage;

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
    int32_t ReleasePendingObjects();
    void ApplyPendingSecurity();
    int32_t RenewDocID();
    int32_t SaveExtensionData();
    void InvalidateStructureIndexes();
};
