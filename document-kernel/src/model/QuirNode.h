#pragma once
// The model node and its interface protocol.
//
// IQuirObject is the root of every model interface: CastTo(id) turns any
// interface of a node into any other interface of the same node (identifiers
// in QuirIds.h): 0 the node, view identifiers the interfaces inside the
// node, write identifiers the interfaces inside the node's writer adapter,
// which CastTo creates on first request. Destroying any interface destroys
// the whole node.
//
// CQuirNode is the base of every model class. A node owns its writer adapter
// (made lazily, never replaced) and its children (through the class's own
// members); its parent and file context are not owned. Attach gives a node
// its parent and the parent's file context.
//
// CQuirWriterAdapter carries the write interfaces of its owner, the change
// notification and the element writer. Every setter stores its value, then
// calls NotifyModified: the change climbs the parent chain, creating adapters
// on the way, up to the first part adapter, which enters its owner into the
// file context's set of modified parts once.
//
// Nodes and adapters have no locks: the caller holds the file's lock.
#include <cstdint>
#include <new>

#include "zem/QuirObject.h"

class CQuirFileContext;
class CQuirWriterAdapter;
class IXmlWriter;

class CQuirNode {
public:
    CQuirNode() = default;
    virtual ~CQuirNode();
    CQuirNode(const CQuirNode&) = delete;
    CQuirNode& operator=(const CQuirNode&) = delete;

    virtual int32_t GetKind() const = 0;
    // Stores the parent and copies its file context; 1 (context kept) for null.
    virtual int32_t Attach(CQuirNode* parent);
    // The adapter, made on the first call; null for classes without a writer
    // side and when memory runs out.
    virtual CQuirWriterAdapter* GetWriterAdapter() { return nullptr; }
    virtual bool HasAdapter() const { return m_writerAdapter != nullptr; }

    // The resolution of CastTo at the node level: the node for 0, else null.
    // Classes resolve their own identifiers first and end here.
    void* CastNode(int32_t id) { return id == 0 ? this : nullptr; }

    // Called by an adapter destroyed on its own: the node forgets it.
    void ForgetAdapter(const CQuirWriterAdapter* adapter)
    {
        if (m_writerAdapter == adapter)
            m_writerAdapter = nullptr;
    }

    CQuirNode* GetParent() const { return m_parent; }
    CQuirFileContext* GetFileContext() const { return m_fileContext; }
    void SetFileContext(CQuirFileContext* context) { m_fileContext = context; }

protected:
    // For GetWriterAdapter overrides: the stored adapter, or a new one of type
    // A made over this node (null without memory).
    template <typename A>
    CQuirWriterAdapter* AdapterOf();

    CQuirWriterAdapter* m_writerAdapter = nullptr;
    CQuirFileContext* m_fileContext = nullptr;
    CQuirNode* m_parent = nullptr;
};

// Change kinds passed up with a notification; 0 is a plain modification.
inline constexpr int32_t kQuirChangeModified = 0;

class CQuirWriterAdapter {
public:
    explicit CQuirWriterAdapter(CQuirNode* owner) : m_owner(owner) {}
    virtual ~CQuirWriterAdapter() = default;
    CQuirWriterAdapter(const CQuirWriterAdapter&) = delete;
    CQuirWriterAdapter& operator=(const CQuirWriterAdapter&) = delete;

    virtual bool IsModified() const { return false; }
    virtual void SetLoaded() {}
    virtual void Unregister() {}
    // Reports a change of the owner; the result is where the change stopped:
    // the root node, a part adapter's state, or null when an ancestor's
    // adapter could not be made.
    virtual void* NotifyChanged(int32_t kind);
    virtual void* NotifyModified() { return NotifyChanged(kQuirChangeModified); }
    // A descendant of the owner changed.
    virtual void* ChildChanged(CQuirNode* child, int32_t kind);
    virtual void* SetChildModified() { return nullptr; }
    virtual void ClearModified() {}
    // Called by SetLoaded of a part adapter.
    virtual void OnLoaded() {}
    // Writes the owner's attributes and children inside the start tag the
    // caller opened (the caller closes the element). 5 for a null writer;
    // adapters whose node their parent writes answer 0 and write nothing.
    virtual int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version);

    CQuirNode* GetOwner() const { return m_owner; }
    // The write interface of `id` inside the adapter; typed adapters answer
    // their own interfaces, the plain adapter itself.
    virtual void* WriteInterface(int32_t) { return this; }

protected:
    // The adapter of the owner's parent (made if needed); null without one.
    CQuirWriterAdapter* ParentAdapter() const;

    CQuirNode* m_owner;
};

// The adapter of a class stored as a part of its own (or a part reference):
// it stops a change, marks itself modified and enters its owner into the
// file context's set of modified parts.
class CQuirPartAdapter : public CQuirWriterAdapter {
public:
    struct State {
        bool loaded = false;
        bool modified = false;
        bool childModified = false;
    };

    using CQuirWriterAdapter::CQuirWriterAdapter;
    ~CQuirPartAdapter() override;

    bool IsModified() const override { return m_state.modified; }
    void SetLoaded() override;
    void Unregister() override;
    void* NotifyChanged(int32_t kind) override;
    void* ChildChanged(CQuirNode* child, int32_t kind) override;
    void* SetChildModified() override;
    void ClearModified() override;

    const State& GetState() const { return m_state; }

private:
    void MarkModified();

    State m_state;
};

template <typename A>
CQuirWriterAdapter* CQuirNode::AdapterOf()
{
    if (!m_writerAdapter)
        m_writerAdapter = new (std::nothrow) A(this);
    return m_writerAdapter;
}
