/*
 * Takes a book through Load, Open and Paginate, with m_state guarding the order: a call out of
 * turn puts the book into a failed state that no later call leads out of. Load reads the package,
 * Open builds outline, styles and resources, and Paginate lays out the spine in order and then
 * settles the links. Small books are parsed whole in Open. Larger ones stream: each item is parsed
 * just before its layout, finished pages go to the spill, and the document is deleted once its
 * anchors are filed. GetPage reads spilled pages back on demand.
 */
#include "kernel/JOVBook.h"
#include "kernel/BookCollections.h"

#include "kernel/JOVCallBack.h"
#include "kernel/KernelCodes.h"
#include "kernel/PageSpill.h"
#include "layout/LayoutProcessor.h"
#include "outline/Outline.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/OCFContainer.h"
#include "package/PackagePath.h"
#include "package/PageDocument.h"
#include "page/JOVPage.h"

#include "qob/QOBEstimate.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps a missing text apart from a failed copy: null stays null, for Load to report as
// EK_E_NO_PATH, while a copy that cannot be made throws.
std::unique_ptr<char16_t[]> CopyText(const char16_t* text)
{
    if (!text)
        return nullptr;
    std::unique_ptr<char16_t[]> copy(DuplicateText(text));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

}  // namespace

CJOVBook::CJOVBook(const char16_t* epubPath, const char16_t* workingFolder)
    : m_epubPath(CopyText(epubPath)), m_workingFolder(CopyText(workingFolder))
{
}

// Borrowers go before what they borrow from. Pages point at link targets, so m_links goes last;
// style entries hold text pointers of the model, so the structure goes before m_model. Resetting
// the resources also removes the temporary font files.
CJOVBook::~CJOVBook()
{
    m_pages.clear();
    m_spill.reset();
    m_structure.reset();
    m_outline.reset();
    m_resource.reset();
    m_layout.reset();
    m_firstPages.clear();
    m_model.reset();
    m_callback.reset();
    m_links.clear();
}

// A second Load of a loaded book succeeds without doing anything, and its arguments are ignored.
int32_t CJOVBook::Load(IDKEstimateEngine* estimate, IJOVCallBackManager* callbacks)
{
    switch (m_state) {
    case EK_BOOK_CREATED:
        m_estimate = estimate;
        m_callbacks = callbacks;
        return LoadPackageInState0();
    case EK_BOOK_LOAD_FAILED:
        return EK_E_AFTER_FAILED_LOAD;
    case EK_BOOK_LOADED:
        return EK_OK;
    default:
        m_state = EK_BOOK_LOAD_FAILED;
        return EK_E_WRONG_STATE;
    }
}

int32_t CJOVBook::LoadPackageInState0()
{
    if (!m_epubPath) {
        m_state = EK_BOOK_LOAD_FAILED;
        return EK_E_NO_PATH;
    }
    try {
        m_callback = std::make_unique<CJOVCallBack>(this);
        // The context keeps plain pointers to the callback and the model, so both are set before
        // the layout processor is made and the package is read.
        m_context.callback = m_callback.get();
        m_model = std::make_unique<EKBookModel>(m_epubPath.get(), m_workingFolder.get());
        m_context.bookModel = m_model.get();
        if (!m_layout)
            m_layout = std::make_unique<CEKLayoutProcessor>(&m_context);
    } catch (const std::bad_alloc&) {
        m_state = EK_BOOK_LOAD_FAILED;
        return EK_E_NO_MEMORY;
    }
    const int32_t code = LoadPackage(m_model.get());
    m_state = code == EK_OK ? EK_BOOK_LOADED : EK_BOOK_LOAD_FAILED;
    return code;
}

int32_t CJOVBook::Open(int32_t dpi)
{
    switch (m_state) {
    case EK_BOOK_LOADED:
        return OpenInState2(dpi);
    case EK_BOOK_LOAD_FAILED:
        // The first Open after a failed Load reports the load failure; the state has then moved
        // on, and further calls report EK_E_AFTER_FAILED_OPEN.
        m_state = EK_BOOK_OPEN_FAILED;
        return EK_E_AFTER_FAILED_LOAD;
    case EK_BOOK_OPEN_FAILED:
        return EK_E_AFTER_FAILED_OPEN;
    case EK_BOOK_OPENED:
        return EK_OK;
    default:
        m_state = EK_BOOK_OPEN_FAILED;
        return EK_E_WRONG_STATE;
    }
}

