#pragma once
// IJOVRawPageProvider: the unparsed bytes of a book's spine items, made by
// EK_CreateRawPageProvider and deleted by the host. It borrows the book, which
// must outlive it.
#include "jov/JOVRecords.h"

#include <cstdint>

class IJOVBook;

class IJOVRawPageProvider {
public:
    virtual void SetBook(IJOVBook* book) = 0;
    // Spine entries of the loaded book; 0 without a book or before Load.
    virtual int32_t CountSpineItems() = 0;
    // The whole item of spine entry `position` (1-based), or null.
    virtual EKItemData* LoadSpineItem(int32_t position) = 0;
    virtual void FreeItemData(EKItemData* data) = 0;
    virtual ~IJOVRawPageProvider() = default;
};
