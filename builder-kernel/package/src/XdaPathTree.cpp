// The package's item tree: built from the path map in creation order, kept up
// to date by item writes and removals.
#include <algorithm>
#include <new>

#include "XdaPackageImpl.h"

namespace {

// Sort key of one path while the tree is rebuilt. `path` points at a key inside m_pathMap, so the
// map must not change while these exist.
struct Representative {
    int32_t identifier;
    int32_t sequence;
    int32_t entryIndex;
    const XdaPath* path;
};

// The components of an absolute path; a trailing '/' marks a folder.
std::vector<CWideString> SplitPath(const CWideString& path)
{
    std::vector<CWideString> parts;
    CWideString part;
    // Index 0 is skipped unread, so callers must pass a path that begins with '/'. Doubled slashes
    // add no empty part: "/a//b/" gives "a" and "b", and "/" gives nothing.
    for (int32_t i = 1; i < path.GetLength(); ++i) {
        char16_t c = path.GetAt(i);
        if (c == u'/') {
            if (!part.IsEmpty())
                parts.push_back(part);
            part.Empty();
        } else {
            part += c;
        }
    }
    if (!part.IsEmpty())
        parts.push_back(part);
    return parts;
}

}  // namespace

CXdaPathNode* CXdaPackage::GetTree()
{
    if (m_flat)
        return nullptr;
    // The lock makes concurrent first callers build the tree once; later calls find m_root set and
    // return it.
    std::lock_guard<std::mutex> guard(m_treeBuild);
    if (!m_root && RebuildPathTree() != XDA_OK)
        return nullptr;
    return m_root.get();
}

int32_t CXdaPackage::RebuildPathTree()
{
    m_root.reset(new (std::nothrow) CXdaPathNode(CWideString(u"/"), nullptr, true));
    if (!m_root)
        return XDA_E_NO_MEMORY;
    std::vector<Representative> representatives;
    for (const auto& [path, list] : m_pathMap) {
        // Rows go first because empty() and back() rely on size(), which asserts that the list is
        // not a row.
        if (list.IsRow()) {
            // A row's record is in use, its sequence 0.
            const XdaCompactRow* row = RowOf(list);
            if (row && NewestHasContent(list))
                representatives.push_back(
                    Representative{row->identifier, 0, static_cast<int32_t>(list.RowEntry()), &path});
            continue;
        }
        if (list.empty())
            continue;
        // The newest record decides whether the path appears at all, the oldest one where it is
        // placed. An item added in entry 0 and replaced in entry 2 keeps its place from entry 0.
        const CXdaItemRecord* newest = list.back();
        if (!newest || !newest->inUse || !newest->HasContent())
            continue;
        const CXdaItemRecord* first = list.front();
        // Without a usable oldest record all keys are 0, which sorts the path ahead of those with
        // positive identifiers.
        bool usable = first && first->inUse;
        representatives.push_back(Representative{usable ? first->identifier : 0, usable ? first->sequence : 0,
                                                 usable ? first->entryIndex : 0, &path});
    }
    // Stable, so paths with equal keys stay in the order of the path map.
    std::stable_sort(representatives.begin(), representatives.end(),
                     [](const Representative& a, const Representative& b) {
                         if (a.identifier != b.identifier)
                             return a.identifier < b.identifier;
                         if (a.sequence != b.sequence)
                             return a.sequence < b.sequence;
                         return a.entryIndex < b.entryIndex;
                     });
    if (!m_flat) {
        // The result is dropped: a path that cannot be added does not stop the others from being
        // added.
        for (const Representative& representative : representatives)
            AddPathToTree(representative.path->ToWide());
    }
    return XDA_OK;
}

int32_t CXdaPackage::AddPathToTree(const CWideString& path)
{
    // Nothing to keep up to date yet; GetTree builds the tree from the path map when it is first
    // asked for.
    if (!m_root)
        return XDA_OK;
    if (path.IsEmpty() || path.GetAt(0) != u'/')
        return XDA_E_ILLEGAL_PATH;
    std::vector<CWideString> parts = SplitPath(path);
    if (parts.empty())
        return XDA_OK;
    bool isFolder = path.GetAt(path.GetLength() - 1) == u'/';
    CXdaPathNode* node = m_root.get();
    // "/a/b/c" makes folders a and b, then item c; "/a/b/" makes two folders. When a later
    // component fails, folders already added stay.
    for (size_t i = 0; i < parts.size(); ++i) {
        CXdaPathNode* child = nullptr;
        bool last = i + 1 == parts.size();
        int32_t code = last && !isFolder ? node->AddItemChild(parts[i], &child)
                                         : node->AddFolderChild(parts[i], &child);
        if (code != XDA_OK || !child)
            return XDA_E_NODE_ADD;
        // An item never holds children.
        if (!last && !child->IsFolder())
            return XDA_E_NODE_ADD;
        node = child;
    }
    return XDA_OK;
}

int32_t CXdaPackage::RemovePathFromTree(const CWideString& path)
{
    if (m_flat)
        return XDA_E_FAIL;
    if (!m_root)
        return XDA_OK;
    CXdaPathNode* node = m_root.get();
    // A component that is not found means the path is already gone, which counts as success.
    for (const CWideString& part : SplitPath(path)) {
        node = node->FindChild(part);
        if (!node)
            return XDA_OK;
    }
    // Only items can be removed by path. "/" has no components, so the node is still the root and
    // is refused for lack of a parent.
    CXdaPathNode* parent = node->GetParent();
    if (node->IsFolder() || !parent)
        return XDA_E_NODE_REMOVE;
    parent->RemoveChild(CWideString(node->GetName()));
    // Folders left empty go too, up to the root or the first folder that still has children.
    // Removing the sole item "/a/b/c" also removes b and a.
    while (parent && !parent->IsRoot() && !parent->HasChildren()) {
        CXdaPathNode* up = parent->GetParent();
        up->RemoveChild(CWideString(parent->GetName()));
        parent = up;
    }
    return XDA_OK;
}

CXdaPathNode* CXdaPackage::FindNodeImpl(const char16_t* path)
{
    if (m_flat || !m_header || !path || path[0] != u'/')
        return nullptr;
    CXdaPathNode* node = GetTree();
    if (!node)
        return nullptr;
    // "/" yields the root itself, and a trailing slash makes no difference: "/a" and "/a/" find
    // the same node.
    for (const CWideString& part : SplitPath(CWideString(path))) {
        node = node->FindChild(part);
        if (!node)
            return nullptr;
    }
    return node;
}
