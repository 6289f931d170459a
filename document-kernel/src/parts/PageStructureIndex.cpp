// The structure index of a page: which page objects the structure blocks
// (pieces on fragments of the page) reference, in drawing order.
#include <algorithm>
#include <new>

#include "model/ModelWriting.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/PageEditor.h"
#include "parts/StructureItems.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// The IDs a piece references: its block IDs or its reference list's IDs.
// False when it has neither.
bool ReferencedIDs(const CQuirPiece& piece, std::vector<int32_t>& ids)
{
    if (piece.ReferenceBlockList) {
        ids = *piece.ReferenceBlockList;
        return true;
    }
    if (!piece.ReferenceObjList)
        return false;
    for (const auto& entry : piece.ReferenceObjList->ReferenceObj)
        if (entry)
            ids.insert(ids.end(), entry->RefIDList.begin(), entry->RefIDList.end());
    return true;
}

// Every page object below a page block in drawing order.
void CollectOrderObjects(const CQuirPageBlock& block, std::vector<CQuirPageObject*>& objects, int32_t depth)
{
    if (depth > 64)
        return;
    block.VisitChildren([&](CQuirPageObject& object) { objects.push_back(&object); },
                        [&](CQuirPageBlock& nested) { CollectOrderObjects(nested, objects, depth + 1); });
}

struct IndexedItem {
    CQuirPageObject* object = nullptr;
    CQuirPageBlock* block = nullptr;
    CQuirLayer* layer = nullptr;
};

void IndexBlock(CQuirPageBlock& block, CQuirLayer& layer, std::map<int32_t, IndexedItem>& items, int32_t depth)
{
    items.emplace(block.ID, IndexedItem{nullptr, &block, &layer});
    if (depth > 64)
        return;
    block.VisitChildren([&](CQuirPageObject& object) { items.emplace(object.ID, IndexedItem{&object, nullptr, &layer}); },
                        [&](CQuirPageBlock& nested) { IndexBlock(nested, layer, items, depth + 1); });
}

// Every page object and page block of the page by ID (the first one of an ID).
std::map<int32_t, IndexedItem> IndexPage(CQuirPagePart& part)
{
    std::map<int32_t, IndexedItem> items;
    for (const auto& layer : part.Content->Layer)
        if (layer)
            for (const auto& block : layer->PageBlock)
                if (block)
                    IndexBlock(*block, *layer, items, 0);
    return items;
}

// The IDs of the page blocks of an index of the page.
std::set<int32_t> BlockIDs(const std::map<int32_t, IndexedItem>& items)
{
    std::set<int32_t> ids;
    for (const auto& [id, item] : items)
        if (item.block)
            ids.insert(id);
    return ids;
}

void AppendMembers(const IndexedItem& item, std::vector<CQuirPageObject*>& objects)
{
    if (item.block)
        CollectBlockObjects(*item.block, objects);
    else if (item.object && item.object->Unit)
        objects.push_back(item.object);
}

CQuirPiece* AsPiece(IQuirObject* block) { return block ? dynamic_cast<CQuirPiece*>(block) : nullptr; }

// The records `piece` owns left without owner.
void Disown(std::vector<CQuirPageStructureIndex::OrderRecord>& order, const CQuirPiece* piece)
{
    for (auto& record : order)
        if (record.owner == piece)
            record.owner = nullptr;
}

// The flag, layout, anchor name and custom tags of `source` when it holds
// exactly the `count` page objects of `records`.
template <typename Record>
void CopyBlockHints(CQuirPageBlock& block, const CQuirPageBlock& source, const Record* records, size_t count)
{
    if (source.PageObject.size() != count)
        return;
    for (size_t k = 0; k < count; ++k)
        if (source.PageObject[k].get() != records[k].object)
            return;
    block.Flag = source.Flag;
    block.Layout = source.Layout;
    if (source.AnchorName)
        block.AnchorName = std::make_unique<CWideString>(*source.AnchorName);
    block.CustomTag = source.CustomTag;
}

// Where regrouping puts a page object: a slot of a new page block.
struct RegroupSlot {
    std::unique_ptr<CQuirPageObject>* slot;
    CQuirPageBlock* block;
};

