#pragma once
// The document and page objects of the kernel's document API. A document is
// made by HUL_CreateDoc and freed by HUL_DestroyDoc; it owns its pages, its
// cross-reference table and, when opened by path, its file callbacks. Calls
// on one document are serialised by its caller; a page guards what it makes
// once with its page lock. Other libraries reach a document only through its
// virtual operations.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/RWLock.h"
#include "hul/Catalog.h"
#include "hul/FileOP.h"
#include "hul/HULDataObjs.h"
#include "hul/HULDoc.h"
#include "hul/PdfAnnot.h"
#include "hul/XRefTable.h"

class CPdfFontEmbedRegistry;
class CPdfFontEmbedRewriter;
class CPdfNameTreeNodes;
class CPdfNamedDestinations;
struct PdfKeptDestination;

class CDLDoc;
class CPdfDocObjectCache;
class CPdfContentResourceRef;
class CPdfContentResources;
class CPdfTextRunList;
class CSLContentStream;
class CSLImage;
class CDLPageImageEnum;
class CPdfAnnot;
class CPdfAnnotList;
// Frees a page's annotation list (annotations/PageAnnotations.cpp).
struct CPdfAnnotListDeleter {
    void operator()(CPdfAnnotList* list) const;
};
class CPdfDisplayList;
class ISLGroupSink;
class CSLTextCollector;
class CHULTextPage;
class CHULTextRects;
struct CHULTextRect;
class CSLContentReEmitter;
struct CPdfDocFontEntry;
struct PdfDibHeader;

// An image object under a point of a drawn page: the image (its identity),
// its device rectangle (left, top, right, bottom), bitmap header and rows,
// their size and the y scale of its placement matrix.
struct CDLPageImageHit {
    const void* image = nullptr;
    double rect[4] = {0, 0, 0, 0};
    const void* header = nullptr;
    const uint8_t* rows = nullptr;
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    double yScale = 1;
};

// A link annotation under a point: its rectangle and destination object.
struct CDLPageLinkHit {
    double rect[4] = {0, 0, 0, 0};
    const void* destination = nullptr;
};

// The records of the page data that one annotation's appearance gave: the
// entries first .. first + count - 1 of the page's data objects.
// With the page's annotation list the annotation is the list's (annotation
// null); before it, the entry's.
struct CDLPageAnnotContent {
    const CPdfAnnotEntry* annotation = nullptr;
    const CPdfAnnot* listAnnotation = nullptr;
    int32_t kind = 0;
    double rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool extraFlag = true;
    int32_t first = 0;
    int32_t count = 0;
};

// Progress of a document search: the page about to be searched (1-based) and
// the page count; answering false stops the search.
using HULSearchProgress = bool (*)(void* user, int32_t page, int32_t pageCount);

class CDLPage {
public:
    CDLPage(CDLDoc* doc, int32_t index, const CHULObjectHandle& dict, const CHULObjectHandle& resources,
            const double mediaBox[4], const double cropBox[4], bool hasCropBox, int32_t rotate);
    ~CDLPage();
    CDLPage(const CDLPage&) = delete;
    CDLPage& operator=(const CDLPage&) = delete;

    int32_t GetIndex() const { return m_index; }
    CDLDoc* GetDoc() const { return m_doc; }
    const CHULObjectHandle& GetDict() const { return m_dict; }
    // Rotate in 0..359.
    int32_t GetRotate() const { return m_rotate; }
    double GetUserUnit() const { return m_userUnit; }
    double GetInchesPerUnit() const { return m_userUnit / 72.0; }
    double UnitsToInches(double v) const { return m_userUnit * v / 72.0; }
    void UnitsToInches(double* point2) const;
    void UnitsToInchesRect(double* rect4) const;
    double UnitsToMillimetres(double v) const { return m_userUnit * v / 72.0 * 25.4; }
    void UnitsToMillimetres(double* point2) const;
    void UnitsToMillimetresRect(double* rect4) const;
    double InchesToUnits(double v) const { return v * 72.0 / m_userUnit; }
    void InchesToUnits(double* point2) const;
    void InchesToUnitsRect(double* rect4) const;
    double MillimetresToUnits(double v) const { return v * 72.0 / m_userUnit / 25.4; }
    void MillimetresToUnits(double* point2) const;
    void MillimetresToUnitsRect(double* rect4) const;
    bool QueryPair(void* first, void* second) const { return false; }

