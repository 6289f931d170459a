/*
 * Holds a document's text as a row of blocks and serves their text, pieces, layout and pagination.
 * The blocks come either from an item loader that makes them when asked or from a list filled at
 * load time; Block hides the difference, and the readers go through it. Loading a new source first
 * drops the paginator, the layout's pieces and the old blocks, in that order, because each refers
 * to what is dropped after it. The style table and the structure root are owned here while
 * loaders, layout and units keep plain pointers to them, so the order of replacement matters.
 * Loader access is serialised by one mutex.
 */
#include "parts/ReflowStory.h"

#include <new>

#include "fonts/FontCache.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/PageAccessScope.h"
#include "parts/StoryItemLoaders.h"
#include "parts/StoryPaginator.h"
#include "parts/StructureItems.h"
#include "parts/StructureParts.h"
#include "reflow/StoryBlockLoader.h"
#include "reflow/FlowLayout.h"
#include "reflow/ItemLoader.h"
#include "reflow/PageContext.h"
#include "zem/ZemResult.h"

CQuirReflowStory::CQuirReflowStory(CQuirDocument* document) : m_document(document) {}

CQuirReflowStory::~CQuirReflowStory()
{
    // The paginator's thread lays out through the driver and reads the blocks.
    m_paginator.reset();
    // The layout's pieces belong to the blocks, so it goes before the loader that holds them.
    m_layout.reset();
    m_items.reset();
    // Another story may have registered itself since; its entry must not be cleared.
    if (CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr)
        if (context->GetStory() == this)
            context->SetStory(nullptr);
}

void CQuirReflowStory::DropBlocks()
{
    // The story that loads last is the one its file context resets.
    if (CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr)
        context->SetStory(this);
    // Sections of an earlier pagination name blocks of the old source, and
    // the last layout their pieces.
    m_paginator.reset();
    m_layoutPieces.clear();
    m_layoutBlockStarts.clear();
    if (m_layout)
        m_layout->Reset();
    m_items.reset();
    m_blocks.clear();
}

int32_t CQuirReflowStory::StartItems(std::unique_ptr<IQuirItemLoader> items, std::unique_ptr<CQuirStyleTable> styles)
{
    // The old loader and blocks go while the root and the style table they point into still exist;
    // both are replaced just below.
    DropBlocks();
    m_root.reset();
    m_styles = std::move(styles);
    // The assignment above has freed the old table, so an existing layout must get the new one
    // before it is used again.
    if (m_layout)
        m_layout->SetStyleTable(m_styles.get());
    m_items = std::move(items);
    return m_items->Start(m_document);
}

int32_t CQuirReflowStory::LoadStoryPart(const CWideString& path, bool background)
{
    if (!m_document)
        return ZEM_E_NO_NODE;
    auto styles = std::make_unique<CQuirStyleTable>();
    if (!m_document->GetStructureRootPath().IsEmpty()) {
        CQuirStructureRoot root;
        // A table that failed halfway is replaced by an empty one; missing styles do not stop the
        // load.
        if (LoadStructureRoot(*m_document, root) == 0 && LoadStyleTable(*m_document, root, *styles) != 0)
            styles = std::make_unique<CQuirStyleTable>();
    }
    if (background) {
        // The loader keeps the plain pointer. Moving the unique_ptr afterwards leaves the table at
        // the same address.
        auto loader = std::make_unique<CQuirBackgroundItemLoader>(path, styles.get());
        return StartItems(std::move(loader), std::move(styles));
    }
    auto root = std::make_unique<CQuirStructureRoot>();
    auto story = std::make_unique<CQuirStory>();
    // The `::` is needed, because inside the class the name means this method.
    if (::LoadStoryPart(*m_document, path, *story) != 0)
        return ZEM_E_FAIL;
    // A root made up around the one story lets LoadStructure treat it like a whole structure.
    root->Story.push_back(std::move(story));
    return LoadStructure(std::move(root), std::move(styles), false);
}

int32_t CQuirReflowStory::ReadStructure(std::unique_ptr<CQuirStructureRoot>& root,
                                        std::unique_ptr<CQuirStyleTable>& styles)
{
    root = std::make_unique<CQuirStructureRoot>();
    styles = std::make_unique<CQuirStyleTable>();
    // Needs a document, which Load has checked. A root that fails ends the load, while a failing
    // style table is replaced by an empty one.
    if (const int32_t rc = LoadStructureRoot(*m_document, *root))
        return rc;
    if (LoadStyleTable(*m_document, *root, *styles) != 0)
        styles = std::make_unique<CQuirStyleTable>();
    return ZEM_OK;
}

