// Page removal of the editing interface: every part that keeps page
// references must follow the new numbering. The root part and the page parts
// are written again (the outline and the document's actions renumbered at
// once, a page's Goto destinations at the save, through the context's page
// shifts); parts carried as stored (resource parts, template pages,
// structure, forms) cannot follow yet, so a removal that would need them
// changed answers 7 and changes nothing.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/QuirActions.h"
#include "base/EosStream.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "package/XdaPackage.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/ActionWriters.h"
#include "serializers/StoredPageRefs.h"
#include "parts/StructureParts.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

struct PageRefs {
    std::vector<int32_t> numbers;
    std::vector<int32_t> ids;
};

// The references of a stored part, page numbers in the current numbering.
int32_t ScanPart(CQuirFileContext& context, const CWideString& path, PageRefs& refs)
{
    refs = {};
    int32_t result = ScanStoredPageRefs(context, path.GetText(), refs.numbers, refs.ids);
    for (int32_t& number : refs.numbers)
        number = context.MapStoredPageNumber(number);
    return result;
}

bool RefersInto(const PageRefs& refs, int32_t first, int32_t last, const std::vector<int32_t>& removedIds)
{
    for (int32_t number : refs.numbers)
        if (number >= first && number <= last)
            return true;
    for (int32_t id : refs.ids)
        if (std::find(removedIds.begin(), removedIds.end(), id) != removedIds.end())
            return true;
    return false;
}

bool RefersAfter(const PageRefs& refs, int32_t last)
{
    return std::any_of(refs.numbers.begin(), refs.numbers.end(), [last](int32_t n) { return n > last; });
}

std::u16string Named(const char16_t* writer, const CWideString& path)
{
    return std::u16string(writer) + u" (" + path.GetText() + u")";
}

// The page numbers of the Goto destinations of `actions` renumbered by `map`
// (a GotoR names a page of another file): a page read again holds the
// numbers as stored, which the context's page shifts map.
template <typename Map>
void RenumberGotoPages(CQuirActions* actions, const Map& map)
{
    if (!actions)
        return;
    for (const auto& action : actions->Action) {
        if (!action)
            continue;
        for (const auto& operation : action->Operations) {
            if (!operation || operation->GetActionType() != QUIR_ACTION_GOTO)
                continue;
            CQuirDest& dest = static_cast<CQuirGotoAction&>(*operation).Dest;
            if (dest.PageNum != 0)
                dest.PageNum = map(dest.PageNum);
        }
    }
}

bool IsBelow(const std::u16string& path, const std::u16string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

}  // namespace

void DropGotosInto(CQuirActions& actions, int32_t first, int32_t last)
{
    std::vector<const CQuirAction*> targeted;
    for (const auto& entry : actions.Action)
        if (entry && !entry->Operations.empty())
            targeted.push_back(entry.get());
    RemoveGotosInto(actions, first, last + 1);
    auto& entries = actions.Action;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::unique_ptr<CQuirAction>& entry) {
                                     return entry && entry->Operations.empty() &&
                                            std::find(targeted.begin(), targeted.end(), entry.get()) !=
                                                targeted.end();
                                 }),
                  entries.end());
}

bool DropOutlineGotosInto(CQuirOutlineElem& entry, int32_t first, int32_t last)
{
    const bool targeted = entry.Actions && !entry.Actions->Action.empty();
    if (entry.Actions) {
        DropGotosInto(*entry.Actions, first, last);
        if (entry.Actions->Action.empty())
            entry.Actions.reset();
    }
    auto& children = entry.OutlineElem;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const std::unique_ptr<CQuirOutlineElem>& child) {
                                      return child && DropOutlineGotosInto(*child, first, last);
                                  }),
                   children.end());
    return targeted && !entry.Actions && entry.OutlineElem.empty();
}

void ShiftOutlineDestinations(CQuirOutlineElem& entry, int32_t first, int32_t delta)
{
    if (entry.Actions)
        ShiftGotoDestinations(*entry.Actions, first, delta, 1.0);
    for (const auto& child : entry.OutlineElem)
        if (child)
            ShiftOutlineDestinations(*child, first, delta);
}

