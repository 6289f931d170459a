#pragma once
// CZemReflowExportStory: the document's reflow story (its blocks the
// paragraphs) as the export walks it, kind 1: no structure nodes; the
// objects a paragraph uses are those its own items hold.
#include <cstdint>
#include <memory>
#include <set>

#include "epub/ExportStory.h"

class CQuirDocument;
class CQuirReflowStory;

class CZemReflowExportStory final : public IZemExportStory {
public:
    explicit CZemReflowExportStory(CQuirDocument* document);
    ~CZemReflowExportStory() override;
    CZemReflowExportStory(const CZemReflowExportStory&) = delete;
    CZemReflowExportStory& operator=(const CZemReflowExportStory&) = delete;

    // Loads the story once: 0, or the load's code, kept.
    int32_t EnsureLoaded() override;
    int32_t GetKind() const override { return 1; }
    int32_t ParagraphCount() const override;
    CQuirReflowItemList* GetParagraphItems(int32_t index) override;
    // A story of kind 1 has no structure nodes: false.
    bool FindNodeRange(int32_t nodeId, int32_t* first, int32_t* end) const override;
    // The page objects of the pictures and media the paragraphs hold.
    void CollectObjectIds(int32_t first, int32_t end, std::set<int32_t>& ids) const override;
    const CQuirStyleTable* GetStyleTable() const override;

private:
    std::unique_ptr<CQuirReflowStory> m_story;
    int32_t m_loadResult = -1;  // not tried yet
};
