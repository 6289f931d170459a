#pragma once
// CEKLayoutProcessor: lays the spine items of a book out into pages, block by
// block (BlockFlow.cpp) and line block by line block through one HTML block
// processor (LineBlocks.cpp), in device pixels, handing page items,
// structure records and links to the book through its internal callback. One
// per book; Paginate calls BeginPagination once, then LayoutSpineItem per item
// in spine order. Borders and backgrounds are collected per spine item
// (Decorations.h) and handed to the book when the item is done. Floats
// (Floats.cpp) are laid out on cursors of their own beside the page cursor's
// text; tables (TableLayout.cpp) at page level.
#include "jov/IJOVPage.h"
#include "kernel/LayoutContext.h"
#include "layout/Decorations.h"
#include "style/StyleValues.h"

#include "ostral/OstralProcessor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class CEKOstralManager;
struct EKPageDocument;
struct EKPiece;
struct EKStyleRecord;
struct ProcessorEntry;
struct TableCell;
struct TableLayout;

// The pieces a flow walks: a spine item's, or a table cell's content.
using PieceRefs = std::vector<EKPiece*>;

struct AnchorPosition {
    int32_t spinePosition = 0;
    int32_t page = 0;
    double x = 0;  // millimetres
    double y = 0;
};

struct SpineLayoutRecord {
    int32_t done = 0;
    int32_t lastPage = 0;
    std::map<std::pair<int32_t, int32_t>, AnchorPosition> anchors;  // (piece index, offset)
    std::map<int32_t, std::pair<int32_t, int32_t>> pageStarts;       // page -> (piece index, offset)
    std::vector<uint64_t> weights;
};

struct BlockBox {
    const EKPiece* piece = nullptr;
    const EKStyleRecord* style = nullptr;
    double padding[4] = {};  // left, top, right, bottom
    double margin[4] = {};
    double left = 0, right = 0;
    int32_t firstPage = 0, lastPage = 0;
    double top = 0, bottom = 0;
    double explicitHeight = 0;
    int32_t childCount = 0;
    uint8_t decorated = 0;
    uint8_t emitDecorations = 0;
};

// The room a float keeps beside the text of a page cursor (Floats.cpp).
struct FloatArea {
    int32_t page = 0;         // the page the float ends on
    double bottom = 0;        // y of its end on that page
    uint8_t rightSide = 0;
    double edge = 0;          // x of its side facing the text
    double width = 0;         // space taken from the text
    double height = 0;        // extent still to come below the cursor's y
};

struct FirstLineRecord {
    uint8_t placed = 0;
    int32_t page = 0;
    double y = 0;
};

struct PageCursor {
    int32_t page = 0;
    double y = 0;
    double left = 0, right = 0;
    double lineTop = 0, lineBottom = 0;
    uint8_t lineOpen = 0;
    double pendingMargin = 0;
    int32_t breakMark = 0;
    std::unique_ptr<FloatArea> floatArea;
    FirstLineRecord* firstLine = nullptr;
    std::vector<std::unique_ptr<BlockBox>> openBlocks;
    std::vector<const EKPiece*> pendingPieces;
    const EKPageDocument* document = nullptr;
    double topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;
    double pageX0 = 0, pageY0 = 0, pageX1 = 0, pageY1 = 0;
    double contentHeight = 0;
    EKColor bodyBackground;
    int32_t nextPiece = 0;
};

class CEKLayoutProcessor {
public:
    explicit CEKLayoutProcessor(EKLayoutContext* context);
    virtual ~CEKLayoutProcessor();
    CEKLayoutProcessor(const CEKLayoutProcessor&) = delete;
    CEKLayoutProcessor& operator=(const CEKLayoutProcessor&) = delete;

    bool BeginPagination(int32_t spineCount);
    // The last page the item occupies; 0 when nothing was laid out.
    int32_t LayoutSpineItem(const EKPageDocument* document, int32_t spinePosition, int32_t pagesSoFar);
    AnchorPosition FindAnchorPosition(int32_t pieceIndex, int32_t spinePosition) const;
    // A laid-out item keeps only what FindAnchorPosition answers for `pieces`
    // (its document's named anchors): its page starts and other anchors go.
    void KeepAnchorsOf(int32_t spinePosition, const std::vector<int32_t>& pieces);
    // Moves y onto the page it falls on and makes the pages up to it.
    void NormalizeCursor(PageCursor* cursor);

    const EKLayoutContext& Context() const { return *m_context; }
    bool IsSeparator(char16_t c) const { return m_separators.count(c) != 0; }
    const SpineLayoutRecord* Record(int32_t spinePosition) const;

