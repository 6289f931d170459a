#pragma once
// CReflowParagraph: a paragraph made from a page's content by the reflow
// assembler, a story unit whose items are its pieces. Each piece keeps the
// page it came from (ID and number) and its box there; the paragraph owns
// its pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reflow/StoryUnit.h"

class CReflowParagraph final : public IQuirStoryUnit {
public:
    CReflowParagraph() = default;
    ~CReflowParagraph() override;
    CReflowParagraph(const CReflowParagraph&) = delete;
    CReflowParagraph& operator=(const CReflowParagraph&) = delete;

    // Takes the piece, made from the page object `objectId` (deleted when it
    // cannot be kept): 0, 5 for none, 8.
    int32_t AddPiece(CQuirReflowItem* piece, int32_t pageNumber, int32_t pageId, int32_t objectId,
                     const double box[4]);
    // The last piece ends the paragraph (a text piece takes a line feed);
    // the length is counted again.
    void Finish();
    int32_t GetPageNumber() const { return m_entries.empty() ? 0 : m_entries.front().pageNumber; }
    // The box of piece `index`; null out of range.
    const double* GetPieceBox(size_t index) const;
    // The ID of the page object piece `index` was made from; 0 out of range.
    int32_t GetPieceObjectId(size_t index) const
    {
        return index < m_entries.size() ? m_entries[index].objectId : 0;
    }

    // The pieces are the items; loading and clearing leave them.
    void LoadItems(CQuirPageAccessScope*, int32_t) override {}
    CQuirReflowItemList* GetItems() override { return &m_pieces; }
    void Clear() override {}
    int32_t GetCharCount() const override { return m_length; }
    bool StartsOnPage(int32_t pageId) const override;
    // The first character of the first piece made from the record's object.
    bool FindCharOffset(IQuirPage* page, int32_t pageId, int32_t blockId, const QuirItemPosition* record,
                        int32_t* offset) override;
    // The piece on the page whose box lies nearest (0 inside); its first
    // character.
    bool HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset) override;
    bool ContainsPage(int32_t pageId) const override;
    bool GetPageCharOffset(int32_t pageId, int32_t* offset) const override;
    int32_t GetCharItemPosition(CQuirPageAccessScope* scope, int32_t offset, int32_t* pageId,
                                QuirItemPosition* record) override;
    // The top left corner of the piece that holds the character.
    int32_t GetCharPosition(int32_t offset, int32_t* pageId, double point[2]) override;
    bool EndsWithPageBreak() const override { return false; }
    void* GetItemAt(int32_t) override { return nullptr; }

private:
    struct Entry {
        int32_t pageNumber;
        int32_t pageId;
        int32_t objectId;
        double box[4];
    };
    // The entry holding character `offset` and the characters before it;
    // -1 when the offset lies outside.
    int32_t EntryAt(int32_t offset, int32_t* start) const;

    CQuirReflowItemList m_pieces;
    std::vector<Entry> m_entries;
    int32_t m_length = 0;
};
