#pragma once
// IQuirOutlineItem: one entry of a document's outline (CastTo 50; the root
// answers 49 too). The root holds the top-level entries and no title of its
// own. Everything handed out stays the document's.
#include <cstdint>

#include "zem/QuirObject.h"

class IQuirOutlineItem : public IQuirObject {
public:
    // Null for the root.
    virtual const char16_t* GetTitle() = 0;
    virtual bool IsExpanded() = 0;
    // Style flags of the title (0 without).
    virtual int32_t GetTextStyle() = 0;
    // The entry's actions; null when it has none.
    virtual IQuirObject* GetActions() = 0;
    virtual int32_t GetChildCount() = 0;
    // Null past the last child.
    virtual IQuirOutlineItem* GetChild(int32_t index) = 0;
};