int32_t CJOVBook::OpenInState2(int32_t dpi)
{
    // A dpi of 0 or less keeps the context's value. It must be set before the style table is
    // filled, as that converts lengths with it.
    if (dpi > 0)
        m_context.dpi = dpi;
    m_streaming = DecideStreaming();
    // A streaming book leaves its documents unparsed here. The tables below then hold only what
    // the model already has, and ParseForLayout extends them item by item.
    if (!m_streaming)
        ParsePendingSpineItems(m_model.get());
    try {
        m_outline = std::make_unique<CEKOutline>(m_model.get());
        m_outline->BuildOutline();
        m_structure = std::make_unique<CJOVStructureDoc>(&m_context);
        std::string folder;
        if (m_workingFolder && m_workingFolder[0])
            folder = platform::Utf16ToUtf8(m_workingFolder.get()).value_or(std::string());
        m_resource = std::make_unique<CJOVResource>(folder);
        // Only a memory shortage counts as a failure; throwing sends it through the same exit as a
        // failed allocation.
        if (m_structure->Styles().Fill(m_model.get(), m_context) == EK_E_NO_MEMORY ||
            m_resource->Fill(m_model.get()) == EK_E_NO_MEMORY)
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        m_state = EK_BOOK_OPEN_FAILED;
        return EK_E_NO_MEMORY;
    }
    m_state = EK_BOOK_OPENED;
    return EK_OK;
}

// Null before Open. In a streaming book the style table inside still grows while Paginate runs.
IJOVStructureDoc* CJOVBook::GetStructureDoc()
{
    return m_structure.get();
}

IJOVResource* CJOVBook::GetResource()
{
    return m_resource.get();
}

int32_t CJOVBook::Paginate()
{
    switch (m_state) {
    case EK_BOOK_OPENED:
        return PaginateInState4();
    case EK_BOOK_PAGINATED:
        return EK_OK;
    case EK_BOOK_OPEN_FAILED:
    case EK_BOOK_PAGINATE_REFUSED:
        m_state = EK_BOOK_PAGINATE_REFUSED;
        return EK_E_PAGINATE_REFUSED;
    default:
        m_state = EK_BOOK_PAGINATE_REFUSED;
        return EK_E_WRONG_STATE;
    }
}

