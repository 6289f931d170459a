// Folder and item nodes of the package's item tree.
#include "package/XdaPathNode.h"

#include <new>

#include "package/XdaResult.h"

// The child cursor starts at the end, so NextChild returns null until FirstChild has been called.
CXdaPathNode::CXdaPathNode(const CWideString& name, CXdaPathNode* parent, bool isFolder)
    : m_name(name), m_parent(parent), m_isFolder(isFolder ? 1 : 0)
{
    m_iteration = m_children.end();
}

CXdaPathNode::~CXdaPathNode()
{
    // The node owns its children, so deleting it deletes the whole subtree; m_childMap holds the
    // same pointers and frees nothing.
    for (CXdaPathNode* child : m_children)
        delete child;
}

const CWideString& CXdaPathNode::GetName() const { return m_name; }
bool CXdaPathNode::HasChildren() const { return !m_children.empty(); }
bool CXdaPathNode::IsRoot() const { return m_parent == nullptr; }
uint8_t CXdaPathNode::IsFolder() const { return m_isFolder; }
CXdaPathNode* CXdaPathNode::GetParent() const { return m_parent; }

CXdaPathNode* CXdaPathNode::FirstChild()
{
    // The cursor is kept in the node, so two walks over the same node's children disturb each
    // other. AddChild and RemoveChild set it to the end, which stops a walk in progress.
    m_iteration = m_children.begin();
    return m_iteration == m_children.end() ? nullptr : *m_iteration;
}

CXdaPathNode* CXdaPathNode::NextChild()
{
    // A cursor already at the end must not be advanced.
    if (m_iteration == m_children.end())
        return nullptr;
    ++m_iteration;
    return m_iteration == m_children.end() ? nullptr : *m_iteration;
}

CXdaPathNode* CXdaPathNode::FindChild(const CWideString& name) const
{
    auto found = m_childMap.find(name);
    return found == m_childMap.end() ? nullptr : found->second;
}

int32_t CXdaPathNode::AddChild(const CWideString& name, bool isFolder, CXdaPathNode** node)
{
    // Cleared first, so a caller that passes a pointer sees null after any failure.
    if (node)
        *node = nullptr;
    if (name.IsEmpty())
        return XDA_E_NODE_ADD;
    m_iteration = m_children.end();
    // A folder request for the name of an existing item returns XDA_OK with that item node, so the
    // caller can't assume that the result is a folder.
    if (CXdaPathNode* existing = FindChild(name)) {
        // An item may not take a folder's place; a folder request takes whatever is there.
        if (!isFolder && existing->IsFolder())
            return XDA_E_NODE_ADD;
        if (node)
            *node = existing;
        return XDA_OK;
    }
    CXdaPathNode* child = new (std::nothrow) CXdaPathNode(name, this, isFolder);
    if (!child)
        return XDA_E_NO_MEMORY;
    try {
        m_children.push_back(child);
        m_childMap.emplace(name, child);
    } catch (const std::bad_alloc&) {
        // The list and the map must hold the same children. If emplace threw, the child is last in
        // the list and is taken out again; if push_back threw, it isn't there. It is deleted in
        // both cases.
        if (!m_children.empty() && m_children.back() == child)
            m_children.pop_back();
        delete child;
        return XDA_E_NO_MEMORY;
    }
    m_iteration = m_children.end();
    if (node)
        *node = child;
    return XDA_OK;
}

int32_t CXdaPathNode::AddItemChild(const CWideString& name, CXdaPathNode** node)
{
    return AddChild(name, false, node);
}

int32_t CXdaPathNode::AddFolderChild(const CWideString& name, CXdaPathNode** node)
{
    return AddChild(name, true, node);
}

int32_t CXdaPathNode::RemoveChild(const CWideString& name)
{
    if (name.IsEmpty())
        return XDA_E_NODE_REMOVE;
    m_iteration = m_children.end();
    auto found = m_childMap.find(name);
    // Removing a name that isn't there counts as success.
    if (found == m_childMap.end())
        return XDA_OK;
    CXdaPathNode* child = found->second;
    m_children.remove(child);
    m_childMap.erase(found);
    // Frees the child with everything below it, after both containers have let go of the pointer.
    delete child;
    m_iteration = m_children.end();
    return XDA_OK;
}

void CXdaPathNode::GetFullPath(CWideString& path) const
{
    if (IsRoot()) {
        path = u"/";
        return;
    }
    CWideString built = m_name;
    if (m_isFolder)
        built += u'/';
    // Walks up and puts each parent's name in front, leaving out the root's own name. Item "c" in
    // folder "b" in folder "a" grows from "c" to "b/c" to "a/b/c" and ends as "/a/b/c"; folder "b"
    // itself gives "/a/b/".
    for (const CXdaPathNode* up = m_parent; up && !up->IsRoot(); up = up->m_parent)
        built = up->m_name + u"/" + built;
    path = u"/" + built;
}
