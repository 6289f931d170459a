#pragma once
// The content of a reflow fragment (qob/objects/Structure.h):
// IQOBPiece: a run of content that names the page blocks (or, from version
// 1.2, the objects) showing it, with a type, a piece style and advanced
// layout attributes. IQOBMarker: a space, a tab, or a line, paragraph or
// page break. IQOBRubyGroup (version 1.2): rubies pairing guide text with
// base text. IQOBReferenceObjList: lists of object IDs with a piece style
// each, owned by the piece or ruby group that made them.
//
// Pieces, markers and ruby groups are owned by their fragment. Setters
// store; a save checks. One thread at a time per document.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"

class IQOBPieceStyle;

// Kinds of the children of a fragment (IQOBFragmentItem::GetKind).
inline constexpr int32_t QOB_ITEM_PIECE = 1;
inline constexpr int32_t QOB_ITEM_MARKER = 2;
inline constexpr int32_t QOB_ITEM_RUBY_GROUP = 3;

// Piece types of IQOBPiece::SetType.
enum QOBPieceType : int32_t {
    QOB_PIECE_PLAIN = 1,  // the default, not written
    QOB_PIECE_GRAPH = 2,
    QOB_PIECE_IMAGE = 3,
    QOB_PIECE_TABLE = 4,
    QOB_PIECE_LIST = 5,     // version 1.2
    QOB_PIECE_HEADING = 6,  // version 1.2
    QOB_PIECE_HEADER = 7,
    QOB_PIECE_FOOTER = 8,
    QOB_PIECE_FOOT_NOTE = 9,
    QOB_PIECE_TABLE_NOTE = 10,
    QOB_PIECE_FIGURE_NOTE = 11,
    QOB_PIECE_FORMULA = 12,
    QOB_PIECE_QUOTE = 13,
    QOB_PIECE_LINK = 14,
    QOB_PIECE_SUPERSCRIPT = 15,  // version 1.2
    QOB_PIECE_SUBSCRIPT = 16,    // version 1.2
    QOB_PIECE_SUB_PARAGRAPH = 17,
    QOB_PIECE_RUBY = 18,  // versions 1.0, 1.1
};

// Marker types of IQOBMarker::SetType.
enum QOBMarkerType : int32_t {
    QOB_MARKER_SPACE = 1,          // value: count, 0 or more
    QOB_MARKER_TAB = 2,            // value: count, 0 or more
    QOB_MARKER_NEW_LINE = 3,       // value: 0 or 1
    QOB_MARKER_NEW_PARAGRAPH = 4,  // value: 0 or 1
    QOB_MARKER_NEW_PAGE = 5,       // value: 0 or 1
};

// Advanced layout attributes of a piece; the piece keeps a copy. The
// defaults are those of a piece that never got any.
struct PieceAdvAttr {
    int32_t wrapping = 1;  // 0 around, 1 none, 2 follow
    int32_t ascent = 1000;  // version 1.2 when not 1000
    bool combineLines = false;  // version 1.2
    int32_t lineCount = 2;  // 2 or 3, with combineLines
    bool horizontalInVertical = false;  // version 1.2
    bool fitLine = false;
};

// One entry of a reference object list; the IDs are copied.
struct ReferenceObjRecord {
    int32_t styleId;
    const int32_t* ids;
    int32_t count;
};

// The first two operations of pieces, markers and ruby groups.
class IQOBFragmentItem
{
public:
    virtual ~IQOBFragmentItem() = default;
    virtual int32_t GetKind() = 0;
};

class IQOBReferenceObjList
{
public:
    // Appends an entry; a null record is ignored.
    virtual void AddReferenceObj(const ReferenceObjRecord* record) = 0;
    virtual ~IQOBReferenceObjList() = default;
};

class IQOBPiece : public IQOBFragmentItem
{
public:
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetType(int32_t type) = 0;
    // The style's ID, 0 for null.
    virtual void SetStyle(IQOBPieceStyle* style) = 0;
    // 1 by default.
    virtual void SetVisible(uint8_t visible) = 0;
    // 0 none, 1 right, 2 center.
    virtual void SetAlign(int32_t align) = 0;
    // An object shown instead: its ID, 0 for null.
    virtual void SetAlternative(IQOBObject* object) = 0;
    // Makes the advanced attributes (with their defaults) when absent.
    virtual void SetWrapping(int32_t wrapping) = 0;
    // Appends the block's ID; null is ignored.
    virtual void AddPageBlock(IQOBPageBlock* block) = 0;
    // The piece's reference object list (version 1.2), made on first call;
    // the page blocks added so far are dropped. Null when it cannot be made.
    virtual IQOBReferenceObjList* GetReferenceObjList() = 0;
    // Version 1.2 only.
    virtual void SetAlternativeText(const char16_t* text) = 0;
    // Copies the record; null is ignored.
    virtual void SetAdvAttr(const PieceAdvAttr* attributes) = 0;
    // AddPageBlock by the block's ID (IQOBPageBlock::GetID); 0 is ignored.
    virtual void AddPageBlockID(int32_t blockId) = 0;
};

class IQOBMarker : public IQOBFragmentItem
{
public:
    virtual void SetType(int32_t type) = 0;
    // -1 (never set) fails the save.
    virtual void SetValue(int32_t value) = 0;
};

class IQOBRubyGroup : public IQOBFragmentItem
{
public:
    // 0 none, 1 Left, 2 Right, 3 DistributeLetter, 4 DistributeSpace.
    virtual void SetAlign(int32_t align) = 0;
    // 0 none, 1 After.
    virtual void SetPosition(int32_t position) = 0;
    // A new ruby: its guide text list and its base list, owned by the
    // group. Both null when it cannot be made.
    virtual void AddRuby(IQOBReferenceObjList** guideText, IQOBReferenceObjList** base) = 0;
};