    // The flow (BlockFlow.cpp).
    void LayoutPieces(BlockBox* enclosing, const PieceRefs& pieces, PageCursor* cursor,
                      int32_t* index, bool measure);
    BlockBox* OpenBlock(BlockBox* enclosing, PageCursor* cursor, const EKPiece* piece, bool pageLevel);
    void CloseBlock(BlockBox* block, PageCursor* cursor, const EKStyleRecord* style, bool pageLevel);
    void ApplyBodyMargins(PageCursor* cursor, const EKPiece* piece);
    void LayoutRule(BlockBox* enclosing, PageCursor* cursor, const EKPiece* piece, bool measure);

    // List markers (ListMarkers.cpp): the marker of the item whose start piece
    // is pieces[index], opened as `item` in `list`.
    void LayoutListMarker(const BlockBox* list, const BlockBox* item, PageCursor* cursor,
                          const PieceRefs& pieces, std::size_t index);
    // The offset of an item's first line below the cursor: the top margins and
    // paddings of the blocks that open right after pieces[index].
    double MarkerIndent(const PieceRefs& pieces, std::size_t index,
                        const PageCursor* cursor) const;

    // Floats (Floats.cpp), at page level only. LayoutFloat returns false when
    // the block at pieces[*index] does not float; else *index is its end piece.
    bool LayoutFloat(BlockBox* enclosing, PageCursor* cursor, const PieceRefs& pieces, std::size_t* index);
    // A floated image, or a floated phrase up to its matching end; false when
    // it does not float. For a phrase *index becomes its end piece.
    bool LayoutFloatedPhrase(PageCursor* cursor, const PieceRefs& pieces, std::size_t* index);
    // A cursor for a float beside `cursor`'s float area, with its first-line record.
    struct FloatCursor;
    std::unique_ptr<FloatCursor> NewFloatCursor(PageCursor* cursor, bool rightSide);
    bool RegisterFloat(PageCursor* cursor, const FloatCursor& floating, bool rightSide, const EKStyleRecord* style,
                       double occupied);
    // Before a line block: the band the float still takes; false when it was dropped.
    bool UpdateFloatBand(PageCursor* cursor);

    // Tables (TableLayout.cpp). LayoutTable returns the index of the piece
    // before the outermost table's end piece.
    int32_t LayoutTable(const PieceRefs& pieces, std::size_t start);
    std::size_t CollectTable(const PieceRefs& pieces, std::size_t index,
                             std::vector<std::unique_ptr<TableLayout>>* tables);
    void ComputeColumnWidths(TableLayout* table);
    void LayoutTableRows(TableLayout* table);
    void PlaceCell(TableLayout* table, TableCell* cell);
    void FinishCell(TableCell* cell, int32_t* page, double* bottom);

    // Borders and backgrounds of a box on `layer` (0 normal flow, 1 floats).
    void EmitBox(const DecorationBox& box, const PageCursor* cursor, const EKStyleRecord* style, int32_t layer);
    const DecorationMaps& Decorations() const { return m_decorations; }

    // Line blocks (LineBlocks.cpp). Measuring moves y only; `maxRight`, when
    // given, grows to the right edge of the widest line either way.
    void FlushLines(PageCursor* cursor, bool measure, double* maxRight = nullptr);

private:
    struct LineState;
    ostral::IHTMLBlockLayoutEnumerator* StartBlockProcessor(PageCursor* cursor, double* height);
    EKPageItem* MakeTextRun(const struct ContentRun& run, EKTextRun* current, const ostral::FlowGlyph& glyph,
                            LineState& state, double x, double y, const double box[4]);
    void FlushStructureRefs();
    void CloseStructureRecord();
    void OpenStructureRecord(const EKPiece* piece, PageCursor* cursor, int32_t page);

    EKLayoutContext* m_context;
    std::set<char16_t> m_separators;
    std::unique_ptr<CEKOstralManager> m_manager;
    ProcessorEntry* m_blockProcessor = nullptr;
    std::vector<SpineLayoutRecord> m_records;
    int32_t m_currentSpine = 0;
    PageCursor* m_cursor = nullptr;
    std::map<int32_t, std::unique_ptr<PageCursor>> m_cursors;
    std::vector<int32_t> m_itemIds;
    __EKPIECE* m_structure = nullptr;
    int32_t m_lastParagraph = -1;
    DecorationMaps m_decorations;
};

inline constexpr double kLayoutTolerance = 0.0001;

// The text of a run made for a hyphen that the line breaking added.
extern const char16_t kAddedHyphen[];

// The page, margins and content height of `from`, for a cursor of a cell or a marker.
void CopyPageGeometry(PageCursor* to, const PageCursor& from);

// Lowers the cursor's and the box's left and right that lie above `upper` to
// it, and raises those below `lower` to it.
void ExtendBounds(PageCursor* cursor, BlockBox* box, std::optional<double> upper, std::optional<double> lower);

// (x0, x1) narrowed by the insets when room is left.
std::pair<double, double> ClampBoxEdges(double x0, double x1, double insetLeft, double insetRight);
