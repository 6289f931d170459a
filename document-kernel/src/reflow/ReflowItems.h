#pragma once
// The items of a reflowed paragraph: line and page breaks, text pieces,
// pictures and media, groups and ruby groups. Each answers its kind (slot 1)
// and takes part in layout feeding, merging, flattening and XHTML writing.
// A list owns its items; groups copy the pointers of the lists they are made
// from, not the items.
#include <cstdint>
#include <vector>

#include "base/WideString.h"

class CQuirFont;
class CQuirPageObject;
class CQuirReflowItem;
class CQuirPageContext;
class CQuirLayoutContext;
class CQuirPieceStyle;
class IZemEPubSink;
namespace ostral {
struct BlockContentItem;
}

using CQuirReflowItemList = std::vector<CQuirReflowItem*>;

enum QuirReflowItemKind : int32_t {
    QUIR_REFLOW_PLAIN = 0,
    QUIR_REFLOW_LINE_BREAK = 1,
    QUIR_REFLOW_PAGE_BREAK = 2,
    QUIR_REFLOW_TEXT = 3,
    QUIR_REFLOW_PICTURE = 4,
    QUIR_REFLOW_FLAG_GROUP = 5,
    QUIR_REFLOW_INT_GROUP = 6,
    QUIR_REFLOW_RUBY = 7,
};

class CQuirReflowItem {
public:
    CQuirReflowItem();
    virtual ~CQuirReflowItem();
    virtual int32_t GetKind() const;
    virtual int32_t GetPieceType() const;
    // Text pieces of agreeing styles merge into the first.
    virtual bool MergeWith(CQuirReflowItem* item);
    // In characters.
    virtual int32_t GetLength() const;
    virtual bool IsContent() const;
    virtual bool AppendLineFeed();
    virtual void LoadPageResources(CQuirPageContext* page);
    virtual bool FillBlockContent(CQuirLayoutContext* layout, ostral::BlockContentItem* content);
    virtual void CopyAttributes(const CQuirReflowItem* item);
    virtual void Flatten(CQuirReflowItemList& items);
    virtual bool WriteXHTML(CQuirPageContext* page, CWideString& out, IZemEPubSink* sink);

    CQuirPieceStyle* style = nullptr;  // not owned
    CQuirPieceStyle* paragraphStyle = nullptr;  // not owned
    int32_t verticalKind = 0;  // 14 superscript, 15 subscript
    int32_t placement = 1;     // 0 floating, 1 own paragraph, other in line
    int32_t layoutValue = 1000;
    int32_t alignment = 0;     // 1 right, 2 centre
    uint8_t flag = 0;
};

class CQuirLineBreakItem final : public CQuirReflowItem {
public:
    explicit CQuirLineBreakItem(uint8_t flag);
    int32_t GetKind() const override;
    int32_t GetLength() const override;
};

class CQuirPageBreakItem final : public CQuirReflowItem {
public:
    CQuirPageBreakItem();
    int32_t GetKind() const override;
};

class CQuirTextPiece final : public CQuirReflowItem {
public:
    // pieceType 1: a paragraph break.
    CQuirTextPiece(const CWideString& text, uint8_t flag, int32_t pieceType);
    int32_t GetKind() const override;
    int32_t GetPieceType() const override;
    // Another text piece whose style agrees (either null or both alike):
    // its text is appended and its style taken when this one has none.
    bool MergeWith(CQuirReflowItem* item) override;
    // The length of the text.
    int32_t GetLength() const override;
    bool AppendLineFeed() override;
    // Its page loaded with its resources (kept by the page context), so that
    // layout and drawing find its font without loading anything.
    void LoadPageResources(CQuirPageContext* page) override;
    // With text flag bit 0 and a font reference to a Font with an embedded
    // font among its page's resources: that Font (bits 2 and 3 clear italic
    // and bold); else the face of the style's first font, by name.
    bool FillBlockContent(CQuirLayoutContext* layout, ostral::BlockContentItem* content) override;
    void CopyAttributes(const CQuirReflowItem* item) override;
    // The Font of the font reference when it has an embedded font, found
    // through the page context; null otherwise.
    const CQuirFont* EmbeddedFontOf(CQuirPageContext* pages) const;

