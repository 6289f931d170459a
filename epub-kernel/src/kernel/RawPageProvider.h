/*
 * Declares access to a book's spine items by position through a plain pointer to the book, which
 * SetBook can exchange at any time and which may be null.
 */
#pragma once
// CJOVRawPageProvider: the unparsed spine items of a book (IJOVRawPageProvider).
#include "jov/IJOVRawPageProvider.h"

class CJOVRawPageProvider final : public IJOVRawPageProvider {
public:
    explicit CJOVRawPageProvider(IJOVBook* book) : m_book(book) {}
    void SetBook(IJOVBook* book) override { m_book = book; }
    int32_t CountSpineItems() override;
    EKItemData* LoadSpineItem(int32_t position) override;
    void FreeItemData(EKItemData* data) override;

private:
    struct EKBookModel* Model();

    IJOVBook* m_book;
};
