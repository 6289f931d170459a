// Resources made, added and removed, and the part lists of containers
// edited. New objects take the document's next object ID; what a part gains
// or loses is stored by the next save (parts/ResourceSaving.cpp), which also
// stores the files of the resources added and deletes those of the ones
// removed.
#include <algorithm>
#include <memory>
#include <new>

#include "model/QuirControls.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "fonts/FontCache.h"
#include "parts/FileContext.h"
#include "parts/FontBinding.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/PartNaming.h"
#include "zem/ZemResult.h"

namespace {

// Upper end of the kinds AddResource accepts: 1 to 22 pass, while 0 or 23 gives ZEM_E_FAIL before
// anything is changed.
constexpr int32_t kMaxResourceKind = 22;

// Null means either a kind that is not made here or no memory; EnterNewResource treats both alike.
// Kinds 12 to 18 belong to NewGraphicUnitOfKind, so CreateResource(12) yields null while
// CreateGraphicUnit(12) makes a text unit.
std::unique_ptr<CQuirResourceObject> NewResourceOfKind(int32_t kind)
{
    switch (kind) {
    case 7:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirColorSpace());
    case 8:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirDrawParam());
    case 10:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirFont());
    case 11:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirScript());
    default:
        return nullptr;
    }
}

std::unique_ptr<CQuirResourceObject> NewGraphicUnitOfKind(int32_t kind)
{
    switch (kind) {
    case 12:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirTextUnit());
    case 13: {
        // A path starts as an empty outline ("AbbreviatedData" with no commands).
        std::unique_ptr<CQuirPath> path(new (std::nothrow) CQuirPath());
        if (path)
            path->AbbreviatedData.reset(new (std::nothrow) CQuirNarrowText());
        // A path without its outline is never handed out: if either allocation failed, the
        // unique_ptr frees what was made.
        if (!path || !path->AbbreviatedData)
            return nullptr;
        return path;
    }
    case 15:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirImage());
    case 16:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirAudio());
    case 17:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirVideo());
    case 18: {
        std::unique_ptr<CQuirCompositeGraphicUnit> unit(new (std::nothrow) CQuirCompositeGraphicUnit());
        if (unit)
            unit->Content.reset(new (std::nothrow) CQuirContent());
        if (!unit || !unit->Content)
            return nullptr;
        // The content gets a raw pointer to its unit. It stays valid when the unique_ptr is moved
        // into a part, because the unit itself does not move.
        unit->Content->Attach(unit.get());
        return unit;
    }
    default:
        return nullptr;
    }
}

// Form field types are numbered apart from resource kinds: 8 is a dropdown list here but a draw
// parameter in NewResourceOfKind. Types without a case, such as 5 and 7, give null.
std::unique_ptr<CQuirResourceObject> NewFormFieldOfType(int32_t type)
{
    switch (type) {
    case 1:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirButton());
    case 2:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirImageField());
    case 3:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirCheckBox());
    case 4:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirRadioGroup());
    case 6:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirTextField());
    case 8:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirDropdownList());
    case 9:
        return std::unique_ptr<CQuirResourceObject>(new (std::nothrow) CQuirListBox());
    default:
        return nullptr;
    }
}

// The new object with the next object ID, entered into the holder's part.
IQuirObject* EnterNewResource(CQuirResourceHolder& holder, std::unique_ptr<CQuirResourceObject> made)
{
    // The part is asked for only when there is an object to put in it.
    CQuirResourcePart* part = made ? holder.FactoryPart() : nullptr;
    CQuirFileContext* context = part ? part->GetFileContext() : nullptr;
    if (!part || !context)
        return nullptr;
    made->ID = context->NextUnitID();
    // An ID of 0 counts as failure; the object is still owned by `made` and goes with it. The ID
    // has to be set before AddResource, which keys its tables by it.
    if (made->ID == 0)
        return nullptr;
    made->SetFileContext(context);
    // Taken before the move, after which `made` is empty and the part's group owns the object. The
    // caller gets a pointer it does not own.
    CQuirResourceObject* raw = made.get();
    if (part->AddResource(std::move(made), false) != 0)
        return nullptr;
    return static_cast<IQuirObject*>(raw);
}

// The package paths of the files a resource keeps beside its part.
void CollectResourceFiles(CQuirResourceObject& resource, CQuirResourcePart& part, std::vector<CWideString>& files)
{
    auto add = [&](const CWideString& name) {
        if (name.IsEmpty())
            return;
        // The name is resolved on a copy, so the resource keeps the name as it was written and
        // only the list gets the package path.
        CWideString resolved = name;
        ResolvePartItemName(resolved, &part);
        files.push_back(resolved);
    };
    if (auto* font = dynamic_cast<CQuirFont*>(&resource); font && font->EmbeddedFont)
        add(font->EmbeddedFont->FontFile);
    else if (auto* image = dynamic_cast<CQuirImage*>(&resource); image && image->Data.ImageFile)
        add(image->Data.ImageFile->Name());
    else if (auto* media = dynamic_cast<CQuirMediaUnit*>(&resource))
        add(media->File);
}

}  // namespace