// Counts the page objects below `block` that have a slot; false when one has
// none or the blocks nest deeper than the index walks.
bool AllPlanned(const CQuirPageBlock& block, const std::map<const CQuirPageObject*, RegroupSlot>& slots, size_t& count,
                int32_t depth)
{
    if (depth > 64)
        return false;
    for (const auto& object : block.PageObject)
        if (object) {
            if (!slots.count(object.get()))
                return false;
            ++count;
        }
    for (const auto& nested : block.PageBlock)
        if (nested && !AllPlanned(*nested, slots, count, depth + 1))
            return false;
    return true;
}

// Moves every page object below `block` into its slot (AllPlanned has
// checked that each has one); allocates nothing.
void MoveIntoSlots(CQuirPageBlock& block, const std::map<const CQuirPageObject*, RegroupSlot>& slots, int32_t depth)
{
    if (depth > 64)
        return;
    for (auto& object : block.PageObject) {
        if (!object)
            continue;
        const auto found = slots.find(object.get());
        if (found == slots.end())
            continue;
        object->Attach(found->second.block);
        *found->second.slot = std::move(object);
    }
    for (auto& nested : block.PageBlock)
        if (nested)
            MoveIntoSlots(*nested, slots, depth + 1);
}

}  // namespace

CQuirPageStructureIndex::CQuirPageStructureIndex(CQuirPage* page) : m_page(page) { Rebuild(); }

CQuirPageStructureIndex::~CQuirPageStructureIndex() = default;

void* CQuirPageStructureIndex::CastTo(int32_t id)
{
    if (id == 155)
        return static_cast<IQuirPageStructureIndex*>(this);
    if (!m_page)
        return nullptr;
    return id == 52 ? static_cast<IQuirPage*>(m_page) : m_page->CastTo(id);
}

int32_t CQuirPageStructureIndex::EnsureBuilt()
{
    if (m_dirty || !m_page || m_page->GetPart() != m_builtOver)
        return Rebuild();
    return m_valid ? 0 : ZEM_E_FAIL;
}

int32_t CQuirPageStructureIndex::Rebuild()
{
    m_valid = false;
    m_blocks.clear();
    m_order.clear();
    m_usedBlockIds.clear();
    m_builtOver = nullptr;
    CQuirDocument* document = m_page ? m_page->GetOwner() : nullptr;
    CQuirStructureRoot* root = document ? document->GetStructureModel() : nullptr;
    if (!root || m_page->EnsureLoaded(2) != 0 || !m_page->GetPart() || !m_page->GetPart()->Content)
        return ZEM_E_FAIL;
    m_dirty = false;
    m_builtOver = m_page->GetPart();
    try {
        const int32_t pageId = m_page->GetPageID();
        std::vector<CQuirParagraph*> paragraphs;
        for (const auto& story : root->Story)
            if (story)
                CollectParagraphs(*story, paragraphs);
        for (CQuirParagraph* paragraph : paragraphs)
            for (const auto& fragment : paragraph->Fragment)
                if (fragment && fragment->PageID == pageId)
                    for (const auto& item : fragment->Items)
                        if (item && item->GetChildKind() == 0)
                            m_blocks.push_back(static_cast<CQuirPiece*>(item.get()));
        const std::map<int32_t, IndexedItem> items = IndexPage(*m_page->GetPart());
        std::map<const CQuirPageObject*, CQuirPiece*> owners;
        for (CQuirPiece* block : m_blocks) {
            std::vector<int32_t> ids;
            ReferencedIDs(*block, ids);
            std::vector<CQuirPageObject*> members;
            for (int32_t id : ids)
                if (const auto found = items.find(id); id > 0 && found != items.end())
                    AppendMembers(found->second, members);
            for (const CQuirPageObject* member : members)
                owners.emplace(member, block);
        }
        for (const auto& layer : m_page->GetPart()->Content->Layer) {
            if (!layer)
                continue;
            std::vector<CQuirPageObject*> objects;
            for (const auto& block : layer->PageBlock)
                if (block)
                    CollectOrderObjects(*block, objects, 0);
            for (CQuirPageObject* object : objects) {
                const auto owner = owners.find(object);
                m_order.push_back({object, owner == owners.end() ? nullptr : owner->second, layer.get()});
            }
        }
        m_usedBlockIds = BlockIDs(items);
    } catch (const std::bad_alloc&) {
        m_blocks.clear();
        m_order.clear();
        m_usedBlockIds.clear();
        return ZEM_E_NO_MEMORY;
    }
    m_valid = true;
    return 0;
}

