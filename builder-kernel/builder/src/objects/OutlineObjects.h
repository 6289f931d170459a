#pragma once
// The outline family: the document's outline root and its entries. An
// entry owns its children and its action list. The writers fill the
// "Outlines" element of Document.xml (one "OutlineElem" per entry).
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ValueArray.h"
#include "base/WideString.h"
#include "qob/objects/Outline.h"

class IXmlWriter;

class CQOBOutline final : public IQOBOutline
{
public:
    CQOBOutline();
    ~CQOBOutline() override;
    CQOBOutline(const CQOBOutline&) = delete;
    CQOBOutline& operator=(const CQOBOutline&) = delete;

    IQOBOutline* AddOutlineItem() override;
    IQOBActionList* GetActions() override;
    void SetTitle(const char16_t* title) override;
    void SetExpanded(uint8_t expanded) override { m_expanded = expanded; }
    void SetTextColorACMYK(const double* acmyk) override;
    void SetTextColorCMYK(const double* cmyk) override;
    void SetTextColorARGB(const int32_t* argb) override;
    void SetTextColorRGB(const int32_t* rgb) override;
    void SetFlag(uint8_t flag) override { m_flag = flag; }

    const std::vector<std::unique_ptr<CQOBOutline>>& GetChildren() const { return m_children; }
    IQOBActionList* GetActionsIfAny() const { return m_actions; }
    const CWideString& GetTitle() const { return m_title; }
    uint8_t GetExpanded() const { return m_expanded; }
    const CQuirValueArray& GetTextColor() const { return m_textColor; }
    uint8_t GetFlag() const { return m_flag; }
    // Leaves below the entry (1 for a leaf), counted again and kept.
    int32_t CountLeaves();
    int32_t GetCount() const { return m_count; }

private:
    std::vector<std::unique_ptr<CQOBOutline>> m_children;
    IQOBActionList* m_actions = nullptr;
    CWideString m_title;
    int32_t m_count = 0;
    uint8_t m_expanded = 1;
    CQuirValueArray m_textColor;
    uint8_t m_flag = 0;
};

class CQOBOutlineRoot final : public IQOBOutlineRoot
{
public:
    IQOBOutline* AddOutlineItem() override;

    bool HasItems() const { return !m_entries.empty(); }
    const std::vector<std::unique_ptr<CQOBOutline>>& GetEntries() const { return m_entries; }

private:
    std::vector<std::unique_ptr<CQOBOutline>> m_entries;
};

// Fills an open "Outlines" element; 0 or the first code.
int32_t WriteOutlineRoot(IXmlWriter* writer, CQOBOutlineRoot* root, int32_t subset, int32_t version);
// Fills an open "OutlineElem" element.
int32_t WriteOutlineEntry(IXmlWriter* writer, CQOBOutline* entry, int32_t subset, int32_t version);