int32_t CQuirDocumentEdit::CheckPageRemoval(int32_t first, int32_t last, std::vector<CWideString>& carried)
{
    CQuirFileContext* context = m_document->GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    // The security part gives segments by page number: a page that would
    // take another segment's number keeps items enciphered with its own
    // segment's key, and rewriting the ranges needs the security writer.
    const int32_t count = last - first + 1;
    for (int32_t page = last + 1; page <= m_document->PageCount(); ++page)
        if (m_document->GetSegmentOfPage(page) != m_document->GetSegmentOfPage(page - count)) {
            const CQuirDocBody* entry = m_document->GetEntry();
            m_missing = Named(u"the security part writer for moved segment pages",
                              entry ? entry->SecDescription : CWideString());
            return ZEM_E_PENDING;
        }
    const bool withStructure = m_fixStructure && !m_document->GetStructureRootPath().IsEmpty();
    if (withStructure && !m_structure)
        if (CQuirStructureRoot* model = m_document->GetStructureModel())
            m_structure = std::shared_ptr<CQuirStructureRoot>(model, [](CQuirStructureRoot*) {});
    if (withStructure && !m_structure) {
        auto structure = std::make_shared<CQuirStructureRoot>();
        if (int32_t result = LoadStructureRoot(*m_document, *structure); result != 0) {
            m_missing = Named(u"the structure part reader, which failed", m_document->GetStructureRootPath());
            return result;
        }
        m_structure = std::move(structure);
    }
    // Forms hold no page numbers: the forms part and its data parts stay as
    // stored. One that did not read cannot tell which items are its own.
    if (!m_document->GetFormsPath().IsEmpty() && !m_document->GetFormsObject()) {
        m_missing = Named(u"the forms of a book whose forms part did not read", m_document->GetFormsPath());
        return ZEM_E_PENDING;
    }
    std::vector<int32_t> removedIds;
    for (int32_t page = first; page <= last; ++page)
        removedIds.push_back(m_document->GetPageID(page));
    PageRefs refs;
    // The root part is written again: without the outline's fixing, its
    // references into the range would be left pointing at other pages.
    if (ScanPart(*context, m_document->GetRootPath(), refs) == 0 && !m_fixOutline &&
        RefersInto(refs, first, last, removedIds)) {
        m_missing = Named(u"the actions writer, to drop references to removed pages", m_document->GetRootPath());
        return ZEM_E_PENDING;
    }
    // Carried parts keep their references as stored.
    if (int32_t result = CollectCarriedParts(first, last, carried); result != 0)
        return result;
    std::vector<std::u16string> renumbered;
    const int32_t pages = m_document->PageCount();
    for (int32_t number = 1; number <= pages; ++number) {
        if (number >= first && number <= last)
            continue;
        const CWideString path = m_document->GetPagePath(number);
        if (ScanPart(*context, path, refs) != 0)
            continue;
        if (RefersInto(refs, first, last, removedIds)) {
            m_missing = Named(u"the actions writer, to drop references to removed pages", path);
            return ZEM_E_PENDING;
        }
        if (RefersAfter(refs, last))
            renumbered.emplace_back(path.GetText());
    }
    for (const CWideString& path : carried) {
        if (ScanPart(*context, path, refs) != 0)
            continue;
        if (RefersInto(refs, first, last, removedIds) || RefersAfter(refs, last)) {
            m_missing = Named(u"the writers of the part's page references", path);
            return ZEM_E_PENDING;
        }
    }
    m_renumberedParts.insert(m_renumberedParts.end(), renumbered.begin(), renumbered.end());
    // Fragments refer to pages by ID, which removal keeps.
    if (withStructure && PruneStructurePages(*m_structure, removedIds))
        m_structureModified = true;
    return ZEM_OK;
}