    // kind 0: MediaBox moved so the visible box starts at the origin; 1: the
    // visible box's size at the origin; 2: the visible box. out: left, top,
    // right, bottom.
    bool GetBox(int32_t kind, double out[4]) const;
    const double* GetMediaBox() const { return m_mediaBox; }
    const double* GetCropBox() const { return m_cropBox; }
    bool HasCropBox() const { return m_hasCropBox; }
    // The "Parent" reference; false (0, 0) when it is not one.
    bool GetParentRef(int32_t* number, int32_t* generation) const;
    // The page dictionary for writing: indirect with the page's numbers, its
    // entries and the inherited Resources, boxes and Rotate. Made once.
    CHULObjectHandle GetResources();
    // The dictionary for writing when GetResources made it, else none.
    CHULObjectHandle GetPageForWriting() const;
    const CHULObjectHandle& GetInheritedResources() const { return m_resources; }

    // Runs the page's content in a mode under the page's run lock, with the
    // group sink of a drawing run, the graphic list of the graphic and data
    // runs, the text collector of a text-capture run and the data collector
    // of the graphic and data runs (each may be null);
    // false when the content is not usable. The interpreter keeps its state
    // between drawing runs until ResetContent.
    bool RunContent(int32_t mode, ISLGroupSink* groups, CPdfContentResourceRef* graphicList,
                    CSLTextCollector* textCollector = nullptr, CPdfContentResources* collector = nullptr);
    // Runs the page in the text-run mode: a record per shown string into list.
    bool RunTextRuns(CPdfTextRunList* list);
    void ResetContent();
    // Runs the content in the rewrite mode into the re-emitter, under the
    // page's run lock, in an interpreter of its own; false when the content
    // is not usable.
    bool RunRewrite(CSLContentReEmitter* reEmitter);
    // The page state's matrix for the visible box (CropBox, else MediaBox) and the rotation.
    void GetBaseMatrix(double out[6]) const;
    // Parses the page's content into data objects: a new collector and graphic
    // list each time (the previous ones freed), the content run in the data
    // mode. The wrappers stay valid until the next parse or the page's end;
    // false when the content is not usable.
    bool GetPageData(CHULDataObjs* objects, CHULFontResMap* fonts, CHULImageResMap* images);
    // Frees what the last GetPageData made (its wrappers become invalid), the
    // last decoded image and the page's interpreter, so a document walked page
    // by page holds one page's data at a time.
    void ReleasePageData();
    // Set once a drawing or data run succeeded.
    bool IsReady() const { return m_ready; }
    // The pixels of an image of this page for the page data: the image, or
    // with mask its mask, as 1 bit a pixel with two palette entries or as 24
    // bits, bottom row first. The page owns them until its next decode;
    // false when the image (or mask) has no pixels.
    bool DecodeImage(CSLImage* image, bool mask, const PdfDibHeader** header, const uint8_t** bits);
    // The same of a bitmap already turned bottom row first (header with its
    // palette, rows), as the document's decoded images keep them. Given the
    // owner of those bytes, 24-bit rows are lent as they are (the page holds
    // the owner until its next decode) instead of copied.
    bool DecodeImage(const std::vector<uint8_t>& flippedHeader, const std::vector<uint8_t>& flippedBits,
                     const PdfDibHeader** header, const uint8_t** bits,
                     std::shared_ptr<const void> owner = nullptr);
    // A new enumerator of the images the page draws (the caller deletes it);
    // made by the render layer, which programs using it link.
    CDLPageImageEnum* NewImageEnum();
    // The page's content object: the display list of a drawing run, forms
    // expanded, made on first use (by the render layer, which programs using
    // it link) and kept with the page; null when the content cannot be read.
    CPdfDisplayList* GetContent();