int32_t CQuirReflowStory::Load(bool background)
{
    if (!m_document)
        return ZEM_E_NO_NODE;
    // Without a structure the blocks come from the pages themselves; `background` makes no
    // difference in this case.
    if (m_document->GetStructureRootPath().IsEmpty()) {
        auto styles = std::make_unique<CQuirStyleTable>();
        auto loader = std::make_unique<CQuirPageItemLoader>(styles.get());
        return StartItems(std::move(loader), std::move(styles));
    }
    std::unique_ptr<CQuirStructureRoot> root;
    std::unique_ptr<CQuirStyleTable> styles;
    if (const int32_t rc = ReadStructure(root, styles))
        return rc;
    return LoadStructure(std::move(root), std::move(styles), background);
}

int32_t CQuirReflowStory::LoadStructure(std::unique_ptr<CQuirStructureRoot> root,
                                        std::unique_ptr<CQuirStyleTable> styles, bool background)
{
    if (!m_document)
        return ZEM_E_NO_NODE;
    if (!root || !styles)
        return ZEM_E_INVALID_ARG;
    auto units = MakeParagraphUnits(*root, styles.get());
    if (background) {
        // The units point into the root, which the story keeps once the
        // loader has started.
        auto pending = std::make_shared<std::vector<std::unique_ptr<CQuirParagraphUnit>>>(std::move(units));
        // The units are held by a shared pointer because a lambda that captured the move-only list
        // itself could not be copied.
        auto loader = std::make_unique<CQuirBackgroundItemLoader>(
            [pending](CQuirDocument* document, CQuirStoryBlockLoader& blocks) {
                // The job opens its own page scope instead of borrowing one from the calling
                // thread.
                CQuirPageAccessScope scope(document);
                for (auto& unit : *pending) {
                    unit->LoadItems(&scope, 0);
                    // A refused block ends the job, and the remaining units are released with the
                    // list.
                    if (!blocks.AddBlock(std::move(unit)))
                        break;
                }
                return true;
            });
        const int32_t started = StartItems(std::move(loader), std::move(styles));
        // This has to follow StartItems, which resets m_root: set earlier, the root would be
        // destroyed while the pending units still point into it. It is kept even when the start
        // fails.
        m_root = std::move(root);
        return started;
    }
    // The old blocks are dropped before the root they point into is replaced.
    DropBlocks();
    m_root = std::move(root);
    m_styles = std::move(styles);
    if (m_layout)
        m_layout->SetStyleTable(m_styles.get());
    CQuirPageAccessScope scope(m_document);
    for (const auto& unit : units)
        unit->LoadItems(&scope, 0);
    m_blocks = std::move(units);
    return ZEM_OK;
}

IQuirStoryUnit* CQuirReflowStory::Block(int32_t block) const
{
    if (block < 0)
        return nullptr;
    if (m_items) {
        // The guard covers the loading and the lookup alone. The unit stays with the loader, so
        // the pointer must not be used after DropBlocks or ResetItems.
        std::lock_guard<std::mutex> hold(m_itemsGuard);
        CQuirPageAccessScope scope(m_document);
        return m_items->EnsureLoaded(block, &scope) == 0 ? m_items->GetItem(block) : nullptr;
    }
    return static_cast<size_t>(block) < m_blocks.size() ? m_blocks[static_cast<size_t>(block)].get() : nullptr;
}

int32_t CQuirReflowStory::ResetItems()
{
    // Other loaders and the filled list cannot be restarted; the call then fails before anything
    // is dropped.
    auto* pages = dynamic_cast<CQuirPageItemLoader*>(m_items.get());
    if (!pages)
        return ZEM_E_FAIL;
    // The paginator's sections and the last layout's pieces name the items.
    m_paginator.reset();
    m_layoutPieces.clear();
    m_layoutBlockStarts.clear();
    if (m_layout)
        m_layout->Reset();
    m_windowChars = 0;
    // Taken after the paginator is gone, since its thread may want the same guard when it reads
    // blocks.
    std::lock_guard<std::mutex> hold(m_itemsGuard);
    return pages->Reset();
}

int32_t CQuirReflowStory::DrainLoader()
{
    if (!m_items && m_blocks.empty())
        return ZEM_E_FAIL;
    // Called for its effect of loading everything. It takes the guard itself, and the mutex is not
    // recursive, so the lock below must come afterwards.
    GetBlockCount();
    if (m_items) {
        std::lock_guard<std::mutex> hold(m_itemsGuard);
        return m_items->IsDone() ? ZEM_OK : ZEM_E_FAIL;
    }
    return ZEM_OK;
}

