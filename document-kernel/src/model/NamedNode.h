#pragma once
// CQuirNamedNode: a reference to a package item (Substitution, Thumbnail,
// the Profile of a colour space, the File of a launch operation) by its path,
// with the objects the document parts attach to it. Its writer adapter is a
// part adapter. CQuirGalleries adds the Signature of an annotation's gallery.
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"

// An object attached to a named node: closed, then destroyed, when removed.
class IQuirAttachment {
public:
    virtual void Close() = 0;
    virtual ~IQuirAttachment() = default;
};

class CQuirNamedNode : public CQuirNode {
public:
    static constexpr int32_t kKind = 21;

    ~CQuirNamedNode() override = default;
    int32_t GetKind() const override { return kKind; }
    CQuirWriterAdapter* GetWriterAdapter() override { return AdapterOf<CQuirPartAdapter>(); }
    void* CastTo(int32_t id) { return CastNode(id); }

    CWideString& Name() { return m_name; }
    const CWideString& Name() const { return m_name; }
    // Takes ownership; false without memory (the object is then destroyed).
    bool Attach(std::unique_ptr<IQuirAttachment> object);
    using CQuirNode::Attach;
    // Closes and destroys the object and takes it out of the list; null is ignored.
    void Remove(IQuirAttachment* object);
    size_t AttachedCount() const { return m_attached.size(); }

private:
    CWideString m_name;
    std::vector<std::unique_ptr<IQuirAttachment>> m_attached;
};

class CQuirGalleries final : public CQuirNamedNode {
public:
    int32_t Signature = 0;
};
