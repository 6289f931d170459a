// Reflow items of pieces, markers, ruby groups and fragments, and the
// paragraph as a story unit.
#include "parts/StructureItems.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <new>

#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/PageAccessScope.h"
#include "reflow/StyleSheet.h"
#include "schema/Diagnostics.h"
#include "zem/ZemResult.h"

namespace {

// Builds reflow items from the page objects that structure children name by ID. EmitFragmentItems
// takes a fragment's children through EmitAndCount to EmitChildItems, which hands each to the
// emitter for its type; pieces and ruby groups resolve their references on the page and build
// through BuildWithPositions. GetItemPosition and FindItemIndex run the same emission into a
// throwaway list to obtain position records. EmittedCount ties a child to its share of the item
// list, so EndFragmentParagraph has to come after the emission that sets it.
CQuirPieceStyle* StyleByID(CQuirStyleTable* styles, int32_t id)
{
    return styles && id > 0 ? FindListItemByID(id, styles) : nullptr;
}

// `any` tells whether the box holds a rectangle yet. The first one is copied, not merged, because
// a zeroed box would stretch the union to the origin: 10,20,30,40 merged into zeros would give
// 0,0,30,40.
void UniteBox(double box[4], bool& any, const CGeoRect& r)
{
    if (!any) {
        box[0] = r.left;
        box[1] = r.top;
        box[2] = r.right;
        box[3] = r.bottom;
        any = true;
        return;
    }
    box[0] = std::min(box[0], r.left);
    box[1] = std::min(box[1], r.top);
    box[2] = std::max(box[2], r.right);
    box[3] = std::max(box[3], r.bottom);
}

CQuirContent* PageContentOf(CQuirPage& page)
{
    if (page.EnsureLoaded(2) != 0 || !page.GetPart())
        return nullptr;
    return page.GetPart()->Content.get();
}

// A whole level is compared before the lists below it. If A holds a nested block 7 and its later
// sibling B is also 7, B is returned, since A's list is still waiting.
CQuirPageBlock* FindBlockIn(const QuirList<CQuirPageBlock>& blocks, int32_t id)
{
    // Iterative: nesting depth comes from the file.
    std::vector<const QuirList<CQuirPageBlock>*> pending{&blocks};
    while (!pending.empty()) {
        const QuirList<CQuirPageBlock>* list = pending.back();
        pending.pop_back();
        for (const auto& block : *list) {
            if (block->ID == id)
                return block.get();
            pending.push_back(&block->PageBlock);
        }
    }
    return nullptr;
}

CQuirPageBlock* FindPageBlock(CQuirPage& page, int32_t id)
{
    CQuirContent* content = PageContentOf(page);
    if (!content)
        return nullptr;
    for (const auto& layer : content->Layer)
        if (CQuirPageBlock* block = FindBlockIn(layer->PageBlock, id))
            return block;
    return nullptr;
}

CQuirPageObject* PageObjectByID(CQuirPage& page, int32_t id)
{
    return dynamic_cast<CQuirPageObject*>(page.GetObjectByID(id));
}

// The objects of a reference list found on the page, each with its entry's
// style (or `fallback`), united into `box`.
void ResolveReferences(const CQuirReferenceObjList& list, CQuirPage& page, CQuirStyleTable* styles,
                       CQuirPieceStyle* fallback, std::vector<CQuirPageObject*>& objects,
                       std::vector<CQuirPieceStyle*>& objectStyles, double box[4], bool& any)
{
    for (const auto& entry : list.ReferenceObj) {
        CQuirPieceStyle* style = StyleByID(styles, entry->StyleID);
        if (!style)
            style = fallback;
        for (int32_t id : entry->RefIDList) {
            CQuirPageObject* object = PageObjectByID(page, id);
            if (!object)
                continue;
            objects.push_back(object);
            objectStyles.push_back(style);
            UniteBox(box, any, object->Boundary);
        }
    }
}

// Builds items from objects and appends their positions: the character map
// has one record per character (per picture), so an item's record is the
// one of its first character.
int32_t BuildWithPositions(const std::vector<CQuirPageObject*>& objects, const std::vector<CQuirPieceStyle*>& styles,
                           int32_t pageId, int32_t mode, bool parenthesise, CQuirReflowItemList& out,
                           std::vector<QuirItemPosition>* positions)
{
    std::vector<int32_t> map;
    const size_t first = out.size();
    int32_t result = BuildItemsFromGraphics(objects, styles, pageId, mode == 1, parenthesise, out,
                                            positions ? &map : nullptr);
    if (result != ZEM_OK || !positions)
        return result;
    size_t character = 0;
    for (size_t i = first; i < out.size(); ++i) {
        QuirItemPosition record;
        // Items of 3 and 2 characters take their records at characters 0 and 3, that is map
        // entries 0-2 and 9-11. When the map is too short the default record is pushed, which
        // keeps one record per item.
        if (3 * character + 2 < map.size())
            record = {map[3 * character], map[3 * character + 1], map[3 * character + 2]};
        positions->push_back(record);
        character += static_cast<size_t>(std::max(out[i]->GetLength(), 0));
    }
    return ZEM_OK;
}

void SetPieceAttributes(const CQuirPiece& piece, CQuirReflowItem& item)
{
    item.verticalKind = piece.Type;
    item.placement = piece.GetWrapping();
    item.layoutValue = piece.GetAscent();
    item.alignment = piece.Align;
}

void EmitPieceItems(CQuirPiece& piece, CQuirReflowItemList& items, int32_t mode, CQuirPage* page, int32_t flag,
                    std::vector<QuirItemPosition>* positions, CQuirStyleTable* styles)
{
    const bool hasBlocks = piece.ReferenceBlockList && !piece.ReferenceBlockList->empty();
    const bool hasList = piece.ReferenceObjList && !piece.ReferenceObjList->ReferenceObj.empty();
    if (!piece.Visible || (!hasBlocks && !hasList) || !page)
        return;
    CQuirPieceStyle* style = StyleByID(styles, piece.StyleID);
    // Only the low byte is tested, so 0x100 alone, the merge bit that EmitFragmentItems reads,
    // does not load the content.
    if (flag & 0xff)
        page->GetContent();
    std::vector<CQuirPageObject*> objects;
    std::vector<CQuirPieceStyle*> objectStyles;
    std::fill(std::begin(piece.Box), std::end(piece.Box), 0.0);
    bool any = false;
    // The reference list wins when both kinds are present, and the block list is then ignored.
    if (hasList) {
        ResolveReferences(*piece.ReferenceObjList, *page, styles, style, objects, objectStyles, piece.Box, any);
    } else {
        for (int32_t id : *piece.ReferenceBlockList)
            if (const CQuirPageBlock* block = id > 0 ? FindPageBlock(*page, id) : nullptr)
                CollectBlockObjects(*block, objects, 0);
        objectStyles.assign(objects.size(), style);
        for (const CQuirPageObject* object : objects)
            UniteBox(piece.Box, any, object->Boundary);
    }
    if (objects.empty())
        return;
    // Built in a list of its own, so a failed build is destroyed without touching what earlier
    // children put in `items`, and grouping takes in this piece's items alone.
    CQuirReflowItemList built;
    std::vector<QuirItemPosition> builtPositions;
    if (BuildWithPositions(objects, objectStyles, page->GetPageID(), mode, piece.Type == 17, built,
                           positions ? &builtPositions : nullptr) != ZEM_OK) {
        DestroyReflowItems(built);
        return;
    }
    const CQuirAdvAttr* adv = piece.AdvAttr.get();
    if (adv && (adv->CombineLines || adv->HorizontalInVertical) && !built.empty()) {
        CQuirReflowItem* group = nullptr;
        if (adv->CombineLines)
            group = new (std::nothrow) CQuirIntGroupItem(built, adv->CombineLines->LineCount);
        else
            group = new (std::nothrow) CQuirFlagGroupItem(built, adv->HorizontalInVertical->FitLine);
        if (!group) {
            DestroyReflowItems(built);
            return;
        }
        group->style = style;
        // The group becomes the single entry, so the positions are cut to match: of three records
        // the first stays and stands for the group. When none were requested the vector stays
        // empty.
        built.assign(1, group);
        builtPositions.resize(std::min<size_t>(builtPositions.size(), 1));
    }
    // Attributes go on what enters the list, so a grouped piece sets them on the group and not on
    // the items inside it.
    for (CQuirReflowItem* item : built) {
        SetPieceAttributes(piece, *item);
        items.push_back(item);
    }
    if (positions)
        positions->insert(positions->end(), builtPositions.begin(), builtPositions.end());
}

void EmitRubyItems(CQuirRubyGroup& group, CQuirReflowItemList& items, int32_t mode, CQuirPage* page, int32_t flag,
                   std::vector<QuirItemPosition>* positions, CQuirStyleTable* styles)
{
    if (!page)
        return;
    for (const auto& ruby : group.Ruby) {
        std::vector<CQuirPageObject*> baseObjects, guideObjects;
        std::vector<CQuirPieceStyle*> baseStyles, guideStyles;
        double baseBox[4] = {}, guideBox[4] = {};
        bool anyBase = false, anyGuide = false;
        ResolveReferences(ruby->Base, *page, styles, nullptr, baseObjects, baseStyles, baseBox, anyBase);
        if (baseObjects.empty())
            continue;
        if (flag & 0xff)
            page->GetContent();
        CQuirReflowItemList base, guide;
        const int32_t pageId = page->GetPageID();
        if (BuildWithPositions(baseObjects, baseStyles, pageId, mode, false, base, positions) != ZEM_OK) {
            DestroyReflowItems(base);
            continue;
        }
        std::copy(baseBox, baseBox + 4, group.Box);
        ResolveReferences(ruby->GuideText, *page, styles, nullptr, guideObjects, guideStyles, guideBox, anyGuide);
        // guideBox is still all zeros when no guide object was found, so uniting it regardless
        // would pull the group's box to the origin.
        if (!guideObjects.empty()) {
            group.Box[0] = std::min(baseBox[0], guideBox[0]);
            group.Box[1] = std::min(baseBox[1], guideBox[1]);
            group.Box[2] = std::max(baseBox[2], guideBox[2]);
            group.Box[3] = std::max(baseBox[3], guideBox[3]);
            if (BuildWithPositions(guideObjects, guideStyles, pageId, mode, false, guide, positions) != ZEM_OK)
                DestroyReflowItems(guide);
        }
        auto* item = new (std::nothrow) CQuirRubyItem(group.Align, base, guide, group.Position);
        // With nothrow new a null result means the constructor never ran, so both lists still hold
        // their items and are destroyed here.
        if (!item) {
            DestroyReflowItems(base);
            DestroyReflowItems(guide);
            continue;
        }
        items.push_back(item);
    }
}

}  // namespace

