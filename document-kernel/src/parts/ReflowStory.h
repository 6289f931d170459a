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
class CQuirPageContext;
struct RenderTarget;
struct StoryFindRequest;
struct StoryFindResult;
class CQuirParagraphUnit;
class CZemFlowLayout;
class CZemPaginator;
class IQuirItemLoader;
class IQuirStoryUnit;
struct CQuirStructureRoot;
struct CQuirStyleTable;

// A drawing of the story's text around an anchor position (DrawRegion) or
// from a start position (DrawBlocks) into the box x0, y0, x1, y1 of the
// target. Along the flow the box runs from its start edge to its end edge
// (top to bottom; for vertical text right to left).
struct StoryDrawRequest {
    const RenderTarget* target = nullptr;
    int32_t resolution = 96;
    double box[4] = {};
    // DrawRegion: the anchor's line is laid at the anchor coordinate (a y,
    // or an x for vertical text); alignment 1 or 2 then moves a line's top
    // onto the start edge (1: the first line starting inside the box, 2:
    // the first line reaching into it), 0 leaves the text where it lies.
    StoryPosition anchor;
    double anchorCoordinate = 0.0;
    int32_t alignment = 0;
    // DrawBlocks: the last block drawn.
    int32_t lastBlock = -1;
    // When positive only lines within this extent from the start edge are
    // drawn.
    double secondExtent = 0.0;
    double zoom = 1.0;
    int32_t renderFlags = 0;
    double gamma = 0.0;  // the device's own when not positive
    bool measureOnly = false;
};

// The lines a drawing shows: their count, the first visible position and
// the one after the last visible line, and whether those are the story's
// first and last positions.
struct StoryDrawResult {
    int32_t lineCount = 0;
    StoryPosition first;
    StoryPosition last;
    bool atStart = false;
    bool atEnd = false;
};

// A drawing relative to two positions: mode 0 shows a from the start edge,
// mode 1 shows what precedes a up to the end edge, mode 2 shows b from the
// start edge.
struct StoryShowRequest {
    StoryDrawRequest draw;  // its anchor, anchor coordinate and alignment are set from the rest
    StoryPosition a;
    StoryPosition b;
    int32_t mode = 0;
    double fraction = 0.0;
};

// Appends the items, each group and ruby group replaced by the items it
// expands into (down to items that are no groups).
void ExpandPieces(const CQuirReflowItemList& items, CQuirReflowItemList& out);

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
    // Appends the items of blocks first..last (not owned), groups and ruby
    // groups expanded into their items: false when the range is bad.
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
    // Lays a page of width x height device units out from start, over the
    // blocks up to the one that holds the character before end (end (-1, -1)
    // or past the blocks: to the last block), as the paginator's page ranges
    // give them: 0, 5 for a bad range, box, zoom or resolution, or the
    // layout driver's code.
    int32_t LayoutPage(StoryPosition start, StoryPosition end, double width, double height, double zoom,
                       int32_t resolution);
    // Draws the last layout's lines on the target (a 32-bit buffer), the
    // layout's point (x, y) at the target's (x + dx, y + dy): 0, 1 without
    // a layout or when the target cannot be drawn on, 5 bad arguments.
    int32_t DrawLayout(const RenderTarget* target, double dx, double dy);
    // Lays out the window of blocks around the request's anchor so that the
    // box is covered and draws its visible lines (clipped to the box): 0,
    // 1 when the target cannot be drawn on or the direction is unknown, 5
    // bad arguments, 8 no memory, or the layout driver's code.
    int32_t DrawRegion(const StoryDrawRequest& request, StoryDrawResult* result);
    int32_t ShowPosition(const StoryShowRequest& request, StoryDrawResult* result);
    // Lays out blocks from the anchor position to lastBlock, unbounded along
    // the flow, the anchor's line at the start edge, and draws them: codes
    // as DrawRegion's.
    int32_t DrawBlocks(const StoryDrawRequest& request);
    // The story positions under two points of the last layout (its device
    // units), in story order whichever comes first: 0, 1 without a layout
    // or lines, 5 bad arguments.
    int32_t HitTest(const double first[2], const double second[2], StoryPosition* from, StoryPosition* to);
    // Rectangles (x0, y0, x1, y1 each, new[]) covering the characters of the
    // last layout between two positions, glyphs of one row merged; with
    // kind 1 or 2 only characters or only objects. 0, 1 without a layout,
    // 5 unless from < to, 8 no memory. Positions outside the layout are
    // cut to it (no rectangles).
    int32_t GetSelectionRects(StoryPosition from, StoryPosition to, int32_t kind, double** rects, int32_t* count);
    // The matches of the request in the block of *position, from its offset
    // on; *position moves to the next block. 0 with results, 1 none,
    // 2 past the end of the story (the position becomes (0, 0)), 3 an
    // empty query or no memory, 5 bad arguments. The results are freed
    // with FreeFindResults.
    int32_t FindText(const StoryFindRequest* request, StoryPosition* position, StoryFindResult** results,
                     int32_t* count);
    static void FreeFindResults(StoryFindResult* results, int32_t count);
    // Drops the items of a story reflowed from its pages so that they are
    // made again (with the paginator and the last layout, which name
    // them): 0, 1 for a story whose blocks come from elsewhere.
    int32_t ResetItems();
    // Loads every block (before the story is edited): 0, 1 when the blocks
    // cannot all be loaded or there are none.
    int32_t DrainLoader();
    // Null when it cannot be made.
    CZemFlowLayout* GetLayout();
    CZemPaginator* GetPaginator();
    CQuirDocument* GetDocument() const { return m_document; }

