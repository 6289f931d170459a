// The reflow items: kinds, lengths, merging, flattening and the block layout
// feed, and the building of items from the graphic units of a page.
#include "reflow/ReflowItems.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "fonts/FontCache.h"
#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "ostral/ContentItems.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/PageContext.h"
#include "text/TextExtraction.h"
#include "text/TextRuns.h"
#include "zem/ZemResult.h"

// Implements the items a reflowed paragraph is made of, and builds them from a page's graphic
// units. BuildItemsFromGraphics queues consecutive text units, turns each queue into text pieces
// when a picture or the end of the input is reached, and adds a picture item for each picture
// unit. Layout later asks an item for its block content; a text piece finds its embedded font
// there only if LoadPageResources has run first. Groups and ruby items own the items they hold,
// while Flatten hands out borrowed pointers to them. Lengths, flattened text and the optional
// character map all count in characters.
CQuirReflowItem::CQuirReflowItem() = default;
CQuirReflowItem::~CQuirReflowItem() = default;
int32_t CQuirReflowItem::GetKind() const { return QUIR_REFLOW_PLAIN; }
int32_t CQuirReflowItem::GetPieceType() const { return 0; }
bool CQuirReflowItem::MergeWith(CQuirReflowItem*) { return false; }
int32_t CQuirReflowItem::GetLength() const { return 0; }
bool CQuirReflowItem::IsContent() const { return true; }
bool CQuirReflowItem::AppendLineFeed() { return false; }
void CQuirReflowItem::LoadPageResources(CQuirPageContext*) {}
// Line breaks, page breaks, groups and ruby items inherit this refusal; only text pieces and
// pictures fill a block.
bool CQuirReflowItem::FillBlockContent(CQuirLayoutContext*, ostral::BlockContentItem*) { return false; }
// Copies the style pointer alone; placement, alignment and the other base fields keep their
// values, and a null item changes nothing.
void CQuirReflowItem::CopyAttributes(const CQuirReflowItem* item)
{
    if (item)
        style = item->style;
}
// A plain item flattens to itself. The list receives a borrowed pointer, so it must not be passed
// to DestroyReflowItems while the item still has its owner.
void CQuirReflowItem::Flatten(CQuirReflowItemList& items) { items.push_back(this); }

CQuirLineBreakItem::CQuirLineBreakItem(uint8_t lineFlag) { flag = lineFlag; }
int32_t CQuirLineBreakItem::GetKind() const { return QUIR_REFLOW_LINE_BREAK; }
int32_t CQuirLineBreakItem::GetLength() const { return 1; }

CQuirPageBreakItem::CQuirPageBreakItem() = default;
// GetLength is not overridden, so a page break counts as 0 characters, whereas a line break counts
// as 1.
int32_t CQuirPageBreakItem::GetKind() const { return QUIR_REFLOW_PAGE_BREAK; }

CQuirTextPiece::CQuirTextPiece(const CWideString& pieceText, uint8_t pieceFlag, int32_t type)
    : text(pieceText), pieceType(type)
{
    flag = pieceFlag;
}
int32_t CQuirTextPiece::GetKind() const { return QUIR_REFLOW_TEXT; }
int32_t CQuirTextPiece::GetPieceType() const { return pieceType; }
int32_t CQuirTextPiece::GetLength() const { return int32_t(text.GetLength()); }

// The other item is neither emptied nor deleted, so its owner must still remove it from the list.
// This piece keeps its own page, font reference and size for the joined text. Styles A and null
// merge under A; styles A and B are refused.
bool CQuirTextPiece::MergeWith(CQuirReflowItem* item)
{
    // The kind test comes before the static_cast below, and a piece is never merged into itself,
    // which would double its text.
    if (!item || item == this || item->GetKind() != QUIR_REFLOW_TEXT)
        return false;
    if (style && item->style && style != item->style)
        return false;
    text.AppendString(static_cast<CQuirTextPiece*>(item)->text);
    if (!style)
        style = item->style;
    return true;
}

