// Objects a document gains while it is open (fonts, re-encoded images, pages
// of a modified document), kept by number until the writer saves them.
#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "hul/Document.h"
#include "hul/PdfBodies.h"

namespace {

// New values nest at most this deep below a registered one.
constexpr int32_t kMaxNewObjectDepth = 64;

template <class Visit>
void ForEachHeldValue(const CHULObjectHandle& value, Visit visit)
{
    int32_t type = value.GetType();
    if (type == PDFOBJ_DICTIONARY || type == PDFOBJ_STREAM) {
        for (int32_t i = 0; i < value.DictGetCount(); ++i)
            visit(value.DictGetRawValueAt(i));
    } else if (type == PDFOBJ_ARRAY) {
        for (int32_t i = 0; i < value.ArrayGetCount(); ++i)
            visit(value.ArrayGetRawAt(i));
    }
}

void CollectNewObjects(const CHULObjectHandle& value, int32_t depth, std::map<int32_t, CHULObjectHandle>& out)
{
    if (depth > kMaxNewObjectDepth)
        return;
    if (value.IsIndirect() && value.GetObjNum() < 0) {
        if (!out.emplace(value.GetObjNum(), value).second)
            return;
    }
    ForEachHeldValue(value, [&](const CHULObjectHandle& held) { CollectNewObjects(held, depth + 1, out); });
}

// Adds to out the numbers at or above size that references within value
// name (walked without recursion, to a bounded depth).
void CollectDanglingNumbers(const CHULObjectHandle& value, int32_t size, std::set<int32_t>& out)
{
    std::vector<std::pair<CHULObjectHandle, int32_t>> pending{{value, 0}};
    while (!pending.empty()) {
        const CHULObjectHandle held = std::move(pending.back().first);
        const int32_t depth = pending.back().second;
        pending.pop_back();
        if (held.GetType() == PDFOBJ_REFERENCE) {
            if (held.GetRefObjNum() >= size)
                out.insert(held.GetRefObjNum());
            continue;
        }
        if (depth < kMaxNewObjectDepth)
            ForEachHeldValue(held, [&](const CHULObjectHandle& inner) { pending.emplace_back(inner, depth + 1); });
    }
}

}  // namespace

bool CDLDoc::RegisterObject(const CHULObjectHandle& value)
{
    if (!value.IsIndirect())
        return false;
    std::map<int32_t, CHULObjectHandle> found;
    found.emplace(value.GetObjNum(), value);
    ForEachHeldValue(value, [&](const CHULObjectHandle& held) { CollectNewObjects(held, 1, found); });
    std::lock_guard guard(m_newObjectsLock);
    for (auto& [number, object] : found)
        m_newObjects[number] = object;
    return true;
}

bool CDLDoc::RemoveObject(int32_t number, int32_t generation)
{
    CHULObjectHandle dropped;
    std::lock_guard guard(m_newObjectsLock);
    auto it = m_newObjects.find(number);
    if (it == m_newObjects.end() || it->second.GetGenNum() != generation)
        return false;
    dropped = it->second;
    m_newObjects.erase(it);
    return true;
}

CHULObjectHandle CDLDoc::GetRegisteredObject(int32_t number) const
{
    std::lock_guard guard(m_newObjectsLock);
    auto it = m_newObjects.find(number);
    return it == m_newObjects.end() ? CHULObjectHandle::Null() : it->second;
}

void CDLDoc::DropNewObjects()
{
    std::map<int32_t, CHULObjectHandle> dropped;
    std::lock_guard guard(m_newObjectsLock);
    dropped.swap(m_newObjects);
}

int32_t CDLDoc::AssignNewObjectNumber(const CHULObjectHandle& value)
{
    CHULObjectBody* body = value.GetBody();
    if (!body || !m_xref)
        return 0;
    if (m_nextRealNumber <= 0) {
        const int32_t size = std::max<int32_t>(m_xref->GetSize(), 1);
        // A reference past Size resolves to null in the file; a new object of
        // its number would take its place in the saved file.
        m_danglingNumbers.clear();
        {
            CILXRefTable::TransientScope scope(m_xref.get());
            m_xref->ForEachObject([&](int32_t, int32_t, const CHULObjectHandle& object) {
                CollectDanglingNumbers(object, size, m_danglingNumbers);
            });
        }
        CollectDanglingNumbers(m_xref->GetTrailer(), size, m_danglingNumbers);
        {
            std::lock_guard guard(m_newObjectsLock);
            for (const auto& [number, object] : m_newObjects)
                CollectDanglingNumbers(object, size, m_danglingNumbers);
        }
        m_nextRealNumber = size;
        if (!m_danglingNumbers.empty() && *m_danglingNumbers.rbegin() < INT32_MAX - 1)
            m_nextRealNumber = *m_danglingNumbers.rbegin() + 1;
    }
    // Never a number of the file, even one past a damaged Size, nor one a
    // reference names.
    while (m_nextRealNumber < INT32_MAX) {
        const XRefEntry* entry = m_xref->GetEntry(m_nextRealNumber);
        if ((!entry || entry->type <= 0) && m_danglingNumbers.count(m_nextRealNumber) == 0)
            break;
        ++m_nextRealNumber;
    }
    if (m_nextRealNumber == INT32_MAX)
        return 0;
    body->m_indirect = true;
    body->m_objNum = m_nextRealNumber++;
    body->m_genNum = 0;
    RegisterObject(value);
    return body->m_objNum;
}

void CDLDoc::AddChange(CPdfAnnotEntry* record)
{
    if (record)
        m_changes.emplace_back(record);
}
