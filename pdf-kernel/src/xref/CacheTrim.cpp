// Trimming the object cache: a long document's objects are parsed as its
// pages are read, and most (annotations, a page's own resources) are asked
// for once. Those nothing else holds go, so that memory follows the pages
// being read rather than the pages read so far.
#include "hul/PdfBodies.h"
#include "hul/XRefTable.h"

namespace {

// Values nest at most this deep below a trimmed object; deeper ones stay.
constexpr int32_t kMaxTrimDepth = 32;
// An object found held (it, or a value inside it) is looked at again only
// after this many trims: holders let go slowly, and each look reads it all.
constexpr uint8_t kHeldTrims = 3;

// True when the value's body and every body below it is held by its parent
// alone, so that dropping the root frees all of it and nobody sees a part of
// it change identity when it is parsed again. Streams stay: their data may
// be read elsewhere.
bool HeldByParentAlone(const CHULObjectHandle& value, int32_t depth)
{
    const CHULObjectBody* body = value.GetBody();
    if (body == nullptr)
        return true;
    if (body->m_refCount != 1 || depth > kMaxTrimDepth)
        return false;
    switch (body->GetBodyKind()) {
    case PDFOBJ_DICTIONARY:
        for (const auto& [key, item] : static_cast<const CHULDictBody*>(body)->m_entries)
            if (!HeldByParentAlone(item, depth + 1))
                return false;
        return true;
    case PDFOBJ_ARRAY:
        for (const CHULObjectHandle& item : static_cast<const CHULArrayBody*>(body)->m_items)
            if (!HeldByParentAlone(item, depth + 1))
                return false;
        return true;
    case PDFOBJ_STREAM:
        return false;
    default:
        return true;
    }
}

}  // namespace

bool CILXRefTable::Refetchable(const XRefEntry& entry) const
{
    if (entry.type == 1)
        return entry.offset >= 0;
    if (entry.type != 2)
        return false;
    // Members of a stream read whole, or not read by its header, are not
    // found again one by one.
    auto stream = m_objectStreams.find(entry.number);
    return stream != m_objectStreams.end() && !stream->second.whole && !stream->second.refused &&
           !stream->second.building;
}

void CILXRefTable::NoteCached(int32_t number)
{
    if (m_transientScopes > 0) {
        m_transientNumbers.push_back(number);
        return;
    }
    if (XRefEntry* entry = EntryAt(number))
        entry->touched = true;
    ++m_cachedSinceTrim;
}

void CILXRefTable::EndTransientScope()
{
    if (--m_transientScopes > 0)
        return;
    for (int32_t number : m_transientNumbers)
        if (XRefEntry* entry = EntryAt(number))
            entry->cached.Clear();
    m_transientNumbers.clear();
}

int32_t CILXRefTable::TrimCache(int32_t newObjects)
{
    if (m_cachedSinceTrim < newObjects || m_fetchDepth > 0)
        return 0;
    m_cachedSinceTrim = 0;
    int32_t dropped = 0;
    auto trim = [&](XRefEntry& entry) {
        if (entry.cached.GetBody() == nullptr)
            return;
        if (entry.touched) {
            entry.touched = false;
            return;
        }
        if (entry.heldTrims > 0) {
            --entry.heldTrims;
            return;
        }
        if (entry.loading || !Refetchable(entry))
            return;
        if (!HeldByParentAlone(entry.cached, 0)) {
            entry.heldTrims = kHeldTrims;
            return;
        }
        entry.cached.Clear();
        ++dropped;
    };
    for (XRefEntry& entry : m_entries)
        trim(entry);
    for (auto& [number, entry] : m_sparse)
        trim(entry);
    return dropped;
}
