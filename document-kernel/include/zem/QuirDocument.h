#pragma once
// IQuirDocument: one opened document of a QUIR file (units, security and
// signatures, pages and their cache, rendering, resources, page sections,
// extension parts, structure); its editing interface IQuirDocumentEdit
// (CastTo 108), the in-place editing interface IQuirDocumentInPlaceEdit
// (CastTo 153) and the caller's save progress interface. Records filled for
// the caller are freed by the Free operation of the interface that filled them.
#include <cstdint>

#include "zem/QuirObject.h"
#include "zem/QuirTypes.h"

class IQuirDocInfo;
class IQuirPage;
struct RenderTarget;
struct QuirSignKey;
struct QuirSignatureAppearance;

// Owned by the document; empty texts are null.
struct QuirPageSection {
    char16_t* title;
    int32_t pageSeqBegin;
    int32_t pageSeqEnd;
    int32_t pageNumBegin;
    int32_t numberStyle;
    char16_t* prefix;
    char16_t* suffix;
};

// Filled by GetExtPart and FindExtPart (PartID in; the rest out); the item
// data is freed by FreeExtPartInfo. Empty texts are null.
struct QuirExtPartInfo {
    char16_t* partId;
    char16_t* name;
    char16_t* version;
    char16_t* author;
    char16_t* company;
    QuirItemData data;
};

// What SetExtensionPart and WriteExtensionPart take: the data from dataFile
// when it is set, else from data.
struct QuirExtPart {
    const char16_t* partId;
    const char16_t* name;
    const char16_t* version;
    const char16_t* author;
    const char16_t* company;
    const char16_t* dataFile;
    QuirItemData data;
};

// Argument of RenderPage: page 1..count, device kind 1 raster kit, 2 the
// second device; area in document units; scales above 0; rotation in degrees.
struct QuirRenderRecord {
    int32_t page;
    int32_t deviceKind;
    RenderTarget* target;
    QuirRect area;
    double scaleX;
    double scaleY;
    double rotation;
    int32_t flags;
    double factor;
    int32_t pageFlags;
};

// The key of SignDocument and VerifySignature (the caller's bytes). Key
// forms: 3 the own record ("PRI"/"PUB"), 4 a key BLOB; an ECDSA key is
// taken as it is. Methods: digests 1 MD5, 2 SHA-1, 3 SHA-256; signatures
// 6 ECDSA, 7 RSA. Certification type 1 or 2; signing needs a certificate.
struct QuirSignKey {
    int32_t keyFormat;
    const uint8_t* key;
    int32_t keyLength;
    int32_t digestMethod;
    int32_t signatureMethod;
    int32_t certificationType;
    const uint8_t* certificate;
    int32_t certificateLength;
};

// A signature value handed out by GetSignatureValue (kind 1); data is new[].
struct QuirSignatureValue {
    int32_t kind;
    uint8_t* data;
    int32_t size;
};

struct QuirPageRange {
    int32_t first;
    int32_t last;
};

struct QuirReadingMode {
    int32_t screenSize;  // 0 small, 1 medium, 2 large
    int32_t type;        // 1 reflow, 0 fixed
};

// ReplacePageFromFile's flag: lay the source page under the page.
inline constexpr int32_t kQuirPageUnderlay = 1;

// Pages of another file inserted before position (count + 1 appends).
struct QuirInsertPagesRequest {
    int32_t position;
    const char16_t* path;
    int32_t firstPage;
    int32_t count;
};

// Caller's progress of a save; may be null wherever it is taken.
class IQuirSaveProgress {
public:
    virtual void BeginDocument(int32_t count, int32_t index) = 0;
    virtual void EndDocument(int32_t count, int32_t index) = 0;
    virtual void BeginPage(int32_t count, int32_t page) = 0;
    virtual void EndPage(int32_t count, int32_t page) = 0;
    virtual void BeginCommit() = 0;
    virtual void EndCommit() = 0;
    virtual bool IsCancelled() = 0;
    virtual ~IQuirSaveProgress() = default;
};

