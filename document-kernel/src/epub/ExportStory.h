#pragma once
// CZemExportStory: the reflow story an EPUB export walks, read from the
// document's structure part (kind 0): its blocks are the paragraphs in
// reading order, its structure nodes the stories and sections in outline
// order (node 0 the first story), its styles the table the part names.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "reflow/XhtmlWriter.h"

class CQuirDocument;
class CQuirPageAccessScope;
class CQuirParagraphUnit;
struct CQuirStructureRoot;
struct CQuirStyleTable;

// A story as the export walks it: its paragraphs (blocks), its kind (0
// with structure nodes, 1 without), the objects paragraphs use and the style
// table of its CSS.
class IZemExportStory : public IQuirParagraphSource {
public:
    // 0 once the story's content can be read; else a code, kept for later calls.
    virtual int32_t EnsureLoaded() = 0;
    virtual int32_t GetKind() const = 0;
    virtual int32_t ParagraphCount() const = 0;
    // The paragraphs [first, end) of structure node `nodeId`; false when
    // there is no such node.
    virtual bool FindNodeRange(int32_t nodeId, int32_t* first, int32_t* end) const = 0;
    // The object IDs paragraphs [first, end) use.
    virtual void CollectObjectIds(int32_t first, int32_t end, std::set<int32_t>& ids) const = 0;
    // Null without one.
    virtual const CQuirStyleTable* GetStyleTable() const = 0;
};

class CZemExportStory final : public IZemExportStory {
public:
    explicit CZemExportStory(CQuirDocument* document);
    ~CZemExportStory() override;
    CZemExportStory(const CZemExportStory&) = delete;
    CZemExportStory& operator=(const CZemExportStory&) = delete;

    // 0 once the structure part and its style table are read (an empty
    // table when the part names none or it fails to load); else the
    // structure reader's code, kept for later calls.
    int32_t EnsureLoaded() override;
    int32_t GetKind() const override { return 0; }
    int32_t ParagraphCount() const override { return int32_t(m_units.size()); }
    // Loads the paragraph's items on first use; null out of range.
    CQuirReflowItemList* GetParagraphItems(int32_t index) override;
    bool FindNodeRange(int32_t nodeId, int32_t* first, int32_t* end) const override;
    // The object and block IDs the pieces of paragraphs [first, end) refer to.
    void CollectObjectIds(int32_t first, int32_t end, std::set<int32_t>& ids) const override;
    const CQuirStyleTable* GetStyleTable() const override { return m_styles.get(); }

private:
    CQuirDocument* m_document;
    int32_t m_loadResult = -1;  // not tried yet
    std::unique_ptr<CQuirStructureRoot> m_root;
    std::unique_ptr<CQuirStyleTable> m_styles;
    std::vector<std::unique_ptr<CQuirParagraphUnit>> m_units;
    std::unique_ptr<CQuirPageAccessScope> m_scope;
};
