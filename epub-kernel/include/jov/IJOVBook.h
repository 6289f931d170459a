#pragma once
// IJOVBook: one EPUB book, made by JOV_CreateFile and deleted by JOV_DeleteFile.
// Used by one thread. The host calls Load, the settings, Open, Paginate, then
// reads pages, structure, resources, outline, metadata and cover. Everything a
// getter returns stays owned by the book (item data excepted: give it back
// through FreeItemData) and must not be used after the book is deleted (nor a
// page after ReleasePage of it).
// The estimate engine and the callback manager stay the host's.
//
// Result codes: 0 success, 8 out of memory, 7601 Load without a path, 7602 a
// call in the wrong state, 7603 a call after a failed Load, 7604 Open after a
// failed Open, 7605 Paginate after a failed Open or a refused Paginate; Load
// passes the package codes up (7000-7008 container, 7200-7225 package and
// readers, 6000-6009 streams).
#include "jov/IEPKOutline.h"
#include "jov/IJOVPage.h"
#include "jov/JOVRecords.h"

#include <cstdint>

class IDKEstimateEngine;
class IJOVCallBackManager;
class IJOVStructureDoc;
class IJOVResource;

class IJOVBook {
public:
    virtual int32_t Load(IDKEstimateEngine* estimate, IJOVCallBackManager* callbacks) = 0;
    // dpi above 0 replaces the default 96.
    virtual int32_t Open(int32_t dpi) = 0;
    virtual int32_t Paginate() = 0;
    virtual int32_t CountPages() = 0;
    // Page n, 1-based; null outside 1..CountPages(), or when a page kept on
    // disk cannot be read back. Paginate keeps the pages of a long book in a
    // file of the working folder; GetPage reads such a page back into memory.
    virtual IJOVPage* GetPage(int32_t n) = 0;
    // The host is done with page n: a page kept on disk leaves memory again
    // (a later GetPage reads it back). Pages that live only in memory stay.
    virtual void ReleasePage(int32_t n) = 0;
    virtual IJOVStructureDoc* GetStructureDoc() = 0;
    virtual IJOVResource* GetResource() = 0;
    virtual IEPKOutline* GetOutline() = 0;
    // *data: the cover image (the caller frees it with FreeItemData) or null;
    // *page: the cover's first page or 0.
    virtual void GetCover(EKItemData** data, int32_t* page) = 0;
    virtual int32_t GetSpineItemFirstPage(int32_t spinePosition) = 0;
    virtual BookMetadata* GetMetadata() = 0;
    // The package item at `href` (a name inside the package, never a file), or null.
    virtual EKItemData* LoadItem(const char16_t* href) = 0;
    virtual void FreeItemData(EKItemData** data) = 0;
    // Millimetres: top, bottom, left, right.
    virtual void SetMargins(const double margins[4]) = 0;
    // Millimetres: left, top, right, bottom.
    virtual void SetPageRect(const double rect[4]) = 0;
    virtual void SetLineSpacing(double spacing) = 0;
    virtual void SetParagraphSpacing(double spacing) = 0;
    virtual void SetBaseFontSize(double points) = 0;
    virtual void SetItemParameter(int32_t value) = 0;
    virtual uint32_t SetFirstLineIndent(uint32_t indent) = 0;
    virtual ~IJOVBook() = default;
};