int32_t CJOVBook::PaginateInState4()
{
    if (m_estimate) {
        m_estimate->AddSubPhases(1, nullptr);
        m_estimate->BeginStep();
    }
    const std::size_t count = m_model ? m_model->spine.size() : 0;
    // If pagination cannot begin, the loop below only reports progress; the book still ends up
    // paginated, with every first page 0.
    const bool begun = m_layout && count > 0 && m_layout->BeginPagination(static_cast<int32_t>(count));
    std::string folder;
    if (m_workingFolder && m_workingFolder[0])
        folder = platform::Utf16ToUtf8(m_workingFolder.get()).value_or(std::string());
    if (m_streaming) {
        // Without a spill the book is still paginated: all pages stay in memory and no document is
        // released.
        m_spill.reset(new (std::nothrow) EKPageSpill(folder));
        try {
            // An entry may stand at several positions: sorted by entry, the
            // last of each run is its last position.
            std::vector<std::pair<const SpineEntry*, std::size_t>> positions;
            positions.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                positions.emplace_back(m_model->spine[i], i);
            std::sort(positions.begin(), positions.end());
            m_lastOfEntry.assign(count, false);
            // For a spine A, B, A the pairs sort into runs (A,0) (A,2) and (B,1), in whichever
            // order the addresses fall. Positions 2 and 1 are marked, and A must survive its first
            // layout at position 0.
            for (std::size_t i = 0; i < count; ++i)
                if (i + 1 == count || positions[i + 1].first != positions[i].first)
                    m_lastOfEntry[positions[i].second] = true;
        } catch (const std::bad_alloc&) {
            m_lastOfEntry.clear();  // nothing is let go
        }
    }
    try {
        // 0 means that the item has no first page, which is what FirstPageOf reports until the
        // item is laid out.
        m_firstPages.assign(count, 0);
    } catch (const std::bad_alloc&) {
        m_state = EK_BOOK_PAGINATE_REFUSED;
        return EK_E_NO_MEMORY;
    }
    int32_t pages = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        SpineEntry* entry = m_model->spine[i - 1];
        if (begun && entry && m_streaming && !ParseForLayout(entry)) {
            m_state = EK_BOOK_PAGINATE_REFUSED;
            return EK_E_NO_MEMORY;
        }
        if (begun && entry && entry->document) {
            const int32_t position = static_cast<int32_t>(i);
            // `pages` is the last page used so far. With 5 pages done, an item that ends on page 8
            // starts on page 6, and the next one starts on page 9.
            const int32_t last = m_layout->LayoutSpineItem(entry->document, position, pages);
            m_firstPages[i - 1] = pages + 1;
            // This has to come before ReleaseDocument, because the outline looks its fragments up
            // in the document's own anchors.
            ResolveOutline(position, pages + 1);
            // The maximum keeps the count from falling when an item returns a lower page than the
            // one already reached.
            pages = std::max(pages, last);
            // The next item starts after page `pages`, or on it when it is
            // empty (and then only its body's background may go there: the
            // page is read back for it and stays in memory).
            if (m_spill) {
                // Spilling comes first: ReleaseDocument refuses while a page up to the item's last
                // one is still unwritten.
                SpillPagesBefore(pages + 1);
                ReleaseDocument(position, pages);
            }
        }
        if (m_estimate)
            m_estimate->SetFraction(static_cast<float>(i) / static_cast<float>(count));
    }
    SpillPagesBefore(CountPages() + 1);
    // Links may point forward, so they wait until all first pages are known. Spilled pages are not
    // outdated by this: they hold link numbers and are given the settled targets when read back.
    ResolveLinks();
    m_state = EK_BOOK_PAGINATED;
    return EK_OK;
}

namespace {

// Depth first, children after their parent.
template <typename Visit>
void VisitOutline(CEKOutlineLevel& level, const Visit& visit)
{
    for (const auto& element : level.Children()) {
        visit(*element);
        VisitOutline(element->Level(), visit);
    }
}

}  // namespace

