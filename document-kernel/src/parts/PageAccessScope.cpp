/*
 * Tracks which pages were fetched from a document and which cached objects were used last. Pages
 * fetched by ID go through the fetch by number, so both end up in one set of page numbers that the
 * destructor walks to release them. The object cache pairs a recency list with a map from object
 * to list position, and the two must change together.
 */
#include "parts/PageAccessScope.h"

#include <new>

#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"

namespace {

constexpr int32_t kViewPermission = 1;

}  // namespace

CQuirPageAccessScope::~CQuirPageAccessScope()
{
    if (m_document)
        for (int32_t page : m_fetched)
            m_document->ReleasePage(page);
}

bool CQuirPageAccessScope::CanViewPage(int32_t pageId)
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    if (!security || !security->IsSecured())
        return true;
    // Only the last ID is remembered, so alternating between two IDs asks the security object each
    // time.
    if (pageId == m_viewId)
        return m_viewAnswer;
    const int32_t page = m_document->FindPageNumber(pageId);
    m_viewId = pageId;
    m_viewAnswer = page != 0 && security->CheckPagePermission(page, kViewPermission, 0xffff);
    return m_viewAnswer;
}

IQuirPage* CQuirPageAccessScope::GetPage(int32_t pageNumber, int32_t* pageId)
{
    if (!m_document || pageNumber == 0)
        return nullptr;
    if (pageId)
        *pageId = m_document->GetPageID(pageNumber);
    IQuirPage* page = m_document->GetPage(pageNumber);
    if (page) {
        try {
            // The destructor releases only recorded pages, so one that cannot be recorded is given
            // back at once.
            m_fetched.insert(pageNumber);
        } catch (const std::bad_alloc&) {
            m_document->ReleasePage(pageNumber);
            return nullptr;
        }
    }
    return page;
}

IQuirPage* CQuirPageAccessScope::GetPageByID(int32_t pageId)
{
    // A failed fetch leaves m_page null, so the same ID is looked up again next time.
    if (m_page && pageId == m_pageId)
        return m_page;
    IQuirPage* page = m_document ? GetPage(m_document->FindPageNumber(pageId), nullptr) : nullptr;
    m_pageId = pageId;
    m_page = page;
    return page;
}

void CQuirObjectCache::Touch(IQuirCacheable* object)
{
    if (!object)
        return;
    auto known = m_positions.find(object);
    if (known != m_positions.end()) {
        // Splicing moves the node without invalidating its iterator, so the stored position stays
        // right; the size is not added again.
        m_order.splice(m_order.end(), m_order, known->second);
        return;
    }
    m_order.push_back(object);
    try {
        m_positions[object] = std::prev(m_order.end());
    } catch (const std::bad_alloc&) {
        // Takes the entry back out, so that list, map and total still agree.
        m_order.pop_back();
        return;
    }
    m_total += object->GetCacheSize();
}

void CQuirObjectCache::Trim(int64_t budget)
{
    // With sizes 40, 30 and 50 (oldest first) and a budget of 80, only the 40 goes: 120 drops to
    // 80, which no longer exceeds it.
    while (m_total > budget && !m_order.empty()) {
        IQuirCacheable* oldest = m_order.front();
        m_total -= oldest->GetCacheSize();
        oldest->ReleaseCachedData();
        m_positions.erase(oldest);
        m_order.pop_front();
    }
}

void CQuirObjectCache::Clear()
{
    m_positions.clear();
    m_order.clear();
    m_total = 0;
}
