#pragma once
// Plain records the EPUB kernel hands to its host. They stay in one process and
// take the native layout; text pointers are UTF-16 and borrowed from the book
// unless a field says otherwise.
#include <cstdint>

// One package item read whole into memory (IJOVBook::LoadItem). Owned by whoever
// asked for it and given back through IJOVBook::FreeItemData.
struct EKItemData {
    char16_t type[32];  // the path's characters after its last "." (at most 31), zero-terminated
    uint32_t size;      // bytes in data
    uint8_t* data;      // owned, new[]
};

// The package metadata (IJOVBook::GetMetadata): the metadata kinds 1 to 20, null
// when absent. Repeated elements of one kind are joined with "; ".
struct BookMetadata {
    const char16_t* title;
    const char16_t* language;
    const char16_t* subject;
    const char16_t* creator;
    const char16_t* author;  // a creator with a role ending in "aut"
    const char16_t* publisher;
    const char16_t* identifier;
    const char16_t* reserved8;  // stays null
    const char16_t* reserved9;  // stays null
    const char16_t* description;
    const char16_t* coverage;
    const char16_t* source;
    const char16_t* date;
    const char16_t* rights;
    const char16_t* contributor;
    const char16_t* type;
    const char16_t* format;
    const char16_t* relation;
    const char16_t* builder;
    const char16_t* builderVersion;
};
static_assert(sizeof(BookMetadata) == 20 * sizeof(const char16_t*));

// Where a link or an outline entry leads. Page, x and y (millimetres from the
// page's top-left corner) stay 0 until the book paginates.
struct EKLinkTarget {
    int32_t spinePosition;     // 1-based; 0 when the target is outside the spine
    const char16_t* fragment;  // borrowed; null when the link has none
    int32_t page;
    double x;
    double y;
};