int32_t CQuirDocumentEdit::CollectCarriedParts(int32_t skipFirst, int32_t skipLast, std::vector<CWideString>& carried)
{
    if (const CQuirCommonData* common = m_document->GetCommonData())
        for (const auto& templatePage : common->TemplatePage)
            if (templatePage)
                carried.push_back(templatePage->BaseLoc);
    if (CQuirResourceContainer* resources = m_document->GetResourceContainer())
        for (int32_t i = 0; i < resources->GetPartCount(); ++i)
            carried.push_back(resources->PartAt(i)->GetPartPath());
    for (int32_t number = 1; number <= m_document->PageCount(); ++number) {
        if (number >= skipFirst && number <= skipLast)
            continue;
        IQuirPage* fetched = m_document->GetPage(number);
        if (!fetched) {
            // A page that failed to load is carried as stored: its
            // references and resources cannot be followed.
            m_missing = Named(u"the writers of a page that failed to load", m_document->GetPagePath(number));
            return ZEM_E_PENDING;
        }
        if (const CQuirPagePart* part = static_cast<CQuirPage*>(fetched)->GetPart())
            carried.insert(carried.end(), part->PageRes.begin(), part->PageRes.end());
        m_document->ReleasePageObject(fetched);
    }
    return ZEM_OK;
}

int32_t CQuirDocumentEdit::SaveStructure(int32_t version)
{
    // The document's own structure when edits changed it.
    if (!m_structure && m_document->IsStructureChanged())
        if (CQuirStructureRoot* model = m_document->GetStructureModel())
            m_structure = std::shared_ptr<CQuirStructureRoot>(model, [](CQuirStructureRoot*) {});
    if (!m_structure)
        return ZEM_OK;
    bool structure = m_structureModified || m_document->IsStructureChanged();
    const bool styles = m_styleTable && (m_styleTableModified || m_styleTableOut);
    // A table without styles is neither stored nor named.
    const bool noStyles = styles && m_styleTable->PieceStyle.empty();
    if (noStyles && !m_structure->Styles.IsEmpty()) {
        m_structure->Styles.Empty();
        structure = true;
    }
    if (!structure && !styles)
        return ZEM_OK;
    CQuirFileContext* context = m_document->GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    IEosStream* raw = nullptr;
    int32_t result = 0;
    std::unique_ptr<IEosStream> stream;
    if (structure) {
        if ((result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw)) != 0)
            return result;
        stream.reset(raw);
        if ((result = WriteStructurePart(stream.get(), *m_structure, version)) != 0)
            return result;
        const CWideString& path = m_document->GetStructureRootPath();
        if ((result = context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(path.GetText(), 0),
                                               path.GetText(), stream.get())) != 0)
            return result;
    }
    if (!styles || noStyles)
        return ZEM_OK;
    // The style table an insertion merged styles into or the structure's
    // editing interface handed out, beside the part.
    const CWideString stylesPath = StyleTablePath(*m_document, *m_structure);
    if (stylesPath.IsEmpty())
        return ZEM_E_FAIL;
    stream.reset();
    if ((result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw)) != 0)
        return result;
    stream.reset(raw);
    if ((result = WriteStyleTablePart(stream.get(), *m_styleTable, version)) != 0)
        return result;
    return context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(stylesPath.GetText(), 0),
                                    stylesPath.GetText(), stream.get());
}

// The items of a removed page: the page part, and everything below its
// folder when that folder holds no part the document still uses. Only items
// inside the document's folder are deleted, never the main header, the
// schema or a part the document still names (a hostile directory may point
// a page at any of them).
void CQuirDocumentEdit::NoteRemovedPage(const CWideString& partPath, const std::vector<CWideString>& carried)
{
    const std::u16string path(partPath.GetText());
    const std::u16string root(m_document->GetRootFolder().GetText());
    std::vector<std::u16string> used{m_document->GetRootPath().GetText(), m_document->GetFormsPath().GetText(),
                                     m_document->GetStructureRootPath().GetText(), u"/__main.xml",
                                     kXdaSchemaItemPath};
    for (int32_t page = 1; page <= m_document->PageCount(); ++page)
        used.emplace_back(m_document->GetPagePath(page).GetText());
    if (const CQuirCommonData* common = m_document->GetCommonData())
        for (const auto& templatePage : common->TemplatePage)
            if (templatePage)
                used.emplace_back(templatePage->BaseLoc.GetText());
    if (CQuirResourceContainer* resources = m_document->GetResourceContainer())
        for (int32_t i = 0; i < resources->GetPartCount(); ++i)
            used.emplace_back(resources->PartAt(i)->GetPartPath().GetText());
    if (const CQuirForms* forms = m_document->GetFormsObject())
        for (int32_t i = 0; i < forms->GetFormCount(); ++i)
            if (const CQuirForm* form = forms->GetForm(i))
                for (const CQuirNamedNode* data : {&form->DataSchema, &form->DefaultFormData, &form->FormData})
                    if (!data->Name().IsEmpty())
                        used.emplace_back(data->Name().GetText());
    // Resource parts the pages left share with a removed one (a page object
    // moved or copied from it) stay.
    for (const CWideString& part : carried)
        used.emplace_back(part.GetText());
    if (root.empty() || !IsBelow(path, root) || std::find(used.begin(), used.end(), path) != used.end())
        return;
    m_removedItems.push_back(path);
    CWideString parent;
    GetParentPath(parent, partPath);
    std::u16string folder(parent.GetText());
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    if (!IsBelow(folder, root))
        return;
    for (const std::u16string& other : used)
        if (IsBelow(other, folder))
            return;
    CQuirFileContext* context = m_document->GetFileContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    std::vector<CWideString> items;
    if (!package || package->ListItems(folder.c_str(), items) != 0)
        return;
    for (const CWideString& item : items)
        if (item.GetText() != path)
            m_removedItems.emplace_back(item.GetText());
}