    // The page's text, made on first demand by a text-capture run and kept;
    // null when the run fails (the next demand tries again).
    CHULTextPage* GetTextPage();
    // Queries forwarded to the text page (empty when there is none). Result
    // lists belong to the text page and live until its next query.
    std::u16string GetPageText(bool withBreaks);
    std::u16string GetTextInRect(double left, double lowY, double right, double highY);
    CHULTextRects* Select(double x0, double y0, double x1, double y1, int32_t mode);
    CHULTextRects* FindText(std::u16string_view pattern, bool matchCase, bool wholeWord, bool anyWord,
                            int32_t startLine, int32_t startChar, int32_t context, int32_t variantMode);
    // The image object and the link annotation at a point of the drawn page;
    // false while the page keeps no object group or annotation entries.
    bool FindImageAt(int32_t x, int32_t y, CDLPageImageHit* out);
    bool FindLinkAt(int32_t x, int32_t y, CDLPageLinkHit* out);

    // The page's annotation entries, read from Annots on first demand (hidden
    // ones left out), in the order of the array; they live as long as the page.
    const std::vector<std::unique_ptr<CPdfAnnotEntry>>& GetAnnotEntries();
    // Appends an entry (the page takes it over).
    void AddAnnotEntry(CPdfAnnotEntry* entry);
    // Hands a change record to the document's change list (freed without one).
    void AddAnnotEntry(CDLDoc* document, CPdfAnnotEntry* record);
    // The page's annotation list, made on first request: over Annots as read
    // (hidden annotations and unknown Subtypes kept), or over a new direct
    // array stored as the page's Annots in the dictionary for writing.
    CPdfAnnotList* GetAnnotations();
    // Removes every annotation (each read one leaves a removal record); a new
    // list goes away, a read one stays, empty, as removed.
    void RemoveAllAnnotations();
    // Commits the list's changes into the document's change list once (the
    // save calls it); the page's dictionary is written again where the list
    // changed a direct Annots array.
    void CommitAnnotations();
    // Lets go of the entries read from Annots (they are read again on demand),
    // unless one was added; for a reader done with the page and its entries.
    void ReleaseAnnotEntries();
    // The Link entries, in order.
    std::vector<const CPdfAnnotEntry*> GetLinks();
    // Where the last GetPageData put each annotation's appearance ("AnnotContent").
    const std::vector<CDLPageAnnotContent>& GetAnnotContent() const { return m_annotContent; }

private:
    // A bottom-row-first bitmap widened to 1 or 24 bits into the page's
    // decode buffer (the run lock held).
    bool WidenAndKeep(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader** header,
                      const uint8_t** bits);
    // Runs each annotation's normal appearance after the page content: into
    // the collector (data runs, which note each one's records), or into the
    // groups as "AnnotContent" (drawing runs, whose interpreters stay until
    // ResetContent). The list's annotations that have an appearance once the
    // page has its list, else the entries.
    void RunAnnotAppearances(int32_t mode, ISLGroupSink* groups, CPdfContentResources* collector,
                             CPdfContentResourceRef* graphicList);

    CDLDoc* m_doc;
    int32_t m_index;
    CHULObjectHandle m_dict;
    CHULObjectHandle m_resources;
    double m_mediaBox[4];
    double m_cropBox[4];
    bool m_hasCropBox;
    int32_t m_rotate;
    double m_userUnit = 1.0;
    RWLock* m_lock = nullptr;
    CHULObjectHandle m_pageForWriting;
    std::mutex m_runLock;
    std::unique_ptr<CSLContentStream> m_content;
    // The interpreters and context of the last drawing run's appearances,
    // kept until ResetContent (their items refer to them).
    std::shared_ptr<void> m_appearanceRuns;
    bool m_ready = false;
    std::unique_ptr<CPdfContentResources> m_dataCollector;
    std::unique_ptr<CPdfContentResourceRef> m_dataGraphicList;
    std::vector<uint8_t> m_decodedImage;  // header, palette and rows of the last decode
    std::shared_ptr<const void> m_lentImage;  // or the owner of the rows it lent
    std::mutex m_textLock;
    std::unique_ptr<CHULTextPage> m_textPage;
    std::mutex m_annotLock;
    bool m_annotsRead = false;
    bool m_annotsAdded = false;
    std::vector<std::unique_ptr<CPdfAnnotEntry>> m_annots;
    std::vector<CDLPageAnnotContent> m_annotContent;
    std::unique_ptr<CPdfAnnotList, CPdfAnnotListDeleter> m_annotList;
    std::mutex m_contentObjectLock;
    std::shared_ptr<void> m_contentObject;  // the content object and the states it holds
};

