#pragma once
// CXdaPathNode: one folder or item node of a package's item tree. A node owns
// its children (and so its whole subtree); the parent pointer is borrowed.
// Children keep the order in which they were added; names are unique among
// the children of a node and compared as case-sensitive UTF-16.
// Each node has one child iteration position (FirstChild / NextChild); any
// add or remove on the node ends a running iteration. Not locked: the package
// calls it under its own lock.
#include <cstdint>
#include <list>
#include <map>

#include "base/WideString.h"

class CXdaPathNode
{
public:
    CXdaPathNode(const CWideString& name, CXdaPathNode* parent, bool isFolder);
    virtual ~CXdaPathNode();

    CXdaPathNode(const CXdaPathNode&) = delete;
    CXdaPathNode& operator=(const CXdaPathNode&) = delete;

    virtual const CWideString& GetName() const;
    virtual bool HasChildren() const;
    virtual bool IsRoot() const;
    virtual uint8_t IsFolder() const;
    virtual CXdaPathNode* GetParent() const;
    virtual CXdaPathNode* FirstChild();
    virtual CXdaPathNode* NextChild();
    virtual CXdaPathNode* FindChild(const CWideString& name) const;
    // An existing item child of that name is returned as it is; a folder of
    // that name gives 5051.
    virtual int32_t AddItemChild(const CWideString& name, CXdaPathNode** node);
    // An existing child of that name (of either kind) is returned as it is.
    virtual int32_t AddFolderChild(const CWideString& name, CXdaPathNode** node);
    // A name without child changes nothing; an empty name gives 5052.
    virtual int32_t RemoveChild(const CWideString& name);
    // "/" for the root, "/a/b/" for a folder, "/a/b/c" for an item.
    virtual void GetFullPath(CWideString& path) const;

private:
    int32_t AddChild(const CWideString& name, bool isFolder, CXdaPathNode** node);

    CWideString m_name;
    CXdaPathNode* m_parent;
    std::list<CXdaPathNode*>::iterator m_iteration;
    uint8_t m_isFolder;
    std::list<CXdaPathNode*> m_children;
    std::map<CWideString, CXdaPathNode*> m_childMap;
};
