#include "model/ModelNode.h"

#include <algorithm>

#include "zem/QuirIds.h"

namespace {

bool Answers(const QuirClassEntry& entry, int32_t id)
{
    auto has = [id](const std::vector<int32_t>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    return (!entry.viewLeftToDerived && has(entry.ownView)) || has(entry.ownWrite) || has(entry.inherited);
}

}  // namespace

int32_t CQuirModelNode::GetKind() const
{
    const QuirClassEntry* entry = ClassEntry();
    return entry ? entry->kind : 0;
}

CQuirWriterAdapter* CQuirModelNode::GetWriterAdapter()
{
    const QuirClassEntry* entry = ClassEntry();
    if (entry && entry->partAdapter)
        return AdapterOf<CQuirPartAdapter>();
    return AdapterOf<CQuirWriterAdapter>();
}

void* CQuirModelNode::CastTo(int32_t id)
{
    if (id == QUIR_ID_NODE)
        return static_cast<CQuirNode*>(this);
    const QuirClassEntry* entry = ClassEntry();
    if (!entry || !Answers(*entry, id))
        return nullptr;
    if (id >= kQuirFirstViewId && id <= kQuirLastViewId)
        return static_cast<IQuirObject*>(this);
    if (id >= kQuirFirstWriteId && id <= kQuirLastWriteId)
        return GetWriterAdapter();
    // The auxiliary objects belong to the part-level classes.
    return nullptr;
}
