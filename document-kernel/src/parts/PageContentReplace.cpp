// A page's content replaced by that of a page of another document, or laid
// under it.
#include <algorithm>
#include <cstddef>

#include "model/QuirActions.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"

namespace {

template <typename List>
void DropFirst(List& list, size_t count)
{
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count < list.size() ? count : list.size()));
}

}  // namespace

int32_t CQuirPageEditor::ReplaceContent(IQuirPage* sourcePage, double scale)
{
    CQuirPage* page = static_cast<CQuirPage*>(static_cast<IQuirPage*>(CastTo(52)));
    if (int32_t result = PrepareImport(); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part || !part->Content)
        return 8;
    // The import appends after what the page holds; that part goes after it.
    const size_t layers = part->Content->Layer.size();
    const size_t resources = part->PageRes.size();
    const size_t actions = part->Actions ? part->Actions->Action.size() : 0;
    const bool hadTimeLine = part->TimeLine != nullptr;
    const size_t animations = hadTimeLine ? part->TimeLine->Animation.size() : 0;
    if (int32_t result = ImportPage(sourcePage, scale, false, 0, sourcePage); result != 0)
        return result;
    DropFirst(part->Content->Layer, layers);
    DropFirst(part->PageRes, resources);
    if (part->Actions)
        DropFirst(part->Actions->Action, actions);
    if (hadTimeLine && part->TimeLine)
        DropFirst(part->TimeLine->Animation, animations);
    page->ForgetObjectIndex();
    if (CQuirPageStructureIndex* index = page->GetStructureIndex())
        index->MarkDirty();
    return 0;
}

int32_t CQuirPageEditor::UnderlayContent(IQuirPage* sourcePage, double scale)
{
    CQuirPage* page = static_cast<CQuirPage*>(static_cast<IQuirPage*>(CastTo(52)));
    if (int32_t result = PrepareImport(); result != 0)
        return result;
    CQuirPagePart* part = page->GetPart();
    if (!part || !part->Content)
        return 8;
    const size_t layers = part->Content->Layer.size();
    const size_t actions = part->Actions ? part->Actions->Action.size() : 0;
    const bool hadActions = part->Actions != nullptr;
    const bool hadTimeLine = part->TimeLine != nullptr;
    const size_t animations = hadTimeLine ? part->TimeLine->Animation.size() : 0;
    if (int32_t result = ImportPage(sourcePage, scale, false, 0, sourcePage); result != 0)
        return result;
    // The imported layers (after the page's own) go first, so that they are
    // drawn below; the resources they use stay in the page's list. The source
    // page's actions and animations are not the page's: they go.
    auto& list = part->Content->Layer;
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(layers, list.size())), list.end());
    if (part->Actions && hadActions && part->Actions->Action.size() > actions)
        part->Actions->Action.resize(actions);
    else if (part->Actions && !hadActions)
        part->Actions->Action.clear();
    if (hadTimeLine && part->TimeLine && part->TimeLine->Animation.size() > animations)
        part->TimeLine->Animation.resize(animations);
    else if (!hadTimeLine && part->TimeLine)
        part->TimeLine->Animation.clear();
    page->ForgetObjectIndex();
    if (CQuirPageStructureIndex* index = page->GetStructureIndex())
        index->MarkDirty();
    return 0;
}