IQuirObject* CQuirResourceHolder::CreateResource(int32_t kind) { return EnterNewResource(*this, NewResourceOfKind(kind)); }

IQuirObject* CQuirResourceHolder::CreateGraphicUnit(int32_t kind) { return EnterNewResource(*this, NewGraphicUnitOfKind(kind)); }

IQuirObject* CQuirResourceHolder::CreateFormField(int32_t type) { return EnterNewResource(*this, NewFormFieldOfType(type)); }

// Takes ownership of the resource, puts it in the group of its kind, and enters it by ID in the
// table of all objects and the table of its kind. With `keepPending` set it is not listed as
// pending, but the part is marked edited all the same.
int32_t CQuirResourcePart::AddResource(std::unique_ptr<CQuirResourceObject> resource, bool keepPending)
{
    if (!resource)
        return ZEM_E_NO_MEMORY;
    const int32_t kind = resource->GetResourceType();
    if (kind < 1 || kind > kMaxResourceKind)
        return ZEM_E_FAIL;
    try {
        if (!m_content)
            m_content = std::make_unique<CQuirResPart>();
        CQuirResourceGroup* group = nullptr;
        // A group's kind is read from its first item, so an empty group never matches. The loop
        // does not stop at a match: with two groups of kind 10, the later one gets the font.
        for (auto& candidate : m_content->Groups)
            if (candidate && !candidate->Items.empty() && candidate->Items.front() &&
                candidate->Items.front()->GetResourceType() == kind)
                group = candidate.get();
        if (!group) {
            auto made = std::make_unique<CQuirResourceGroup>();
            made->SetFileContext(GetFileContext());
            made->Attach(this);
            group = made.get();
            m_content->Groups.push_back(std::move(made));
        }
        QuirResourceTable* table = EnsureKindTable(kind);
        if (!table)
            return ZEM_E_NO_MEMORY;
        // Used for all the steps after the move below, when `resource` no longer points to the
        // object.
        CQuirResourceObject* held = resource.get();
        // A context set earlier is kept; EnterNewResource has set one by this time.
        if (!held->GetFileContext())
            held->SetFileContext(GetFileContext());
        group->Items.push_back(std::move(resource));
        held->Attach(group);
        // Both tables hold plain pointers, the group being the owner. An ID already entered now
        // leads to the new object.
        m_idTable[held->ID] = held;
        (*table)[held->ID] = held;
        if (!keepPending && std::find(m_pending.begin(), m_pending.end(), held) == m_pending.end())
            m_pending.push_back(held);
        // A font enters the file context's font table as read fonts do (a
        // new one, still without a name, only the table).
        if (kind == 10) {
            // The cast needs no check because `kind` came from the object itself. A font with a
            // name goes through BindFontResource; one without is registered under its ID alone, if
            // the context has a font cache.
            auto* font = static_cast<CQuirFont*>(held);
            CZemFontCache* cache = GetFileContext() ? GetFileContext()->GetFontCache() : nullptr;
            if (!font->FontName.IsEmpty())
                BindFontResource(font, this);
            else if (cache)
                cache->RegisterFontResource(font->ID, font);
        }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    // Reached only when every step went through, so a failed call does not mark the part edited.
    m_edited = true;
    return ZEM_OK;
}

// Looks the object up, notes its files for deletion unless `keepFile` is set, then leaves the
// removal from the part to the two-argument overload. False means that nothing was found, memory
// ran out or that overload refused.
bool CQuirResourcePart::RemoveResource(int32_t kind, int32_t id, bool keepFile)
{
    CQuirResourceObject* held = Find(id, kind);
    if (!held)
        return false;
    try {
        // Must come before the removal, since the file names are read from the object itself. If
        // memory runs out here, the resource stays in the part.
        if (!keepFile)
            CollectResourceFiles(*held, *this, m_removedFiles);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The pending list holds plain pointers, so the entry goes before the object is removed and
    // cannot be left dangling.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), held), m_pending.end());
    if (!RemoveResource(held->GetResourceType(), id))
        return false;
    m_edited = true;
    return true;
}

// Call this only after the package is committed: the removed paths are kept nowhere else here, and
// clearing them after a failed save would lose the deletions. The pending list does not own its
// objects, so none is destroyed.
void CQuirResourcePart::ClearEdits()
{
    m_edited = false;
    m_pending.clear();
    m_removedFiles.clear();
}

// New resources go into the last part of the container, and a part is made first when there is
// none.
int32_t CQuirResourceContainer::AddResource(std::unique_ptr<CQuirResourceObject> resource, bool keepPending)
{
    CQuirResourcePart* part = EnsureResourcePart();
    return part ? part->AddResource(std::move(resource), keepPending) : ZEM_E_FAIL;
}

// Searches the container's own parts in order, then climbs through the parent containers, and
// stops at the first part that removes the resource. A call on a page's container can therefore
// remove a resource held further up.
bool CQuirResourceContainer::RemoveResource(int32_t kind, int32_t id, bool keepFile)
{
    for (auto& part : m_parts)
        if (part && part->RemoveResource(kind, id, keepFile))
            return true;
    return m_parentContainer ? m_parentContainer->RemoveResource(kind, id, keepFile) : false;
}

CQuirResourcePart* CQuirResourceContainer::EnsureResourcePart()
{
    // A part is added only to an empty container; otherwise the last one is used as it is.
    if (m_parts.empty() && AddResourcePart(0, nullptr) != 0)
        return nullptr;
    return m_parts.empty() ? nullptr : m_parts.back().get();
}

// Makes an empty part under a new name in the container's folder, inserts it at `index` and lists
// its path with the owning page or document. An index out of range is moved to the nearest end:
// with three parts, 7 appends and -2 inserts at the front.
int32_t CQuirResourceContainer::AddResourcePart(int32_t index, IQuirResourceLookup** out)
{
    // Cleared first so that the caller sees null on every failure.
    if (out)
        *out = nullptr;
    CQuirFileContext* context = GetFileContext();
    CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
    if (m_folder.IsEmpty() || !namer)
        return ZEM_E_FAIL;
    std::u16string folder = m_folder.GetText();
    // `back()` needs a non-empty string, which the check of `m_folder` above ensures.
    if (folder.back() != u'/')
        folder += u'/';
    CWideString path;
    if (int32_t named = NameResourcePart(*namer, folder.c_str(), path); named != 0)
        return named;
    // At most one of the two branches below runs. With a parent of another type the part is still
    // added, but no list names it.
    auto* page = dynamic_cast<CQuirPage*>(GetParent());
    auto* document = dynamic_cast<CQuirDocument*>(GetParent());
    try {
        auto part = std::make_unique<CQuirResourcePart>(this, path.GetText(), m_parentContainer);
        part->SetOwner(m_owner);
        part->SetFileContext(context);
        // The reader requires a BaseLoc: the files of the part go below
        // "Res/" beside it.
        part->SetContent(std::make_unique<CQuirResPart>());
        part->GetContent()->BaseLoc = CWideString(u"Res");
        SetBaseLoc(u"Res", part.get());
        // Marked at once so that the next save writes the part even if no resource is ever added
        // to it.
        part->MarkEdited();
        CQuirResourcePart* raw = part.get();
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), m_parts.size());
        m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
        // The owner lists the part: a page in its PageRes, the document in
        // its PublicRes; both are written again.
        if (page && page->GetPart()) {
            auto& list = page->GetPart()->PageRes;
            // The position is limited again because this list may be shorter than `m_parts`: with
            // `at` 3 and one listed path, the new path goes to position 1.
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), path);
            if (CQuirWriterAdapter* adapter = page->GetWriterAdapter())
                adapter->NotifyModified();
        } else if (document && document->GetCommonDataForEdit()) {
            auto& list = document->GetCommonDataForEdit()->PublicRes;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), path);
            document->NoteResourceListChanged();
        }
        if (out)
            *out = static_cast<IQuirResourceLookup*>(raw);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return ZEM_OK;
}

