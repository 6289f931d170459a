// The structure index of a page: which page objects the structure blocks
// (pieces on fragments of the page) reference, in drawing order.
#include <algorithm>
#include <new>

#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/StructureItems.h"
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

void AppendMembers(const IndexedItem& item, std::vector<CQuirPageObject*>& objects)
{
    if (item.block)
        CollectBlockObjects(*item.block, objects);
    else if (item.object && item.object->Unit)
        objects.push_back(item.object);
}

CQuirPiece* AsPiece(IQuirObject* block) { return block ? dynamic_cast<CQuirPiece*>(block) : nullptr; }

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
    m_byObject.clear();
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
                m_byObject.emplace(object, m_order.size());
                m_order.push_back({object, owner == owners.end() ? nullptr : owner->second, layer.get()});
            }
        }
        CollectUsedBlockIDs();
    } catch (const std::bad_alloc&) {
        m_blocks.clear();
        m_order.clear();
        m_byObject.clear();
        m_usedBlockIds.clear();
        return ZEM_E_NO_MEMORY;
    }
    m_valid = true;
    return 0;
}

void CQuirPageStructureIndex::CollectUsedBlockIDs()
{
    if (!m_page || !m_page->GetPart() || !m_page->GetPart()->Content)
        return;
    std::map<int32_t, IndexedItem> items = IndexPage(*m_page->GetPart());
    for (const auto& [id, item] : items)
        if (item.block)
            m_usedBlockIds.insert(id);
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

// Membership changes regroup the page's objects into one page block per run
// of one owner; layers hold page objects only inside page blocks, so the
// objects no block owns would have no place. The changes check their
// arguments and answer 7 until layers can hold them.
int32_t CQuirPageStructureIndex::SetMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    if (EnsureBuilt() != 0)
        return ZEM_E_FAIL;
    if (!AsPiece(block) || !objects || count <= 0)
        return 5;
    return ZEM_E_PENDING;
}

int32_t CQuirPageStructureIndex::AddMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    return SetMembers(block, objects, count);
}

int32_t CQuirPageStructureIndex::RemoveMembers(IQuirObject* block, IQuirObject** objects, int32_t count)
{
    return SetMembers(block, objects, count);
}

int32_t CQuirPageStructureIndex::ClearMembers(IQuirObject* block)
{
    if (EnsureBuilt() != 0)
        return ZEM_E_FAIL;
    if (!AsPiece(block))
        return 5;
    return ZEM_E_PENDING;
}

int32_t CQuirPageStructureIndex::Refresh() { return EnsureBuilt(); }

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
    EnsureBuilt();
    const auto found = std::find(m_blocks.begin(), m_blocks.end(), piece);
    if (found == m_blocks.end())
        return ZEM_E_FAIL;
    for (OrderRecord& record : m_order)
        if (record.owner == piece)
            record.owner = nullptr;
    m_blocks.erase(found);
    return 0;
}

void CQuirPageStructureIndex::MarkDirty() { m_dirty = true; }