void CJOVBook::ResolveOutline(int32_t spinePosition, int32_t firstPage)
{
    if (!m_outline)
        return;
    if (!m_outlineIndexed) {
        // Each item's entries, in the order of the outline: one walk for the
        // book, not one per item.
        m_outlineIndexed = true;
        try {
            // Entries with position 0 lead outside the spine and are left out; their page stays 0.
            VisitOutline(m_outline->Level(), [&](CEKOutlineElem& element) {
                if (const EKLinkTarget* target = element.GetTarget(); target && target->spinePosition > 0)
                    m_outlineEntries.emplace_back(target->spinePosition, &element);
            });
        } catch (const std::bad_alloc&) {
            // The index stays empty and is not built again, so the outline entries keep page 0
            // while pagination goes on.
            m_outlineEntries.clear();
            return;
        }
        m_outlineEntries.shrink_to_fit();
        std::stable_sort(m_outlineEntries.begin(), m_outlineEntries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    auto entry = std::lower_bound(m_outlineEntries.begin(), m_outlineEntries.end(), spinePosition,
                                  [](const auto& filed, int32_t wanted) { return filed.first < wanted; });
    const EKPageDocument* document = m_model->spine[static_cast<std::size_t>(spinePosition - 1)]->document;
    for (; entry != m_outlineEntries.end() && entry->first == spinePosition; ++entry) {
        CEKOutlineElem& element = *entry->second;
        EKLinkTarget* target = element.GetTarget();
        if (element.IsResolved() || !target || target->spinePosition != spinePosition)
            continue;
        // The top of the item's first page is set first and stands when there is no fragment, the
        // document does not know it, or the layout has no place for it.
        target->page = firstPage;
        target->x = target->y = 0;
        int32_t piece = -1;
        if (target->fragment && target->fragment[0] && document && !document->anchors.empty())
            if (const auto found = document->anchors.find(target->fragment); found != document->anchors.end())
                piece = found->second;
        element.SetResolved();
        const AnchorPosition position = m_layout->FindAnchorPosition(std::max(piece, 0), spinePosition);
        // Without an anchor the lookup above asked for piece 0; that answer is dropped here.
        if (piece >= 0 && position.page > 0) {
            target->page = position.page;
            target->x = position.x;
            target->y = position.y;
        }
    }
}

void CJOVBook::ResolveLinks()
{
    for (auto& [link, target] : m_links) {
        const int32_t position = target->spinePosition;
        const int32_t first = FirstPageOf(position);
        // A target outside the spine, or an item that was never laid out, keeps its page as it
        // was.
        if (first == 0)
            continue;
        target->page = first;
        target->x = target->y = 0;
        if (!target->fragment || !target->fragment[0])
            continue;
        // Works for released documents as well, since FindAnchor falls back to the filed anchors.
        const int32_t piece = FindAnchor(position, target->fragment);
        if (piece < 0)
            continue;
        const AnchorPosition anchor = m_layout->FindAnchorPosition(piece, position);
        if (anchor.page > 0) {
            target->page = anchor.page;
            target->x = anchor.x;
            target->y = anchor.y;
        }
    }
}

int32_t CJOVBook::CountPages()
{
    return static_cast<int32_t>(m_pages.size());
}

// A fixed mode decides at once. Otherwise the uncompressed sizes of the spine items are added up,
// an item counting once per position, and the walk stops as soon as the limit is reached.
bool CJOVBook::DecideStreaming() const
{
    if (m_streamMode != kStreamAuto)
        return m_streamMode == kStreamAlways;
    if (!m_model || !m_model->container)
        return false;
    uint64_t bytes = 0;
    for (const SpineEntry* entry : m_model->spine) {
        OCFEntry archived;
        if (entry && entry->item && m_model->container->GetEntry(entry->item->href.GetText(), &archived))
            bytes += archived.uncompressedSize;
        if (bytes >= kStreamingBytes)
            return true;
    }
    return false;
}

// False means only that memory ran out. An entry that is already parsed, such as one standing at a
// second position, needs nothing and gives true.
bool CJOVBook::ParseForLayout(SpineEntry* entry)
{
    if (entry->state != EK_SPINE_NOT_PARSED || !m_model->pageParser || !m_model->styleParser)
        return true;
    ParseSpineEntry(m_model.get(), entry);
    // Open filled both tables before this document existed, so its styles, faces and images have
    // to be added before it is laid out.
    return m_structure->Styles().Extend(m_model.get(), m_context) != EK_E_NO_MEMORY &&
           m_resource->Extend(m_model.get()) != EK_E_NO_MEMORY;
}

void CJOVBook::ReleaseDocument(int32_t position, int32_t lastPage)
{
    SpineEntry* entry = m_model->spine[static_cast<std::size_t>(position - 1)];
    // Pages still in memory may point into the document, so it can go only when everything up to
    // the item's last page has been spilled.
    if (!entry || !entry->document || m_spilledPages < lastPage)
        return;
    // A later position of the same entry still needs the document. An empty m_lastOfEntry, left by
    // a memory shortage, keeps every document.
    if (static_cast<std::size_t>(position) > m_lastOfEntry.size() || !m_lastOfEntry[static_cast<std::size_t>(position - 1)])
        return;
    // A page after the item's last one (made before the layout stepped back
    // from it) must hold nothing of the document either.
    for (int32_t n = lastPage + 1; n <= CountPages(); ++n)
        if (const CJOVPage* page = m_pages[static_cast<std::size_t>(n - 1)].get(); page && page->CountItems() > 0)
            return;
    const std::map<std::u16string, int32_t>& anchors = entry->document->anchors;
    const std::size_t namesSize = m_releasedNames.size();
    try {
        std::vector<int32_t> pieces;
        for (const auto& [name, piece] : anchors)
            pieces.push_back(piece);
        // Items are let go in spine order, so their anchors mostly go at the end.
        const auto at = std::upper_bound(m_releasedAnchors.begin(), m_releasedAnchors.end(), position,
                                         [](int32_t wanted, const ReleasedAnchor& filed) { return wanted < filed.position; });
        std::vector<ReleasedAnchor> added;
        added.reserve(anchors.size());
        // All names share one string, and each anchor keeps its offset and length: with 10
        // characters filed, "a1" and "b" get offsets 10 and 12. The map yields the names in rising
        // order, so the list stays sorted by position and then name, as the binary search in
        // FindAnchor requires.
        for (const auto& [name, piece] : anchors) {
            // Offsets are stored in 32 bits; running past that range is treated like a memory
            // shortage.
            if (m_releasedNames.size() + name.size() > UINT32_MAX)
                throw std::bad_alloc();
            added.push_back(ReleasedAnchor{position, piece, static_cast<uint32_t>(m_releasedNames.size()),
                                           static_cast<uint32_t>(name.size())});
            m_releasedNames += name;
        }
        m_releasedAnchors.insert(at, added.begin(), added.end());
        m_layout->KeepAnchorsOf(position, pieces);
    } catch (const std::bad_alloc&) {
        // The document stays, with its anchors (none of its position were filed).
        m_releasedNames.resize(namesSize);
        return;
    }
    delete entry->document;
    // From here on FindAnchor takes this position's anchors from m_releasedAnchors.
    entry->document = nullptr;
}

// Returns the piece of a named anchor, or -1 when the position, the name or the anchor does not
// exist.
int32_t CJOVBook::FindAnchor(int32_t position, const char16_t* name) const
{
    if (position < 1 || !name || !m_model || static_cast<std::size_t>(position) > m_model->spine.size())
        return -1;
    if (const SpineEntry* entry = m_model->spine[static_cast<std::size_t>(position - 1)]; entry && entry->document) {
        const auto found = entry->document->anchors.find(name);
        return found == entry->document->anchors.end() ? -1 : found->second;
    }
    const std::u16string_view wanted(name);
    const auto nameOf = [this](const ReleasedAnchor& filed) {
        return std::u16string_view(m_releasedNames).substr(filed.nameOffset, filed.nameLength);
    };
    const auto found = std::lower_bound(m_releasedAnchors.begin(), m_releasedAnchors.end(), wanted,
                                        [&](const ReleasedAnchor& filed, std::u16string_view key) {
                                            // Compares by position first and by name within a
                                            // position, the order in which ReleaseDocument files
                                            // the anchors.
                                            return filed.position != position ? filed.position < position : nameOf(filed) < key;
                                        });
    return found != m_releasedAnchors.end() && found->position == position && nameOf(*found) == wanted ? found->piece : -1;
}

// Writes out the pages below `page` that have not been spilled yet and frees them; `page` itself
// stays, as layout may still add to it. With 8 pages made and 5 spilled, a call with 9 writes 6 to
// 8.
void CJOVBook::SpillPagesBefore(int32_t page)
{
    if (!m_spill)
        return;
    // Pointers mean nothing in a file, so a link target is written as its number. A target without
    // one becomes -1, which GetPage turns back into null.
    const auto number = [this](const EKLinkTarget* target) {
        const auto found = m_linkNumbers.find(target);
        return found == m_linkNumbers.end() ? int32_t{-1} : found->second;
    };
    const int32_t last = std::min(page - 1, CountPages());
    for (int32_t n = m_spilledPages + 1; n <= last; ++n) {
        std::unique_ptr<CJOVPage>& held = m_pages[static_cast<std::size_t>(n - 1)];
        // m_spilledPages has not moved when a write fails, so the next call starts again with this
        // page, and ReleaseDocument keeps the documents it depends on.
        if (held && !m_spill->Write(n, *held, number))
            return;  // the pages from here stay in memory
        held.reset();
        m_spilledPages = n;
    }
}

// The page belongs to the book and stays in memory until ReleasePage. Null for a number out of
// range or a page that cannot be read back.
IJOVPage* CJOVBook::GetPage(int32_t n)
{
    if (n < 1 || n > CountPages())
        return nullptr;
    std::unique_ptr<CJOVPage>& page = m_pages[static_cast<std::size_t>(n - 1)];
    if (!page && m_spill) {
        page = m_spill->Read(n, [this](int32_t number) {
            return number >= 0 && static_cast<std::size_t>(number) < m_links.size()
                       ? m_links[static_cast<std::size_t>(number)].second.get()
                       : nullptr;
        });
    }
    return page.get();
}

// For callers that will alter the page: it is read back first if necessary, and its stored copy is
// then given up, since it would be out of date.
CJOVPage* CJOVBook::PageToChange(int32_t n)
{
    if (n < 1 || n > CountPages())
        return nullptr;
    if (!GetPage(n))
        return nullptr;
    if (m_spill)
        m_spill->Forget(n);  // the page in memory is the page from now on
    return m_pages[static_cast<std::size_t>(n - 1)].get();
}

// Drops only a page the spill can supply again, so pages of a book that does not stream, and
// changed ones, stay. Pointers from GetPage to a dropped page become invalid.
void CJOVBook::ReleasePage(int32_t n)
{
    if (n >= 1 && n <= CountPages() && m_spill && m_spill->Holds(n))
        m_pages[static_cast<std::size_t>(n - 1)].reset();
}

IEPKOutline* CJOVBook::GetOutline()
{
    return m_outline.get();
}

void CJOVBook::GetCover(EKItemData** data, int32_t* page)
{
    // Both results are cleared first, so every early return leaves null and 0.
    if (data)
        *data = nullptr;
    if (page)
        *page = 0;
    if (!m_model)
        return;
    ManifestItem* const* covers = m_model->covers;
    if (page) {
        for (int candidate : {EK_COVER_GUIDE, EK_COVER_PAGE_BY_ID}) {
            const ManifestItem* item = covers[candidate];
            if (!item)
                continue;
            // A candidate without a first page, as before pagination, gives way to the next one.
            if (const int32_t first = FirstPageOf(item->spinePosition)) {
                *page = first;
                break;
            }
        }
    }
    if (!data)
        return;
    // The first set candidate decides; it gives data only when it is an image.
    for (int candidate : {EK_COVER_META, EK_COVER_IMAGE_BY_ID, EK_COVER_GUIDE_IMAGE}) {
        const ManifestItem* item = covers[candidate];
        if (!item)
            continue;
        if (item->kind == EK_MANIFEST_IMAGE)
            *data = ::LoadItem(m_model.get(), item->href.GetText());
        return;
    }
}

int32_t CJOVBook::GetSpineItemFirstPage(int32_t spinePosition)
{
    return FirstPageOf(spinePosition);
}

int32_t CJOVBook::FirstPageOf(int32_t position) const
{
    return position >= 1 && static_cast<std::size_t>(position) <= m_firstPages.size()
               ? m_firstPages[static_cast<std::size_t>(position - 1)]
               : 0;
}

BookMetadata* CJOVBook::GetMetadata()
{
    return m_model ? m_model->metadata.get() : nullptr;
}

EKItemData* CJOVBook::LoadItem(const char16_t* href)
{
    // The "::" picks the free function; without it the method would call itself.
    return ::LoadItem(m_model.get(), href);
}

void CJOVBook::FreeItemData(EKItemData** data)
{
    if (!data)
        return;
    ::FreeItemData(*data);
    *data = nullptr;
}

void CJOVBook::SetMargins(const double margins[4])
{
    if (margins)
        std::memcpy(m_context.SelectedMargins(), margins, 4 * sizeof(double));
}

// Percentages in style entries are worked out from this rectangle when an entry is made, so a
// change after Open does not reach entries already in the table.
void CJOVBook::SetPageRect(const double rect[4])
{
    if (rect)
        std::memcpy(m_context.SelectedPageRect(), rect, 4 * sizeof(double));
}

uint32_t CJOVBook::SetFirstLineIndent(uint32_t indent)
{
    m_context.firstLineIndent = static_cast<double>(indent);
    return indent;
}

// The targets come in the order of m_links, so an index here is also the number that GetPage
// resolves for spilled pages. They still belong to the book.
std::vector<const EKLinkTarget*> CJOVBook::LinkTargets() const
{
    std::vector<const EKLinkTarget*> targets;
    for (const auto& [link, target] : m_links)
        targets.push_back(target.get());
    return targets;
}
