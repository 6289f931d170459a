/*
 * Owns the attached objects in the order they were added, until Remove or the node's destruction.
 */
#include "model/NamedNode.h"

#include <algorithm>
#include <new>

bool CQuirNamedNode::Attach(std::unique_ptr<IQuirAttachment> object)
{
    try {
        m_attached.push_back(std::move(object));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CQuirNamedNode::Remove(IQuirAttachment* object)
{
    if (!object)
        return;
    // Compares addresses only, so an unknown pointer is ignored without being dereferenced.
    auto it = std::find_if(m_attached.begin(), m_attached.end(), [&](const auto& p) { return p.get() == object; });
    if (it == m_attached.end())
        return;
    (*it)->Close();
    m_attached.erase(it);
}