// Appends borrowed pointers in the order VisitChildren gives them. The starting block is depth 0,
// so blocks down to depth 64 are read and one at 65 is skipped with all below it.
void CollectBlockObjects(const CQuirPageBlock& block, std::vector<CQuirPageObject*>& objects, int32_t depth)
{
    if (depth > 64)
        return;
    block.VisitChildren(
        [&](const CQuirPageObject& object) {
            if (object.Unit)
                objects.push_back(const_cast<CQuirPageObject*>(&object));
        },
        [&](const CQuirPageBlock& nested) { CollectBlockObjects(nested, objects, depth + 1); });
}

int32_t CheckPiece(CQuirPiece& piece, CQuirDiagnostics* diagnostics)
{
    const bool hasBlocks = piece.ReferenceBlockList && !piece.ReferenceBlockList->empty();
    const bool hasList = piece.ReferenceObjList && !piece.ReferenceObjList->ReferenceObj.empty();
    if (!hasBlocks && !hasList) {
        if (diagnostics)
            diagnostics->ReportErrorAt(1190, piece.Name ? piece.Name->GetText() : u"");
        return 1190;
    }
    if (piece.AdvAttr && piece.AdvAttr->CombineLines) {
        const int32_t count = piece.AdvAttr->CombineLines->LineCount;
        if (count != 2 && count != 3) {
            if (diagnostics)
                diagnostics->ReportError(1193, count);
            // The result stays ZEM_OK: a count of 5 is reported and removed, and EmitPieceItems
            // then turns to HorizontalInVertical or leaves the items ungrouped.
            piece.AdvAttr->CombineLines.reset();
        }
    }
    return ZEM_OK;
}

