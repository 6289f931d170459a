/*
 * Carries a change from an edited node up to the part that has to record it. A plain adapter hands
 * the change to its parent's adapter through ChildChanged, which calls NotifyChanged again, so the
 * climb ends at a parentless node or at a part adapter. The part adapter's modified flag then
 * decides when its owner enters and leaves the file context's set.
 */
#include "model/QuirNode.h"

#include "parts/FileContext.h"
#include "zem/ZemResult.h"

CQuirNode::~CQuirNode()
{
    // The adapter's destructor may read this node's file context through its owner pointer, so it
    // has to run while these members still exist.
    delete m_writerAdapter;
    m_writerAdapter = nullptr;
}

int32_t CQuirNode::Attach(CQuirNode* parent)
{
    m_parent = parent;
    if (!parent)
        return ZEM_E_FAIL;
    // The context is copied once, so a parent needs its own before children attach; a later change
    // does not reach them.
    m_fileContext = parent->m_fileContext;
    return ZEM_OK;
}

CQuirWriterAdapter* CQuirWriterAdapter::ParentAdapter() const
{
    CQuirNode* parent = m_owner ? m_owner->GetParent() : nullptr;
    return parent ? parent->GetWriterAdapter() : nullptr;
}

void* CQuirWriterAdapter::NotifyChanged(int32_t kind)
{
    if (!m_owner->GetParent())
        return m_owner;
    CQuirWriterAdapter* parent = ParentAdapter();
    return parent ? parent->ChildChanged(m_owner, kind) : nullptr;
}

void* CQuirWriterAdapter::ChildChanged(CQuirNode*, int32_t kind)
{
    return NotifyChanged(kind);
}

int32_t CQuirWriterAdapter::WriteElement(IXmlWriter* writer, int32_t, int32_t)
{
    return writer ? ZEM_OK : ZEM_E_INVALID_ARG;
}

CQuirPartAdapter::~CQuirPartAdapter()
{
    // A part destroyed while modified leaves the set it is in.
    Unregister();
}

void CQuirPartAdapter::SetLoaded()
{
    m_state.loaded = true;
    OnLoaded();
}

void CQuirPartAdapter::Unregister()
{
    CQuirFileContext* context = m_owner->GetFileContext();
    if (m_state.modified && context)
        context->RemoveModifiedPart(m_owner);
}

void CQuirPartAdapter::MarkModified()
{
    if (m_state.modified)
        return;
    m_state.modified = true;
    if (CQuirWriterAdapter* parent = ParentAdapter())
        parent->SetChildModified();
    if (CQuirFileContext* context = m_owner->GetFileContext())
        context->AddModifiedPart(m_owner);
}

void* CQuirPartAdapter::NotifyChanged(int32_t)
{
    MarkModified();
    return &m_state;
}

void* CQuirPartAdapter::ChildChanged(CQuirNode*, int32_t)
{
    MarkModified();
    // Repeated even when this part was already modified, because MarkModified then returns before
    // telling the parent.
    if (CQuirWriterAdapter* parent = ParentAdapter())
        return parent->SetChildModified();
    return &m_state;
}

void* CQuirPartAdapter::SetChildModified()
{
    m_state.childModified = true;
    return &m_state;
}

void CQuirPartAdapter::ClearModified()
{
    if (!m_state.modified)
        return;
    m_state = State();
    if (CQuirFileContext* context = m_owner->GetFileContext())
        context->RemoveModifiedPart(m_owner);
}