int32_t CQuirPageStructureIndex::GetMembers(IQuirObject* block, IQuirObject*** objects, int32_t* count)
{
    CQuirPiece* piece = AsPiece(block);
    if (!m_page || !piece || !objects || !count)
        return 5;
    *objects = nullptr;
    *count = 0;
    std::vector<int32_t> ids;
    if (!ReferencedIDs(*piece, ids))
        return ZEM_E_FAIL;
    if (m_page->EnsureLoaded(2) != 0 || !m_page->GetPart() || !m_page->GetPart()->Content)
        return ZEM_E_FAIL;
    try {
        const std::map<int32_t, IndexedItem> items = IndexPage(*m_page->GetPart());
        std::vector<CQuirPageObject*> members;
        for (int32_t id : ids)
            if (const auto found = items.find(id); id > 0 && found != items.end())
                AppendMembers(found->second, members);
        if (members.empty())
            return 0;
        IQuirObject** array = new IQuirObject*[members.size()];
        for (size_t i = 0; i < members.size(); ++i)
            array[i] = static_cast<IQuirObject*>(members[i]);
        *objects = array;
        *count = static_cast<int32_t>(members.size());
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}

void CQuirPageStructureIndex::FreeArray(IQuirObject** objects) { delete[] objects; }

// Regrouping, in two steps so that a failure changes nothing: first every
// new page block, ID and reference list is made, then the page objects move
// into the new blocks, the old blocks go and the pieces take their lists.
// Layers hold page objects only inside page blocks (the file has no other
// place for them), so a run no piece owns gets a page block of its own that
// no piece references. A page already grouped so is left as it is.
int32_t CQuirPageStructureIndex::Regroup()
{
    CQuirPagePart* part = m_page->GetPart();
    CQuirFileContext* context = m_page->GetFileContext();
    if (!part || !part->Content || !context)
        return ZEM_E_FAIL;
    struct Run {
        size_t first;
        size_t count;
        int32_t id;
    };
    try {
        std::vector<Run> runs;
        for (size_t i = 0; i < m_order.size(); ++i) {
            if (!runs.empty() && m_order[i].layer == m_order[i - 1].layer && m_order[i].owner == m_order[i - 1].owner)
                ++runs.back().count;
            else
                runs.push_back(Run{i, 1, 0});
        }
        auto id = m_usedBlockIds.begin();
        bool newIds = false;
        for (Run& run : runs) {
            if (id != m_usedBlockIds.end()) {
                run.id = *id++;
                continue;
            }
            newIds = true;
            if ((run.id = context->NextUnitID()) == 0)
                return ZEM_E_FAIL;
        }
        // The reference lists the pieces get.
        std::vector<std::vector<int32_t>> references(m_blocks.size());
        for (const Run& run : runs)
            if (CQuirPiece* owner = m_order[run.first].owner) {
                const auto at = std::find(m_blocks.begin(), m_blocks.end(), owner);
                if (at != m_blocks.end())
                    references[static_cast<size_t>(at - m_blocks.begin())].push_back(run.id);
            }
        auto& layers = part->Content->Layer;
        // Already grouped so: flat page blocks, one per run, with the run's
        // ID and objects, and every piece referencing its runs' blocks.
        const auto grouped = [&] {
            size_t r = 0;
            for (const auto& held : layers)
                for (size_t b = 0; held && b < held->PageBlock.size(); ++b, ++r) {
                    const CQuirPageBlock* block = held->PageBlock[b].get();
                    if (!block || r == runs.size() || m_order[runs[r].first].layer != held.get() ||
                        block->ID != runs[r].id || !block->PageBlock.empty() ||
                        block->PageObject.size() != runs[r].count)
                        return false;
                    for (size_t k = 0; k < runs[r].count; ++k)
                        if (block->PageObject[k].get() != m_order[runs[r].first + k].object)
                            return false;
                }
            if (r != runs.size())
                return false;
            for (size_t k = 0; k < m_blocks.size(); ++k) {
                const CQuirPiece& piece = *m_blocks[k];
                const bool blocks = piece.ReferenceBlockList && !piece.ReferenceBlockList->empty();
                if (references[k].empty() ? blocks
                                          : !blocks || piece.ReferenceObjList || *piece.ReferenceBlockList != references[k])
                    return false;
            }
            return true;
        };
        if (!newIds && grouped())
            return 0;

        // A block that keeps exactly its objects keeps its reflow hints and anchor.
        std::map<const CQuirPageObject*, const CQuirPageBlock*> kept;
        for (const auto& held : layers)
            for (size_t b = 0; held && b < held->PageBlock.size(); ++b)
                if (const CQuirPageBlock* block = held->PageBlock[b].get();
                    block && block->PageBlock.empty() && !block->PageObject.empty() && block->PageObject[0])
                    kept.emplace(block->PageObject[0].get(), block);
        std::vector<QuirList<CQuirPageBlock>> made(layers.size());
        std::map<const CQuirPageObject*, RegroupSlot> slots;
        size_t layer = 0;
        for (const Run& run : runs) {
            CQuirLayer* target = m_order[run.first].layer;
            while (layer < layers.size() && layers[layer].get() != target)
                ++layer;
            if (layer == layers.size())
                return ZEM_E_FAIL;
            auto block = std::make_unique<CQuirPageBlock>();
            block->Attach(target);
            block->SetFileContext(context);
            block->ID = run.id;
            block->PageObject.resize(run.count);
            block->ChildOrder.assign(run.count, 0);
            for (size_t k = 0; k < run.count; ++k) {
                CQuirPageObject* object = m_order[run.first + k].object;
                // The new block's boundary: the union of its objects'.
                const CGeoRect& bounds = GetPageObjectBoundary(*object);
                if (k == 0)
                    block->Boundary = bounds;
                else
                    block->Boundary.Union(bounds);
                if (!slots.emplace(object, RegroupSlot{&block->PageObject[k], block.get()}).second)
                    return ZEM_E_FAIL;
            }
            if (const auto source = kept.find(m_order[run.first].object); source != kept.end())
                CopyBlockHints(*block, *source->second, &m_order[run.first], run.count);
            made[layer].push_back(std::move(block));
        }
        // Every page object of the page has its place, none twice.
        size_t placed = 0;
        for (const auto& held : layers)
            if (held)
                for (const auto& block : held->PageBlock)
                    if (block && !AllPlanned(*block, slots, placed, 0))
                        return ZEM_E_FAIL;
        if (placed != slots.size())
            return ZEM_E_FAIL;
        std::set<int32_t> used;
        for (const Run& run : runs)
            used.insert(run.id);
        std::vector<std::unique_ptr<std::vector<int32_t>>> lists(m_blocks.size());
        for (size_t k = 0; k < m_blocks.size(); ++k)
            if (!references[k].empty())
                lists[k] = std::make_unique<std::vector<int32_t>>(std::move(references[k]));

        for (size_t i = 0; i < layers.size(); ++i) {
            if (!layers[i])
                continue;
            QuirList<CQuirPageBlock> old = std::move(layers[i]->PageBlock);
            layers[i]->PageBlock = std::move(made[i]);
            for (auto& block : old)
                if (block)
                    MoveIntoSlots(*block, slots, 0);
            DropBlockIndex(layers[i].get());
        }
        for (size_t k = 0; k < m_blocks.size(); ++k) {
            CQuirPiece& piece = *m_blocks[k];
            if (!lists[k]) {
                piece.ClearReferenceBlockList();
                continue;
            }
            piece.RemoveReferenceObjList();
            delete piece.ReferenceBlockList;
            piece.ReferenceBlockList = lists[k].release();
            NotifyNodeModified(piece);
        }
        m_usedBlockIds.swap(used);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    if (auto* editor = static_cast<CQuirPageEditor*>(m_page->GetWriterAdapter()))
        editor->MarkPageModified();
    m_page->LimitLoadLevel(2);
    return 0;
}

int32_t CQuirPageStructureIndex::BeginChange()
{
    if (!m_page || EnsureBuilt() != 0)
        return ZEM_E_FAIL;
    m_usedBlockIds.clear();
    try {
        if (CQuirPagePart* part = m_page->GetPart(); part && part->Content)
            m_usedBlockIds = BlockIDs(IndexPage(*part));
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}

// The pieces this page's fragments hold; others would reference page
// blocks of a page their fragment does not name.
CQuirPiece* CQuirPageStructureIndex::ListedPiece(IQuirObject* block) const
{
    CQuirPiece* piece = AsPiece(block);
    return piece && std::find(m_blocks.begin(), m_blocks.end(), piece) != m_blocks.end() ? piece : nullptr;
}

// Gives `owner` to every listed page object of the page whose record is
// owned by `from` (any owner when `from` is null); objects of other pages,
// null entries and other objects are skipped.
void CQuirPageStructureIndex::SetOwners(IQuirObject** objects, int32_t count, CQuirPiece* owner, const CQuirPiece* from)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!objects[i])
            continue;
        for (OrderRecord& record : m_order)
            if (static_cast<IQuirObject*>(record.object) == objects[i] && (!from || record.owner == from))
                record.owner = owner;
    }
}