// 1192 means the marker was repaired in place and can still be emitted, ZEM_E_FAIL that its Type
// is unknown and nothing changed. Type 1 with Value -3 becomes 0, which emits no item; Type 3 with
// Value 7 becomes 1.
int32_t ValidateMarker(CQuirMarker& marker, CQuirDiagnostics* diagnostics)
{
    bool repaired = false;
    if (marker.Type == 1 || marker.Type == 2) {
        if (marker.Value < 0) {
            marker.Value = 0;
            repaired = true;
        }
    } else if (marker.Type >= 3 && marker.Type <= 5) {
        if (marker.Value != 0 && marker.Value != 1) {
            marker.Value = 1;
            repaired = true;
        }
    } else {
        return ZEM_E_FAIL;
    }
    if (!repaired)
        return ZEM_OK;
    if (diagnostics)
        diagnostics->ReportError(1192, 0);
    return 1192;
}

void EmitMarkerItems(CQuirMarker& marker, CQuirReflowItemList& items)
{
    marker.Emitted = false;
    // Declared outside the try so that the handler can free an item that was created but could not
    // be appended. If creation itself throws it is still null, and deleting null does nothing.
    CQuirReflowItem* item = nullptr;
    try {
        switch (marker.Type) {
        case 1:
            if (marker.Value > 0) {
                CWideString spaces;
                for (int32_t i = 0; i < std::min(marker.Value, kQuirMaxMarkerSpaces); ++i)
                    spaces += u' ';
                item = new CQuirTextPiece(spaces, 0, 0);
            }
            break;
        case 2:
            if (marker.Value > 0)
                item = new CQuirTextPiece(CWideString(u"\t"), 0, 0);
            break;
        case 3:
            item = new CQuirLineBreakItem(marker.Value == 0 ? 1 : 0);
            break;
        case 4:
            item = new CQuirTextPiece(CWideString(u"\n"), marker.Value == 0 ? 1 : 0, 1);
            break;
        case 5:
            item = new CQuirPageBreakItem();
            break;
        default:
            break;
        }
        if (!item)
            return;
        items.push_back(item);
    } catch (const std::bad_alloc&) {
        delete item;
        return;
    }
    marker.Emitted = true;
}

