#pragma once
// CJOVBook: the book object behind IJOVBook, with its state machine:
// 0 created, 1 load failed, 2 loaded, 3 open failed, 4 opened,
// 5 pagination refused, 6 paginated.
#include "jov/IJOVBook.h"
#include "jov/IJOVResource.h"
#include "kernel/LayoutContext.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CEKLayoutProcessor;
class CEKOutline;
class CEKOutlineElem;
class CJOVCallBack;
struct EKLinkRecord;
class CJOVResource;
class CJOVStructureDoc;
class CJOVPage;
class EKPageSpill;
struct EKBookModel;
struct SpineEntry;

enum EKBookState : int32_t {
    EK_BOOK_CREATED = 0,
    EK_BOOK_LOAD_FAILED = 1,
    EK_BOOK_LOADED = 2,
    EK_BOOK_OPEN_FAILED = 3,
    EK_BOOK_OPENED = 4,
    EK_BOOK_PAGINATE_REFUSED = 5,
    EK_BOOK_PAGINATED = 6,
};

class CJOVBook final : public IJOVBook {
public:
    // Copies both texts (null stays null). Throws std::bad_alloc.
    CJOVBook(const char16_t* epubPath, const char16_t* workingFolder);
    ~CJOVBook() override;
    CJOVBook(const CJOVBook&) = delete;
    CJOVBook& operator=(const CJOVBook&) = delete;

    int32_t Load(IDKEstimateEngine* estimate, IJOVCallBackManager* callbacks) override;
    int32_t Open(int32_t dpi) override;
    int32_t Paginate() override;
    int32_t CountPages() override;
    IJOVPage* GetPage(int32_t n) override;
    void ReleasePage(int32_t n) override;
    IJOVStructureDoc* GetStructureDoc() override;
    IJOVResource* GetResource() override;
    IEPKOutline* GetOutline() override;
    void GetCover(EKItemData** data, int32_t* page) override;
    int32_t GetSpineItemFirstPage(int32_t spinePosition) override;
    BookMetadata* GetMetadata() override;
    EKItemData* LoadItem(const char16_t* href) override;
    void FreeItemData(EKItemData** data) override;
    void SetMargins(const double margins[4]) override;
    void SetPageRect(const double rect[4]) override;
    void SetLineSpacing(double spacing) override { m_context.lineSpacing = spacing; }
    void SetParagraphSpacing(double spacing) override { m_context.paragraphSpacing = spacing; }
    void SetBaseFontSize(double points) override { m_context.baseFontSize = points; }
    void SetItemParameter(int32_t value) override { m_context.itemParameter = value; }
    uint32_t SetFirstLineIndent(uint32_t indent) override;

    // How Open and Paginate treat the spine documents. Streaming: each is
    // parsed just before it is laid out and let go once its pages are written
    // to the page spill, whose pages GetPage reads back. Automatic (the
    // default): streaming when the spine's documents declare at least
    // kStreamingBytes; the others parse every document at Open and keep
    // everything in memory. Set before Open.
    enum StreamMode : int32_t { kStreamAuto = -1, kStreamNever = 0, kStreamAlways = 1 };
    static constexpr uint64_t kStreamingBytes = 2u << 20;
    void SetStreamMode(StreamMode mode) { m_streamMode = mode; }
    bool Streaming() const { return m_streaming; }

    int32_t State() const { return m_state; }
    EKBookModel* Model() { return m_model.get(); }
    const EKLayoutContext& Context() const { return m_context; }
    const CEKLayoutProcessor* Layout() const { return m_layout.get(); }
    // The targets of the links the layout met, in the order it met them.
    std::vector<const EKLinkTarget*> LinkTargets() const;

private:
    friend class CJOVCallBack;
    int32_t LoadPackageInState0();
    void ResolveOutline(int32_t spinePosition, int32_t firstPage);
    void ResolveLinks();
    int32_t OpenInState2(int32_t dpi);
    int32_t PaginateInState4();
    // Writes the pages before `page` that are still in memory to the spill.
    void SpillPagesBefore(int32_t page);
    // Page n in memory to add items to (read back when it was spilled, and
    // then kept in memory); null when there is none.
    CJOVPage* PageToChange(int32_t n);
    bool DecideStreaming() const;
    // Parses the spine entry when it is not yet, and files what it brought
    // (styles, faces, images); false on no memory.
    bool ParseForLayout(SpineEntry* entry);
    // Lets the document of spine position `position` go when no later spine
    // position shares it and its pages are in the spill; its anchors stay.
    void ReleaseDocument(int32_t position, int32_t lastPage);
    // The piece of the named anchor `name` in the document at spine position
    // `position` (parsed or let go); -1 when there is none.
    int32_t FindAnchor(int32_t position, const char16_t* name) const;

    std::unique_ptr<char16_t[]> m_epubPath;
    std::unique_ptr<char16_t[]> m_workingFolder;
    IDKEstimateEngine* m_estimate = nullptr;
    IJOVCallBackManager* m_callbacks = nullptr;
    EKLayoutContext m_context;
    // Null for a page that is only in the spill.
    std::vector<std::unique_ptr<CJOVPage>> m_pages;
    std::unique_ptr<EKPageSpill> m_spill;
    int32_t m_spilledPages = 0;  // pages 1..m_spilledPages went to the spill
    // The first page of each spine position (at position - 1); 0 for one not laid out.
    std::vector<int32_t> m_firstPages;
    // The first page of spine position `position`, or 0.
    int32_t FirstPageOf(int32_t position) const;
    std::unique_ptr<CEKOutline> m_outline;
    // The outline's entries by the spine position they go to, in outline
    // order; made on the first item laid out.
    std::vector<std::pair<int32_t, CEKOutlineElem*>> m_outlineEntries;
    bool m_outlineIndexed = false;
    std::unique_ptr<EKBookModel> m_model;
    // Made by Open; they borrow from the model and go before it.
    std::unique_ptr<CJOVStructureDoc> m_structure;
    std::unique_ptr<CJOVResource> m_resource;
    std::unique_ptr<CJOVCallBack> m_callback;
    std::unique_ptr<CEKLayoutProcessor> m_layout;
    std::vector<std::pair<EKLinkRecord*, std::unique_ptr<EKLinkTarget>>> m_links;
    std::unordered_map<const EKLinkTarget*, int32_t> m_linkNumbers;  // index into m_links
    std::vector<std::unique_ptr<char16_t[]>> m_fragments;  // the link targets' fragments
    int32_t m_streamMode = kStreamAuto;
    bool m_streaming = false;
    // Streaming: the named anchors of documents let go, sorted by spine
    // position and name (their names back to back in one text), and whether
    // each spine position (at position - 1) is its entry's last.
    struct ReleasedAnchor {
        int32_t position;
        int32_t piece;
        uint32_t nameOffset;
        uint32_t nameLength;
    };
    std::vector<ReleasedAnchor> m_releasedAnchors;
    std::u16string m_releasedNames;
    std::vector<bool> m_lastOfEntry;
    int32_t m_state = EK_BOOK_CREATED;
};
