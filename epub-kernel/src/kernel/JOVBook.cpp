#include "kernel/JOVBook.h"
#include "kernel/BookCollections.h"

#include "kernel/KernelCodes.h"
#include "outline/Outline.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PackagePath.h"
#include "page/JOVPage.h"

#include "qob/QOBEstimate.h"

#include "platform/CodePage.h"

#include <cstring>
#include <new>

namespace {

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

CJOVBook::~CJOVBook()
{
    m_pages.clear();
    m_outline.reset();
    m_spineMap.clear();
    m_model.reset();
}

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
        m_model = std::make_unique<EKBookModel>(m_epubPath.get(), m_workingFolder.get());
    } catch (const std::bad_alloc&) {
        m_state = EK_BOOK_LOAD_FAILED;
        return EK_E_NO_MEMORY;
    }
    m_context.bookModel = m_model.get();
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
    if (dpi > 0)
        m_context.dpi = dpi;
    ParsePendingSpineItems(m_model.get());
    try {
        m_outline = std::make_unique<CEKOutline>(m_model.get());
        m_outline->BuildOutline();
        m_structure = std::make_unique<CJOVStructureDoc>(&m_context);
        std::string folder;
        if (m_workingFolder && m_workingFolder[0])
            folder = platform::Utf16ToUtf8(m_workingFolder.get()).value_or(std::string());
        m_resource = std::make_unique<CJOVResource>(folder);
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

// The layout of the spine items into pages joins here; until then a book
// paginates into no pages.
int32_t CJOVBook::PaginateInState4()
{
    if (m_estimate) {
        m_estimate->AddSubPhases(1, nullptr);
        m_estimate->BeginStep();
    }
    const std::size_t count = m_model ? m_model->spine.size() : 0;
    for (std::size_t i = 1; i <= count; ++i)
        if (m_estimate)
            m_estimate->SetFraction(static_cast<float>(i) / static_cast<float>(count));
    m_state = EK_BOOK_PAGINATED;
    return EK_OK;
}

int32_t CJOVBook::CountPages()
{
    return static_cast<int32_t>(m_pages.size());
}

IJOVPage* CJOVBook::GetPage(int32_t n)
{
    if (n < 1 || n > CountPages())
        return nullptr;
    return m_pages[static_cast<std::size_t>(n - 1)].get();
}

IEPKOutline* CJOVBook::GetOutline()
{
    return m_outline.get();
}

void CJOVBook::GetCover(EKItemData** data, int32_t* page)
{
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
            const auto found = m_spineMap.find(item->spinePosition);
            if (found != m_spineMap.end()) {
                *page = found->second;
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
    const auto found = m_spineMap.find(spinePosition);
    return found == m_spineMap.end() ? 0 : found->second;
}

BookMetadata* CJOVBook::GetMetadata()
{
    return m_model ? m_model->metadata.get() : nullptr;
}

EKItemData* CJOVBook::LoadItem(const char16_t* href)
{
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