class CDLDoc : public IHULDoc {
public:
    CDLDoc();
    ~CDLDoc() override;
    CDLDoc(const CDLDoc&) = delete;
    CDLDoc& operator=(const CDLDoc&) = delete;

    bool OpenDoc(IHULCBFileOP* file, int32_t reserved, int32_t cacheStreams) override;
    bool OpenFile(const char16_t* path) override;
    void Close() override;
    bool IsOpen() const { return m_xref != nullptr; }

    int32_t GetPageCount() override;
    CDLPage* GetPage(int32_t number) override;   // 1-based
    CDLPage* GetPageAt(int32_t index) override;  // 0-based

    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override { return --m_refCount; }
    void SetBlockCallback(HULBlockCallback callback, void* reader) override;
    void SetFilterKindMap(const int32_t* pairs, int32_t count) override;

    CILXRefTable* GetXRef() const { return m_xref.get(); }
    // The catalog parsed at open (null while closed).
    const CDLCatalog* GetCatalogRecord() const { return m_catalog.get(); }
    // The information record (Info, then the fields missing from it taken
    // from the XMP metadata), made once; null when neither has a field.
    const PdfDocInfo* GetDocInfo();
    // The file identifier: the file's, or a new one for as long as the document is open.
    void GetFileID(char out[33]);
    CHULObjectHandle GetCatalog();
    CPdfNameTable* GetNameTable() const { return m_xref ? m_xref->GetNameTable() : nullptr; }
    // The fonts, colour spaces and glyph drawings the content runs share
    // (made on open, null while closed).
    CPdfDocObjectCache* GetObjectCache() const { return m_objectCache.get(); }
    // The fonts made since the last call: page 1 starts again; until the last
    // page was asked each page's fonts are loaded first; after that only page
    // 1 delivers again. Answers the number of fonts made in all.
    int32_t GetNewFontList(int32_t pageNumber, std::vector<CPdfDocFontEntry>* out);
    // Searches the pages from firstPage (1-based) on for the first match of
    // the pattern (each page whole, context 10), calling progress before each
    // page; the number of the page found, 0 when none or stopped. out gets the
    // match's rectangles.
    int32_t FindTextInPages(std::u16string_view pattern, int32_t firstPage, bool matchCase, bool wholeWord,
                            int32_t variantMode, HULSearchProgress progress, void* user,
                            std::vector<CHULTextRect>* out);

    // Objects made while the document is open take the numbers -1, -2, ...,
    // handed out atomically and never a number of the file (the writer's save
    // renumbers them). RegisterObject keeps an indirect value, and the new
    // indirect values it holds, until RemoveObject or Close.
    int32_t NextObjectNumber() { return m_nextObjectNumber.fetch_sub(1); }
    bool RegisterObject(const CHULObjectHandle& value);
    bool RemoveObject(int32_t number, int32_t generation);
    CHULObjectHandle GetRegisteredObject(int32_t number) const;
    // Gives the value's body the next free real number of the file (above
    // its Size and above every number its objects name, so that no reference
    // of the file, dangling or not, comes to mean the new object), generation
    // 0, and registers it; answers the number (0 for a value without a body).
    int32_t AssignNewObjectNumber(const CHULObjectHandle& value);
    // The change list: records of changed (1), new (2) and removed (3)
    // objects, which the save consumes; the document takes the record over.
    void AddChange(CPdfAnnotEntry* record);
    const std::vector<std::unique_ptr<CPdfAnnotEntry>>& GetChangeList() const { return m_changes; }
    // The whole document rewritten (DocumentSave.cpp).
    bool SaveToPath(const char16_t* path) override;
    // The same file written to an output (false when a write failed).
    bool SaveTo(IHULCBFileOP* output);
    // Saves with substitute fonts embedded (document/EmbedFontsSave.cpp).
    bool EmbedFontsAndSave(const char16_t* path) override;
    // Saves with re-encoded images (document/RecodeImagesSave.cpp).
    bool SaveWithRecodedImages(const char16_t* path, EncodeRequest* request, IDKEstimateEngine* progress) override;
    // The font-embedding rewrite's state, made with the document.
    CPdfFontEmbedRewriter* GetFontEmbedRewriter() const { return m_fontEmbedRewriter.get(); }

