#pragma once
// Plain records and constants shared by the builder's public interfaces.
// Callers include only the headers of this folder; nothing here needs the
// kernel base library.
#include <cstddef>
#include <cstdint>

// The 16-byte GUID that a file object gives each document it adds. Its
// address is the document key: the registries of the kernel find a
// document, the package writer of its file and its swap store by that
// address, never by the bytes.
struct QOBDocumentGuid {
    uint8_t bytes[16];
};
using QOBDocumentKey = QOBDocumentGuid*;

// Subset codes (the "SubsetType" of a book).
inline constexpr int32_t QOB_SUBSET_A = 1;      // "QUIR_A"
inline constexpr int32_t QOB_SUBSET_M = 8;      // "QUIR_M", versions 1.1 and 1.2 only
inline constexpr int32_t QOB_SUBSET_FULL = 16;  // "QUIR_Full"

// Version codes (the "Version" of a book).
inline constexpr int32_t QOB_VERSION_10 = 256;  // "1.0"
inline constexpr int32_t QOB_VERSION_11 = 257;  // "1.1"
inline constexpr int32_t QOB_VERSION_12 = 258;  // "1.2"

// A name of up to 31 UTF-16 units (a file extension such as "jpg") with a
// byte block. Records handed to the builder are read, never kept: setters
// copy them. Records the builder hands out (IQOBDataPackage) stay the
// giver's.
struct QOBNamedBuffer {
    char16_t name[32];
    uint32_t count;
    uint8_t* data;
};
static_assert(offsetof(QOBNamedBuffer, count) == 64);
static_assert(offsetof(QOBNamedBuffer, data) == 72);

// A page box: corner and size in the document's unit.
struct QOBPageBox {
    double x;
    double y;
    double width;
    double height;
};

// A rectangle given by two corners.
struct QOBRect {
    double left;
    double top;
    double right;
    double bottom;
};

// Page box types of IQOBDoc::SetPageBox and IQOBPage::SetPageBox.
inline constexpr int32_t QOB_BOX_PHYSICAL = 0;
inline constexpr int32_t QOB_BOX_APPLICATION = 1;
inline constexpr int32_t QOB_BOX_CONTENT = 2;
inline constexpr int32_t QOB_BOX_BLEED = 3;

// Argument of IQOBDocInfo::SetCreator and SetModifier; null members give
// empty texts.
struct CreatorRecord {
    const char16_t* name;
    const char16_t* date;
    const char16_t* version;
    const char16_t* id;
};

// Argument of IQOBPageSections::AddPageSection; null texts give empty ones.
struct PageSectionInfo {
    const char16_t* title;
    int32_t firstPage;
    int32_t lastPage;
    int32_t firstPageNumber;
    int32_t numberStyle;  // 0 arabic digits, 1-8 the named numeral styles
    const char16_t* prefix;
    const char16_t* suffix;
};

// Argument of IQOBDoc::AddReadingMode.
struct ReadingModeEntry {
    int32_t screenSize;  // 0 Small, 1 Medium, 2 Large
    int32_t type;        // 0 Fixed, 1 Reflow
};