int32_t CQuirReflowStory::GetBlockCount() const
{
    if (m_items) {
        std::lock_guard<std::mutex> hold(m_itemsGuard);
        CQuirPageAccessScope scope(m_document);
        // With a loader, counting means loading to the end. The walks below avoid that by asking
        // for block after block until one is missing.
        m_items->LoadAll(&scope);
        return m_items->GetCount();
    }
    return static_cast<int32_t>(m_blocks.size());
}

int32_t CQuirReflowStory::GetBlockLength(int32_t block) const
{
    const IQuirStoryUnit* unit = Block(block);
    // A missing block and an empty one both give 0; loops that must tell them apart test Block as
    // well.
    return unit ? unit->GetCharCount() : 0;
}

const CQuirReflowItemList* CQuirReflowStory::GetBlockItems(int32_t block) const
{
    IQuirStoryUnit* unit = Block(block);
    return unit ? unit->GetItems() : nullptr;
}

CWideString CQuirReflowStory::GetBlockText(int32_t block) const
{
    IQuirStoryUnit* unit = Block(block);
    const CQuirReflowItemList* items = unit ? unit->GetItems() : nullptr;
    return items ? ReflowItemsText(*items) : CWideString();
}

bool CQuirReflowStory::EndsSection(int32_t block) const
{
    const IQuirStoryUnit* unit = Block(block);
    return unit && unit->EndsWithPageBreak();
}

// Replaces groups and ruby by their children, at any depth and in reading order. The output holds
// borrowed pointers, and null items are passed through.
void ExpandPieces(const CQuirReflowItemList& items, CQuirReflowItemList& out)
{
    for (CQuirReflowItem* item : items) {
        const int32_t kind = item ? item->GetKind() : 0;
        if (kind != QUIR_REFLOW_FLAG_GROUP && kind != QUIR_REFLOW_INT_GROUP && kind != QUIR_REFLOW_RUBY) {
            out.push_back(item);
            continue;
        }
        CQuirReflowItemList children;
        item->Flatten(children);
        // An item that flattens to itself is taken as it is, since expanding it again would
        // recurse without end.
        if (children.size() == 1 && children.front() == item)
            out.push_back(item);
        else
            ExpandPieces(children, out);
    }
}

bool CQuirReflowStory::CollectPieces(int32_t first, int32_t last, CQuirReflowItemList& out) const
{
    // Testing the last block first loads the range and leaves `out` untouched on failure.
    if (first < 0 || last < first || !Block(last))
        return false;
    for (int32_t i = first; i <= last; ++i)
        if (const CQuirReflowItemList* items = GetBlockItems(i))
            ExpandPieces(*items, out);
    return true;
}

StoryPosition CQuirReflowStory::PositionOf(int32_t block, int64_t offset) const
{
    if (block < 0 || offset < 0)
        return {};
    for (int32_t i = block; Block(i); ++i) {
        const int32_t length = GetBlockLength(i);
        // With block lengths 5 and 3, offset 6 from block 0 becomes 1 in block 1. Offset 5 gives
        // the start of block 1, not the end of block 0, and empty blocks are passed over.
        if (offset < length)
            return {i, static_cast<int32_t>(offset)};
        offset -= length;
    }
    return {};
}

CWideString CQuirReflowStory::GetText(StoryPosition from, StoryPosition to) const
{
    CWideString text;
    if (from.IsEnd() || from.block < 0 || from.offset < 0)
        return text;
    for (int32_t i = from.block; Block(i); ++i) {
        if (!to.IsEnd() && i > to.block)
            break;
        const CWideString block = GetBlockText(i);
        const int32_t start = i == from.block ? from.offset : 0;
        // The end offset is exclusive: from {0, 2} to {1, 3} takes block 0 from its third
        // character and the first three of block 1. Nothing is put between blocks.
        const int32_t end = !to.IsEnd() && i == to.block ? to.offset : block.GetLength();
        if (end > start)
            text.AppendString(block.Mid(start, end - start));
    }
    return text;
}

CZemFlowLayout* CQuirReflowStory::GetLayout()
{
    if (!m_layout && m_document) {
        CQuirFileContext* context = m_document->GetFileContext();
        // The font cache has to exist before the layout. On failure no layout is stored, so the
        // next call tries again.
        if (context && CZemFontCache::EnsureCreated(context) != 0)
            return nullptr;
        m_layout.reset(new (std::nothrow) CZemFlowLayout(context));
        // A load that ran before the layout existed could not hand over its table, so it is done
        // here.
        if (m_layout)
            m_layout->SetStyleTable(m_styles.get());
    }
    return m_layout.get();
}

CZemPaginator* CQuirReflowStory::GetPaginator()
{
    // Made again on demand after a load or ResetItems has dropped it, so callers should not keep
    // the pointer across those calls.
    if (!m_paginator)
        m_paginator.reset(new (std::nothrow) CZemPaginator(this));
    return m_paginator.get();
}
