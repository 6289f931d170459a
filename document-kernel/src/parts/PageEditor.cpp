/*
 * Changes one page in place: its objects, boxes, template list, actions, timeline, text and
 * content brought in from another page. The editor keeps no copy of the page; it reaches the owner
 * through Page() and works on the loaded part. A typical edit calls OpenForEdit, changes the layer
 * and block tree, drops stale lookups with NoteContentEdit, lowers the load level with
 * LimitLoadLevel(2) and sets m_modified. Objects are owned by their blocks, so moving one means
 * taking its unique_ptr out of one block and placing it in another.
 */
#include "parts/PageEditor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "base/RWLock.h"
#include "model/QuirActions.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/PageContent.h"
#include "parts/FileContext.h"
#include "parts/ContentTransform.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "parts/UnitRelease.h"
#include "model/ModelWriting.h"
#include "serializers/ActionWriters.h"
#include "serializers/ResourcePartWriter.h"
#include "serializers/TreeEnumerator.h"
#include "text/TextLayout.h"
#include "text/TextRuns.h"
#include "zem/ZemResult.h"

namespace {

constexpr int32_t kPageEditPermission = 5;

// Takes the object of `id` out of the blocks below `blocks`; null when none has it.
std::unique_ptr<CQuirPageObject> TakeFromBlocks(QuirList<CQuirPageBlock>& blocks, int32_t id)
{
    // The search goes depth first, a block's own objects before its nested blocks, and the first
    // match wins.
    for (auto& block : blocks) {
        if (!block)
            continue;
        for (size_t i = 0; i < block->PageObject.size(); ++i)
            if (block->PageObject[i] && block->PageObject[i]->ID == id)
                return block->TakeObjectAt(i);
        if (auto taken = TakeFromBlocks(block->PageBlock, id))
            return taken;
    }
    return nullptr;
}

// The object of `id` taken out of the page's content.
std::unique_ptr<CQuirPageObject> TakeFromContent(CQuirContent& content, int32_t id)
{
    // Ownership passes to the caller, and dropping the result destroys the object. The page's
    // lookups are not refreshed here, so a caller that keeps the removal follows it with
    // NoteContentEdit.
    for (auto& layer : content.Layer)
        if (layer)
            if (auto taken = TakeFromBlocks(layer->PageBlock, id))
                return taken;
    return nullptr;
}

// A new empty page block at the end of the layer.
CQuirPageBlock& AppendBlock(CQuirLayer& layer, CQuirFileContext* context)
{
    auto block = std::make_unique<CQuirPageBlock>();
    block->SetFileContext(context);
    block->Attach(&layer);
    // The move empties the local pointer, so the block is read back from the list for the return
    // value.
    layer.PageBlock.push_back(std::move(block));
    return *layer.PageBlock.back();
}

// A new layer of `type`, attached to the content, with one page block.
CQuirLayer* NewLayer(CQuirContent& content, int32_t type, size_t at)
{
    auto layer = std::make_unique<CQuirLayer>();
    layer->SetFileContext(content.GetFileContext());
    layer->Attach(&content);
    layer->Type.type = type;
    // The first block is made together with the layer, so a caller may use PageBlock.front() at
    // once, as Group does. The position must lie between 0 and the number of layers.
    AppendBlock(*layer, content.GetFileContext());
    CQuirLayer* made = layer.get();
    content.Layer.insert(content.Layer.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));
    return made;
}

// The block below `blocks` that holds `neighbour` directly, with its index.
CQuirPageBlock* BlockHolding(QuirList<CQuirPageBlock>& blocks, const IQuirObject* neighbour, size_t& index)
{
    for (auto& block : blocks) {
        if (!block)
            continue;
        // Both sides are compared as IQuirObject pointers, so identity decides and not the ID. The
        // index is written only when the neighbour is found.
        for (size_t i = 0; i < block->PageObject.size(); ++i)
            if (block->PageObject[i] && static_cast<IQuirObject*>(block->PageObject[i].get()) == neighbour) {
                index = i;
                return block.get();
            }
        if (CQuirPageBlock* inner = BlockHolding(block->PageBlock, neighbour, index))
            return inner;
    }
    return nullptr;
}

// Puts `object` into the block at object position `at`, keeping the block's
// document order when it has one (the object follows its neighbour there too).
void InsertIntoBlock(CQuirPageBlock& block, size_t at, std::unique_ptr<CQuirPageObject> object)
{
    // ChildOrder has one entry per child, with 0 standing for a page object. It is kept up only
    // when it agrees with both lists; an order that does not match is left untouched. An empty
    // block with an empty order counts as matching, so its first object starts the order.
    size_t objects = 0;
    for (uint8_t kind : block.ChildOrder)
        objects += kind == 0 ? 1 : 0;
    const bool ordered = objects == block.PageObject.size() &&
                         block.ChildOrder.size() == block.PageObject.size() + block.PageBlock.size();
    if (ordered) {
        // The new entry goes where the object now at that index stands, or at the end when there
        // is none. With the order 0, 1, 0 and at = 1, the second 0 is found at position 2 and the
        // order becomes 0, 1, 0, 0.
        size_t position = block.ChildOrder.size();
        size_t seen = 0;
        for (size_t i = 0; i < block.ChildOrder.size(); ++i)
            if (block.ChildOrder[i] == 0 && seen++ == at) {
                position = i;
                break;
            }
        block.ChildOrder.insert(block.ChildOrder.begin() + static_cast<std::ptrdiff_t>(position), 0);
    }
    object->Attach(&block);
    block.PageObject.insert(block.PageObject.begin() + static_cast<std::ptrdiff_t>(at), std::move(object));
}

