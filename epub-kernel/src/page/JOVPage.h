#pragma once
// CJOVPage: a page's items in the order they were added. The page owns every
// item and its payload (a text run's characters excepted: they belong to the
// content the run came from). Pages are made by the book's layout and owned by
// the book.
#include "jov/IJOVPage.h"

#include <list>

class CJOVPage final : public IJOVPage {
public:
    CJOVPage();
    ~CJOVPage() override;
    CJOVPage(const CJOVPage&) = delete;
    CJOVPage& operator=(const CJOVPage&) = delete;

    void First() override;
    bool Next() override;
    EKPageItem* Current() override;
    EKPageItem* Find(int32_t id) override;

    // Appends `item`, which the page then owns. Throws std::bad_alloc (the item stays the caller's).
    void AddItem(EKPageItem* item);
    int32_t CountItems() const { return static_cast<int32_t>(m_items.size()); }

private:
    std::list<EKPageItem*> m_items;
    std::list<EKPageItem*>::iterator m_cursor;
    bool m_beforeFirst = true;
};

// Frees an item with its payload by kind.
void FreePageItem(EKPageItem* item);