bool CQuirTextPiece::AppendLineFeed()
{
    text += u"\n";
    return true;
}

// Takes over where the text came from and how it was set, but not the text or the piece type. An
// item of another kind passes on its style only.
void CQuirTextPiece::CopyAttributes(const CQuirReflowItem* item)
{
    CQuirReflowItem::CopyAttributes(item);
    if (!item || item->GetKind() != QUIR_REFLOW_TEXT)
        return;
    const auto* other = static_cast<const CQuirTextPiece*>(item);
    pageId = other->pageId;
    fontReference = other->fontReference;
    drawParamReference = other->drawParamReference;
    fontSize = other->fontSize;
    scale = other->scale;
}

namespace {

// Font 0 of a style, or null.
const CQuirStyleFont* FirstStyleFont(const CQuirPieceStyle* style)
{
    return style && !style->Font.empty() ? style->Font.front().get() : nullptr;
}

// The pointer returned for a named font belongs to the style's font, so it holds only while that
// font keeps its name. A style without a font, or with an unnamed one, falls back to the default
// face.
const char16_t* FaceOfStyle(const CQuirPieceStyle* style)
{
    const CQuirStyleFont* font = FirstStyleFont(style);
    if (font && !font->Name.IsEmpty())
        return font->Name.GetText();
    return DefaultFaceForCharset(134);
}

}  // namespace

// Loads to level 2, the same level EmbeddedFontOf demands. Run it before layout; otherwise the
// piece is laid out by face name instead of its embedded font.
void CQuirTextPiece::LoadPageResources(CQuirPageContext* page)
{
    if (CQuirPage* loaded = page ? page->FindPage(pageId) : nullptr)
        loaded->EnsureLoaded(2);
}

const CQuirFont* CQuirTextPiece::EmbeddedFontOf(CQuirPageContext* pages) const
{
    if (!pages || fontReference == 0)
        return nullptr;
    // Only a page LoadPageResources bound: binding registers fonts with the
    // font cache, whose lock the layout holds.
    CQuirPage* page = pages->FindPage(pageId);
    if (!page || page->GetLoadLevel() < 2)
        return nullptr;
    // The reference may name a resource of another type, which the dynamic_cast turns into null; a
    // font without embedded data is treated the same way.
    const auto* font = dynamic_cast<const CQuirFont*>(pages->FindResource(page, fontReference));
    return font && font->EmbeddedFont ? font : nullptr;
}

// Sets up the named face of the style first, then replaces it when an embedded font may be used.
// Empty text feeds no block.
bool CQuirTextPiece::FillBlockContent(CQuirLayoutContext* layout, ostral::BlockContentItem* content)
{
    if (!content || text.IsEmpty())
        return false;
    content->kind = ostral::kContentText;
    content->text = text.GetText();
    content->textLength = GetLength();
    const CQuirStyleFont* font = FirstStyleFont(style);
    // fontSource and fontName change together: 0 goes with a face name, 2 with a CQuirFont
    // pointer. Setting one without the other would make the pointer be read as the wrong type.
    content->fontSource = 0;
    content->fontName = FaceOfStyle(style);
    content->fontParam1 = font && font->Style == 1 ? 2 : 1;
    content->fontParam2 = font && font->Weight == 1 ? 2 : 1;
    // Without a style table the flags are -1, so every bit is set: the embedded font is used if
    // there is one, and italic and bold are both cleared for it.
    const int32_t flags = layout && layout->Styles ? layout->Styles->TextFlags : -1;
    if (const CQuirFont* embedded = (flags & 1) && layout ? EmbeddedFontOf(layout->Pages) : nullptr) {
        // Measured in the face drawing selects (FlowDrawing.cpp).
        content->fontSource = 2;
        content->fontName = embedded;
        if (flags & 4)
            content->fontParam1 = 1;
        if (flags & 8)
            content->fontParam2 = 1;
    }
    // The piece's own size wins, then the style font's, then 10 points. A piece with size 0 whose
    // style font is 12 is laid out at 12 points, converted to device units when there is a layout.
    double size = fontSize > 0 ? fontSize : (font && font->Size > 0 ? font->Size : 10.0);
    content->fontSize = layout ? PointsToDevice(layout, size) : size;
    content->subscript = verticalKind == 15;
    content->superscript = verticalKind == 14;
    return true;
}

