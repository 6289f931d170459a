#pragma once
// IQOBOutline: one entry of the document's outline (its table of contents,
// IQOBDoc::GetOutlines): a title, child entries, an action list (usually a
// Goto), the expanded state and a text colour (written in version 1.0
// only). An entry owns its children and its action list; the outline root
// (IQOBOutlineRoot, qob/QOBDoc.h) owns the top-level entries.
//
// Every entry needs a title when the book is saved, and a root or list of
// children that is written holds at least one entry. One thread at a time
// per document.
#include <cstdint>

#include "qob/QOBDoc.h"
#include "qob/objects/Action.h"

class IQOBOutline
{
public:
    // A new child entry appended; null when it cannot be made.
    virtual IQOBOutline* AddOutlineItem() = 0;
    // The entry's actions, made empty on first call; null when they cannot be made.
    virtual IQOBActionList* GetActions() = 0;
    // Null empties the title.
    virtual void SetTitle(const char16_t* title) = 0;
    // 1 by default; 0 is written as "false".
    virtual void SetExpanded(uint8_t expanded) = 0;
    // Five doubles: alpha, C, M, Y, K (0..1).
    virtual void SetTextColorACMYK(const double* acmyk) = 0;
    // Four doubles: C, M, Y, K.
    virtual void SetTextColorCMYK(const double* cmyk) = 0;
    // Four integers: alpha, red, green, blue.
    virtual void SetTextColorARGB(const int32_t* argb) = 0;
    // Three integers: red, green, blue. Black by default.
    virtual void SetTextColorRGB(const int32_t* rgb) = 0;
    // Kept, never written.
    virtual void SetFlag(uint8_t flag) = 0;
    virtual ~IQOBOutline() = default;
};