    int32_t pageId = 0;
    int32_t fontReference = 0;
    int32_t drawParamReference = 0;
    double fontSize = 0;  // points
    float scale = 1.0f;
    CWideString text;
    int32_t pieceType = 0;
};

class CQuirPictureItem final : public CQuirReflowItem {
public:
    // Unit and resource IDs and the bounds (within the clip box) of the graphic.
    CQuirPictureItem(CQuirPageObject* object, int32_t pageId);
    int32_t GetKind() const override;
    int32_t GetLength() const override;
    bool FillBlockContent(CQuirLayoutContext* layout, ostral::BlockContentItem* content) override;

    int32_t pageId = 0;
    int32_t unitId = 0;
    int32_t resourceId = 0;
    double bounds[4] = {};  // x0, y0, x1, y1 in document units
};

// The common base of the two groups: owns its children.
class CQuirListItem : public CQuirReflowItem {
public:
    explicit CQuirListItem(const CQuirReflowItemList& items);
    ~CQuirListItem() override;
    CQuirListItem(const CQuirListItem&) = delete;
    CQuirListItem& operator=(const CQuirListItem&) = delete;
    int32_t GetLength() const override;
    void Flatten(CQuirReflowItemList& items) override;

    CQuirReflowItemList children;
};

class CQuirFlagGroupItem final : public CQuirListItem {
public:
    CQuirFlagGroupItem(const CQuirReflowItemList& items, uint8_t groupFlag);
    int32_t GetKind() const override;

    uint8_t groupFlag;
};

class CQuirIntGroupItem final : public CQuirListItem {
public:
    CQuirIntGroupItem(const CQuirReflowItemList& items, int32_t groupValue);
    int32_t GetKind() const override;

    int32_t groupValue;
};

class CQuirRubyItem final : public CQuirReflowItem {
public:
    // alignment 0 centre, 1 left, 2 right, 3 distribute letters, 4 distribute spaces.
    CQuirRubyItem(int32_t alignment, const CQuirReflowItemList& base, const CQuirReflowItemList& annotation,
                  int32_t position);
    ~CQuirRubyItem() override;
    CQuirRubyItem(const CQuirRubyItem&) = delete;
    CQuirRubyItem& operator=(const CQuirRubyItem&) = delete;
    int32_t GetKind() const override;
    int32_t GetLength() const override;
    void Flatten(CQuirReflowItemList& items) override;

    CQuirReflowItemList base;
    CQuirReflowItemList annotation;
    int32_t rubyAlignment;
    int32_t position;
};

// Deletes every item of the list and empties it.
void DestroyReflowItems(CQuirReflowItemList& items);
// The characters of the items (GetLength summed).
int32_t CountReflowCharacters(const CQuirReflowItemList& items);
// The text of the items flattened: text pieces, U+FFFC per picture, a line
// feed per line break.
CWideString ReflowItemsText(const CQuirReflowItemList& items);

// Text units only: page, font and draw parameter references, the size
// scaled by the text matrix's first column, and the scale.
void FillTextPieceFromUnit(int32_t pageId, CQuirPageObject* object, CQuirTextPiece& piece);
// Text units become text pieces (one per unit, or per unit after the chunks
// of a line are merged), pictures and media picture items; other graphics
// are skipped. `characterMap`, when given, receives three values per
// character (unit ID, chunk, index) and one entry per picture. 0, or 8.
int32_t BuildItemsFromGraphics(const std::vector<CQuirPageObject*>& objects,
                               const std::vector<CQuirPieceStyle*>& styles, int32_t pageId, bool merged,
                               bool parenthesise, CQuirReflowItemList& items,
                               std::vector<int32_t>* characterMap);
// The plain text of a composite object on a page.
int32_t GetObjectText(CQuirPageContext* page, int32_t pageId, int32_t objectId, CWideString& text);
