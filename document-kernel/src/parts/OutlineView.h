#pragma once
// CQuirOutlineView: IQuirOutlineItem over an outline entry of the model,
// its child views made on first request and owned by it.
#include <cstdint>
#include <memory>
#include <vector>

#include "zem/QuirOutline.h"

class CQuirOutlineElem;

class CQuirOutlineView final : public IQuirOutlineItem {
public:
    CQuirOutlineView(CQuirOutlineElem* entry, bool root) : m_entry(entry), m_root(root) {}
    ~CQuirOutlineView() override;

    void* CastTo(int32_t id) override;
    const char16_t* GetTitle() override;
    bool IsExpanded() override;
    int32_t GetTextStyle() override;
    IQuirObject* GetActions() override;
    int32_t GetChildCount() override;
    IQuirOutlineItem* GetChild(int32_t index) override;

private:
    CQuirOutlineElem* m_entry;
    bool m_root;
    std::vector<std::unique_ptr<CQuirOutlineView>> m_children;
};