// Chooses the layer (by index, else by type, made when missing) and places
// the object next to its neighbour there, else at the end of the layer.
int32_t PlaceInContent(CQuirPage& page, CQuirPagePart& part, int32_t layerIndex, int32_t layerType,
                       std::unique_ptr<CQuirPageObject> object, const IQuirObject* neighbour)
{
    // The object is taken by value, so the caller's pointer is empty afterwards whatever the
    // result. Callers that go on using the object keep its raw address from before the call.
    try {
        if (!part.Content) {
            part.Content = std::make_unique<CQuirContent>();
            part.Content->CQuirNode::Attach(&page);
        }
        CQuirContent& content = *part.Content;
        CQuirLayer* layer = nullptr;
        // An index of 0 or more decides alone and the type is then used only for a layer that has
        // to be made. With two layers and index 5, no layer is found and a new one of layerType is
        // added at the end. A negative index picks the first layer of the type.
        if (layerIndex >= 0) {
            if (static_cast<size_t>(layerIndex) < content.Layer.size())
                layer = content.Layer[static_cast<size_t>(layerIndex)].get();
        } else {
            for (auto& candidate : content.Layer)
                if (candidate && candidate->Type.type == layerType) {
                    layer = candidate.get();
                    break;
                }
        }
        if (!layer)
            layer = NewLayer(content, layerType, content.Layer.size());
        size_t index = 0;
        // The neighbour is looked for in the chosen layer only. If it lies in another layer, the
        // object goes to the end of the last block like one without a neighbour.
        if (CQuirPageBlock* block = neighbour ? BlockHolding(layer->PageBlock, neighbour, index) : nullptr) {
            InsertIntoBlock(*block, index + 1, std::move(object));
            return 0;
        }
        CQuirPageBlock& last = layer->PageBlock.empty() || !layer->PageBlock.back()
                                   ? AppendBlock(*layer, content.GetFileContext())
                                   : *layer->PageBlock.back();
        InsertIntoBlock(last, last.PageObject.size(), std::move(object));
        return 0;
    } catch (const std::bad_alloc&) {
        return 8;
    }
}

// Lookups over the page's objects are built again: its object index and
// its structure index.
void NoteContentEdit(CQuirPage& page)
{
    page.ForgetObjectIndex();
    if (CQuirPageStructureIndex* index = page.GetStructureIndex())
        index->MarkDirty();
}

// The page objects below a block of a composite unit's content in drawing
// order, with the draw parameter each inherits from its layer.
void CollectMembers(const CQuirPageBlock& block, int32_t layerDrawParam, std::vector<const CQuirPageObject*>& members,
                    std::vector<int32_t>& inherited)
{
    // The two vectors grow together, so inherited[i] belongs to members[i]. Nested blocks pass the
    // same layer value down. The member pointers are borrowed and hold only as long as the
    // composite unit's content does.
    block.VisitChildren(
        [&](const CQuirPageObject& object) {
            members.push_back(&object);
            inherited.push_back(layerDrawParam);
        },
        [&](const CQuirPageBlock& inner) { CollectMembers(inner, layerDrawParam, members, inherited); });
}

// A page object drawing a member as the composite's page object placed it.
std::unique_ptr<CQuirPageObject> CopyMember(const CQuirPageObject& member, int32_t inheritedDrawParam,
                                            const CQuirPageObject& composite)
{
    // The copy gets no ID here; Ungroup gives it a new one, so it does not share the member's.
    // Running out of memory gives null.
    std::unique_ptr<CQuirPageObject> copy(new (std::nothrow) CQuirPageObject());
    if (!copy)
        return nullptr;
    copy->BaseRef = member.BaseRef;
    // The nearest nonzero draw parameter wins. A member with 0 in a layer with 7 under a composite
    // with 3 gets 7; if the layer has 0 as well, it gets 3.
    copy->DrawParam = member.DrawParam != 0 ? member.DrawParam
                      : inheritedDrawParam != 0 ? inheritedDrawParam
                                                : composite.DrawParam;
    // The member's matrix places it in the unit and the composite's places the unit on the page.
    // Joined, they keep the copy where it was seen once the composite is gone.
    CFloatMatrix::Multiply(copy->CTM, composite.CTM, member.CTM);
    copy->Boundary = CGeoRect(0.0, 0.0, 0.0, 0.0);
    try {
        for (const auto& clips : member.Clips) {
            if (!clips)
                continue;
            auto held = std::make_unique<CQuirClips>();
            held->Attach(copy.get());
            held->Area = clips->Area;
            // Each clip area has its own matrix and needs the composite's placement as well, or it
            // would stay in the unit's coordinates while the object moves. The product goes to a
            // local first because area.CTM is also an input.
            for (CQuirClipArea& area : held->Area) {
                CFloatMatrix ctm;
                CFloatMatrix::Multiply(ctm, composite.CTM, area.CTM);
                area.CTM = ctm;
            }
            copy->Clips.push_back(std::move(held));
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy;
}

}  // namespace

CQuirPageEditor::CQuirPageEditor(CQuirNode* page) : CQuirPartAdapter(page) {}
CQuirPageEditor::~CQuirPageEditor() = default;

// The cast is unchecked, so the editor may only be made for a CQuirPage.
CQuirPage* CQuirPageEditor::Page() const { return static_cast<CQuirPage*>(GetOwner()); }

// The common start of an edit: permission first (51 when refused), then loading to level 2, whose
// error is passed on. The part is set only on success and may still be null then, so callers test
// it themselves.
int32_t CQuirPageEditor::OpenForEdit(CQuirPagePart*& part)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    part = page->GetPart();
    return 0;
}