// Set (the piece's members replaced), add or remove: the owners change in
// the index, then the page is regrouped.
int32_t CQuirPageStructureIndex::ChangeMembers(IQuirObject* block, IQuirObject** objects, int32_t count,
                                               MemberChange change)
{
    if (int32_t result = BeginChange(); result != 0)
        return result;
    CQuirPiece* piece = ListedPiece(block);
    if (!piece || !objects || count <= 0)
        return ZEM_E_INVALID_ARG;
    if (change == MemberChange::Set)
        Disown(m_order, piece);
    if (change == MemberChange::Remove)
        SetOwners(objects, count, nullptr, piece);
    else
        SetOwners(objects, count, piece, nullptr);
    return Regroup();
}

int32_t CQuirPageStructureIndex::SetMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    return ChangeMembers(block, objects, count, MemberChange::Set);
}

int32_t CQuirPageStructureIndex::AddMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    return ChangeMembers(block, objects, count, MemberChange::Add);
}

int32_t CQuirPageStructureIndex::RemoveMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    return ChangeMembers(block, objects, count, MemberChange::Remove);
}

int32_t CQuirPageStructureIndex::ClearMembers(IQuirObject* block)
{
    if (int32_t result = BeginChange(); result != 0)
        return result;
    CQuirPiece* piece = ListedPiece(block);
    if (!piece)
        return ZEM_E_INVALID_ARG;
    Disown(m_order, piece);
    return Regroup();
}

int32_t CQuirPageStructureIndex::Refresh()
{
    if (int32_t result = BeginChange(); result != 0)
        return result;
    return Regroup();
}

int32_t CQuirPageStructureIndex::AddBlock(IQuirObject* block)
{
    CQuirPiece* piece = AsPiece(block);
    if (!piece)
        return 5;
    if (std::find(m_blocks.begin(), m_blocks.end(), piece) != m_blocks.end())
        return ZEM_E_FAIL;
    try {
        m_blocks.push_back(piece);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}

int32_t CQuirPageStructureIndex::RemoveBlock(IQuirObject* block)
{
    CQuirPiece* piece = AsPiece(block);
    if (!piece)
        return 5;
    const int32_t begun = BeginChange();
    const auto found = std::find(m_blocks.begin(), m_blocks.end(), piece);
    if (found == m_blocks.end())
        return ZEM_E_FAIL;
    int32_t result = begun;
    if (result == 0) {
        Disown(m_order, piece);
        result = Regroup();
    }
    m_blocks.erase(found);
    return result;
}

void CQuirPageStructureIndex::MarkDirty() { m_dirty = true; }
