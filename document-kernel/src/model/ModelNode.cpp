/*
 * Answers a node's kind, writer adapter and interface casts from its catalogue row. CastTo checks
 * that the row lists the identifier, then its range picks the view or the writer side.
 */
#include "model/ModelNode.h"

#include <algorithm>

#include "model/ModelAdapters.h"
#include "zem/QuirIds.h"

namespace {

bool Answers(const QuirClassEntry& entry, int32_t id)
{
    auto has = [id](const std::vector<int32_t>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    // viewLeftToDerived blocks only the ownView list; write and inherited identifiers are accepted
    // either way.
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
        return AdapterOf<TQuirModelAdapter<CQuirPartAdapter>>();
    return AdapterOf<TQuirModelAdapter<CQuirWriterAdapter>>();
}

void* CQuirModelNode::CastTo(int32_t id)
{
    // Answered before the row lookup, so it works even without a row.
    if (id == QUIR_ID_NODE)
        return static_cast<CQuirNode*>(this);
    const QuirClassEntry* entry = ClassEntry();
    if (!entry || !Answers(*entry, id))
        return nullptr;
    if (id >= kQuirFirstViewId && id <= kQuirLastViewId)
        return ViewInterface(id);
    if (id >= kQuirFirstWriteId && id <= kQuirLastWriteId) {
        CQuirWriterAdapter* adapter = GetWriterAdapter();
        return adapter ? adapter->WriteInterface(id) : nullptr;
    }
    // The auxiliary objects belong to the part-level classes.
    return nullptr;
}

void* CastOwnerNode(CQuirNode* owner, int32_t id)
{
    // The cast is unchecked: owner must be a non-null CQuirModelNode, not a CQuirNamedNode.
    return static_cast<CQuirModelNode*>(owner)->CastTo(id);
}
