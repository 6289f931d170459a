// Objects a document gains while it is open (fonts, re-encoded images, pages
// of a modified document), kept by number until the writer saves them.
#include <algorithm>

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
    if (m_nextRealNumber <= 0)
        m_nextRealNumber = std::max<int32_t>(m_xref->GetSize(), 1);
    // Never a number of the file, even one past a damaged Size.
    while (m_nextRealNumber < CILXRefTable::kMaxObjects) {
        const XRefEntry* entry = m_xref->GetEntry(m_nextRealNumber);
        if (!entry || entry->type <= 0)
            break;
        ++m_nextRealNumber;
    }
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
