#include "parts/PageEditor.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/RWLock.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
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
int32_t CQuirPageEditor::AppendTemplate(IQuirObject* templatePage)
{
    return InsertTemplate(Page()->GetTemplateCount(), templatePage);
}

template <typename Edit>
int32_t CQuirPageEditor::EditTemplates(Edit edit)
{
    CQuirPage* page = Page();
    if (!page->CheckPermission(kPageEditPermission))
        return 51;
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    std::vector<int32_t> ids = page->GetTemplateIds();
    if (int32_t result = edit(ids); result != 0)
        return result;
    page->ReplaceTemplates(ids);
    m_modified = true;
    return 0;
}

int32_t CQuirPageEditor::InsertTemplate(int32_t index, IQuirObject* templatePage)
{
    // The template page must be one the document hands out.
    CQuirDocument* document = Page()->GetDocument();
    const CQuirCommonData* common = document ? document->GetCommonData() : nullptr;
    int32_t id = 0;
    for (size_t i = 0; templatePage && common && i < common->TemplatePage.size(); ++i)
        if (document->GetTemplatePage(static_cast<int32_t>(i)) == templatePage)
            id = common->TemplatePage[i]->ID;
    if (id == 0)
        return 5;
    return EditTemplates([&](std::vector<int32_t>& ids) {
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), ids.size());
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
        return 0;
    });
}

int32_t CQuirPageEditor::RemoveTemplate(int32_t index)
{
    return EditTemplates([&](std::vector<int32_t>& ids) {
        if (index < 0 || static_cast<size_t>(index) >= ids.size())
            return 5;
        ids.erase(ids.begin() + index);
        return 0;
    });
}

int32_t CQuirPageEditor::ClearTemplates()
{
    return EditTemplates([](std::vector<int32_t>& ids) {
        ids.clear();
        return 0;
    });
}

int32_t CQuirPageEditor::MoveTemplate(int32_t from, int32_t to)
{
    return EditTemplates([&](std::vector<int32_t>& ids) {
        const int32_t count = static_cast<int32_t>(ids.size());
        if (count == 0)
            return 1;
        if (from < 0 || to < 0 || from >= count || to >= count || from == to)
            return 5;
        const int32_t moved = ids[static_cast<size_t>(from)];
        ids.erase(ids.begin() + from);
        ids.insert(ids.begin() + to, moved);
        return 0;
    });
}

int32_t CQuirPageEditor::ReplaceCharacter(int32_t, uint16_t, uint16_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::ReplaceCharacterOfFont(IQuirObject*, uint16_t, uint16_t) { return ZEM_E_PENDING; }
int32_t CQuirPageEditor::Rotate(int32_t) { return ZEM_E_PENDING; }
