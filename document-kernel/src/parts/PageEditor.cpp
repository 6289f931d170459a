#include "parts/PageEditor.h"

#include "base/RWLock.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "zem/ZemResult.h"

namespace {

constexpr int32_t kPageEditPermission = 5;

CGeoRect& AreaBox(CQuirPageArea& area, int32_t type)
{
    switch (type) {
    case 0: return area.PhysicalBox;
    case 1: return area.ApplicationBox;
    case 2: return area.ContentBox;
    default: return area.BleedBox;
    }
}

// Takes the object of `id` out of the blocks below `blocks`; true when found.
bool RemoveFromBlocks(QuirList<CQuirPageBlock>& blocks, int32_t id)
{
    for (auto& block : blocks) {
        if (!block)
            continue;
        for (auto it = block->PageObject.begin(); it != block->PageObject.end(); ++it)
            if (*it && (*it)->ID == id) {
                block->PageObject.erase(it);
                return true;
            }
        if (RemoveFromBlocks(block->PageBlock, id))
            return true;
    }
    return false;
}

}  // namespace

CQuirPageEditor::CQuirPageEditor(CQuirNode* page) : CQuirPartAdapter(page) {}
CQuirPageEditor::~CQuirPageEditor() = default;

CQuirPage* CQuirPageEditor::Page() const { return static_cast<CQuirPage*>(GetOwner()); }

void* CQuirPageEditor::CastTo(int32_t id)
{
    if (id == 127)
        return static_cast<IQuirPageEditor*>(this);
    if (id == 52)
        return static_cast<IQuirPage*>(Page());
    return Page()->CastTo(id);
}

int32_t CQuirPageEditor::SetBox(int32_t type, const QuirRect* box)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (type < 0 || type > 3 || !box)
        return 5;
    QuirRect area[4];
    for (int32_t i = 0; i < 4; ++i)
        page->GetBox(i, &area[i]);
    area[type] = *box;
    RWLockScope hold(page->GetLock(), RWLockExclusive);
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part)
        return 8;
    for (int32_t i = 0; i < 4; ++i)
        AreaBox(part->Area, i) = CGeoRect(area[i].left, area[i].top, area[i].right, area[i].bottom);
    page->SetArea(area);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::RemovePageObject(int32_t id, bool)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part || !part->Content)
        return 3005;
    bool removed = false;
    for (auto& layer : part->Content->Layer)
        if (layer && (removed = RemoveFromBlocks(layer->PageBlock, id)))
            break;
    if (!removed)
        return 3005;
    page->ForgetObjectIndex();
    m_modified = true;
    return 0;
}

void CQuirPageEditor::InvalidateLayout() { Page()->LimitLoadLevel(2); }

// Operations whose building blocks (new units, composite bookkeeping, the
// content's transforms) are still to come.
IQuirObject* CQuirPageEditor::GetOrCreateActions() { return nullptr; }
void CQuirPageEditor::RemoveActions() {}
IQuirObject* CQuirPageEditor::GetOrCreateTimeLine() { return nullptr; }
void CQuirPageEditor::RemoveTimeLine() {}
int32_t CQuirPageEditor::AddPageObject(IQuirObject** pageObject) { return AddPageObjectNear(pageObject, nullptr); }
int32_t CQuirPageEditor::AddPageObjectToLayer(int32_t layerType, IQuirObject** pageObject)
{
    return AddPageObjectToLayerNear(layerType, pageObject, nullptr);
}
int32_t CQuirPageEditor::AddPageObjectNear(IQuirObject** pageObject, IQuirObject* neighbour)
{
    return AddPageObjectToLayerNear(4, pageObject, neighbour);
}
int32_t CQuirPageEditor::AddPageObjectToLayerNear(int32_t layerType, IQuirObject** pageObject, IQuirObject* neighbour)
{
    return InsertPageObjectAt(-1, layerType, pageObject, neighbour);
}
int32_t CQuirPageEditor::InsertPageObjectAt(int32_t, int32_t, IQuirObject** pageObject, IQuirObject*)
{
    if (pageObject)
        *pageObject = nullptr;
    return ZEM_E_PENDING;
}
int32_t CQuirPageEditor::Ungroup(IQuirObject*, IQuirObject*** objects)
{
    if (objects)
        *objects = nullptr;
    return -1;
}
int32_t CQuirPageEditor::Group(IQuirObject**, int32_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::AppendTemplate(IQuirObject* templatePage) { return InsertTemplate(-1, templatePage); }
int32_t CQuirPageEditor::InsertTemplate(int32_t, IQuirObject*) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::RemoveTemplate(int32_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::ClearTemplates() { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::MoveTemplate(int32_t, int32_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::ReplaceCharacter(int32_t, uint16_t, uint16_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::ReplaceCharacterOfFont(IQuirObject*, uint16_t, uint16_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::Rotate(int32_t) { return ZEM_E_PENDING; }
