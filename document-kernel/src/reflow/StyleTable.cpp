// The style table's list, ID index and font-size limit.
#include "model/QuirStructure.h"
#include "reflow/StyleSheet.h"
#include "zem/ZemResult.h"

#include <algorithm>
#include <climits>
#include <new>

void CQuirStyleTable::RebuildIndex()
{
    // The index holds plain pointers to the styles in PieceStyle, sorted by ID, so it has to be
    // rebuilt after a change to that list. The stable sort keeps styles with equal IDs in list
    // order, which makes a lookup find the first of them.
    IdIndex.clear();
    IdIndex.reserve(PieceStyle.size());
    for (const auto& style : PieceStyle)
        IdIndex.push_back(style.get());
    std::stable_sort(IdIndex.begin(), IdIndex.end(),
                     [](const CQuirPieceStyle* a, const CQuirPieceStyle* b) { return a->ID < b->ID; });
}

int32_t CQuirStyleTable::InsertNewStyle(size_t position, int32_t id, CQuirPieceStyle** style)
{
    try {
        auto created = std::make_unique<CQuirPieceStyle>();
        created->ID = id;
        CQuirPieceStyle* raw = created.get();
        // Reserving before the insert means RebuildIndex needs no new storage for the index
        // afterwards, so running out of memory cannot leave the list changed and the index short.
        IdIndex.reserve(PieceStyle.size() + 1);
        // A position past the end appends.
        position = std::min(position, PieceStyle.size());
        PieceStyle.insert(PieceStyle.begin() + static_cast<std::ptrdiff_t>(position), std::move(created));
        RebuildIndex();
        if (style)
            *style = raw;
        return ZEM_OK;
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
}

int32_t CQuirStyleTable::RemoveAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= PieceStyle.size())
        return ZEM_E_INVALID_ARG;
    PieceStyle.erase(PieceStyle.begin() + index);
    // Until this call the index still points to the erased style.
    RebuildIndex();
    return ZEM_OK;
}

int32_t CQuirStyleTable::RemoveAll()
{
    if (PieceStyle.empty())
        return ZEM_E_INVALID_ARG;
    IdIndex.clear();
    PieceStyle.clear();
    return ZEM_OK;
}

CQuirPieceStyle* CQuirStyleTable::GetStyleAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= PieceStyle.size())
        return nullptr;
    return PieceStyle[static_cast<size_t>(index)].get();
}

void CQuirStyleTable::SetFontSizeLimit(double size, bool enable)
{
    // Written as a negation so that NaN is turned away too. The test also covers disabling: a call
    // with size 0 changes nothing.
    if (!(size > 0))
        return;
    if (enable) {
        FontSizeLimit = size;
        FontSizeLimited = 1;
    } else {
        // The stored size stays, but the getter and the clamp ignore it while the flag is 0.
        FontSizeLimited = 0;
    }
}

bool CQuirStyleTable::GetFontSizeLimit(double* size) const
{
    if (!FontSizeLimited)
        return false;
    if (size)
        *size = FontSizeLimit;
    return true;
}

void CQuirStyleTable::ClampFontSize(double& size) const
{
    // Sizes are lowered, never raised: with a limit of 12, 18 becomes 12 and 9 stays 9.
    if (FontSizeLimited && FontSizeLimit < size)
        size = FontSizeLimit;
}

int32_t AddNewListItem72(CQuirStyleTable* table, CQuirPieceStyle** style)
{
    if (!table)
        return ZEM_E_INVALID_ARG;
    // The index must be current here, because its last entry is read as the highest ID.
    if (table->IdIndex.size() != table->PieceStyle.size())
        table->RebuildIndex();
    // Without a file context the next ID follows the highest one held.
    int32_t id = table->IdIndex.empty() ? 1 : table->IdIndex.back()->ID;
    // An empty table starts at 1, and a highest ID of 7 gives 8. At INT32_MAX the ID is repeated,
    // since adding one would overflow.
    if (!table->IdIndex.empty())
        id = id < INT32_MAX ? id + 1 : id;
    return table->InsertNewStyle(table->PieceStyle.size(), id, style);
}

CQuirPieceStyle* FindListItemByID(int32_t id, CQuirStyleTable* table)
{
    if (!table || id == 0)
        return nullptr;
    // A table the grammar filled has its styles appended without the index.
    if (table->IdIndex.size() != table->PieceStyle.size())
        table->RebuildIndex();
    if (table->IdIndex.empty())
        return nullptr;
    auto found = std::lower_bound(table->IdIndex.begin(), table->IdIndex.end(), id,
                                  [](const CQuirPieceStyle* style, int32_t key) { return style->ID < key; });
    // lower_bound stops at the first ID not below the key, which need not be equal: among 2, 5 and
    // 9, key 6 lands on 9 and the answer is null.
    if (found == table->IdIndex.end() || (*found)->ID != id)
        return nullptr;
    return *found;
}
