// The reflow story handed to the export: blocks as paragraphs, object IDs
// from the pictures among the blocks' items.
#include "epub/ReflowExportStory.h"

#include <algorithm>

#include "parts/ReflowStory.h"
#include "zem/ZemResult.h"

CZemReflowExportStory::CZemReflowExportStory(CQuirDocument* document)
    : m_story(std::make_unique<CQuirReflowStory>(document))
{
}

CZemReflowExportStory::~CZemReflowExportStory() = default;

// A negative value marks a story not tried yet. Once Load has returned 0 or a positive code, that
// code is kept, so a failed load is not repeated.
int32_t CZemReflowExportStory::EnsureLoaded()
{
    if (m_loadResult < 0)
        m_loadResult = m_story->Load();
    return m_loadResult;
}

// Reports 0 before a successful load, so EnsureLoaded has to be called before the count is used as
// a range end.
int32_t CZemReflowExportStory::ParagraphCount() const { return m_loadResult == 0 ? m_story->GetBlockCount() : 0; }

CQuirReflowItemList* CZemReflowExportStory::GetParagraphItems(int32_t index)
{
    if (m_loadResult != 0)
        return nullptr;
    // The writer only reads the items.
    return const_cast<CQuirReflowItemList*>(m_story->GetBlockItems(index));
}

bool CZemReflowExportStory::FindNodeRange(int32_t, int32_t*, int32_t*) const { return false; }

void CZemReflowExportStory::CollectObjectIds(int32_t first, int32_t end, std::set<int32_t>& ids) const
{
    if (m_loadResult != 0)
        return;
    // Clips the range at both ends: with 4 blocks, [-1, 10) becomes [0, 4).
    end = std::min(end, m_story->GetBlockCount());
    for (int32_t index = std::max(first, 0); index < end; ++index)
        if (const CQuirReflowItemList* items = m_story->GetBlockItems(index)) {
            // Pictures are looked for in the list that ExpandPieces fills for this block, not in
            // the block's items directly.
            CQuirReflowItemList expanded;
            ExpandPieces(*items, expanded);
            for (const CQuirReflowItem* item : expanded)
                if (item && item->GetKind() == QUIR_REFLOW_PICTURE)
                    if (const int32_t id = static_cast<const CQuirPictureItem*>(item)->unitId; id > 0)
                        ids.insert(id);
        }
}

// Gives null until the load has succeeded; the CSS export answers that with code 1.
const CQuirStyleTable* CZemReflowExportStory::GetStyleTable() const
{
    return m_loadResult == 0 ? m_story->GetStyleTable() : nullptr;
}
