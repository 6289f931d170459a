/*
 * Sorts objects into per-kind lists and counts one identity reference for each object held.
 * m_groups gives the order and m_held answers quickly whether an object is already in, so adding,
 * removing and releasing change both together. Swapping goes through the path and text lists only.
 * Objects made for a write sit in a separate list without a counted reference, and ReleaseAll
 * hands them out after the held ones.
 */
#include "document/Resource.h"

#include <algorithm>
#include <new>

#include "kernel/Identity.h"
#include "kernel/KernelObject.h"

namespace {

void ChangeReference(IQOBObject* object, bool add)
{
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    // An object without an identity is still held, just not counted.
    if (core == nullptr)
        return;
    if (add)
        core->AddRef();
    else
        core->Release();
}

}  // namespace

CQOBResource::Group CQOBResource::GroupOfKind(int32_t kind)
{
    switch (kind) {
    case QOB_KIND_FUNCTION: return Functions;
    case QOB_KIND_COLOR_SPACE: return ColorSpaces;
    case QOB_KIND_DRAW_PARAM: return DrawParams;
    case QOB_KIND_FONT_PACKAGE: return FontPackages;
    case QOB_KIND_FONT: return Fonts;
    case QOB_KIND_PATH: return Paths;
    case QOB_KIND_PLAIN_UNIT: return PlainUnits;
    case QOB_KIND_TEXT: return Texts;
    case QOB_KIND_IMAGE: return Images;
    case QOB_KIND_COMPOSITE_UNIT: return CompositeUnits;
    case QOB_KIND_AXIAL_SHADING:
    case QOB_KIND_RADIAL_SHADING:
    case QOB_KIND_TRIANGLE_SHADING: return Shadings;
    case QOB_KIND_AUDIO:
    case QOB_KIND_VIDEO: return Media;
    case QOB_KIND_PATTERN: return Patterns;
    case QOB_KIND_TABLE: return Tables;
    case QOB_KIND_SCRIPT: return Scripts;
    // GroupCount is one past the last list, so callers test for it before indexing m_groups.
    default: return GroupCount;
    }
}

CQOBResource::~CQOBResource()
{
    // The held objects are still dereferenced here, so each must outlive the container or be
    // removed from it first.
    for (auto& list : m_groups) {
        for (IQOBObject* object : list)
            ChangeReference(object, false);
    }
}

uint8_t CQOBResource::AddObject(IQOBObject* object)
{
    if (object == nullptr)
        return 0;
    Group group = GroupOfKind(object->GetKind());
    if (group == GroupCount)
        return 0;
    // Adding an object twice succeeds but neither lists it again nor counts a second reference, so
    // one removal is enough.
    if (m_held.Contains(object))
        return 1;
    std::vector<IQOBObject*>& list = m_groups[group];
    try {
        list.push_back(object);
        m_held.Insert(object);
    } catch (const std::bad_alloc&) {
        // Insert may fail after push_back succeeded. The object was not held before, so finding it
        // at the tail means this call put it there, and taking it off brings list and set back
        // into step.
        if (!list.empty() && list.back() == object)
            list.pop_back();
        return 0;
    }
    ChangeReference(object, true);
    return 1;
}

uint8_t CQOBResource::RemoveObject(IQOBObject* object)
{
    if (object == nullptr)
        return 0;
    // The kind picks the list to search, so it must be the same as when the object was added.
    Group group = GroupOfKind(object->GetKind());
    if (group == GroupCount)
        return 0;
    std::vector<IQOBObject*>& list = m_groups[group];
    auto end = std::remove(list.begin(), list.end(), object);
    bool held = end != list.end();
    list.erase(end, list.end());
    m_held.Erase(object);
    if (held)
        ChangeReference(object, false);
    return held ? 1 : 0;
}

int32_t CQOBResource::IsEmpty()
{
    // Objects kept only for a write do not count here.
    for (const auto& list : m_groups) {
        if (!list.empty())
            return 0;
    }
    return 1;
}

int64_t CQOBResource::GetSwappableSize()
{
    int64_t size = 0;
    for (Group group : {Paths, Texts}) {
        for (IQOBObject* object : m_groups[group]) {
            if (IQOBKernelObject* kernel = KernelObjectOf(object))
                size += kernel->GetSwappableSize();
        }
    }
    return size;
}

uint8_t CQOBResource::SwapOut()
{
    for (Group group : {Paths, Texts}) {
        for (IQOBObject* object : m_groups[group]) {
            IQOBKernelObject* kernel = KernelObjectOf(object);
            // The first refusal ends the pass, and objects handled before it stay swapped out.
            if (kernel != nullptr && !kernel->SwapOut())
                return 0;
        }
    }
    return 1;
}

uint8_t CQOBResource::SwapIn()
{
    for (Group group : {Paths, Texts}) {
        for (IQOBObject* object : m_groups[group]) {
            IQOBKernelObject* kernel = KernelObjectOf(object);
            if (kernel != nullptr && !kernel->SwapIn())
                return 0;
        }
    }
    return 1;
}

std::vector<IQOBObject*> CQOBResource::ReleaseAll()
{
    std::vector<IQOBObject*> released;
    for (auto& list : m_groups) {
        for (IQOBObject* object : list) {
            ChangeReference(object, false);
            released.push_back(object);
        }
        list.clear();
    }
    m_held.Clear();
    // No reference was counted for these, so none is dropped.
    released.insert(released.end(), m_madeForWrite.begin(), m_madeForWrite.end());
    m_madeForWrite.clear();
    return released;
}