CQuirPictureItem::CQuirPictureItem(CQuirPageObject* object, int32_t page) : pageId(page)
{
    if (!object)
        return;
    unitId = object->ID;
    resourceId = object->BaseRef;
    // The stored boundary is not read back: the box comes from the unit's
    // bounds under the object's CTM.
    const CGeoRect& box = GetPageObjectBoundary(*object);
    const double edges[4] = {box.left, box.top, box.right, box.bottom};
    // A hostile CTM leaves the picture without a box rather than one the
    // layout cannot place.
    for (double edge : edges)
        if (!std::isfinite(edge) || std::fabs(edge) > 1e9)
            return;
    // Reached only when all four edges pass, so the bounds are either the complete box or all
    // zero. The unit and resource IDs are set in both cases.
    std::copy(edges, edges + 4, bounds);
}
int32_t CQuirPictureItem::GetKind() const { return QUIR_REFLOW_PICTURE; }
int32_t CQuirPictureItem::GetLength() const { return 1; }

// Font values come from the style's first font, or from the layout's current style when there is
// none; with neither, the font fields of the content are left as they were.
bool CQuirPictureItem::FillBlockContent(CQuirLayoutContext* layout, ostral::BlockContentItem* content)
{
    if (!content)
        return false;
    content->kind = ostral::kContentBox;
    const CQuirStyleFont* font = FirstStyleFont(style);
    content->fontSource = 0;
    if (font) {
        content->fontName = FaceOfStyle(style);
        content->fontSize = font->Size;
        content->fontParam1 = font->Style == 1 ? 2 : 1;
        content->fontParam2 = font->Weight == 1 ? 2 : 1;
    } else if (layout) {
        content->fontName = layout->CurrentStyle.faceName.GetText();
        content->fontSize = layout->CurrentStyle.size;
        content->fontParam1 = layout->CurrentStyle.italic;
        content->fontParam2 = layout->CurrentStyle.bold;
    }
    if (style && style->Margin) {
        const CQuirMargin& m = *style->Margin;
        const double margins[4] = {m.Left, m.Top, m.Right, m.Bottom};
        // Margins that are zero or negative become 0, as do all margins when there is no layout to
        // convert them.
        for (int i = 0; i < 4; ++i)
            content->boxMargins[i] = margins[i] > 0 && layout ? UnitsToDevice(layout, margins[i]) : 0.0;
    }
    // Without a layout the box stays in document units.
    for (int i = 0; i < 4; ++i)
        content->boxRect[i] = layout ? UnitsToDevice(layout, bounds[i]) : bounds[i];
    return true;
}

// Only the pointers are copied, but the destructor deletes the items. The caller must therefore
// give up its own list without destroying it, or the items are deleted twice.
CQuirListItem::CQuirListItem(const CQuirReflowItemList& items) : children(items) {}
CQuirListItem::~CQuirListItem() { DestroyReflowItems(children); }
int32_t CQuirListItem::GetLength() const { return CountReflowCharacters(children); }
// Appends the children themselves, not the group. They remain owned by the group and are valid
// only as long as it lives.
void CQuirListItem::Flatten(CQuirReflowItemList& items) { items.insert(items.end(), children.begin(), children.end()); }

CQuirFlagGroupItem::CQuirFlagGroupItem(const CQuirReflowItemList& items, uint8_t flagOfGroup)
    : CQuirListItem(items), groupFlag(flagOfGroup)
{
}
int32_t CQuirFlagGroupItem::GetKind() const { return QUIR_REFLOW_FLAG_GROUP; }

CQuirIntGroupItem::CQuirIntGroupItem(const CQuirReflowItemList& items, int32_t valueOfGroup)
    : CQuirListItem(items), groupValue(valueOfGroup)
{
}
int32_t CQuirIntGroupItem::GetKind() const { return QUIR_REFLOW_INT_GROUP; }

