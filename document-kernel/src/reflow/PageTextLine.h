#pragma once
// CQuirPageTextLine: a story unit of page text, one line of text pieces
// with the rectangle each occupies on its page.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "reflow/StoryUnit.h"

class CQuirPageTextLine final : public IQuirStoryUnit {
public:
    CQuirPageTextLine() = default;
    ~CQuirPageTextLine() override;
    CQuirPageTextLine(const CQuirPageTextLine&) = delete;
    CQuirPageTextLine& operator=(const CQuirPageTextLine&) = delete;

    // Takes the piece (null adds nothing); `box` is x0, y0, x1, y1.
    void AddEntry(CQuirTextPiece* piece, int32_t pageId, const double box[4]);
    // Ends the last piece with a line feed and counts the characters again.
    void FinishLine();
    void CollectPageIds(std::set<int32_t>& pageIds) const;

    void LoadItems(CQuirPageAccessScope*, int32_t) override {}
    CQuirReflowItemList* GetItems() override { return m_pieces.get(); }
    void Clear() override;
    int32_t GetCharCount() const override { return m_charCount; }
    bool StartsOnPage(int32_t pageId) const override { return ContainsPage(pageId); }
    bool FindCharOffset(IQuirPage*, int32_t, int32_t, const QuirItemPosition*, int32_t*) override { return false; }
    bool HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset) override;
    bool ContainsPage(int32_t pageId) const override;
    bool GetPageCharOffset(int32_t pageId, int32_t* offset) const override;
    int32_t GetCharItemPosition(CQuirPageAccessScope*, int32_t, int32_t*, QuirItemPosition*) override { return 3; }
    int32_t GetCharPosition(int32_t offset, int32_t* pageId, double point[2]) override;
    bool EndsWithPageBreak() const override { return false; }
    void* GetItemAt(int32_t) override { return nullptr; }

private:
    struct Entry {
        CQuirTextPiece* piece;  // owned by m_pieces
        int32_t pageId;
        double box[4];
    };
    std::unique_ptr<CQuirReflowItemList> m_pieces;
    std::vector<Entry> m_entries;
    int32_t m_charCount = 0;
};