// Unlike AddResourcePart, this does not adjust the index: with two parts, only 0 and 1 are
// accepted.
int32_t CQuirResourceContainer::RemoveResourcePart(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_parts.size())
        return ZEM_E_INVALID_ARG;
    // Copied before the erase, which destroys the part that holds the path; the lists are searched
    // for it afterwards.
    const CWideString path = m_parts[static_cast<size_t>(index)]->GetPartPath();
    m_parts.erase(m_parts.begin() + index);
    auto drop = [&](std::vector<CWideString>& list) {
        // Entries are matched by path and not by position, so the list may be ordered differently
        // from `m_parts`, and a path listed twice goes both times.
        list.erase(std::remove(list.begin(), list.end(), path), list.end());
    };
    if (auto* page = dynamic_cast<CQuirPage*>(GetParent()); page && page->GetPart()) {
        drop(page->GetPart()->PageRes);
        // As in AddResourcePart, the owner has to be told that its list changed, or the next save
        // could leave the old list in place.
        if (CQuirWriterAdapter* adapter = page->GetWriterAdapter())
            adapter->NotifyModified();
    } else if (auto* document = dynamic_cast<CQuirDocument*>(GetParent()); document && document->GetCommonDataForEdit()) {
        drop(document->GetCommonDataForEdit()->PublicRes);
        document->NoteResourceListChanged();
    }
    return ZEM_OK;
}