    // The 0-based index of the page whose dictionary is the object of the
    // number; -1 when no page is.
    int32_t FindPageIndex(int32_t objectNumber);
    // The value of key in the name tree at root (the catalog's Dests tree),
    // as PdfLookupNameTree finds it, through the kids kept of earlier lookups.
    CHULObjectHandle LookUpDestinationName(const CHULObjectHandle& root, const std::string& key);
    // The destination a name stood for when a link parsed it (false: none
    // kept); Keep records one (document/NamedDestinations.h).
    bool FindKeptDestination(const std::string& name, PdfKeptDestination* out);
    void KeepDestination(const std::string& name, const PdfKeptDestination& kept);

    // Bounds of the page tree walk.
    static constexpr int32_t kMaxTreeDepth = 256;

    // The font-embedding registry: the glyphs the texts of each page data
    // parse show, by font dictionary, in first-use order. GetPageData
    // registers its texts; GetRegisteredGlyphs copies a font's glyphs (false
    // when none are registered), GetRegisteredGlyphCount counts them. All
    // hold the registry's lock.
    void RegisterTextGlyphs(const CHULDataObjs& objects);
    bool GetRegisteredGlyphs(int32_t fontObjectNumber, std::vector<HUL_DATA_FONT_GLYPH>* out);
    size_t GetRegisteredGlyphCount(int32_t fontObjectNumber);

private:
    void DropNewObjects();
    void LoadPages();
    void WalkPages(const CHULObjectHandle& node, int32_t depth, const CHULObjectHandle& resources,
                   const double* mediaBox, const double* cropBox, int32_t rotate, std::set<int32_t>* seen);

    std::unique_ptr<CHULStdioFileOP> m_ownedFile;
    IHULCBFileOP* m_file = nullptr;
    CPDFFileDataStream* m_stream = nullptr;
    std::unique_ptr<CILXRefTable> m_xref;
    std::unique_ptr<CDLCatalog> m_catalog;
    std::unique_ptr<CPdfDocObjectCache> m_objectCache;
    bool m_allFontPagesAsked = false;
    std::unique_ptr<PdfDocInfo> m_info;
    bool m_infoRead = false;
    bool m_pagesLoaded = false;
    std::vector<std::unique_ptr<CDLPage>> m_pages;
    int32_t m_refCount = 0;
    HULBlockCallback m_blockCallback = nullptr;
    void* m_blockReader = nullptr;
    std::vector<std::pair<int32_t, int32_t>> m_filterKindMap;
    std::atomic<int32_t> m_nextObjectNumber{-1};
    mutable std::mutex m_newObjectsLock;
    std::map<int32_t, CHULObjectHandle> m_newObjects;
    int32_t m_nextRealNumber = 0;
    // Numbers at or above the file's Size that its objects name (dangling
    // references), found by the first AssignNewObjectNumber.
    std::set<int32_t> m_danglingNumbers;
    std::vector<std::unique_ptr<CPdfAnnotEntry>> m_changes;
    std::mutex m_pageIndexLock;
    std::map<int32_t, int32_t> m_pageIndex;
    std::mutex m_destinationNamesLock;
    std::unique_ptr<CPdfNameTreeNodes> m_destinationNames;
    std::unique_ptr<CPdfNamedDestinations> m_namedDestinations;
    std::mutex m_fontRegistryLock;
    std::unique_ptr<CPdfFontEmbedRegistry> m_fontRegistry;
    std::unique_ptr<CPdfFontEmbedRewriter> m_fontEmbedRewriter;
};
