#pragma once
// A group sink that keeps the display items of every group in order, with a
// reference on each object, until it is destroyed.
#include <vector>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"

struct CKeepingSink : ISLGroupSink {
    CKeepingSink() = default;
    CKeepingSink(const CKeepingSink&) = delete;
    CKeepingSink& operator=(const CKeepingSink&) = delete;
    ~CKeepingSink() override
    {
        for (CSLDisplayItem& item : items) {
            item.object->Release();
            delete item.state;
        }
    }
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& group) override
    {
        for (const CSLDisplayItem& item : group) {
            item.object->AddRef();
            items.push_back(item);
        }
    }
    std::vector<CSLDisplayItem> items;
};
