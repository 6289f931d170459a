#pragma once
// The watermark and modify documents: each writes one complete new PDF file
// (pages copied with every object they reach, renumbered, a flat page tree,
// the merged name trees, the form fields, the catalog, one cross-reference
// table and the trailer) to a caller's output through Seek, Write and Tell.
// Made by HUL_CreateWaterMarkDoc and HUL_CreateModifyDoc, freed by
// HUL_DestroyWaterMarkDoc and HUL_DestroyModifyDoc. One operation per object:
// a second is refused. The source documents are read, never changed.
#include <cstdint>

class CDLDoc;
class IHULCBFileOP;
class IDKEstimateEngine;

// Called before each target page: (page number, page count, user data).
using HULStampPageCallback = int (*)(int32_t pageNumber, int32_t pageCount, int32_t userData);
// Chooses the watermark document (0-based) for a page: (user data, page
// number, x, y, width, height, rotate); an answer outside the documents
// stamps nothing on that page.
using HULStampChoiceCallback = int (*)(int32_t userData, int32_t pageNumber, int32_t x, int32_t y, int32_t width,
                                       int32_t height, int32_t rotate);
// Called before each page a modify operation copies: (step, total, user data).
using HULModifyCallback = void (*)(int32_t step, int32_t total, int32_t userData);

class IHULWaterMarkDoc {
public:
    virtual ~IHULWaterMarkDoc() = default;
    // The object itself for kinds 8 and 0, else null.
    virtual void* GetInterface(int32_t kind) = 0;
    // Pages first .. last (1-based) of target carry the first page of a
    // watermark document, drawn under the page; the other pages are copied.
    // False when stamping stopped early (a missing watermark or target page:
    // the file is still complete with the pages written), on a failed write
    // or on a second call.
    virtual bool StampWaterMarks(CDLDoc* target, CDLDoc** waterMarks, int32_t count, int32_t first, int32_t last,
                                 HULStampPageCallback pageCallback, int32_t pageUserData,
                                 HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                                 IDKEstimateEngine* progress) = 0;
    virtual bool StampWaterMark(CDLDoc* target, CDLDoc* waterMark, int32_t first, int32_t last,
                                HULStampPageCallback pageCallback, int32_t pageUserData,
                                HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                                IDKEstimateEngine* progress) = 0;
};

struct PageRange {
    int32_t first;  // 1-based, inclusive
    int32_t last;
};

struct PageSubstitution {
    int32_t reserved;
    int32_t page;  // 1-based page of the second document; else the source page stays
};

class IHULModifyDoc {
public:
    virtual ~IHULModifyDoc() = default;
    // The object itself for kinds 6 and 0, else null.
    virtual void* GetInterface(int32_t kind) = 0;
    // Angles are taken modulo 360 and must be multiples of 90 (else the
    // operation is refused); a page copied twice is written once.
    virtual bool KeepPages(const PageRange* ranges, int32_t count, int32_t angle, HULModifyCallback callback,
                           int32_t userData) = 0;
    virtual bool RemovePages(int32_t first, int32_t last, HULModifyCallback callback, int32_t userData) = 0;
    virtual bool InsertPages(CDLDoc* second, int32_t at, int32_t angle, bool after, HULModifyCallback callback,
                             int32_t userData) = 0;
    // False when second has fewer than last - first + 1 pages.
    virtual bool ReplacePages(CDLDoc* second, int32_t first, int32_t last, int32_t from, int32_t angle,
                              HULModifyCallback callback, int32_t userData) = 0;
    virtual bool RotatePages(int32_t first, int32_t last, int32_t angle, HULModifyCallback callback,
                             int32_t userData) = 0;
    virtual bool SaveCopy(HULModifyCallback callback, int32_t userData) = 0;
    // False unless count is the source's page count.
    virtual bool SubstitutePages(CDLDoc* second, const PageSubstitution* table, int32_t count,
                                 HULModifyCallback callback, int32_t userData) = 0;
};
