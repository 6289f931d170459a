#pragma once
// EKPageDocument: the parsed form of one spine item: its pieces in document
// order (text and image runs, drawings and the markers of blocks, lists,
// tables, ruby, floats and frames), its title and its element ids.
#include "base/WideString.h"
#include "style/StyleValues.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct EKStyleRecord;
struct ManifestItem;

enum EKPieceKind : int32_t {
    EK_PIECE_TEXT = 1,
    EK_PIECE_IMAGE = 2,
    EK_PIECE_SVG = 3,
    EK_PIECE_BREAK = 4,
    EK_PIECE_BODY = 5,
    EK_PIECE_BLOCK = 6,
    EK_PIECE_LIST = 8,
    EK_PIECE_LIST_ITEM = 10,
    EK_PIECE_FRAMESET = 12,
    EK_PIECE_FRAME = 14,
    EK_PIECE_TABLE = 16,
    EK_PIECE_TABLE_PART = 18,
    EK_PIECE_RUBY = 20,
    EK_PIECE_RUBY_PART = 22,
    EK_PIECE_FLOAT = 24,
};

// Element flags, inherited from the parent element.
inline constexpr int32_t EK_ELEMENT_IMG = 0x4;
inline constexpr int32_t EK_ELEMENT_SUP = 0x10;
inline constexpr int32_t EK_ELEMENT_SUB = 0x20;
inline constexpr int32_t EK_ELEMENT_TABLE = 0x40;
inline constexpr int32_t EK_ELEMENT_OL = 0x100;
inline constexpr int32_t EK_ELEMENT_UL = 0x200;
inline constexpr int32_t EK_ELEMENT_DL = 0x400;
inline constexpr int32_t EK_ELEMENT_HEADING = 0x800;
inline constexpr int32_t EK_ELEMENT_IN_LIST_OR_TABLE = 0x740;

// Run flags besides the element flags.
inline constexpr int32_t EK_RUN_TEXT = 1;
inline constexpr int32_t EK_RUN_IMAGE = 4;
inline constexpr int32_t EK_RUN_LINK = 8;

// The base of every piece payload.
struct EKPiecePayload {
    virtual ~EKPiecePayload() = default;
};

struct EKImageRef {
    CWideString path;
    ManifestItem* item = nullptr;
    int32_t imageId = 0;
};

struct EKLinkRecord {
    CWideString href;
    int32_t target = 0;  // 0 none, 1 _blank, 2 _parent, 3 _self, 4 _top
    ManifestItem* targetItem = nullptr;
    CWideString fragment;
};

struct EKRunContent : EKPiecePayload {
    CWideString text;
    std::u16string transformed;  // the text after text-transform, when the layout changed it
    std::unique_ptr<EKImageRef> image;
    std::unique_ptr<EKLinkRecord> link;
};

struct EKClearRecord : EKPiecePayload {
    int32_t clear = 0;  // 1 left, 2 right, 3 all
};

struct EKTableRecord : EKPiecePayload {
    EKLength border, cellpadding, cellspacing;
    CWideString dir;
    int32_t frame = 0;
    int32_t rules = 0;
};

// Spans are clamped when read: colspan to 1000, rowspan to 65534.
inline constexpr int32_t kMaxColspan = 1000;
inline constexpr int32_t kMaxRowspan = 65534;

struct EKCellRecord : EKPiecePayload {
    int32_t colspan = 1;
    int32_t rowspan = 1;
};

struct EKFramesetRecord : EKPiecePayload {
    std::vector<EKLength> columns;
    std::vector<EKLength> rows;
};

struct EKPiece {
    EKStyleRecord* style = nullptr;  // a computed style of the book's store
    int32_t index = 0;
    int32_t kind = 0;
    int32_t tag = 0;
    int32_t flags = 0;
    int32_t paragraph = 0;
    std::unique_ptr<EKPiecePayload> payload;
};

struct EKPageDocument {
    virtual ~EKPageDocument() = default;
    std::map<std::u16string, int32_t> anchors;
    CWideString title;
    std::vector<std::unique_ptr<EKPiece>> pieces;
};
