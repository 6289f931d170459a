#pragma once
// IQuirStoryUnit: one unit of a reflowed story (a paragraph of the structure
// part, or a line of page text): its items, its characters, and the mapping
// between character offsets, pages and points on them.
#include <cstdint>

#include "reflow/ReflowItems.h"

class CQuirPageAccessScope;
class IQuirPage;

// Where one reflow item comes from: the object ID of its page object first;
// the other two locate it inside that object (chunk and character).
struct QuirItemPosition {
    int32_t objectId = 0;
    int32_t second = 0;
    int32_t third = 0;
};

class IQuirStoryUnit {
public:
    virtual ~IQuirStoryUnit() = default;
    virtual void LoadItems(CQuirPageAccessScope* scope, int32_t flag) = 0;
    // Null while not loaded.
    virtual CQuirReflowItemList* GetItems() = 0;
    virtual void Clear() = 0;
    virtual int32_t GetCharCount() const = 0;
    virtual bool StartsOnPage(int32_t pageId) const = 0;
    virtual bool FindCharOffset(IQuirPage* page, int32_t pageId, int32_t blockId, const QuirItemPosition* record,
                                int32_t* offset) = 0;
    // The character nearest to (x, y) on the page and its distance.
    virtual bool HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset) = 0;
    virtual bool ContainsPage(int32_t pageId) const = 0;
    virtual bool GetPageCharOffset(int32_t pageId, int32_t* offset) const = 0;
    virtual int32_t GetCharItemPosition(CQuirPageAccessScope* scope, int32_t offset, int32_t* pageId,
                                        QuirItemPosition* record) = 0;
    // Always 0; page ID 0 and (0, 0) when the offset lies nowhere.
    virtual int32_t GetCharPosition(int32_t offset, int32_t* pageId, double point[2]) = 0;
    virtual bool EndsWithPageBreak() const = 0;
    // The fragment child whose items hold the character, or null.
    virtual void* GetItemAt(int32_t offset) = 0;
};
