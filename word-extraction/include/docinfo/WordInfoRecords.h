#pragma once
// The packed little-endian records through which libDocInfoProbe.so hands out
// the Word structure: the QUIR outline record of the print-capture builder and
// the paragraph and page records of the reflow structure. The catalogue and
// link records are the ZID container's own (razuz/ZidRecords.h).
#include <cstddef>
#include <cstdint>

#include "razuz/ZidRecords.h"

#pragma pack(push, 1)

// One outline entry, in pre-order.
struct QuirOutlineRecord {
    uint16_t id;          // 1-based position in the array
    char16_t title[256];  // at most 255 units, zero-terminated
    uint16_t parentId;    // 0 at the top level
    uint8_t hasChildren;
    int32_t page;         // renumbered past the idle pages
    uint8_t destKind;     // 1: position x, y, zoom
    double param1;        // x, points
    double param2;        // y, points
    double zoom;
    double value4;
};

// One paragraph area of a page.
struct ParagraphInfoRecord {
    int32_t page;
    int32_t isTitle;
    int32_t isPrevious;  // continued from the page before
    int32_t isNext;      // continued on the page after
    int32_t isListNum;
    double left;
    double top;
    double right;
    double bottom;
    int32_t type;   // 1 to 4, else 0
    int32_t align;  // 1 to 3, else 0
    double indent;
};

// One page's text area.
struct PageInfoRecord {
    int32_t page;
    double left;
    double top;
    double right;
    double bottom;
};

// The options of ExtractWordInfoForAddin.
struct WordInfoOptions {
    int32_t keepOutline;
    int32_t keepHyperlink;
    int32_t keepCrossRef;
    int32_t structure;
};

#pragma pack(pop)

static_assert(sizeof(QuirOutlineRecord) == 554);
static_assert(offsetof(QuirOutlineRecord, title) == 2 && offsetof(QuirOutlineRecord, parentId) == 514);
static_assert(offsetof(QuirOutlineRecord, hasChildren) == 516 && offsetof(QuirOutlineRecord, page) == 517);
static_assert(offsetof(QuirOutlineRecord, destKind) == 521 && offsetof(QuirOutlineRecord, param1) == 522);
static_assert(offsetof(QuirOutlineRecord, param2) == 530 && offsetof(QuirOutlineRecord, zoom) == 538);
static_assert(offsetof(QuirOutlineRecord, value4) == 546);

static_assert(sizeof(ParagraphInfoRecord) == 68);
static_assert(offsetof(ParagraphInfoRecord, isTitle) == 4 && offsetof(ParagraphInfoRecord, isListNum) == 16);
static_assert(offsetof(ParagraphInfoRecord, left) == 20 && offsetof(ParagraphInfoRecord, top) == 28);
static_assert(offsetof(ParagraphInfoRecord, right) == 36 && offsetof(ParagraphInfoRecord, bottom) == 44);
static_assert(offsetof(ParagraphInfoRecord, type) == 52 && offsetof(ParagraphInfoRecord, align) == 56);
static_assert(offsetof(ParagraphInfoRecord, indent) == 60);

static_assert(sizeof(PageInfoRecord) == 36);
static_assert(offsetof(PageInfoRecord, left) == 4 && offsetof(PageInfoRecord, top) == 12);
static_assert(offsetof(PageInfoRecord, right) == 20 && offsetof(PageInfoRecord, bottom) == 28);

static_assert(sizeof(WordInfoOptions) == 16);

// The ZID records as this library fills them.
static_assert(sizeof(__tagCATALOGNODE) == 298);
static_assert(offsetof(__tagCATALOGNODE, title) == 2 && offsetof(__tagCATALOGNODE, parent) == 258);
static_assert(offsetof(__tagCATALOGNODE, hasChildren) == 260 && offsetof(__tagCATALOGNODE, page) == 261);
static_assert(offsetof(__tagCATALOGNODE, destKind) == 265 && offsetof(__tagCATALOGNODE, dest) == 266);
static_assert(sizeof(__tagGOTOPAGELINK) == 324);
static_assert(offsetof(__tagLINKHEAD, kind) == 2 && offsetof(__tagLINKHEAD, ownerPage) == 3);
static_assert(offsetof(__tagLINKHEAD, value7) == 7 && offsetof(__tagLINKHEAD, value11) == 11);
static_assert(offsetof(__tagLINKHEAD, left) == 15 && offsetof(__tagLINKHEAD, top) == 19);
static_assert(offsetof(__tagLINKHEAD, right) == 23 && offsetof(__tagLINKHEAD, bottom) == 27);
static_assert(offsetof(__tagGOTOPAGELINK, destPage) == 287 && offsetof(__tagGOTOPAGELINK, flag) == 291);
static_assert(offsetof(__tagGOTOPAGELINK, dest) == 292);
static_assert(sizeof(__tagADDRESSLINK) == 1311 && offsetof(__tagADDRESSLINK, address) == 287);