CQuirRubyItem::CQuirRubyItem(int32_t alignment, const CQuirReflowItemList& baseItems,
                             const CQuirReflowItemList& annotationItems, int32_t rubyPosition)
    : base(baseItems), annotation(annotationItems), rubyAlignment(alignment), position(rubyPosition)
{
}
// Both lists are deleted here, so an item may stand in only one of them.
CQuirRubyItem::~CQuirRubyItem()
{
    DestroyReflowItems(base);
    DestroyReflowItems(annotation);
}
int32_t CQuirRubyItem::GetKind() const { return QUIR_REFLOW_RUBY; }
int32_t CQuirRubyItem::GetLength() const { return CountReflowCharacters(base) + CountReflowCharacters(annotation); }
// Base text comes first and the annotation after it, so flattened text reads the base followed by
// its ruby.
void CQuirRubyItem::Flatten(CQuirReflowItemList& items)
{
    items.insert(items.end(), base.begin(), base.end());
    items.insert(items.end(), annotation.begin(), annotation.end());
}

// Null entries are allowed. Clearing the list keeps the deleted pointers from being used or
// deleted again.
void DestroyReflowItems(CQuirReflowItemList& items)
{
    for (CQuirReflowItem* item : items)
        delete item;
    items.clear();
}

int32_t CountReflowCharacters(const CQuirReflowItemList& items)
{
    // Summed in 64 bits and capped at INT32_MAX, so two items of 1,500,000,000 characters give
    // 2,147,483,647 instead of overflowing. Null entries count as 0.
    int64_t count = 0;
    for (const CQuirReflowItem* item : items)
        count += item ? item->GetLength() : 0;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

CWideString ReflowItemsText(const CQuirReflowItemList& items)
{
    CWideString text;
    CQuirReflowItemList flat;
    for (CQuirReflowItem* item : items)
        if (item)
            item->Flatten(flat);
    // A picture and a line break each add the single character that GetLength counts for them;
    // page breaks add nothing.
    for (const CQuirReflowItem* item : flat) {
        if (item->GetKind() == QUIR_REFLOW_TEXT)
            text.AppendString(static_cast<const CQuirTextPiece*>(item)->text);
        else if (item->GetKind() == QUIR_REFLOW_PICTURE)
            text += u'\xfffc';
        else if (item->GetKind() == QUIR_REFLOW_LINE_BREAK)
            text += u'\n';
    }
    return text;
}

// Leaves the piece untouched when the object is null or its unit is not text. Neither the text nor
// the style is set here; AppendPiece supplies those.
void FillTextPieceFromUnit(int32_t pageId, CQuirPageObject* object, CQuirTextPiece& piece)
{
    auto* unit = object ? dynamic_cast<CQuirTextUnit*>(object->Unit) : nullptr;
    if (!unit)
        return;
    piece.pageId = pageId;
    piece.fontReference = unit->Font;
    piece.drawParamReference = object->DrawParam;
    const double a = object->CTM.a, b = object->CTM.b;
    // The length of the matrix's first column is used so that rotation does not alter the size:
    // size 10 with a = 0 and b = 2 gives 20.
    piece.fontSize = unit->Size * std::sqrt(a * a + b * b);
    piece.scale = static_cast<float>(unit->HScale);
}

namespace {

bool IsPictureKind(int32_t kind)
{
    return kind == 15 || kind == 16 || kind == 17 || kind == 18 || kind == 22;
}

// One text unit of a pending run with its style and, in merged mode, the
// number of chunks kept once its runs were added.
struct PendingUnit {
    CQuirPageObject* object;
    CQuirPieceStyle* style;
    // A running total over the whole run, not the unit's own count.
    size_t chunksKept = 0;
};

// Makes one piece and hands it to the list. If the list cannot grow, the piece is deleted here,
// since nothing else owns it yet.
bool AppendPiece(CQuirReflowItemList& out, const CWideString& text, int32_t pageId, const PendingUnit& unit)
{
    auto* piece = new (std::nothrow) CQuirTextPiece(text, 0, 0);
    if (!piece)
        return false;
    FillTextPieceFromUnit(pageId, unit.object, *piece);
    piece->style = unit.style;
    try {
        out.push_back(piece);
    } catch (const std::bad_alloc&) {
        delete piece;
        return false;
    }
    return true;
}

// Adds one triple per character: unit 7, chunk 0 and a count of 2 append 7,0,0 and 7,0,1. Does
// nothing without a map.
void MapCharacters(std::vector<int32_t>* map, int32_t unitId, int32_t chunk, int32_t count)
{
    if (!map)
        return;
    for (int32_t i = 0; i < count; ++i)
        map->insert(map->end(), {unitId, chunk, i});
}

int32_t FlushPlain(std::vector<PendingUnit>& run, int32_t pageId, CQuirReflowItemList& out,
                   std::vector<int32_t>* map)
{
    for (const PendingUnit& unit : run) {
        // The cast relies on BuildItemsFromGraphics queuing only objects whose unit is of kind 12.
        auto& text = static_cast<CQuirTextUnit&>(*unit.object->Unit);
        EnsureTextRuns(text, nullptr);
        CWideString joined;
        for (const TextRun* r = text.FirstRun.get(); r; r = r->next.get()) {
            joined.AppendString(CWideString(r->text.c_str()));
            MapCharacters(map, unit.object->ID, 0, static_cast<int32_t>(r->text.size()));
        }
        if (!joined.IsEmpty() && !AppendPiece(out, joined, pageId, unit))
            return ZEM_E_NO_MEMORY;
    }
    return ZEM_OK;
}

// Works in two passes. The first gathers the chunks of all units, the second cuts them back into
// one piece per unit. Pieces cannot be made earlier, because a chunk may still change the one
// before it, even when that belongs to the previous unit.
int32_t FlushMerged(std::vector<PendingUnit>& run, int32_t pageId, CQuirReflowItemList& out,
                    std::vector<int32_t>* map)
{
    std::vector<std::unique_ptr<CTextChunk>> kept;
    for (PendingUnit& unit : run) {
        auto& text = static_cast<CQuirTextUnit&>(*unit.object->Unit);
        EnsureTextRuns(text, nullptr);
        const CFloatMatrix& m = unit.object->CTM;
        const float transform[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        for (TextRun* r = text.FirstRun.get(); r; r = r->next.get()) {
            auto chunk = std::unique_ptr<CTextChunk>(new (std::nothrow) CTextChunk());
            if (!chunk)
                return ZEM_E_NO_MEMORY;
            MakeChunk(r, *chunk, transform, text.ReadDirection);
            // Each new chunk is compared with the last one kept. On another line the pair goes to
            // JoinHyphen, along with the chunk before them if there is one; on the same line a
            // repeat is dropped and anything else goes to InsertGap.
            if (!kept.empty()) {
                CTextChunk& previous = *kept.back();
                if (!SameLine(*chunk, previous)) {
                    JoinHyphen(chunk.get(), previous, kept.size() > 1 ? kept[kept.size() - 2].get() : nullptr);
                } else if (IsRepeat(previous, *chunk)) {
                    continue;
                } else {
                    InsertGap(previous, *chunk);
                }
            }
            kept.push_back(std::move(chunk));
        }
        unit.chunksKept = kept.size();
    }
    size_t from = 0;
    for (const PendingUnit& unit : run) {
        // The unit added no chunks, for instance because all were repeats. With totals of 3, 3 and
        // 5, the first unit takes chunks 0 to 2, the second is skipped and the third takes 3 and
        // 4.
        if (unit.chunksKept <= from)
            continue;
        CWideString joined;
        for (size_t i = from; i < unit.chunksKept; ++i) {
            joined.AppendString(kept[i]->text);
            // Counted from the chunk's final text, after joining and gap handling, so the map
            // matches the characters of the piece. Chunk numbers restart at 0 for each unit.
            MapCharacters(map, unit.object->ID, static_cast<int32_t>(i - from),
                          static_cast<int32_t>(kept[i]->text.GetLength()));
        }
        from = unit.chunksKept;
        if (!joined.IsEmpty() && !AppendPiece(out, joined, pageId, unit))
            return ZEM_E_NO_MEMORY;
    }
    return ZEM_OK;
}

// Turns the queued units into pieces and empties the queue, also on failure. Pieces added before a
// failure stay in the list.
int32_t FlushRun(std::vector<PendingUnit>& run, int32_t pageId, bool merged, bool parenthesise,
                 CQuirReflowItemList& out, std::vector<int32_t>* map)
{
    if (run.empty())
        return ZEM_OK;
    const size_t first = out.size();
    const size_t firstMapped = map ? map->size() : 0;
    int32_t result = merged ? FlushMerged(run, pageId, out, map) : FlushPlain(run, pageId, out, map);
    run.clear();
    // A run of empty units adds no piece, and then there is nothing at out[first] to put a bracket
    // on.
    if (result != ZEM_OK || !parenthesise || out.size() == first)
        return result;
    // Everything added since `first` came from AppendPiece, so both casts meet text pieces. A
    // single piece receives both brackets.
    auto& opening = static_cast<CQuirTextPiece&>(*out[first]);
    opening.text = CWideString(u"(") + opening.text;
    static_cast<CQuirTextPiece&>(*out.back()).text += u")";
    // Each bracket needs a triple too, and borrows that of the character beside it. For "ab" of
    // unit 7 the indexes 0,1 become 0,0,1,1, matching "(ab)". The triples are copied out first
    // because inserting into the vector can invalidate iterators into it.
    if (map && map->size() > firstMapped) {
        const std::vector<int32_t> front(map->begin() + static_cast<std::ptrdiff_t>(firstMapped),
                                         map->begin() + static_cast<std::ptrdiff_t>(firstMapped) + 3);
        const std::vector<int32_t> back(map->end() - 3, map->end());
        map->insert(map->begin() + static_cast<std::ptrdiff_t>(firstMapped), front.begin(), front.end());
        map->insert(map->end(), back.begin(), back.end());
    }
    return ZEM_OK;
}

}  // namespace

int32_t BuildItemsFromGraphics(const std::vector<CQuirPageObject*>& objects,
                               const std::vector<CQuirPieceStyle*>& styles, int32_t pageId, bool merged,
                               bool parenthesise, CQuirReflowItemList& items, std::vector<int32_t>* characterMap)
{
    try {
        std::vector<PendingUnit> run;
        for (size_t i = 0; i < objects.size(); ++i) {
            CQuirPageObject* object = objects[i];
            // The styles run parallel to the objects; objects beyond the end of a shorter list get
            // no style.
            CQuirPieceStyle* style = i < styles.size() ? styles[i] : nullptr;
            if (!object || !object->Unit)
                continue;
            const int32_t kind = object->Unit->GetResourceType();
            if (kind == 12) {
                run.push_back({object, style});
            } else if (IsPictureKind(kind)) {
                // Pending text is written before the picture, which keeps the order of the
                // objects. It also means each stretch of text between pictures gets its own
                // brackets. Units of other kinds are skipped without ending the run.
                if (int32_t result = FlushRun(run, pageId, merged, parenthesise, items, characterMap))
                    return result;
                auto picture = std::unique_ptr<CQuirPictureItem>(new (std::nothrow) CQuirPictureItem(object, pageId));
                if (!picture)
                    return ZEM_E_NO_MEMORY;
                picture->style = style;
                items.push_back(picture.get());
                // Released only after push_back has succeeded; if it throws, the picture is still
                // deleted.
                picture.release();
                if (characterMap)
                    characterMap->insert(characterMap->end(), {object->ID, 0, 0});
            }
        }
        // Writes the text queued after the last picture, or all of it when there was none.
        return FlushRun(run, pageId, merged, parenthesise, items, characterMap);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
}
