// The shared clip path of a chain of graphics states.
#include "content/ClipPathList.h"

#include "content/GraphicObject.h"

CSLClipPathList::~CSLClipPathList()
{
    for (CSLGraphicObject* object : m_objects)
        object->Release();
    __HULLINE::DestroyHULLineList(m_head);
}

int32_t CSLClipPathList::Release()
{
    // The new count is kept in a local because the member no longer exists once the object has
    // deleted itself.
    const int32_t left = --m_refCount;
    if (left <= 0)
        delete this;
    return left;
}

void CSLClipPathList::Append(const __HULLINE* lines)
{
    __HULLINE* tail = nullptr;
    __HULLINE* copy = __HULLINE::CopyHULLineList(lines, &tail);
    if (copy == nullptr)
        return;
    (m_tail != nullptr ? m_tail->next : m_head) = copy;
    m_tail = tail;
}

void CSLClipPathList::Save()
{
    // A null tail is pushed as well, so a Save on an empty list still has a level to return to.
    m_savedTails.push_back(m_tail);
}

void CSLClipPathList::Restore()
{
    if (m_savedTails.empty())
        return;
    __HULLINE* tail = m_savedTails.back();
    m_savedTails.pop_back();
    // A null saved tail means the list was empty at Save, so the cut starts at the head. The
    // reference lets one assignment clear whichever link led to the freed nodes.
    __HULLINE*& after = tail != nullptr ? tail->next : m_head;
    __HULLINE::DestroyHULLineList(after);
    after = nullptr;
    m_tail = tail;
}

void CSLClipPathList::KeepObject(CSLGraphicObject* object)
{
    if (object == nullptr)
        return;
    object->AddRef();
    m_objects.push_back(object);
}
