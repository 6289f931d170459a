/*
 * Creates a document's objects by kind, numbers them from a counter it reaches through a pointer,
 * and keeps them in a vector sorted by ID that lookups search by halves. Removal only blanks an
 * entry, and a later compaction drops the nulls. RemoveObject is TakeObject followed by the
 * delete, so both refuse the same objects.
 */
#include "document/ObjectFactory.h"

#include <algorithm>
#include <new>

#include "kernel/FamilyHooks.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"

namespace {

bool IsFactoryKind(int32_t kind)
{
    return kind >= 2 && kind <= 25 && kind != 3 && kind != 8;
}

// Below this many entries the nulls of removed objects stay.
constexpr size_t kCompactFrom = 64;

}  // namespace

// Takes two passes: the objects let go of what they hold while all of them still exist, and only
// then are they deleted.
CQOBObjectFactory::~CQOBObjectFactory()
{
    for (auto& entry : m_registry) {
        if (IQOBKernelObject* kernel = KernelObjectOf(entry.second))
            kernel->ReleaseHeldObjects();
    }
    for (auto& entry : m_registry)
        delete entry.second;
}

std::vector<CQOBObjectFactory::Entry>::iterator CQOBObjectFactory::Find(int32_t id)
{
    auto found = std::lower_bound(m_registry.begin(), m_registry.end(), id,
                                  [](const Entry& entry, int32_t value) { return entry.first < value; });
    return found != m_registry.end() && found->first == id ? found : m_registry.end();
}

std::vector<CQOBObjectFactory::Entry>::const_iterator CQOBObjectFactory::Find(int32_t id) const
{
    return const_cast<CQOBObjectFactory*>(this)->Find(id);
}

bool CQOBObjectFactory::Holds(int32_t id) const
{
    const auto found = Find(id);
    return found != m_registry.end() && found->second != nullptr;
}

IQOBObject* CQOBObjectFactory::CreateObject(int32_t kind)
{
    // The ID is used up even when nothing is made: at counter 7, kind 3 returns null and the next
    // object gets 8.
    int32_t id = (*m_counter)++;
    if (!IsFactoryKind(kind))
        return nullptr;
    IQOBObject* object = CreateFamilyObject(kind);
    if (object == nullptr)
        return nullptr;
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    if (core == nullptr) {
        delete object;
        return nullptr;
    }
    core->SetDocumentKey(m_documentKey);
    core->SetID(id);
    try {
        if (m_registry.empty() || m_registry.back().first < id) {
            m_registry.emplace_back(id, object);
        } else if (auto found = Find(id); found != m_registry.end()) {
            // A removed entry under this ID is filled again and counted here; the early return
            // keeps the common ++m_live from counting it twice.
            if (found->second == nullptr)
                ++m_live;
            found->second = object;
            return object;
        } else {
            auto at = std::lower_bound(m_registry.begin(), m_registry.end(), id,
                                       [](const Entry& entry, int32_t value) { return entry.first < value; });
            m_registry.emplace(at, id, object);
        }
    } catch (const std::bad_alloc&) {
        delete object;
        return nullptr;
    }
    ++m_live;
    return object;
}

void CQOBObjectFactory::RemoveObject(IQOBObject* object)
{
    if (TakeObject(object))
        delete object;
}

bool CQOBObjectFactory::TakeObject(IQOBObject* object)
{
    if (object == nullptr || !IsFactoryKind(object->GetKind()))
        return false;
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    if (core == nullptr || core->GetReferenceCount() > 0)
        return false;
    auto found = Find(core->GetID());
    // An object of another factory can carry the same ID, so the stored pointer must match as
    // well.
    if (found == m_registry.end() || found->second != object)
        return false;
    found->second = nullptr;
    --m_live;
    // With 64 entries, 32 live objects leave 32 nulls and nothing happens; at 31 live, the 33
    // nulls outnumber them and are erased, which keeps the ID order.
    if (m_registry.size() >= kCompactFrom && m_registry.size() - m_live > m_live)
        std::erase_if(m_registry, [](const Entry& entry) { return entry.second == nullptr; });
    return true;
}
