#pragma once
// CQuirReflowStory: a document's reflowable text flow, its blocks the
// paragraphs of the structure part's stories in reading order. Their items
// are loaded on the caller's thread, or on a loader thread that parses ahead
// only as far as blocks are asked for. It owns its layout driver and
// paginator, both made on first use; the paginator's thread is stopped
// before either goes, the loader's after the paginator's.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/WideString.h"
#include "reflow/ReflowItems.h"
#include "reflow/StoryPosition.h"

class CQuirDocument;
class CQuirParagraphUnit;
class CZemFlowLayout;
class CZemPaginator;
class CQuirStoryBlockLoader;
class IQuirItemLoader;
class IQuirStoryUnit;
struct CQuirStructureRoot;
struct CQuirStyleTable;

class CQuirReflowStory {
public:
    explicit CQuirReflowStory(CQuirDocument* document);
    ~CQuirReflowStory();
    CQuirReflowStory(const CQuirReflowStory&) = delete;
    CQuirReflowStory& operator=(const CQuirReflowStory&) = delete;

    // Reads the structure part and its style table and loads every block's
    // items: 0, 4 without a document, or the reader's code. In the
    // background the loader thread reads and loads; the call waits for the
    // first block (1 when the parse fails). A document without a structure
    // part gives paragraphs made from its pages, page by page as far as
    // blocks are asked for (their piece styles go into the story's table).
    int32_t Load(bool background = false);
    // The blocks of a story stored as a part of its own (root "Story"), with
    // the style table of the document's structure part when it has one. In
    // the background a loader thread parses the part and hands over each
    // paragraph once read: 0, 4 without a document, 1 when the part cannot be
    // read (the parse failing before the first paragraph in the background).
    int32_t LoadStoryPart(const CWideString& path, bool background);
    // Takes a structure and style table read before (both non-null): 0, or
    // 5, or 1 when the background parse fails. Both loads drop the paginator
    // (its sections name the old blocks).
    int32_t LoadStructure(std::unique_ptr<CQuirStructureRoot> root, std::unique_ptr<CQuirStyleTable> styles,
                          bool background);
    // All blocks (the loader parses to the end first).
    int32_t GetBlockCount() const;
    // Whether the block exists (the loader parses up to it).
    bool HasBlock(int32_t block) const { return Block(block) != nullptr; }
    // Characters of a block; 0 for a bad index.
    int32_t GetBlockLength(int32_t block) const;
    // A block that ends with a page break ends a section.
    bool EndsSection(int32_t block) const;
    // Appends the items of blocks first..last (not owned): false when the
    // range is bad.
    bool CollectPieces(int32_t first, int32_t last, CQuirReflowItemList& out) const;
    // The position of the character `offset` characters after the start of
    // `block`; past the end of the story (-1, -1).
    StoryPosition PositionOf(int32_t block, int64_t offset) const;
    // The text between two positions (end exclusive; (-1, -1) is the end).
    CWideString GetText(StoryPosition from, StoryPosition to) const;
    const CQuirStyleTable* GetStyleTable() const { return m_styles.get(); }
    // The block's items and text; null or empty for a bad index.
    const CQuirReflowItemList* GetBlockItems(int32_t block) const;
    CWideString GetBlockText(int32_t block) const;
    // Null when it cannot be made.
    CZemFlowLayout* GetLayout();
    CZemPaginator* GetPaginator();

private:
    // The block, requested from the loader first; null for a bad index.
    IQuirStoryUnit* Block(int32_t block) const;
    // Starts an item loader as the block source: its result.
    int32_t StartItems(std::unique_ptr<IQuirItemLoader> items, std::unique_ptr<CQuirStyleTable> styles);
    // Drops every block source and the paginator.
    void DropBlocks();
    int32_t ReadStructure(std::unique_ptr<CQuirStructureRoot>& root, std::unique_ptr<CQuirStyleTable>& styles);

    CQuirDocument* m_document = nullptr;
    std::unique_ptr<CQuirStructureRoot> m_root;
    std::unique_ptr<CQuirStyleTable> m_styles;
    std::vector<std::unique_ptr<CQuirParagraphUnit>> m_blocks;
    std::unique_ptr<CQuirStoryBlockLoader> m_loader;
    // Blocks from the pages or from a story part; asked under the guard.
    std::unique_ptr<IQuirItemLoader> m_items;
    mutable std::mutex m_itemsGuard;
    std::unique_ptr<CZemFlowLayout> m_layout;
    std::unique_ptr<CZemPaginator> m_paginator;
};
