// The page's accessors of its content, resources, actions and timeline, and
// the marks that hide page objects when the page is drawn.
#include <new>

#include "model/QuirActions.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

// Hands out pointers to things the page keeps, after EnsureLoaded has brought it to the level each
// one needs: 3 for content, 2 for resources, actions and anchors, 1 for finding an object's block
// or layer. A failed load gives null or an error code. The marks are a separate table, created on
// first use and changed under the page's exclusive lock.
IQuirObject* CQuirPage::GetContent()
{
    if (EnsureLoaded(3) != 0 || !m_part)
        return nullptr;
    return m_part->Content.get();
}

IQuirObject* CQuirPage::GetResources()
{
    if (EnsureLoaded(2) != 0 || !m_resources)
        return nullptr;
    return static_cast<IQuirResourceLookup*>(m_resources.get());
}

IQuirObject* CQuirPage::GetResourcesAlt()
{
    if (EnsureLoaded(2) != 0 || !m_resources)
        return nullptr;
    // The same resources object as GetResources returns, reached through another base, so the two
    // pointers may differ in value.
    return static_cast<IQuirResourcePartList*>(m_resources.get());
}

IQuirObject* CQuirPage::GetActions()
{
    if (EnsureLoaded(2) != 0 || !m_part)
        return nullptr;
    return m_part->Actions.get();
}

// Never loads the page: null until the part with its timeline has been read.
IQuirObject* CQuirPage::GetTimeLine() { return m_part ? m_part->TimeLine.get() : nullptr; }

IQuirObject* CQuirPage::GetParentBlock(IQuirObject* pageObject)
{
    auto* object = dynamic_cast<CQuirPageObject*>(pageObject);
    if (!object || EnsureLoaded(1) != 0 || !m_part || !m_part->Content)
        return nullptr;
    for (const auto& layer : m_part->Content->Layer)
        if (CQuirPageBlock* block = FindBlockHolding(layer.get(), object))
            return static_cast<IQuirObject*>(block);
    return nullptr;
}

// Layers are searched in order and the first match ends the search, even when it is a block's
// anchor and the result is null.
IQuirObject* CQuirPage::GetObjectByAnchorName(const char16_t* name)
{
    if (!name || !*name)
        return nullptr;
    RWLockScope hold(&m_lock, RWLockExclusive);
    if (EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return nullptr;
    for (const auto& layer : m_part->Content->Layer) {
        CQuirPageObject* object = nullptr;
        // A block's own anchor finds the block without an object.
        if (FindBlockByAnchorName(name, layer.get(), &object))
            return object ? static_cast<IQuirObject*>(object) : nullptr;
    }
    return nullptr;
}

// An object that is not found, or not a page object, also gives 0 and leaves both outputs
// untouched, so callers should preset them.
int32_t CQuirPage::FindObjectLayer(IQuirObject* pageObject, IQuirObject** layer, int32_t* index)
{
    if (EnsureLoaded(1) != 0 || !m_part || !m_part->Content)
        return ZEM_E_FAIL;
    auto* object = dynamic_cast<CQuirPageObject*>(pageObject);
    const auto& layers = m_part->Content->Layer;
    for (size_t i = 0; object && i < layers.size(); ++i)
        if (FindBlockHolding(layers[i].get(), object)) {
            if (layer)
                *layer = static_cast<IQuirObject*>(layers[i].get());
            if (index)
                *index = static_cast<int32_t>(i);
            return 0;
        }
    return 0;
}

int32_t CQuirPage::SetObjectMarks(IQuirObject* pageObject, uint8_t flagA, uint8_t flagB)
{
    auto* object = dynamic_cast<CQuirPageObject*>(pageObject);
    // Two zero flags are refused, so this call cannot take a mark away; ClearObjectMarks removes
    // them all together.
    if ((flagA == 0 && flagB == 0) || !object)
        return ZEM_E_INVALID_ARG;
    RWLockScope hold(&m_lock, RWLockExclusive);
    if (!m_marks)
        m_marks.reset(new (std::nothrow) QuirSkipTable);
    if (!m_marks)
        return ZEM_E_NO_MEMORY;
    try {
        // flagA hides the object while the device's GetOutlineText is zero, flagB while it is not.
        // MarkObject sets both.
        SetSkip(*m_marks, object, flagA != 0, flagB != 0);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}

int32_t CQuirPage::MarkObject(IQuirObject* pageObject) { return SetObjectMarks(pageObject, 1, 1); }

void CQuirPage::ClearObjectMarks()
{
    RWLockScope hold(&m_lock, RWLockExclusive);
    if (m_marks)
        m_marks->clear();
}
