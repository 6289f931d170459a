#pragma once
// The packed little-endian records of ZID files, byte for byte as they stand
// in the file and as callers exchange them with libRazuzAzav.so. Text fields
// hold ANSI (GBK) text ended by a zero byte inside the field.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The 22-byte file header at offset 0.
struct ZidFileHeader {
    char signature[11];       // "Korrind ZID", no terminator
    uint8_t versionTail[3];   // zero in the 4.0 layout
    uint8_t major;
    uint8_t minor;
    uint32_t indexSize;       // 1700 (4.0 layout) or count * 17 (2.x layout)
    uint16_t itemCount;
};

// One index item; item i stands at 22 + 17 * i.
struct __tagVRBINDEXITEM {
    uint8_t type;
    uint8_t identifier[8];  // significant for type 255 only
    uint32_t offset;        // absolute offset of the item's data
    uint32_t length;
};

// Catalogue node of catalogue version 3 (the 4.0 layout).
struct __tagCATALOGNODE {
    uint16_t number;     // from 1 in document order
    char title[256];
    uint16_t parent;     // 0 at the top level
    uint8_t hasChildren;
    int32_t page;
    uint8_t destKind;    // 0 page, 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR
    double dest[4];
};

// Catalogue node of catalogue version 2 (the 2.x layout).
struct __tagCATALOGNODE_ZID2X {
    uint16_t number;
    char title[256];
    uint16_t parent;
    uint8_t hasChildren;
    int32_t page;
    uint32_t extra1;
    uint32_t extra2;
};

// Catalogue node of catalogue version 1.
struct __tagCATALOGNODE_V1 {
    uint16_t number;
    char title[64];
    uint16_t parent;
    uint8_t hasChildren;
    int32_t page;
    uint32_t extra1;
    uint32_t extra2;
};

// The head of every link record.
struct __tagLINKHEAD {
    uint16_t version;
    uint8_t kind;         // 1 go-to-page, 2 address, 3 sound, 4 movie
    int32_t ownerPage;
    float value7;         // writers put 0
    uint32_t value11;     // writers put 255
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    char mediaName[256];  // sound and movie links taken over from the old store
};

struct __tagGOTOPAGELINK {
    __tagLINKHEAD head;
    int32_t destPage;
    uint8_t flag;
    double dest[4];
};

struct __tagADDRESSLINK {
    __tagLINKHEAD head;
    char address[1024];
};

// Also the shape of the fifth list's records.
struct __tagSOUNDLINK {
    __tagLINKHEAD head;
    uint32_t mediaId;
};

struct __tagMOVIELINK {
    __tagLINKHEAD head;
    uint32_t mediaId;
    uint32_t extra;
};

struct __tagFFNLINK {
    __tagLINKHEAD head;
    uint32_t value1;
    uint32_t value2;
};

// Media information: in the file the first 268 bytes stand before the media
// data and the last 20 after them.
struct __tagMEDIAINFO {
    uint16_t version;     // 1 when made by the conversion
    uint8_t type;         // 1-4 sounds, 51-56 movies
    uint32_t identifier;  // sound and movie links refer to it
    char name[256];
    uint8_t flag;         // 0 when made by the conversion
    uint32_t length;      // length of the media data
    uint32_t tail[5];
};

// One entry of the FFN media table; offset from the start of the item.
struct __tagFFNMEDIAINFO {
    uint32_t identifier;
    uint32_t offset;
    uint32_t length;
};

// A page segment record, handed over unread.
struct __tagPAGESEGINFO {
    uint8_t bytes[53];
};

#pragma pack(pop)

static_assert(sizeof(ZidFileHeader) == 22 && offsetof(ZidFileHeader, major) == 14 &&
              offsetof(ZidFileHeader, indexSize) == 16 && offsetof(ZidFileHeader, itemCount) == 20);
static_assert(sizeof(__tagVRBINDEXITEM) == 17 && offsetof(__tagVRBINDEXITEM, offset) == 9 &&
              offsetof(__tagVRBINDEXITEM, length) == 13);
