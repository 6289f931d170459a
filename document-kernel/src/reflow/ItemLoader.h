#pragma once
// IQuirItemLoader: where a reflow story takes its blocks from, item by item
// as far as they are asked for: the page loader collects them from the
// pages, the background loader from a story part parsed on a thread.
#include <cstdint>

class CQuirDocument;
class CQuirPageAccessScope;
class IQuirStoryUnit;

class IQuirItemLoader {
public:
    virtual ~IQuirItemLoader() = default;
    // Begins loading from the document: 0, 5 for none, 1 or 8 when it
    // cannot begin.
    virtual int32_t Start(CQuirDocument* document) = 0;
    virtual bool IsDone() const = 0;
    // 0 when item `index` is available, 1 when it cannot become so.
    virtual int32_t EnsureLoaded(int32_t index, CQuirPageAccessScope* scope) = 0;
    // Loads to the end: 0 once everything is loaded.
    virtual int32_t LoadAll(CQuirPageAccessScope* scope) = 0;
    virtual bool IsEmpty() const = 0;
    virtual int32_t GetCount() const = 0;
    // Null beyond the count.
    virtual IQuirStoryUnit* GetItem(int32_t index) const = 0;
};