int32_t CQuirDocumentEdit::RemovePages(int32_t first, int32_t count)
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    if (!context)
        return ZEM_E_FAIL;
    const int32_t pages = m_document->PageCount();
    if (first < 1 || first > pages || count < 1)
        return ZEM_E_INVALID_ARG;
    count = std::min(count, pages - first + 1);
    const int32_t last = first + count - 1;
    m_missing.clear();
    std::vector<CWideString> carried;
    if (int32_t result = CheckPageRemoval(first, last, carried); result != 0)
        return result;
    std::vector<CWideString> removed;
    if (int32_t result = m_document->RemovePageRange(first, count, removed); result != 0)
        return result;
    context->AddPageShift(last + 1, -count);
    // The root part's models stay loaded: Gotos into the range dropped and
    // the others renumbered now. Pages may be unloaded and read again
    // before the save, which renumbers them.
    if (m_fixOutline) {
        if (CQuirOutlines* outline = m_document->GetOutlineForEdit()) {
            DropOutlineGotosInto(*outline, first, last);
            ShiftOutlineDestinations(*outline, last + 1, -count);
        }
        if (CQuirActions* actions = m_document->GetActionsForEdit())
            DropGotosInto(*actions, first, last);
    }
    if (CQuirActions* actions = m_document->GetActionsForEdit())
        ShiftGotoDestinations(*actions, last + 1, -count, 1.0);
    for (const CWideString& path : removed)
        NoteRemovedPage(path, carried);
    m_rootModified = m_modified = true;
    return ZEM_OK;
}

int32_t CQuirDocumentEdit::SaveRemovedPages(int32_t subset, int32_t version)
{
    CQuirFileContext* context = m_document->GetFileContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!package)
        return ZEM_E_FAIL;
    for (const std::u16string& path : m_renumberedParts) {
        for (int32_t number = 1; number <= m_document->PageCount(); ++number) {
            if (path != m_document->GetPagePath(number).GetText())
                continue;
            IQuirPage* fetched = m_document->GetPage(number);
            if (!fetched)
                return ZEM_E_FAIL;
            auto* page = static_cast<CQuirPage*>(fetched);
            // The page's model holds the numbers as stored until renumbered
            // once in this round.
            if (page->GetPart() && page->GetRefsShiftRound() != context->GetPageShiftRound()) {
                RenumberGotoPages(page->GetPart()->Actions.get(),
                                  [context](int32_t stored) { return context->MapStoredPageNumber(stored); });
                page->SetRefsShiftRound(context->GetPageShiftRound());
            }
            const int32_t result = page->Save(subset, version, nullptr);
            m_document->ReleasePageObject(fetched);
            if (result != 0)
                return result;
        }
    }
    for (const std::u16string& item : m_removedItems)
        if (package->GetPathKind(item.c_str()) == 2)
            if (int32_t result = package->RemoveItem(item.c_str()); result != 0)
                return result;
    return ZEM_OK;
}