void* CQuirPageEditor::CastTo(int32_t id)
{
    // A void pointer loses its type, so each result is cast to the exact interface the caller will
    // cast back to. Other IDs are passed on to the page.
    if (id == 127)
        return static_cast<IQuirPageEditor*>(this);
    if (id == 52)
        return static_cast<IQuirPage*>(Page());
    return Page()->CastTo(id);
}

int32_t CQuirPageEditor::SetBox(int32_t type, const QuirRect* box)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (type < 0 || type > 3 || !box)
        return 5;
    // SetArea takes all four boxes together, so the current ones are read first and only the one
    // asked for is replaced. Setting type 2 carries boxes 0, 1 and 3 over.
    QuirRect area[4];
    for (int32_t i = 0; i < 4; ++i)
        page->GetBox(i, &area[i]);
    area[type] = *box;
    RWLockScope hold(page->GetLock(), RWLockExclusive);
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part)
        return 8;
    // The part and the page's own area are given the same four boxes, so that both agree after the
    // call.
    for (int32_t i = 0; i < 4; ++i)
        PageAreaBox(part->Area, i) = CGeoRect(area[i].left, area[i].top, area[i].right, area[i].bottom);
    page->SetArea(area);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::RemovePageObject(int32_t id, bool releaseUnit)
{
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    if (!part || !part->Content)
        return 3005;
    std::unique_ptr<CQuirPageObject> taken = TakeFromContent(*part->Content, id);
    if (!taken)
        return 3005;
    // The unit ID is copied before the object is destroyed. The object goes first, so it no longer
    // refers to the unit when the release is tried.
    const int32_t unitId = taken->BaseRef;
    taken.reset();
    NoteContentEdit(*page);
    m_modified = true;
    // The object stays removed when its unit may not go.
    if (releaseUnit && ReleasePageUnit(*page, unitId) != 0)
        return 1;
    if (releaseUnit)
        page->LimitLoadLevel(2);
    return 0;
}

// Gives the object with its ID unchanged to the caller, which then owns it. A refused permission,
// a failed load, a page without content and an unknown ID all come back as null.
std::unique_ptr<CQuirPageObject> CQuirPageEditor::TakeObject(int32_t id)
{
    CQuirPagePart* part = nullptr;
    if (OpenForEdit(part) != 0 || !part || !part->Content)
        return nullptr;
    std::unique_ptr<CQuirPageObject> taken = TakeFromContent(*part->Content, id);
    if (taken) {
        NoteContentEdit(*Page());
        m_modified = true;
    }
    return taken;
}

