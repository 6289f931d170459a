// The depth-first walk over a content's page objects and the layer lookups.
// A page block yields its children, page objects and nested blocks, in their
// document order, as the page blocks draw them.
#include "serializers/TreeEnumerator.h"

#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/PageContent.h"

namespace {

// Bounds the recursion of the lookups and the stack of the walk, so very deep nesting can't
// exhaust them. Blocks below the limit are passed over without an error.
constexpr size_t kMaxBlockDepth = 256;
// A composite unit whose content leads back to itself would otherwise be entered without end.
constexpr int32_t kMaxCompositeDepth = 8;

// An empty anchor never matches. name must not be null, which FindBlockByAnchorName checks
// beforehand.
bool SameName(const std::unique_ptr<CWideString>& anchor, const char16_t* name)
{
    return anchor && !anchor->IsEmpty() && std::u16string_view(anchor->GetText()) == name;
}

// Returns the block that bears the name, with *object null, or the block that directly holds a
// matching object, with *object set to it. A block's own name is tested before its children.
// Without a match *object is not written.
CQuirPageBlock* FindInBlock(CQuirPageBlock* block, const char16_t* name, CQuirPageObject** object, size_t depth)
{
    if (depth > kMaxBlockDepth)
        return nullptr;
    if (SameName(block->AnchorName, name)) {
        *object = nullptr;
        return block;
    }
    CQuirPageBlock* found = nullptr;
    block->VisitChildrenUntil(
        [&](CQuirPageObject& child) {
            if (!SameName(child.AnchorName, name))
                return false;
            *object = &child;
            found = block;
            return true;
        },
        [&](CQuirPageBlock& nested) {
            found = FindInBlock(&nested, name, object, depth + 1);
            return found != nullptr;
        });
    return found;
}

CQuirPageBlock* HoldingBlock(CQuirPageBlock* block, const CQuirPageObject* pageObject, size_t depth)
{
    if (depth > kMaxBlockDepth)
        return nullptr;
    // Compares addresses, not IDs, and looks through a block's own objects before its nested
    // blocks.
    for (auto& child : block->PageObject)
        if (child.get() == pageObject)
            return block;
    for (auto& nested : block->PageBlock)
        if (CQuirPageBlock* found = HoldingBlock(nested.get(), pageObject, depth + 1))
            return found;
    return nullptr;
}

// Stops at the first non-zero result; objects resolved before it stay resolved.
int32_t ResolveBlockObjects(CQuirPageBlock& block, CQuirResourceHolder* resources, int32_t drawParam, size_t depth)
{
    if (depth > kMaxBlockDepth)
        return 0;
    for (auto& object : block.PageObject)
        if (int32_t result = ResolvePageObject(*object, resources, drawParam))
            return result;
    for (auto& nested : block.PageBlock)
        if (int32_t result = ResolveBlockObjects(*nested, resources, drawParam, depth + 1))
            return result;
    return 0;
}

}  // namespace

CQuirTreeEnumerator::CQuirTreeEnumerator() = default;
// The pointer is cast back to QuirList<CQuirLayer>* without a check, so nothing else may be
// passed. A null list gives an empty walk.
CQuirTreeEnumerator::CQuirTreeEnumerator(void* layers) : m_layers(layers) {}
CQuirTreeEnumerator::CQuirTreeEnumerator(void* layers, int32_t kindFilter) : m_layers(layers), m_filter(kindFilter) {}
CQuirTreeEnumerator::~CQuirTreeEnumerator() = default;

// Read anew for each object the walk meets, so set it before the first MoveNext; a nested walk
// that has already begun is not affected.
void CQuirTreeEnumerator::SetDeep(bool deep) { m_deep = deep; }
bool CQuirTreeEnumerator::GetDeep() const { return m_deep; }

// In a deep walk this is the innermost object, not the composite that contains it. It is null
// before the first MoveNext and after the last.
CQuirPageObject* CQuirTreeEnumerator::Current() const { return m_nested ? m_nested->Current() : m_current; }

// Each nested walk works out its own matrix first, then the CTM of the composite is combined with
// it, level by level outwards. The reference is either to m_matrix, overwritten by later calls, or
// to the object's own CTM, so copy it if it must last.
const CFloatMatrix& CQuirTreeEnumerator::CurrentMatrix()
{
    if (m_nested && m_current) {
        CFloatMatrix::Multiply(m_matrix, m_current->CTM, m_nested->CurrentMatrix());
        return m_matrix;
    }
    if (m_current)
        return m_current->CTM;
    m_matrix = CFloatMatrix();
    return m_matrix;
}

bool CQuirTreeEnumerator::MoveNext()
{
    if (m_done)
        return false;
    // The composite entered last is walked to its end before this level moves on.
    if (m_nested) {
        if (m_nested->MoveNext())
            return true;
        m_nested.reset();
    }
    if (Seek())
        return true;
    // The end is final: layers added afterwards are not visited, and Current gives null.
    m_done = true;
    m_current = nullptr;
    return false;
}