// Interfaces the operations hand out without a type of their own here are
// IQuirObject faces: callers CastTo them.
class IQuirDocument : public IQuirObject {
public:
    // 0 the object, 31 this interface, 108 editing, 153 in-place editing.
    void* CastTo(int32_t id) override = 0;
    // Millimetres per document unit.
    virtual float GetUnit() = 0;
    virtual void RectUnitsToMm(QuirRect* rect) = 0;
    virtual void PointUnitsToMm(QuirPoint* point) = 0;
    virtual double UnitsToMm(double x) = 0;
    virtual void RectUnitsToInch(QuirRect* rect) = 0;
    virtual void PointUnitsToInch(QuirPoint* point) = 0;
    virtual double UnitsToInch(double x) = 0;
    virtual void RectMmToUnits(QuirRect* rect) = 0;
    virtual void PointMmToUnits(QuirPoint* point) = 0;
    virtual double MmToUnits(double x) = 0;
    virtual void RectInchToUnits(QuirRect* rect) = 0;
    virtual void PointInchToUnits(QuirPoint* point) = 0;
    virtual double InchToUnits(double x) = 0;
    // 0 none, 10 user, 99 owner or no security.
    virtual int32_t GetAccessLevel() = 0;
    virtual int32_t CheckPassword(const char16_t* password) = 0;
    virtual int32_t GetSegmentIDs(int32_t** ids, int32_t* count) = 0;
    virtual int32_t GetSegmentOfPage(int32_t page) = 0;
    virtual int32_t GetSegmentPageRanges(int32_t segmentId, int32_t* count, QuirPageRange** ranges) = 0;
    virtual int32_t GetPermissionValue(int32_t kind, int32_t segment, int32_t* value) = 0;
    virtual int32_t GetSignatureValue(int32_t* kind, QuirSignatureValue** value, int32_t* revision, int32_t* extra,
                                      int32_t signatureId, const char16_t* password) = 0;
    virtual int32_t FreeSignatureValue(int32_t kind, QuirSignatureValue* value) = 0;
    virtual int32_t VerifySignature(int32_t kind, QuirSignKey* key, int32_t signatureId,
                                    const char16_t* password) = 0;
    // Newest first: 0 gives the newest signature.
    virtual int32_t GetNextSignature(int32_t signatureId, int32_t* nextId, int32_t* revision,
                                     int32_t* physicalSeq) = 0;
    virtual IQuirDocInfo* GetDocumentInfo() = 0;
    virtual IQuirObject* GetResources() = 0;
    virtual IQuirObject* GetResourceLookup() = 0;
    virtual IQuirObject* GetOutlines() = 0;
    virtual IQuirObject* GetActions() = 0;
    virtual IQuirObject* FindResource(int32_t kind, int32_t id) = 0;
    virtual void ReleaseResource(IQuirObject* resource) = 0;
    virtual const char16_t* GetDefaultFaceName(int32_t charset) = 0;
    virtual void SetDefaultFaceName(const char16_t* face, int32_t charset) = 0;
    // 0 physical, 1 application, 2 content, 3 bleed.
    virtual int32_t GetBox(int32_t type, QuirRect* box) = 0;
    virtual int32_t GetPageCount(int32_t* count) = 0;
    virtual int32_t PageCount() = 0;
    virtual int32_t FindPageNumber(int32_t pageId) = 0;
    virtual int32_t GetPageID(int32_t page) = 0;
    // Fetches and holds the page; null on failure.
    virtual IQuirPage* GetPage(int32_t page) = 0;
    virtual void ReleasePage(int32_t page) = 0;
    virtual void ReleasePageObject(IQuirPage* page) = 0;
    virtual void SetPageCacheSize(int32_t size) = 0;
    virtual int32_t RenderPage(QuirRenderRecord* record, IQuirObject* progress) = 0;
    virtual int32_t RenderPageExt(QuirRenderRecord* record, int32_t* options) = 0;
    virtual int32_t GetTemplatePageCount() = 0;
    virtual IQuirObject* GetTemplatePage(int32_t index) = 0;
    virtual IQuirObject* FindTemplatePage(int32_t id) = 0;
    virtual int32_t GetDefaultReadingType() = 0;
    virtual int32_t GetReadingModeCount() = 0;
    virtual int32_t GetReadingMode(int32_t index, QuirReadingMode* mode) = 0;
    virtual int32_t GetPageSectionCount() = 0;
    virtual int32_t GetPageSection(int32_t index, QuirPageSection* section) = 0;
    virtual int32_t GetExtPartCount() = 0;
    virtual int32_t GetExtPart(int32_t index, QuirExtPartInfo* info) = 0;
    virtual int32_t FindExtPart(QuirExtPartInfo* info) = 0;
    virtual int32_t FreeExtPartInfo(QuirExtPartInfo* info) = 0;
    virtual IQuirObject* GetForms() = 0;
    virtual IQuirObject* GetStructureRoot() = 0;
    virtual IQuirObject* GetGeneratedStructure() = 0;
};