int32_t CQuirPageEditor::AdoptObject(std::unique_ptr<CQuirPageObject>& object, int32_t layerType,
                                     const std::vector<CWideString>& partPaths)
{
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    CQuirResourceContainer* container = page->GetResourceContainer();
    if (!object || !part || !container)
        return 8;
    try {
        // Collects the paths that are neither on the page nor already collected. With a on the
        // page and a, b, b given, only b is loaded.
        std::vector<CWideString> missing;
        for (const CWideString& path : partPaths)
            if (std::find(part->PageRes.begin(), part->PageRes.end(), path) == part->PageRes.end() &&
                std::find(missing.begin(), missing.end(), path) == missing.end())
                missing.push_back(path);
        if (!missing.empty()) {
            // The parts are loaded before their paths are recorded, so a failed load leaves the
            // page's resource list as it was.
            if (int32_t result = LoadParts(container, &missing); result != 0)
                return result;
            part->PageRes.insert(part->PageRes.end(), missing.begin(), missing.end());
            m_modified = true;
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    // Tested before the object is moved, so a unit the page's resources do not have leaves the
    // object with the caller.
    if (!LookupResource(container, 0, object->BaseRef))
        return 3005;
    const int32_t id = object->ID;
    // The raw address outlives the move into the block, and the ID allows the object to be taken
    // out again on failure.
    CQuirPageObject* placed = object.get();
    object->Boundary = CGeoRect(0.0, 0.0, 0.0, 0.0);
    object->BoundaryValid = false;
    if (int32_t result = PlaceInContent(*page, *part, -1, layerType, std::move(object), nullptr); result != 0) {
        if (!object && part->Content)
            object = TakeFromContent(*part->Content, id);
        return result;
    }
    ResolvePageObject(*placed, container, 0);
    // An object whose unit did not resolve is taken off the page again and handed back through the
    // reference.
    if (!placed->Unit) {
        object = TakeFromContent(*part->Content, id);
        return 3005;
    }
    NoteContentEdit(*page);
    page->LimitLoadLevel(2);
    m_modified = true;
    return 0;
}

void CQuirPageEditor::InvalidateLayout() { Page()->LimitLoadLevel(2); }

IQuirObject* CQuirPageEditor::GetOrCreateActions()
{
    CQuirPagePart* part = nullptr;
    if (OpenForEdit(part) != 0 || !part)
        return nullptr;
    // A holder made here marks the page as modified at once, even if the caller adds no action to
    // it. A holder that already exists is only attached again.
    if (!part->Actions) {
        part->Actions.reset(new (std::nothrow) CQuirActions());
        if (!part->Actions)
            return nullptr;
        m_modified = true;
    }
    // Edits through the holder reach the page, which the save then writes.
    part->Actions->Attach(Page());
    return static_cast<IQuirObject*>(part->Actions.get());
}

void CQuirPageEditor::RemoveActions()
{
    CQuirPagePart* part = nullptr;
    if (OpenForEdit(part) != 0 || !part || !part->Actions)
        return;
    part->Actions.reset();
    m_modified = true;
}

IQuirObject* CQuirPageEditor::GetOrCreateTimeLine()
{
    CQuirPagePart* part = nullptr;
    if (OpenForEdit(part) != 0 || !part)
        return nullptr;
    if (!part->TimeLine) {
        CQuirFileContext* context = Page()->GetFileContext();
        std::unique_ptr<CQuirTimeLine> made(new (std::nothrow) CQuirTimeLine());
        // The pointers are tested before an ID is asked for, and an ID of 0 counts as failure. The
        // timeline is stored only when complete, so a failed call leaves the page without one.
        if (!made || !context || (made->ID = context->NewObjectID()) == 0)
            return nullptr;
        part->TimeLine = std::move(made);
        m_modified = true;
    }
    part->TimeLine->Attach(Page());
    return static_cast<IQuirObject*>(part->TimeLine.get());
}

void CQuirPageEditor::RemoveTimeLine()
{
    CQuirPagePart* part = nullptr;
    if (OpenForEdit(part) != 0 || !part || !part->TimeLine)
        return;
    // The list of animated objects lives in the timeline, so the flags have to be cleared before
    // it is destroyed.
    for (CQuirPageObject* object : part->TimeLine->AnimatedObjects)
        object->Animated = false;
    part->TimeLine.reset();
    m_modified = true;
}

// The adding methods narrow down to InsertPageObjectAt: no neighbour means the end of the layer,
// layer type 4 is the default, and index -1 selects the layer by type.
int32_t CQuirPageEditor::AddPageObject(IQuirObject** pageObject) { return AddPageObjectNear(pageObject, nullptr); }
int32_t CQuirPageEditor::AddPageObjectToLayer(int32_t layerType, IQuirObject** pageObject)
{
    return AddPageObjectToLayerNear(layerType, pageObject, nullptr);
}
int32_t CQuirPageEditor::AddPageObjectNear(IQuirObject** pageObject, IQuirObject* neighbour)
{
    return AddPageObjectToLayerNear(4, pageObject, neighbour);
}
int32_t CQuirPageEditor::AddPageObjectToLayerNear(int32_t layerType, IQuirObject** pageObject, IQuirObject* neighbour)
{
    return InsertPageObjectAt(-1, layerType, pageObject, neighbour);
}
int32_t CQuirPageEditor::InsertPageObjectAt(int32_t layerIndex, int32_t layerType, IQuirObject** pageObject,
                                            IQuirObject* neighbour)
{
    // Cleared first, so a failed call leaves null in the caller's pointer. The pointer itself may
    // be null; the object is then added without being handed out.
    if (pageObject)
        *pageObject = nullptr;
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    CQuirFileContext* context = page->GetFileContext();
    if (!part || !context)
        return 8;
    std::unique_ptr<CQuirPageObject> object(new (std::nothrow) CQuirPageObject());
    if (!object)
        return 8;
    object->SetFileContext(context);
    object->Boundary = CGeoRect(0.0, 0.0, 0.0, 0.0);  // computed from the unit, as for a read object
    object->ID = context->NewObjectID();
    if (object->ID == 0)
        return 8;
    // The block owns the object after the move. The caller gets a borrowed pointer, through which
    // the still empty object can be filled.
    CQuirPageObject* placed = object.get();
    if (int32_t result = PlaceInContent(*page, *part, layerIndex, layerType, std::move(object), neighbour); result != 0)
        return result;
    NoteContentEdit(*page);
    page->LimitLoadLevel(2);
    m_modified = true;
    if (pageObject)
        *pageObject = static_cast<IQuirObject*>(placed);
    return 0;
}

// Replaces a composite by copies of its members and returns their number, or -1 on failure. The
// copies go to the end of the first layer of type 4, in member order, whichever layer the
// composite was in. Without a result array the call only counts and leaves the tree as it is.
int32_t CQuirPageEditor::Ungroup(IQuirObject* composite, IQuirObject*** objects)
{
    if (objects)
        *objects = nullptr;
    CQuirPage* page = Page();
    auto* placed = dynamic_cast<CQuirPageObject*>(composite);
    CQuirPagePart* part = nullptr;
    if (!placed || OpenForEdit(part) != 0)
        return -1;
    // The resource type is tested before the static cast; a unit of another type, or none at all,
    // ends the call with -1.
    auto* unit = placed->Unit && placed->Unit->GetResourceType() == 18
                     ? static_cast<CQuirCompositeGraphicUnit*>(placed->Unit)
                     : nullptr;
    // Members resolved against the unit's own resource part cannot be
    // placed on the page, whose resources do not hold them.
    if (!unit || !part || !unit->Res.IsEmpty())
        return -1;
    std::vector<const CQuirPageObject*> members;
    std::vector<int32_t> inherited;
    try {
        if (unit->Content)
            for (const auto& layer : unit->Content->Layer)
                if (layer)
                    for (const auto& block : layer->PageBlock)
                        if (block)
                            CollectMembers(*block, layer->DrawParam, members, inherited);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!objects)
        return static_cast<int32_t>(members.size());
    CQuirFileContext* context = page->GetFileContext();
    // One extra element holds the closing null. A composite without members gives an array with
    // just that null, and the result is 0.
    std::unique_ptr<IQuirObject*[]> made(new (std::nothrow) IQuirObject*[members.size() + 1]);
    std::unique_ptr<int32_t[]> placedIds(new (std::nothrow) int32_t[members.size() + 1]);
    if (!made || !placedIds || !context)
        return -1;
    // A failure part way takes back the copies already placed: the page
    // keeps the composite and nothing else.
    size_t placedCount = 0;
    auto undo = [&] {
        for (size_t j = 0; j < placedCount; ++j)
            TakeFromContent(*part->Content, placedIds[j]);
        return -1;
    };
    for (size_t i = 0; i < members.size(); ++i) {
        // The copy is built from the composite's matrix and draw parameter, so the composite has
        // to stay alive until the last member is copied.
        std::unique_ptr<CQuirPageObject> object = CopyMember(*members[i], inherited[i], *placed);
        if (!object)
            return undo();
        object->SetFileContext(context);
        object->ID = context->NewObjectID();
        CQuirPageObject* copy = object.get();
        const int32_t id = object->ID;
        if (id == 0 || PlaceInContent(*page, *part, -1, 4, std::move(object), nullptr) != 0)
            return undo();
        // Counted only after the object is placed, so undo takes back exactly the copies that are
        // on the page.
        placedIds[placedCount++] = id;
        ResolvePageObject(*copy, page->GetResourceContainer(), 0);
        made[i] = static_cast<IQuirObject*>(copy);
    }
    // The closing null lets a caller walk the array without the count. The array was made with
    // new[] and passes to the caller, while the objects in it belong to the page.
    made[members.size()] = nullptr;
    // This destroys the composite, so placed must not be used from here on.
    TakeFromContent(*part->Content, placed->ID);
    NoteContentEdit(*page);
    page->LimitLoadLevel(2);
    m_modified = true;
    *objects = made.release();
    return static_cast<int32_t>(members.size());
}
// Moves the listed objects into a new composite unit and puts one page object in their place, at
// the end of the first layer of type 4. The unit is stored in the page's first resource part, so
// that part must be present, loaded and writable before anything is changed.
IQuirObject* CQuirPageEditor::Group(IQuirObject** objects, int32_t count)
{
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (!objects || count <= 0 || OpenForEdit(part) != 0)
        return nullptr;
    CQuirResourceContainer* container = page->GetResourceContainer();
    CQuirResourcePart* resources = container ? container->PartAt(0) : nullptr;
    CQuirFileContext* context = page->GetFileContext();
    // The unit goes into the page's first resource part, which is written again.
    if (resources && !resources->GetContent() && !resources->IsLoadFailed())
        LoadPart(resources);
    if (!part || !part->Content || !resources || !context || !CanWriteResourcePart(*resources))
        return nullptr;
    try {
        // The listed objects of this page (each once) and their joint box.
        std::vector<int32_t> ids;
        CGeoRect box;
        for (int32_t i = 0; i < count; ++i) {
            // Entries that are null, of another type, already listed or not on this page are
            // skipped without an error. The page must return this very object for the ID, so an
            // object of another page with the same ID is not taken.
            auto* object = dynamic_cast<CQuirPageObject*>(objects[i]);
            if (!object || std::find(ids.begin(), ids.end(), object->ID) != ids.end() ||
                page->GetObjectByID(object->ID) != objects[i])
                continue;
            const CGeoRect& bounds = GetPageObjectBoundary(*object);
            // The first object starts the box, so the default box takes no part in the union.
            // Objects spanning 10 to 30 and 20 to 50 across give 10 to 50, a width of 40.
            if (ids.empty())
                box = bounds;
            else
                box.Union(bounds);
            ids.push_back(object->ID);
        }
        // The negated comparisons also refuse an edge that is not a number. A joint box without
        // width or height is refused too, as the unit takes its size from it.
        if (ids.empty() || !(box.right > box.left) || !(box.bottom > box.top))
            return nullptr;
        auto unit = std::make_unique<CQuirCompositeGraphicUnit>();
        unit->SetFileContext(context);
        unit->ID = context->NewObjectID();
        auto object = std::make_unique<CQuirPageObject>();
        object->SetFileContext(context);
        object->ID = context->NewObjectID();
        // Both IDs are obtained before any object leaves its block, so a failure here leaves the
        // page as it was.
        if (unit->ID == 0 || object->ID == 0)
            return nullptr;
        unit->Width = box.right - box.left;
        unit->Height = box.bottom - box.top;
        unit->Content = std::make_unique<CQuirContent>();
        unit->Content->SetFileContext(context);
        unit->Content->CQuirNode::Attach(unit.get());
        CQuirPageBlock& block = *NewLayer(*unit->Content, 4, 0)->PageBlock.front();
        // Members keep their place on the page: the unit's origin is the box's corner.
        const CFloatMatrix toUnit(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(-box.left), static_cast<float>(-box.top));
        std::vector<std::unique_ptr<CQuirPageObject>> members;
        // Objects are taken in the order the caller listed them, and this becomes their order
        // inside the unit, whatever their order on the page was.
        for (int32_t id : ids)
            members.push_back(TakeFromContent(*part->Content, id));
        for (auto& member : members) {
            if (!member)
                continue;
            TransformPageObject(*member, toUnit);
            member->Boundary = CGeoRect(0.0, 0.0, 0.0, 0.0);
            InsertIntoBlock(block, block.PageObject.size(), std::move(member));
        }
        NoteContentEdit(*page);
        m_modified = true;
        // Read while unit still holds the resource; the move into the resource part below empties
        // the pointer.
        object->BaseRef = unit->ID;
        object->Boundary = CGeoRect(0.0, 0.0, 0.0, 0.0);
        object->CTM = CFloatMatrix(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(box.left), static_cast<float>(box.top));
        // The unit has to be in the resource part before the object is resolved, because the
        // object finds it there by its BaseRef.
        if (resources->AddResource(std::move(unit), true) != 0)
            return nullptr;
        CQuirPageObject* placed = object.get();
        if (PlaceInContent(*page, *part, -1, 4, std::move(object), nullptr) != 0)
            return nullptr;
        ResolvePageObject(*placed, container, 0);
        page->MarkResourcesEdited();
        page->LimitLoadLevel(2);
        return static_cast<IQuirObject*>(placed);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
int32_t CQuirPageEditor::AppendTemplate(IQuirObject* templatePage)
{
    return InsertTemplate(Page()->GetTemplateCount(), templatePage);
}

// The common frame of the template edits. The edit works on a copy of the ID list, and a nonzero
// result is returned before the page is touched, so a refused change neither alters the list nor
// marks the page as modified.
template <typename Edit>
int32_t CQuirPageEditor::EditTemplates(Edit edit)
{
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    std::vector<int32_t> ids = page->GetTemplateIds();
    if (int32_t result = edit(ids); result != 0)
        return result;
    page->ReplaceTemplates(ids);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::InsertTemplate(int32_t index, IQuirObject* templatePage)
{
    // The template page must be one the document hands out.
    CQuirDocument* document = Page()->GetDocument();
    const CQuirCommonData* common = document ? document->GetCommonData() : nullptr;
    int32_t id = 0;
    // The page is matched by identity, not by ID. A null template page or missing common data
    // skips the loop, and the ID of 0 then gives 5.
    for (size_t i = 0; templatePage && common && i < common->TemplatePage.size(); ++i)
        if (document->GetTemplatePage(static_cast<int32_t>(i)) == templatePage)
            id = common->TemplatePage[i]->ID;
    if (id == 0)
        return 5;
    return EditTemplates([&](std::vector<int32_t>& ids) {
        // An index out of range is moved to the nearest end instead of being refused: with three
        // templates, -2 inserts at 0 and 9 at 3. RemoveTemplate answers such an index with 5.
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), ids.size());
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
        return 0;
    });
}

int32_t CQuirPageEditor::RemoveTemplate(int32_t index)
{
    return EditTemplates([&](std::vector<int32_t>& ids) {
        if (index < 0 || static_cast<size_t>(index) >= ids.size())
            return 5;
        ids.erase(ids.begin() + index);
        return 0;
    });
}

int32_t CQuirPageEditor::ClearTemplates()
{
    return EditTemplates([](std::vector<int32_t>& ids) {
        ids.clear();
        return 0;
    });
}

int32_t CQuirPageEditor::MoveTemplate(int32_t from, int32_t to)
{
    return EditTemplates([&](std::vector<int32_t>& ids) {
        const int32_t count = static_cast<int32_t>(ids.size());
        if (count == 0)
            return 1;
        if (from < 0 || to < 0 || from >= count || to >= count || from == to)
            return 5;
        const int32_t moved = ids[static_cast<size_t>(from)];
        // The target is the index in the finished list. Moving 0 to 2 in 7, 8, 9 leaves 8, 9 after
        // the erase and gives 8, 9, 7. The erase makes room for the insert, so to never lies past
        // the end.
        ids.erase(ids.begin() + from);
        ids.insert(ids.begin() + to, moved);
        return 0;
    });
}

// Works in two passes: the first collects the text units concerned, the second changes them. The
// tests in between can therefore refuse the call while all text is still as it was. Equal codes
// and a code that is not found count as success.
int32_t CQuirPageEditor::ReplaceCharacter(int32_t fontId, uint16_t oldCode, uint16_t newCode)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (oldCode == newCode)
        return 0;
    // A code 0 would end the run's text where it is written.
    if (newCode == 0)
        return 5;
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    if (!part || !part->Content)
        return 0;
    std::vector<CQuirTextUnit*> units;
    try {
        // The text units of the font that hold the code, each once.
        CQuirTreeEnumerator walk(&part->Content->Layer, 12);
        while (walk.MoveNext()) {
            auto* unit = static_cast<CQuirTextUnit*>(walk.Current()->Unit);
            // Several page objects may draw the same unit, so it is collected only once.
            if (unit->Font != fontId || std::find(units.begin(), units.end(), unit) != units.end())
                continue;
            CQuirFileContext* context = unit->GetFileContext();
            EnsureTextRuns(*unit, context ? context->GetDiagnostics() : nullptr);
            for (const TextRun* run = unit->FirstRun.get(); run; run = run->next.get())
                if (run->text.find(static_cast<char16_t>(oldCode)) != std::u16string::npos) {
                    units.push_back(unit);
                    break;
                }
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (units.empty())
        return 0;
    // The page's save writes its first resource part again; units elsewhere
    // (further page parts, the document's resources) would not be stored.
    CQuirResourceContainer* container = page->GetResourceContainer();
    CQuirResourcePart* resources = container ? container->PartAt(0) : nullptr;
    if (!resources || !resources->GetContent() || !CanWriteResourcePart(*resources))
        return ZEM_E_PENDING;
    // The part must hold this very unit, not just one with the same ID. A single unit from
    // elsewhere refuses the whole replacement, so no text is changed in part.
    for (CQuirTextUnit* unit : units)
        if (resources->Find(unit->ID, unit->GetResourceType()) != unit)
            return ZEM_E_PENDING;
    for (CQuirTextUnit* unit : units) {
        // Codes are compared one UTF-16 unit at a time: replacing a by o turns banana into bonono.
        // Only runs that changed are measured again, since the new character may have another
        // width.
        for (TextRun* run = unit->FirstRun.get(); run; run = run->next.get()) {
            bool changed = false;
            for (char16_t& c : run->text)
                if (c == oldCode) {
                    c = static_cast<char16_t>(newCode);
                    changed = true;
                }
            if (changed)
                MeasureRun(*unit, run);
        }
        NotifyNodeModified(*unit);
    }
    page->MarkResourcesEdited();
    page->LimitLoadLevel(2);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::ReplaceCharacterOfFont(IQuirObject* font, uint16_t oldCode, uint16_t newCode)
{
    // A font resource, or its view from a resource lookup.
    if (auto* view = dynamic_cast<CQuirResourceView*>(font))
        return view->GetResourceKind() == 10 ? ReplaceCharacter(view->GetID(), oldCode, newCode) : 5;
    // A null font fails both casts and ends here with 5, like an object that is not a font.
    auto* resource = dynamic_cast<CQuirResourceObject*>(font);
    if (!resource || resource->GetResourceType() != 10)
        return 5;
    return ReplaceCharacter(resource->ID, oldCode, newCode);
}
int32_t CQuirPageEditor::Rotate(int32_t degrees)
{
    CQuirPage* page = Page();
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    if (!part || !part->Content)
        return 8;
    // The standard functions take radians, so 90 degrees becomes pi / 2 and the matrix is close to
    // 0, 1, -1, 0.
    const double angle = degrees * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(angle));
    const float s = static_cast<float>(std::sin(angle));
    const CFloatMatrix m(c, s, -s, c, 0.0f, 0.0f);
    QuirRect area[4];
    for (int32_t i = 0; i < 4; ++i) {
        // Boxes hold origin and size.
        page->GetBox(i, &area[i]);
        // Origin and size are turned into edges for the transform and back afterwards. A box of
        // 200 by 100 turned by 90 degrees becomes 100 by 200, and its origin may turn negative. A
        // box without width or height is kept as it is. For other angles the result is the upright
        // box around the turned one, so two turns by 45 degrees give larger boxes than one by 90.
        const CGeoRect shown(area[i].left, area[i].top, area[i].left + area[i].right, area[i].top + area[i].bottom);
        CGeoRect turned = shown;
        if (area[i].right > 0 && area[i].bottom > 0)
            CFloatMatrix::TransformRectBounds(turned, shown, m);
        area[i] = QuirRect{turned.left, turned.top, turned.right - turned.left, turned.bottom - turned.top};
        // The variable now holds origin and size instead of edges, the form in which the part
        // stores its boxes.
        turned = CGeoRect(area[i].left, area[i].top, area[i].right, area[i].bottom);
        PageAreaBox(part->Area, i) = turned;
    }
    page->SetArea(area);
    // The content is turned by the same matrix as the boxes, about the same origin, so the two
    // stay together.
    for (auto& layer : part->Content->Layer)
        if (layer)
            TransformPageBlocks(layer->PageBlock, m);
    NoteContentEdit(*page);
    page->LimitLoadLevel(2);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::PrepareImport()
{
    CQuirPage* page = Page();
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part || !page->GetResourceContainer())
        return 8;
    // A page without content gets an empty tree here, because ImportPage needs one to receive the
    // copied layers.
    if (!part->Content) {
        part->Content.reset(new (std::nothrow) CQuirContent);
        if (!part->Content)
            return 8;
        part->Content->CQuirNode::Attach(page);
    }
    page->LimitLoadLevel(2);
    return 0;
}

// The copied part's actions join the page's (made when missing), its
// timeline's animations the page's timeline (the copied one when the page
// has none).
int32_t CQuirPageEditor::TakeImportedBehaviour(CQuirPagePart& part, CQuirPagePart& copied)
{
    CQuirPage* page = Page();
    // An empty list of copied actions does not create a holder on the page.
    if (copied.Actions && !copied.Actions->Action.empty()) {
        if (!part.Actions) {
            part.Actions.reset(new (std::nothrow) CQuirActions());
            if (!part.Actions)
                return ZEM_E_NO_MEMORY;
        }
        part.Actions->Attach(page);
        // Actions are copied into the page's holder, while the timeline or its animations below
        // are moved out of the copied part.
        if (int32_t result = CopyActionsFrom(*part.Actions, copied.Actions.get()); result != 0)
            return result;
    }
    if (!copied.TimeLine)
        return ZEM_OK;
    if (!part.TimeLine) {
        part.TimeLine = std::move(copied.TimeLine);
        part.TimeLine->Attach(page);
        return ZEM_OK;
    }
    CQuirTimeLine& timeline = *part.TimeLine;
    try {
        for (auto& animation : copied.TimeLine->Animation)
            if (animation) {
                // Each animation gets its new parent before it is moved, while the local pointer
                // still holds it. The copied timeline is left with empty entries.
                animation->Attach(&timeline);
                timeline.Animation.push_back(std::move(animation));
            }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    NotifyNodeModified(timeline);
    return ZEM_OK;
}

int32_t CQuirPageEditor::ImportPage(IQuirPage* sourcePage, double scale, bool scaleArea, int32_t contentMode,
                                    IQuirObject* sourceDocumentResources)
{
    CQuirPage* page = Page();
    auto* source = sourcePage ? static_cast<CQuirPage*>(static_cast<IQuirPage*>(sourcePage->CastTo(52))) : nullptr;
    if (!source)
        return 8;
    // A page cannot be imported into itself, and the scale must be a finite number above 0.
    if (source == page || !std::isfinite(scale) || scale <= 0.0)
        return 5;
    // Small deviations count as no scaling: 1.00005 leaves the content untransformed, 1.001 scales
    // it.
    const bool scaled = std::fabs(scale - 1.0) > 0.0001;
    // Has to be read before PrepareImport, which loads the page and so changes the level. Only a
    // page still at level 0 takes over the boxes of the source.
    const bool takeArea = page->GetLoadLevel() == 0;
    if (int32_t result = PrepareImport(); result != 0)
        return result;
    CQuirPagePart* part = nullptr;
    if (int32_t result = OpenForEdit(part); result != 0)
        return result;
    CQuirDocument* document = page->GetDocument();
    auto* edit = document ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    if (!part || !part->Content || !edit)
        return 8;
    CQuirDocumentEdit& documentEdit = *static_cast<CQuirDocumentEdit*>(edit);
    std::vector<CWideString> parts;
    std::unique_ptr<CQuirPagePart> copied;
    // Fills two results: the paths of the resource parts the copied content needs, and a separate
    // copy of the page part. The layers, actions and timeline are then moved or copied from that
    // copy, not from the source page.
    if (int32_t result = documentEdit.ImportPageParts(*source, *page, scaled ? scale : 1.0, sourceDocumentResources != nullptr, parts, copied);
        result != 0)
        return result;
    // The copied page's regions lie in its coordinates: they grow with its content.
    if (scaled && copied->Actions)
        if (int32_t result = ScaleActionRegions(*copied->Actions, scale); result != 0)
            return result;
    if (takeArea) {
        QuirRect area[4];
        for (int32_t i = 0; i < 4; ++i) {
            source->GetBox(i, &area[i]);
            // Origin and size are scaled alike: a box at (10, 10) of 200 by 100 becomes one at (5,
            // 5) of 100 by 50 for a scale of 0.5.
            if (scaleArea && scaled)
                area[i] = QuirRect{area[i].left * scale, area[i].top * scale, area[i].right * scale,
                                   area[i].bottom * scale};
            PageAreaBox(part->Area, i) = CGeoRect(area[i].left, area[i].top, area[i].right, area[i].bottom);
        }
        page->SetArea(area);
    }
    CQuirContent& content = *part->Content;
    const CFloatMatrix m(static_cast<float>(scale), 0.0f, 0.0f, static_cast<float>(scale), 0.0f, 0.0f);
    try {
        // At the front each copy goes before the ones already taken (source
        // layers A, B before the page's C give B', A', C).
        if (copied->Content)
            for (auto& layer : copied->Content->Layer) {
                if (!layer)
                    continue;
                if (scaled)
                    TransformPageBlocks(layer->PageBlock, m);
                // Attached to the page's content first, since the move into the list empties the
                // local pointer. Mode 1 puts the layers at the front, other values at the end.
                layer->Attach(&content);
                if (contentMode == 1)
                    content.Layer.insert(content.Layer.begin(), std::move(layer));
                else
                    content.Layer.push_back(std::move(layer));
            }
        part->PageRes.insert(part->PageRes.end(), parts.begin(), parts.end());
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (int32_t result = TakeImportedBehaviour(*part, *copied); result != 0)
        return result;
    // The resource parts must be loaded before the content is resolved, because the copied objects
    // find their units in them.
    if (int32_t result = LoadParts(page->GetResourceContainer(), &parts); result != 0)
        return result;
    ResolveContent(content, page->GetResourceContainer());
    NoteContentEdit(*page);
    page->LimitLoadLevel(2);
    m_modified = true;
    return 0;
}