// Decides whether the walk stops at an object. In a deep walk a composite is entered instead of
// returned, even when the filter asks for type 18; it counts as accepted if its content yields an
// object.
bool CQuirTreeEnumerator::Accepts(CQuirPageObject* object)
{
    if (!object->Unit)
        return false;
    if (m_deep && object->Unit->GetResourceType() == 18) {
        auto* composite = static_cast<CQuirCompositeGraphicUnit*>(object->Unit);
        if (!composite->Content || m_depth >= kMaxCompositeDepth)
            return false;
        m_nested = std::make_unique<CQuirTreeEnumerator>(&composite->Content->Layer, m_filter);
        m_nested->m_deep = true;
        m_nested->m_depth = m_depth + 1;
        // Kept as current while the nested walk runs, because CurrentMatrix needs its CTM.
        m_current = object;
        if (m_nested->MoveNext())
            return true;
        m_nested.reset();
        return false;
    }
    if (m_filter != 0 && object->Unit->GetResourceType() != m_filter)
        return false;
    m_current = object;
    return true;
}

// Continues from the saved position: m_layer and m_block name the next root block, and m_stack
// holds the path of open blocks. An empty stack means a new root block is due.
bool CQuirTreeEnumerator::Seek()
{
    auto* layers = static_cast<QuirList<CQuirLayer>*>(m_layers);
    if (!layers)
        return false;
    for (;;) {
        if (m_stack.empty()) {
            while (m_layer < layers->size()) {
                auto& blocks = (*layers)[m_layer]->PageBlock;
                if (m_block < blocks.size()) {
                    CQuirPageBlock* first = blocks[m_block++].get();
                    m_stack.push_back({first, first->OrderMatches()});
                    break;
                }
                ++m_layer;
                m_block = 0;
            }
            if (m_stack.empty())
                return false;
        }
        Level& level = m_stack.back();
        CQuirPageBlock* block = level.block;
        // next counts the children already taken from both lists together, so the block is
        // finished when it reaches their sum.
        if (level.next >= block->PageObject.size() + block->PageBlock.size()) {
            m_stack.pop_back();
            continue;
        }
        // With ChildOrder 0, 1, 0 the walk takes the first object, the nested block, then the
        // second object. If the order doesn't match the lists, it takes both objects first and the
        // block last.
        const bool ordered = level.ordered && level.next < block->ChildOrder.size();
        const uint8_t kind = ordered ? block->ChildOrder[level.next] : level.objects < block->PageObject.size() ? 0 : 1;
        ++level.next;
        if (kind == 0) {
            // The index moves on even when the object is refused, so it isn't offered again.
            if (level.objects < block->PageObject.size() && Accepts(block->PageObject[level.objects++].get()))
                return true;
            continue;
        }
        if (level.blocks >= block->PageBlock.size())
            continue;
        // Everything needed from level is read and advanced before the push, since push_back may
        // move the stack's memory and leave the reference dangling.
        CQuirPageBlock* nested = block->PageBlock[level.blocks++].get();
        if (m_stack.size() < kMaxBlockDepth)
            m_stack.push_back({nested, nested->OrderMatches()});
    }
}

CQuirPageBlock* FindBlockByAnchorName(const char16_t* name, CQuirLayer* layer, CQuirPageObject** object)
{
    // Lets FindInBlock write through object without testing it. Callers should go by the returned
    // block, as *object stays unchanged when nothing matches.
    CQuirPageObject* ignored = nullptr;
    if (!object)
        object = &ignored;
    if (!name || !*name || !layer)
        return nullptr;
    for (auto& block : layer->PageBlock)
        if (CQuirPageBlock* found = FindInBlock(block.get(), name, object, 0))
            return found;
    return nullptr;
}

CQuirPageBlock* FindBlockHolding(CQuirLayer* layer, CQuirPageObject* pageObject)
{
    if (!layer || !pageObject)
        return nullptr;
    for (auto& block : layer->PageBlock)
        if (CQuirPageBlock* found = HoldingBlock(block.get(), pageObject, 0))
            return found;
    return nullptr;
}

int32_t ResolveLayerDrawParam(CQuirLayer* layer, CQuirResourceHolder* resources)
{
    if (!layer)
        return 0;
    // Each object in the layer, however nested, receives the layer's own DrawParam.
    for (auto& block : layer->PageBlock)
        if (int32_t result = ResolveBlockObjects(*block, resources, layer->DrawParam, 0))
            return result;
    return 0;
}

CQuirPage* GetPageOfLayer(CQuirLayer* layer)
{
    // Climbs exactly two parents, from layer to content to page, and gives null if either is of
    // another type.
    auto* content = layer ? dynamic_cast<CQuirContent*>(layer->GetParent()) : nullptr;
    return content ? dynamic_cast<CQuirPage*>(content->GetParent()) : nullptr;
}
