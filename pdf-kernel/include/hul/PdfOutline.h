#pragma once
// The document outline: the tree under the catalog's Outlines, read through
// First and Next. Titles are decoded text; each item's target is its Dest
// (a destination) or its A (an action; GoTo carries a destination). The
// walk stops at an item met before (a loop) and below kMaxOutlineDepth.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hul/PdfAction.h"

class CDLDoc;

class CPdfOutlineItem {
public:
    static constexpr int32_t kMaxOutlineDepth = 64;

    CPdfOutlineItem() = default;
    CPdfOutlineItem(const CPdfOutlineItem&) = delete;
    CPdfOutlineItem& operator=(const CPdfOutlineItem&) = delete;

    // The 0-based page of the target (a destination, or a GoTo action's),
    // -1 when there is none or it is not a page of the document.
    int32_t GetPageIndex() const;
    // The destination of the target (a destination, or a GoTo action's), or null.
    const CPdfDestination* GetDestination() const;

    std::u16string title;
    std::unique_ptr<CPdfLinkTarget> target;
    int32_t count = 0;        // Count as given
    bool expanded = false;    // Count > 0: the children show
    bool hasColor = false;
    double color[3] = {0, 0, 0};  // C, red green blue 0..1
    int32_t style = 0;        // F: 1 italic, 2 bold
    std::vector<std::unique_ptr<CPdfOutlineItem>> children;
};

// The outline's root (its children are the top-level items; the root has no
// title or target); null when the catalog has no Outlines dictionary.
std::unique_ptr<CPdfOutlineItem> PdfReadOutline(CDLDoc* doc);
