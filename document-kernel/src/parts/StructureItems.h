#pragma once
// The reflow items of the structure part: what pieces, markers and ruby
// groups emit from the page objects they reference, the fragments that hold
// them, and the paragraph as a story unit. Styles come from the document's
// style table (null: items carry no style). Pages are fetched through the
// document's page cache whenever they are needed; no page pointer is kept.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "reflow/StoryUnit.h"

class CQuirDiagnostics;
class CQuirDocument;
class CQuirFragmentItem;
class CQuirMarker;
class CQuirPage;
class CQuirParagraph;
class CQuirParagraphFragment;
class CQuirPiece;
class CQuirPageBlock;
class CQuirPageObject;
struct CQuirStructureRoot;
struct CQuirStyleTable;

// Emission of one fragment child. `mode` 1 merges the text chunks of a line,
// 0 keeps one piece per text unit; bit 0 of `flag` loads the page's content
// first. `positions`, when given, receives one record per item.
void EmitChildItems(CQuirFragmentItem& child, CQuirReflowItemList& items, int32_t mode, CQuirPage* page,
                    int32_t flag, std::vector<QuirItemPosition>* positions, CQuirStyleTable* styles);
// EmitChildItems without positions; the child's EmittedCount becomes the
// number of items appended and is returned.
int32_t EmitAndCount(CQuirFragmentItem& child, CQuirReflowItemList& items, int32_t mode, CQuirPage* page,
                     int32_t flag, CQuirStyleTable* styles);
// The position record of item `index` (the last one past the end).
bool GetItemPosition(CQuirFragmentItem& child, CQuirPage* page, int32_t flag, int32_t index,
                     QuirItemPosition* record, CQuirStyleTable* styles);
// The index of the item whose record matches `key` (see the scan rules in
// the source); true when some record matched its object ID.
bool FindItemIndex(CQuirFragmentItem& child, CQuirPage* page, int32_t flag, const QuirItemPosition& key,
                   int32_t* index, CQuirStyleTable* styles);

// Markers: a Space or Tab Value below 0 becomes 0, a break Value other than
// 0 and 1 becomes 1 (1192 reported and returned); a Type outside 1-5 gives
// 1; else 0.
int32_t ValidateMarker(CQuirMarker& marker, CQuirDiagnostics* diagnostics);
// At most one item: spaces, a tab, a line break, a paragraph end or a page
// break. Spaces are capped at kQuirMaxMarkerSpaces.
void EmitMarkerItems(CQuirMarker& marker, CQuirReflowItemList& items);
constexpr int32_t kQuirMaxMarkerSpaces = 4096;

// The check after reading a piece: 1190 (reported with the piece's name)
// for a piece that references nothing; a LineCount other than 2 or 3 is
// reported (1193) and dropped. Diagnostics may be null.
int32_t CheckPiece(CQuirPiece& piece, CQuirDiagnostics* diagnostics);

// The page objects below a page block that place a unit, in document
// order; nesting deeper than 64 blocks is not followed.
void CollectBlockObjects(const CQuirPageBlock& block, std::vector<CQuirPageObject*>& objects, int32_t depth = 0);

// Fragments. The page of the fragment's PageID, fetched through the page
// cache each time (not held: the cache keeps it until it is released);
// null when the ID names no page or the page cannot load.
CQuirPage* GetFragmentPage(const CQuirParagraphFragment& fragment, CQuirDocument& document);
int32_t CountFragmentItems(const CQuirParagraphFragment& fragment);
void EmitFragmentItems(CQuirParagraphFragment& fragment, CQuirReflowItemList& items, CQuirPage* page, int32_t flag,
                       CQuirStyleTable* styles);
// Ends the paragraph with a "\n" paragraph-end item unless the items end
// with a page break or a picture; the last child counts it.
void EndFragmentParagraph(CQuirParagraphFragment& fragment, CQuirReflowItemList& items);

// A paragraph of the structure part as a story unit; it does not own the
// paragraph, which must outlive it.
class CQuirParagraphUnit final : public IQuirStoryUnit {
public:
    CQuirParagraphUnit(CQuirParagraph& paragraph, CQuirStyleTable* styles);
    // A unit that owns its paragraph (one taken out of a parse).
    CQuirParagraphUnit(std::unique_ptr<CQuirParagraph> paragraph, CQuirStyleTable* styles);
    ~CQuirParagraphUnit() override;
    CQuirParagraphUnit(const CQuirParagraphUnit&) = delete;
    CQuirParagraphUnit& operator=(const CQuirParagraphUnit&) = delete;

    // Bit 0 of `flag` loads each page's content first; bit 8 merges text
    // chunks of a line.
    void LoadItems(CQuirPageAccessScope* scope, int32_t flag) override;
    CQuirReflowItemList* GetItems() override { return m_items.get(); }
    void Clear() override;
    int32_t GetCharCount() const override { return m_charCount; }
    bool StartsOnPage(int32_t pageId) const override;
    bool FindCharOffset(IQuirPage* page, int32_t pageId, int32_t blockId, const QuirItemPosition* record,
                        int32_t* offset) override;
    bool HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset) override;
    bool ContainsPage(int32_t pageId) const override;
    bool GetPageCharOffset(int32_t pageId, int32_t* offset) const override;
    int32_t GetCharItemPosition(CQuirPageAccessScope* scope, int32_t offset, int32_t* pageId,
                                QuirItemPosition* record) override;
    int32_t GetCharPosition(int32_t offset, int32_t* pageId, double point[2]) override;
    bool EndsWithPageBreak() const override;
    // The CQuirFragmentItem whose items hold the character, or null.
    void* GetItemAt(int32_t offset) override;

    CQuirParagraph& Paragraph() const { return m_paragraph; }
    // The text of the loaded items (text pieces, one U+FFFC per picture).
    CWideString GetText() const;

private:
    // Characters of items [first, last); -1 when the list is shorter.
    int32_t CharactersOf(size_t first, size_t last) const;

    CQuirParagraph& m_paragraph;
    std::unique_ptr<CQuirParagraph> m_owned;
    CQuirStyleTable* m_styles;
    std::unique_ptr<CQuirReflowItemList> m_items;
    int32_t m_charCount = 0;
};

// One unit per paragraph of every story, in reading order.
std::vector<std::unique_ptr<CQuirParagraphUnit>> MakeParagraphUnits(CQuirStructureRoot& root,
                                                                     CQuirStyleTable* styles);
void CollectParagraphPageIDs(std::set<int32_t>& pageIds, const CQuirParagraph& paragraph);
bool ReferencesObject(const CQuirParagraph& paragraph, int32_t blockId, int32_t objectId);
