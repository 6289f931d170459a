#include "document/ObjectFactory.h"

#include <new>

#include "kernel/FamilyHooks.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"

namespace {

bool IsFactoryKind(int32_t kind)
{
    return kind >= 2 && kind <= 25 && kind != 3 && kind != 8;
}

}  // namespace

CQOBObjectFactory::~CQOBObjectFactory()
{
    for (auto& entry : m_registry) {
        if (IQOBKernelObject* kernel = KernelObjectOf(entry.second))
            kernel->ReleaseHeldObjects();
    }
    for (auto& entry : m_registry)
        delete entry.second;
}

IQOBObject* CQOBObjectFactory::CreateObject(int32_t kind)
{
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
        m_registry[id] = object;
    } catch (const std::bad_alloc&) {
        delete object;
        return nullptr;
    }
    return object;
}

void CQOBObjectFactory::RemoveObject(IQOBObject* object)
{
    if (object == nullptr || !IsFactoryKind(object->GetKind()))
        return;
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    if (core == nullptr || core->GetReferenceCount() > 0)
        return;
    auto found = m_registry.find(core->GetID());
    if (found == m_registry.end() || found->second != object)
        return;
    m_registry.erase(found);
    delete object;
}