static_assert(sizeof(__tagCATALOGNODE) == 298 && offsetof(__tagCATALOGNODE, parent) == 258 &&
              offsetof(__tagCATALOGNODE, hasChildren) == 260 && offsetof(__tagCATALOGNODE, page) == 261 &&
              offsetof(__tagCATALOGNODE, destKind) == 265 && offsetof(__tagCATALOGNODE, dest) == 266);
static_assert(sizeof(__tagCATALOGNODE_ZID2X) == 273 && offsetof(__tagCATALOGNODE_ZID2X, page) == 261 &&
              offsetof(__tagCATALOGNODE_ZID2X, extra1) == 265 && offsetof(__tagCATALOGNODE_ZID2X, extra2) == 269);
static_assert(sizeof(__tagCATALOGNODE_V1) == 81 && offsetof(__tagCATALOGNODE_V1, parent) == 66 &&
              offsetof(__tagCATALOGNODE_V1, hasChildren) == 68 && offsetof(__tagCATALOGNODE_V1, page) == 69 &&
              offsetof(__tagCATALOGNODE_V1, extra1) == 73 && offsetof(__tagCATALOGNODE_V1, extra2) == 77);
static_assert(sizeof(__tagLINKHEAD) == 287 && offsetof(__tagLINKHEAD, kind) == 2 &&
              offsetof(__tagLINKHEAD, ownerPage) == 3 && offsetof(__tagLINKHEAD, value7) == 7 &&
              offsetof(__tagLINKHEAD, value11) == 11 && offsetof(__tagLINKHEAD, left) == 15 &&
              offsetof(__tagLINKHEAD, bottom) == 27 && offsetof(__tagLINKHEAD, mediaName) == 31);
static_assert(sizeof(__tagGOTOPAGELINK) == 324 && offsetof(__tagGOTOPAGELINK, destPage) == 287 &&
              offsetof(__tagGOTOPAGELINK, flag) == 291 && offsetof(__tagGOTOPAGELINK, dest) == 292);
static_assert(sizeof(__tagADDRESSLINK) == 1311 && offsetof(__tagADDRESSLINK, address) == 287);
static_assert(sizeof(__tagSOUNDLINK) == 291 && offsetof(__tagSOUNDLINK, mediaId) == 287);
static_assert(sizeof(__tagMOVIELINK) == 295 && offsetof(__tagMOVIELINK, extra) == 291);
static_assert(sizeof(__tagFFNLINK) == 295 && offsetof(__tagFFNLINK, value2) == 291);
static_assert(sizeof(__tagMEDIAINFO) == 288 && offsetof(__tagMEDIAINFO, type) == 2 &&
              offsetof(__tagMEDIAINFO, identifier) == 3 && offsetof(__tagMEDIAINFO, name) == 7 &&
              offsetof(__tagMEDIAINFO, flag) == 263 && offsetof(__tagMEDIAINFO, length) == 264 &&
              offsetof(__tagMEDIAINFO, tail) == 268);
static_assert(sizeof(__tagFFNMEDIAINFO) == 12);
static_assert(sizeof(__tagPAGESEGINFO) == 53);

// Item types.
enum ZidItemType : uint8_t {
    kZidItemCover = 2,
    kZidItemBookInfo = 7,
    kZidItemCatalog = 8,
    kZidItemPageSegments = 9,
    kZidItemLinks = 14,
    kZidItemMedia = 15,
    kZidItemFfnMedia = 19,
    kZidItemExtension = 255,
};

// Link kinds at head offset 2.
enum ZidLinkKind : uint8_t {
    kZidLinkGoToPage = 1,
    kZidLinkAddress = 2,
    kZidLinkSound = 3,
    kZidLinkMovie = 4,
};

// The media head before the data and the tail after it.
inline constexpr size_t kZidMediaHeadBytes = 268;
inline constexpr size_t kZidMediaTailBytes = 20;
