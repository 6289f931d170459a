// The identities of the reflow items: kinds, piece types, lengths, and what
// their constructors keep.
#include "reflow/ReflowItems.h"

CQuirReflowItem::CQuirReflowItem() = default;
CQuirReflowItem::~CQuirReflowItem() = default;
int32_t CQuirReflowItem::GetKind() const { return QUIR_REFLOW_PLAIN; }
int32_t CQuirReflowItem::GetPieceType() const { return 0; }
bool CQuirReflowItem::MergeWith(CQuirReflowItem*) { return false; }
int32_t CQuirReflowItem::GetLength() const { return 0; }
bool CQuirReflowItem::IsContent() const { return false; }

CQuirLineBreakItem::CQuirLineBreakItem(uint8_t lineFlag) { flag = lineFlag; }
int32_t CQuirLineBreakItem::GetKind() const { return QUIR_REFLOW_LINE_BREAK; }
int32_t CQuirLineBreakItem::GetLength() const { return 1; }

CQuirPageBreakItem::CQuirPageBreakItem() = default;
int32_t CQuirPageBreakItem::GetKind() const { return QUIR_REFLOW_PAGE_BREAK; }

CQuirTextPiece::CQuirTextPiece(const CWideString& pieceText, uint8_t pieceFlag, int32_t type)
    : text(pieceText), pieceType(type)
{
    flag = pieceFlag;
}
int32_t CQuirTextPiece::GetKind() const { return QUIR_REFLOW_TEXT; }
int32_t CQuirTextPiece::GetPieceType() const { return pieceType; }
int32_t CQuirTextPiece::GetLength() const { return int32_t(text.GetLength()); }

CQuirPictureItem::CQuirPictureItem(CQuirGraphic*, int32_t page) : pageId(page) {}
int32_t CQuirPictureItem::GetKind() const { return QUIR_REFLOW_PICTURE; }
int32_t CQuirPictureItem::GetLength() const { return 1; }

CQuirFlagGroupItem::CQuirFlagGroupItem(const CQuirReflowItemList& items, uint8_t flagOfGroup)
    : children(items), groupFlag(flagOfGroup)
{
}
int32_t CQuirFlagGroupItem::GetKind() const { return QUIR_REFLOW_FLAG_GROUP; }

CQuirIntGroupItem::CQuirIntGroupItem(const CQuirReflowItemList& items, int32_t valueOfGroup)
    : children(items), groupValue(valueOfGroup)
{
}
int32_t CQuirIntGroupItem::GetKind() const { return QUIR_REFLOW_INT_GROUP; }

CQuirRubyItem::CQuirRubyItem(int32_t alignment, const CQuirReflowItemList& baseItems,
                             const CQuirReflowItemList& annotationItems, int32_t rubyPosition)
    : base(baseItems), annotation(annotationItems), rubyAlignment(alignment), position(rubyPosition)
{
}
int32_t CQuirRubyItem::GetKind() const { return QUIR_REFLOW_RUBY; }
