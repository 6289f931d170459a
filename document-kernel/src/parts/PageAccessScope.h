#pragma once
// Services of the reflow layout: CQuirPageAccessScope fetches pages of a
// document by number or ID and releases every page it fetched when it goes;
// CQuirObjectCache keeps objects by recency within a size budget.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>

class CQuirDocument;
class IQuirPage;

class CQuirPageAccessScope {
public:
    explicit CQuirPageAccessScope(CQuirDocument* document) : m_document(document) {}
    ~CQuirPageAccessScope();
    CQuirPageAccessScope(const CQuirPageAccessScope&) = delete;
    CQuirPageAccessScope& operator=(const CQuirPageAccessScope&) = delete;

    // True without security; else the view permission of the page of that
    // ID (false for an unknown ID), the last answer kept.
    bool CanViewPage(int32_t pageId);
    // Null for page 0 or a page that cannot be fetched; `pageId` receives
    // the page's ID when asked.
    IQuirPage* GetPage(int32_t pageNumber, int32_t* pageId);
    IQuirPage* GetPageByID(int32_t pageId);
    const std::set<int32_t>& GetFetchedPages() const { return m_fetched; }

private:
    CQuirDocument* m_document;
    std::set<int32_t> m_fetched;
    int32_t m_viewId = 0;
    bool m_viewAnswer = true;
    int32_t m_pageId = 0;
    IQuirPage* m_page = nullptr;
};

// What the cache holds: its size, and its data released on demand.
class IQuirCacheable {
public:
    virtual ~IQuirCacheable() = default;
    virtual int32_t GetCacheSize() const = 0;
    virtual void ReleaseCachedData() = 0;
};

class CQuirObjectCache {
public:
    // A new object becomes the most recent and adds its size; a cached one
    // moves to the most recent end.
    void Touch(IQuirCacheable* object);
    // Releases least recently used objects while the total exceeds the budget.
    void Trim(int64_t budget);
    // Forgets every object without releasing it.
    void Clear();
    int64_t GetTotalSize() const { return m_total; }
    size_t GetCount() const { return m_order.size(); }

private:
    int64_t m_total = 0;
    std::list<IQuirCacheable*> m_order;  // least recently used first
    std::map<IQuirCacheable*, std::list<IQuirCacheable*>::iterator> m_positions;
};