// Every change ends with the adapter's Changed and takes effect on save.
// Owner-only operations answer 51 to a user.
class IQuirDocumentEdit : public IQuirObject {
public:
    // 108 this interface, 31 the document, else the document's CastTo.
    void* CastTo(int32_t id) override = 0;
    virtual int32_t SaveWithProgress(int32_t mode, void* packageArgument, IQuirSaveProgress* progress) = 0;
    virtual int32_t SaveWithProgressOnly(int32_t mode, IQuirSaveProgress* progress) = 0;
    virtual int32_t Save(int32_t mode) = 0;
    virtual int32_t RemoveSecurity() = 0;
    virtual int32_t SetUserPassword(const char16_t* password) = 0;
    virtual int32_t SetAdminPassword(const char16_t* password) = 0;
    virtual int32_t RemoveSegment(int32_t segmentId) = 0;
    virtual int32_t ClearSegments() = 0;
    virtual int32_t AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segmentId) = 0;
    virtual int32_t AddSegmentPageRange(int32_t segmentId, int32_t first, int32_t last) = 0;
    virtual int32_t SetSegmentKey(int32_t segmentId, const char16_t* key) = 0;
    virtual int32_t SetPermission(int32_t segment, int32_t kind, int32_t typeMask) = 0;
    virtual int32_t SignDocument(int32_t kind, QuirSignKey* key, bool* saved, QuirSignatureAppearance* appearance) = 0;
    virtual IQuirObject* GetOrCreateOutlines() = 0;
    virtual void RemoveOutlines() = 0;
    virtual IQuirObject* GetOrCreateActions() = 0;
    virtual void RemoveActions() = 0;
    virtual IQuirObject* GetOrCreateForms() = 0;
    virtual void RemoveForms() = 0;
    virtual IQuirObject* GetOrCreateStructureRoot() = 0;
    virtual void RemoveStructureRoot() = 0;
    virtual void SetFixOptions(uint8_t fixOutline, uint8_t fixStructure) = 0;
    virtual int32_t InsertPagesFromFile(const QuirInsertPagesRequest* request) = 0;
    // A copy of a page of any open document, or a blank page when source is null.
    virtual int32_t InsertPage(int32_t position, IQuirPage* source) = 0;
    // flags kQuirPageUnderlay: the page keeps its content and the source
    // page's layers go below it (a red head); else the content is replaced.
    virtual int32_t ReplacePageFromFile(int32_t page, const char16_t* path, int32_t sourcePage, int32_t flags) = 0;
    virtual int32_t RemovePages(int32_t first, int32_t count) = 0;
    virtual int32_t RemovePage(int32_t page) = 0;
    virtual int32_t AddTemplatePage(IQuirObject** templatePage) = 0;
    virtual int32_t SetDefaultReadingType(int32_t type) = 0;
    virtual int32_t AddReadingMode(const QuirReadingMode* mode) = 0;
    virtual int32_t SetReadingMode(int32_t index, const QuirReadingMode* mode) = 0;
    virtual int32_t RemoveReadingMode(int32_t index) = 0;
    virtual int32_t SetPageSection(int32_t index, const QuirPageSection* section) = 0;
    virtual int32_t InsertPageSection(int32_t index, const QuirPageSection* section) = 0;
    virtual int32_t AppendPageSection(const QuirPageSection* section) = 0;
    virtual int32_t RemovePageSection(int32_t index) = 0;
    virtual int32_t ClearPageSections() = 0;
    virtual int32_t MovePageSection(int32_t from, int32_t to) = 0;
    virtual int32_t SetExtensionPart(const QuirExtPart* part) = 0;
    virtual int32_t RemoveExtensionPartAt(int32_t index) = 0;
    virtual int32_t RemoveExtensionPart(const char16_t* partId) = 0;
    // Refused (null) for a composite graphic unit.
    virtual IQuirObject* CloneGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage) = 0;
    virtual IQuirObject* MoveGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage) = 0;
};

class IQuirDocumentInPlaceEdit : public IQuirObject {
public:
    // 153 this interface, 31 the document, else the document's CastTo.
    void* CastTo(int32_t id) override = 0;
    virtual int32_t CommitFormData(int32_t mode, IQuirSaveProgress* progress) = 0;
    virtual int32_t CommitFormDataNoProgress(int32_t mode) = 0;
    virtual int32_t WriteExtensionPart(const QuirExtPart* part) = 0;
    virtual int32_t DeleteExtensionPart(const char16_t* partId) = 0;
    // path: form name, a colon, field name.
    virtual int32_t SetFormFieldValue(const char16_t* path, const char16_t* value) = 0;
    virtual int32_t SetFormDataFromBuffer(const char16_t* formName, const uint8_t* buffer, int32_t length) = 0;
};