// The casts pick the emitter, and a child of another type emits nothing. A failed allocation ends
// this child alone: items already appended stay, and EmitAndCount still counts them.
void EmitChildItems(CQuirFragmentItem& child, CQuirReflowItemList& items, int32_t mode, CQuirPage* page,
                    int32_t flag, std::vector<QuirItemPosition>* positions, CQuirStyleTable* styles)
{
    try {
        if (auto* piece = dynamic_cast<CQuirPiece*>(&child)) {
            EmitPieceItems(*piece, items, mode, page, flag, positions, styles);
        } else if (auto* group = dynamic_cast<CQuirRubyGroup*>(&child)) {
            EmitRubyItems(*group, items, mode, page, flag, positions, styles);
        } else if (auto* marker = dynamic_cast<CQuirMarker*>(&child)) {
            // A marker's item comes from no page object, so it gets a default record, and only
            // when an item was really added.
            const size_t before = items.size();
            EmitMarkerItems(*marker, items);
            if (positions && items.size() > before)
                positions->push_back(QuirItemPosition{});
        }
    } catch (const std::bad_alloc&) {
    }
}

// Counts by comparing list sizes. The count is stored anew on each call, so an item added to it
// afterwards, such as the paragraph end, is no longer counted after another emission.
int32_t EmitAndCount(CQuirFragmentItem& child, CQuirReflowItemList& items, int32_t mode, CQuirPage* page,
                     int32_t flag, CQuirStyleTable* styles)
{
    const size_t before = items.size();
    EmitChildItems(child, items, mode, page, flag, nullptr, styles);
    child.EmittedCount = static_cast<int32_t>(items.size() - before);
    return child.EmittedCount;
}

namespace {

// Runs a real emission in mode 0, one piece per text unit, and keeps only the records.
// EmittedCount is left alone, but a piece's Box and a marker's Emitted are rewritten.
bool EmitPositions(CQuirFragmentItem& child, CQuirPage* page, int32_t flag, std::vector<QuirItemPosition>& positions,
                   CQuirStyleTable* styles)
{
    CQuirReflowItemList scratch;
    EmitChildItems(child, scratch, 0, page, flag, &positions, styles);
    DestroyReflowItems(scratch);
    return !positions.empty();
}

}  // namespace