private:
    // The pages the story's own layouts and drawings reach (fonts, pictures),
    // made on first use; null without memory.
    CQuirPageContext* Pages();
    // Each new layout keeps only the pages it reaches.
    void ForgetPages();
    // The block, requested from the loader first; null for a bad index.
    IQuirStoryUnit* Block(int32_t block) const;
    // Starts an item loader as the block source: its result.
    int32_t StartItems(std::unique_ptr<IQuirItemLoader> items, std::unique_ptr<CQuirStyleTable> styles);
    // Drops every block source and the paginator.
    void DropBlocks();
    // A story position as a character number of the last layout's pieces,
    // and back; -1 and (-1, -1) outside it.
    int32_t LayoutNumberOf(StoryPosition position) const;
    StoryPosition LayoutPositionOf(int32_t number) const;
    // Collects blocks first..last as the last layout's pieces: false when
    // the range is bad.
    bool CollectLayoutWindow(int32_t first, int32_t last);
    // The blocks reached going back or on by a number of characters from a
    // position.
    int32_t BlockBefore(StoryPosition position, int64_t characters) const;
    int32_t BlockAfter(StoryPosition position, int64_t characters) const;
    // Draws lines first..last of the last layout on the request's target
    // at (dx, dy), clipped to its box.
    int32_t DrawLines(const StoryDrawRequest& request, int32_t first, int32_t last, double dx, double dy);
    int32_t ReadStructure(std::unique_ptr<CQuirStructureRoot>& root, std::unique_ptr<CQuirStyleTable>& styles);

    CQuirDocument* m_document = nullptr;
    std::unique_ptr<CQuirStructureRoot> m_root;
    std::unique_ptr<CQuirStyleTable> m_styles;
    std::vector<std::unique_ptr<CQuirParagraphUnit>> m_blocks;
    // Blocks from the pages, from a story part or from a structure loaded in
    // the background; asked under the guard.
    std::unique_ptr<IQuirItemLoader> m_items;
    mutable std::mutex m_itemsGuard;
    std::unique_ptr<CZemFlowLayout> m_layout;
    std::unique_ptr<CZemPaginator> m_paginator;
    // The pieces of the last layout (the blocks own them) and the pages its
    // objects are drawn from.
    CQuirReflowItemList m_layoutPieces;
    // The first block of the last layout and the first character of each of
    // its blocks among the pieces.
    int32_t m_layoutBlock = 0;
    std::vector<int32_t> m_layoutBlockStarts;
    std::unique_ptr<CQuirPageContext> m_pages;
    // Characters of the last drawing's visible lines (the size of the next
    // window) and its visible range.
    int32_t m_windowChars = 0;
    int32_t m_visibleFirstLine = 0;
    int32_t m_visibleLineCount = 0;
    double m_origin[2] = {0.0, 0.0};
};
