#pragma once
// CJOVPage: a page's items in the order they were added. The page owns every
// item and its payload (a text run's characters excepted: they belong to the
// content the run came from, or to the page itself when it was read back
// from a spill). Pages are made by the book's layout and owned by
// the book.
#include "jov/IJOVPage.h"

#include <list>
#include <memory>
#include <vector>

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
    const std::list<EKPageItem*>& Items() const { return m_items; }
    // Keeps `text` for as long as the page: the characters or href of an item
    // read back from a spill. Throws std::bad_alloc (the text is freed).
    void AdoptText(std::unique_ptr<char16_t[]> text) { m_texts.push_back(std::move(text)); }

private:
    std::list<EKPageItem*> m_items;
    std::list<EKPageItem*>::iterator m_cursor;
    bool m_beforeFirst = true;
    std::vector<std::unique_ptr<char16_t[]>> m_texts;
};

// Frees an item with its payload by kind.
void FreePageItem(EKPageItem* item);