bool GetItemPosition(CQuirFragmentItem& child, CQuirPage* page, int32_t flag, int32_t index,
                     QuirItemPosition* record, CQuirStyleTable* styles)
{
    std::vector<QuirItemPosition> positions;
    if (!record || !EmitPositions(child, page, flag, positions, styles))
        return false;
    // EmitPositions returned true, so the vector is not empty and size() - 1 cannot wrap. With 5
    // records, index 9 gives record 4 and index -2 gives record 0.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), positions.size() - 1);
    *record = positions[at];
    return true;
}

// An exact match wins. Failing that, the answer comes from the first run of records with the key's
// object ID: the one where `second` moves on after having matched, else the run's last. For key
// (7,2,5) over (7,0,0), (7,2,0), (7,3,0), `kept` goes 0, 1, 2 and the result is 2. When no record
// has the object ID the index is 0 and the result false.
bool FindItemIndex(CQuirFragmentItem& child, CQuirPage* page, int32_t flag, const QuirItemPosition& key,
                   int32_t* index, CQuirStyleTable* styles)
{
    std::vector<QuirItemPosition> positions;
    EmitPositions(child, page, flag, positions, styles);
    int32_t kept = 0;
    bool matchedFirst = false, matchedTwo = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        const QuirItemPosition& p = positions[i];
        const bool first = p.objectId == key.objectId;
        if (first && p.second == key.second && p.third == key.third) {
            if (index)
                *index = static_cast<int32_t>(i);
            return true;
        }
        if (!matchedFirst) {
            if (!first)
                continue;
            matchedFirst = true;
            kept = static_cast<int32_t>(i);
            matchedTwo = p.second == key.second;
            continue;
        }
        // The run of this object has ended; a later run with the same ID is not looked at, not
        // even for an exact match.
        if (!first)
            break;
        if (matchedTwo && p.second != key.second) {
            kept = static_cast<int32_t>(i);
            break;
        }
        kept = static_cast<int32_t>(i);
        matchedTwo = matchedTwo || p.second == key.second;
    }
    if (index)
        *index = kept;
    return matchedFirst;
}

// The lock is taken inside, and std::shared_mutex is not recursive, so the caller must not hold it
// already. It covers the fetch alone and is released by the time the page pointer is returned.
CQuirPage* GetFragmentPage(const CQuirParagraphFragment& fragment, CQuirDocument& document)
{
    const int32_t number = document.FindPageNumber(fragment.PageID);
    if (number <= 0)
        return nullptr;
    std::unique_lock<std::shared_mutex> lock(document.GetLock());
    CQuirPage* page = nullptr;
    return document.FetchPage(number, false, &page) == 0 ? page : nullptr;
}

int32_t CountFragmentItems(const CQuirParagraphFragment& fragment)
{
    int64_t count = 0;
    for (const auto& child : fragment.Items)
        count += child->EmittedCount;
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Bit 8 becomes the mode, and flag is passed on whole for its low byte: 0x101 merges text chunks
// and loads the content, 0x100 only merges.
void EmitFragmentItems(CQuirParagraphFragment& fragment, CQuirReflowItemList& items, CQuirPage* page, int32_t flag,
                       CQuirStyleTable* styles)
{
    const int32_t mode = (flag & 0x100) ? 1 : 0;
    for (const auto& child : fragment.Items)
        EmitAndCount(*child, items, mode, page, flag, styles);
}

void EndFragmentParagraph(CQuirParagraphFragment& fragment, CQuirReflowItemList& items)
{
    if (fragment.Items.empty())
        return;
    if (!items.empty()) {
        // This is the end of the whole list, so it can be an item of an earlier fragment when this
        // one emitted nothing.
        const CQuirReflowItem* last = items.back();
        if (last->GetKind() == QUIR_REFLOW_PAGE_BREAK)
            return;
        // Just pictures with placement 0 or 1 go without a paragraph end; one with another
        // placement still gets it.
        if (last->GetKind() == QUIR_REFLOW_PICTURE && (last->placement == 0 || last->placement == 1))
            return;
    }
    auto* end = new (std::nothrow) CQuirTextPiece(CWideString(u"\n"), 0, 1);
    if (!end)
        return;
    try {
        items.push_back(end);
    } catch (const std::bad_alloc&) {
        delete end;
        return;
    }
    // Counted only after the append succeeded, so that CountFragmentItems agrees with the list.
    fragment.Items.back()->EmittedCount += 1;
}
