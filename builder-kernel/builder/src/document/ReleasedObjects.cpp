/*
 * Keeps a list of raw object pointers that several threads can delete together. Add and TakeFrom
 * fill the list; DeleteBatch then claims index ranges through the shared counter m_next, so the
 * vector itself stays unchanged while threads work on it. Compact, run before each refill, drops
 * the claimed front and clears the stop mark. DeleteAll and the destructor delete whatever was not
 * claimed.
 */
#include "document/ReleasedObjects.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "objects/DrawParamObject.h"
#include "objects/GraphicRef.h"
#include "objects/PathObject.h"
#include "objects/TextObject.h"

namespace {

// A drawn unit's part holds nothing that another object shares.
bool PartDeletesAlone(const CQOBGraphicUnit* part)
{
    return part != nullptr && part->GetActionsIfAny() == nullptr && part->GetAnnotIfAny() == nullptr &&
           part->GetCustomObjects().empty();
}

}  // namespace

bool DeletesAlone(IQOBObject* object)
{
    if (object == nullptr)
        return false;
    switch (object->GetKind()) {
    case QOB_KIND_TEXT: {
        auto* text = dynamic_cast<CQOBText*>(object);
        return text != nullptr && PartDeletesAlone(text->GetGraphicPart());
    }
    case QOB_KIND_PATH: {
        auto* path = dynamic_cast<CQOBPath*>(object);
        return path != nullptr && PartDeletesAlone(path->GetGraphicPart());
    }
    case QOB_KIND_GRAPHIC_REF:
        return dynamic_cast<CQOBGraphicRef*>(object) != nullptr;
    case QOB_KIND_DRAW_PARAM:
        return dynamic_cast<CQOBDrawParam*>(object) != nullptr;
    default:
        return false;
    }
}

CReleasedObjects::~CReleasedObjects()
{
    DeleteAll();
}

void CReleasedObjects::Compact()
{
    // m_next can run past the end, because each claim adds a full batch even when fewer objects
    // are left; without the cap the erase would go out of range.
    const size_t deleted = std::min(m_next.load(std::memory_order_relaxed), m_objects.size());
    m_objects.erase(m_objects.begin(), m_objects.begin() + static_cast<std::ptrdiff_t>(deleted));
    m_next.store(0, std::memory_order_relaxed);
    m_stopped.store(false, std::memory_order_relaxed);
}

bool CReleasedObjects::Add(IQOBObject* object)
{
    Compact();
    try {
        m_objects.push_back(object);
        return true;
    } catch (const std::bad_alloc&) {
        // The caller has handed the object over either way, so it is deleted here and must not be
        // used after a false result.
        delete object;
        return false;
    }
}

size_t CReleasedObjects::Count() const
{
    return m_objects.size() - std::min(m_next.load(std::memory_order_relaxed), m_objects.size());
}

void CReleasedObjects::TakeFrom(CReleasedObjects& other)
{
    Compact();
    other.Compact();
    if (m_objects.empty()) {
        m_objects.swap(other.m_objects);
    } else {
        try {
            m_objects.insert(m_objects.end(), other.m_objects.begin(), other.m_objects.end());
        } catch (const std::bad_alloc&) {
            other.DeleteAll();
        }
    }
    other.m_objects.clear();
}

void CReleasedObjects::DeleteAll()
{
    const size_t from = std::min(m_next.load(std::memory_order_relaxed), m_objects.size());
    for (size_t i = from; i < m_objects.size(); ++i)
        delete m_objects[i];
    m_objects.clear();
    m_next.store(0, std::memory_order_relaxed);
}

void CReleasedObjects::DeleteBatches()
{
    while (DeleteBatch()) {
    }
}

bool CReleasedObjects::DeleteBatch()
{
    if (m_stopped.load(std::memory_order_relaxed))
        return false;
    const size_t count = m_objects.size();
    // Each caller gets its own range: with 150 objects the claims are 0 to 63, 64 to 127 and 128
    // to 149, and the fourth starts at 192 and ends. Relaxed order only keeps the ranges apart;
    // the list's contents must reach the threads by other synchronisation, such as their start.
    const size_t first = m_next.fetch_add(kBatch, std::memory_order_relaxed);
    if (first >= count)
        return false;
    const size_t end = std::min(first + kBatch, count);
    for (size_t i = first; i < end; ++i)
        delete m_objects[i];
    return true;
}
