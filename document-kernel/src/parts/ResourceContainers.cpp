// The resource containers and parts: tables by ID and kind, lookup up the
// chain of containers, the reading of parts and their font lists.
#include "parts/Resources.h"

#include <new>
#include <utility>

#include "fonts/FontCache.h"
#include "parts/FontBinding.h"
#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/TextFunctions.h"
#include "zem/QuirIds.h"

namespace {

// These are the IDs that the CastTo methods below answer. Each one selects the interface pointer
// returned, so an ID and its static_cast must stay paired.
constexpr int32_t kResourceLookupId = 62;
constexpr int32_t kResourcePartListId = 63;
constexpr int32_t kResourceFactoryId = 137;
constexpr int32_t kResourcePartListEditId = 138;
constexpr int32_t kResourceFaceId = 21;
constexpr int32_t kResourceContainerNodeKind = 34;

// The ID an interface of a resource reports; false for other objects.
bool ResourceIdOf(IQuirObject* object, int32_t* id)
{
    // The view is tried first and gives its ID through GetID, while a bare resource object gives
    // its ID field. A null object fails both casts and ends in false, leaving *id untouched.
    if (auto* view = dynamic_cast<CQuirResourceView*>(object)) {
        *id = view->GetID();
        return true;
    }
    auto* resource = dynamic_cast<CQuirResourceObject*>(object);
    if (!resource)
        return false;
    *id = resource->ID;
    return true;
}

// Calls visit(member) for every member of the part, group after group, until it answers false.
template <typename Visit>
void ForEachMember(const CQuirResPart* content, Visit visit)
{
    // A part whose content has not been set has no members, so the walk ends without calling
    // visit. Null groups and null members are skipped too, which spares the callers their own
    // checks.
    if (!content)
        return;
    for (const auto& group : content->Groups) {
        if (!group)
            continue;
        // The return leaves both loops, so a visitor that answers false ends the whole walk and
        // not just the current group.
        for (const auto& member : group->Items)
            if (member && !visit(member.get()))
                return;
    }
}

}  // namespace

// Only the resource interface is answered by the view itself; other IDs go to the resource object
// behind it, so the pointer that comes back may belong to that object and not to the view.
void* CQuirResourceView::CastTo(int32_t id)
{
    if (id == kResourceFaceId)
        return static_cast<IQuirResource*>(this);
    return m_object ? m_object->CastTo(id) : nullptr;
}

int32_t CQuirResourceView::GetResourceKind() { return m_object ? m_object->GetResourceType() : 0; }
int32_t CQuirResourceView::GetID() { return m_object ? m_object->ID : 0; }

// Searches this holder only and does not climb to the parent containers, unlike HasResource,
// HasFont and LookupResource. The view comes from ViewOf, so the caller does not own it.
IQuirResource* CQuirResourceHolder::FindResource(int32_t id, int32_t kind)
{
    CQuirResourceObject* found = Find(id, kind);
    return found ? ViewOf(found) : nullptr;
}

// Kind 0 selects the table that holds IDs of every kind, so a resource of whatever kind counts,
// here or in a parent container.
bool CQuirResourceHolder::HasResource(int32_t id) { return LookupResource(this, 0, id) != nullptr; }

// The match is by ID and not by identity: it is true when the chain of containers holds a resource
// with the ID the object reports.
bool CQuirResourceHolder::HasObject(IQuirObject* object)
{
    int32_t id = 0;
    return ResourceIdOf(object, &id) && HasResource(id);
}

// As HasObject, but the ID must be found among the fonts. The object's own kind is not looked at.
bool CQuirResourceHolder::HasFont(IQuirObject* object)
{
    int32_t id = 0;
    return ResourceIdOf(object, &id) && LookupResource(this, QUIR_RES_FONT, id) != nullptr;
}

// Gives the package offset and size of each part file: 0 with an array the caller frees with
// delete[], 1 when there are no paths, 5 for null arguments, 8 without memory.
int32_t CQuirResourceHolder::GetItemRecords(QuirItemLocation** records, int32_t* count)
{
    if (!records || !count)
        return 5;
    *records = nullptr;
    *count = 0;
    std::vector<CWideString> paths;
    try {
        CollectFilePaths(paths);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (paths.empty())
        return 1;
    CQuirFileContext* context = GetFileContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    // The array has room for every path, but *count tells only how many were located. With three
    // paths of which one has no location, the array has three elements and *count is 2. Without a
    // package the result is still 0, with a count of 0.
    auto* made = new (std::nothrow) QuirItemLocation[paths.size()];
    if (!made)
        return 8;
    int32_t filled = 0;
    for (const CWideString& path : paths) {
        int64_t offset = 0, size = 0;
        if (package && package->GetItemLocation(path.GetText(), &offset, &size) == 0)
            made[filled++] = {offset, size};
    }
    *records = made;
    *count = filled;
    return 0;
}

// Containers.

CQuirResourceContainer::CQuirResourceContainer(CQuirNode* parent, const char16_t* folder,
                                               CQuirResourceHolder* parentContainer)
    : m_folder(folder ? folder : u"")
{
    // The node parent and the parent container are separate links: the first places this container
    // in the node tree, the second is where lookups continue and where the owner is taken from.
    // Either may be null.
    if (parent)
        Attach(parent);
    m_parentContainer = parentContainer;
    if (parentContainer)
        m_owner = parentContainer->GetOwner();
}

CQuirResourceContainer::~CQuirResourceContainer() = default;

int32_t CQuirResourceContainer::GetKind() const { return kResourceContainerNodeKind; }

void* CQuirResourceContainer::CastTo(int32_t id)
{
    // The cast to the interface comes before the conversion to void*. With several base classes
    // each interface can lie at its own address, so returning a plain this would give callers a
    // wrong pointer.
    if (id == kResourceLookupId)
        return static_cast<IQuirResourceLookup*>(this);
    if (id == kResourcePartListId)
        return static_cast<IQuirResourcePartList*>(this);
    if (id == kResourceFactoryId)
        return static_cast<IQuirResourceFactory*>(this);
    if (id == kResourcePartListEditId)
        return static_cast<IQuirResourcePartListEdit*>(this);
    return CastNode(id);
}

// Takes ownership. When the list cannot grow the answer is false and the part is destroyed along
// with the argument, so callers must not keep a raw pointer to it.
bool CQuirResourceContainer::AddPart(std::unique_ptr<CQuirResourcePart> part)
{
    try {
        m_parts.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CQuirResourceContainer::SetSegment(int32_t segment)
{
    // The segment is stored even when nothing is secured, because LoadParts reads it later for the
    // parts it adds.
    m_segment = segment;
    CQuirFileContext* context = GetFileContext();
    CQuirDocSecurity* security = context ? context->GetDefaultSecurity() : nullptr;
    if (!security || !security->IsSecured())
        return;
    // Only parts for which the security object names no segment of their own (0) take the
    // container's segment; the others keep theirs.
    for (auto& part : m_parts)
        if (security->SegmentOfItem(part->GetPartPath().GetText()) == 0)
            part->SetSegment(segment);
}

// Joins the requests of all parts into one array the caller frees with delete[]. The first part
// that fails ends the call with its code and nothing is handed out. No fonts at all gives 0 with a
// null array, so callers must test the count.
int32_t CQuirResourceContainer::GetFontRequests(ZemFontRequest** requests, int32_t* count)
{
    if (!requests || !count)
        return 5;
    *requests = nullptr;
    *count = 0;
    std::vector<ZemFontRequest> all;
    try {
        for (auto& part : m_parts) {
            ZemFontRequest* some = nullptr;
            int32_t n = 0;
            int32_t result = part->GetFontRequests(&some, &n);
            if (result != 0)
                return result;
            for (int32_t i = 0; i < n; ++i)
                all.push_back(some[i]);
            delete[] some;
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (all.empty())
        return 0;
    auto* made = new (std::nothrow) ZemFontRequest[all.size()];
    if (!made)
        return 8;
    for (size_t i = 0; i < all.size(); ++i)
        made[i] = all[i];
    *requests = made;
    *count = static_cast<int32_t>(all.size());
    return 0;
}

void CQuirResourceContainer::CollectFilePaths(std::vector<CWideString>& paths)
{
    for (auto& part : m_parts)
        part->CollectFilePaths(paths);
}

// Unlike Find, this goes on into the parent container when no part here holds the ID. The parts
// are asked in the order they were added, so the earliest one wins.
CQuirResourcePart* CQuirResourceContainer::FindOwnerPart(int32_t id, int32_t kind)
{
    for (auto& part : m_parts)
        if (part->Find(id, kind))
            return part.get();
    return m_parentContainer ? m_parentContainer->FindOwnerPart(id, kind) : nullptr;
}

// Stays within this container's own parts; LookupResource does the climbing. When two parts use
// the same ID for a kind, the part added first hides the later one.
CQuirResourceObject* CQuirResourceContainer::Find(int32_t id, int32_t kind)
{
    for (auto& part : m_parts)
        if (CQuirResourceObject* found = part->Find(id, kind))
            return found;
    return nullptr;
}

CQuirResourceObject* CQuirResourceContainer::FindFontCluster(int32_t id)
{
    for (auto& part : m_parts)
        if (CQuirResourceObject* found = part->FindFontCluster(id))
            return found;
    return nullptr;
}

// A view is made by the part that owns the object, and the other parts answer null, so asking each
// in turn finds the owner.
IQuirResource* CQuirResourceContainer::ViewOf(CQuirResourceObject* object)
{
    for (auto& part : m_parts)
        if (IQuirResource* view = part->ViewOf(object))
            return view;
    return nullptr;
}

int32_t CQuirResourceContainer::GetCount()
{
    int32_t count = 0;
    for (auto& part : m_parts)
        count += part->GetCount();
    return count;
}

// Indexes run through the parts as if they were one list. With parts of 3 and 2 members, index 4
// passes the first part (4 - 3 = 1) and gives the second member of the second part.
IQuirResource* CQuirResourceContainer::GetAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    for (auto& part : m_parts) {
        int32_t count = part->GetCount();
        if (index < count)
            return part->GetAt(index);
        index -= count;
    }
    return nullptr;
}

IQuirResourceLookup* CQuirResourceContainer::GetPart(int32_t index)
{
    CQuirResourcePart* part = PartAt(index);
    return part ? static_cast<IQuirResourceLookup*>(part) : nullptr;
}

// Parts.

CQuirResourcePart::CQuirResourcePart(CQuirResourceContainer* container, const char16_t* partPath,
                                     CQuirResourceHolder* parentContainer)
    : m_partPath(partPath ? partPath : u"")
{
    // The container makes the part its child node and supplies its owner, while parentContainer is
    // only where lookups go on. LoadParts passes the same container for both.
    if (container) {
        Attach(container);
        m_owner = container->GetOwner();
    }
    m_parentContainer = parentContainer;
}

CQuirResourcePart::~CQuirResourcePart()
{
    // The ID and kind tables hold plain pointers to members that the content owns, and the views
    // refer to them as well, so all of them are emptied before the content goes.
    m_views.clear();
    m_idTable.clear();
    for (auto& table : m_kindTables)
        table.reset();
}

void* CQuirResourcePart::CastTo(int32_t id)
{
    if (id == kResourceLookupId)
        return static_cast<IQuirResourceLookup*>(this);
    if (id == kResourceFactoryId)
        return static_cast<IQuirResourceFactory*>(this);
    return CastNode(id);
}

// Replaces the members and takes over their BaseLoc as written, marked unresolved so that
// GetBaseFolder works it out again. The tables are left empty, so RegisterMembers has to run
// before Find can answer. Views handed out earlier are destroyed here.
void CQuirResourcePart::SetContent(std::unique_ptr<CQuirResPart> content)
{
    m_views.clear();
    m_idTable.clear();
    for (auto& table : m_kindTables)
        table.reset();
    m_content = std::move(content);
    m_baseLoc = m_content ? m_content->BaseLoc : CWideString();
    m_baseLocResolved = false;
}

// Fills the ID table and the kind tables from the content: 0, 1 when a member's kind has no table,
// or 8 without memory. After a failure the members entered so far stay in the tables.
int32_t CQuirResourcePart::RegisterMembers()
{
    int32_t result = 0;
    CQuirFileContext* context = GetFileContext();
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    try {
        ForEachMember(m_content.get(), [&](CQuirResourceObject* member) {
            // The first member with an ID keeps it. A later duplicate is reported and enters
            // neither table, even when its kind differs, so Find never returns it; it stays in the
            // content, and GetCount and GetAt still include it.
            if (!m_idTable.emplace(member->ID, member).second) {
                if (diagnostics)
                    diagnostics->ReportError(1171, member->ID);
                return true;
            }
            QuirResourceTable* table = EnsureKindTable(member->GetResourceType());
            if (!table) {
                result = 1;
                return false;
            }
            table->emplace(member->ID, member);
            return true;
        });
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return result;
}

// Takes a resource out of the part and destroys it. Kind 0 is refused, because the caller has to
// name the kind table the entry is removed from.
bool CQuirResourcePart::RemoveResource(int32_t kind, int32_t id)
{
    CQuirResourceObject* held = Find(id, kind);
    if (!held || !m_content || kind == 0)
        return false;
    for (auto& group : m_content->Groups) {
        if (!group)
            continue;
        for (auto it = group->Items.begin(); it != group->Items.end(); ++it)
            if (it->get() == held) {
                // The table entries and the view go before the item is erased, since erasing it
                // destroys the object they point to. The iterator is invalid afterwards, so the
                // method returns at once.
                m_idTable.erase(id);
                if (QuirResourceTable* table = KindTable(kind))
                    table->erase(id);
                m_views.erase(held);
                group->Items.erase(it);
                return true;
            }
    }
    return false;
}

// Kind 0 is the table of all IDs and kinds 1 to 22 use slots 0 to 21. Null means either a kind out
// of range or one for which no member has been registered, so callers must check the result.
QuirResourceTable* CQuirResourcePart::KindTable(int32_t kind)
{
    if (kind == 0)
        return &m_idTable;
    if (kind < 1 || kind > 22)
        return nullptr;
    return m_kindTables[static_cast<size_t>(kind - 1)].get();
}

// As KindTable, but makes the missing table of a valid kind. Null then means a kind out of range
// or no memory.
QuirResourceTable* CQuirResourcePart::EnsureKindTable(int32_t kind)
{
    if (kind == 0)
        return &m_idTable;
    if (kind < 1 || kind > 22)
        return nullptr;
    auto& table = m_kindTables[static_cast<size_t>(kind - 1)];
    if (!table)
        table.reset(new (std::nothrow) QuirResourceTable);
    return table.get();
}

void CQuirResourcePart::SetSegment(int32_t segment)
{
    // Fonts and font clusters read their items with the part's segment; the
    // composite units learn it when they are drawn.
    m_memberSegment = segment;
}

int32_t CQuirResourcePart::GetFontRequests(ZemFontRequest** requests, int32_t* count)
{
    if (!requests || !count)
        return 5;
    *requests = nullptr;
    *count = 0;
    // Only fonts entered by RegisterMembers are listed, in the order the table iterates them.
    // Without a font the result is 0 with a null array.
    QuirResourceTable* fonts = KindTable(QUIR_RES_FONT);
    if (!fonts || fonts->empty())
        return 0;
    auto* made = new (std::nothrow) ZemFontRequest[fonts->size()];
    if (!made)
        return 8;
    int32_t n = 0;
    for (const auto& [id, object] : *fonts) {
        auto* font = static_cast<CQuirFont*>(object);
        ZemFontRequest& request = made[n++];
        request.fontId = id;
        request.name = font->FontName;
        request.altName = font->FamilyName;
        // Italic sets bit 2 and a weight of 700 or more sets bit 1, so an italic font of weight
        // 700 gives 3 and an upright one of weight 400 gives 0.
        request.style = (font->Italic ? 2 : 0) | (font->Weight >= 700 ? 1 : 0);
        // A weight that is zero or negative counts as not given, and the request keeps the value
        // it was constructed with.
        if (font->Weight > 0)
            request.weight = font->Weight;
        request.hasResource = font->IsEmbedded();
    }
    *requests = made;
    *count = n;
    return 0;
}

void CQuirResourcePart::CollectFilePaths(std::vector<CWideString>& paths)
{
    paths.push_back(m_partPath);
}

// The part itself comes first, then its parent container, which asks its own parts and then climbs
// further.
CQuirResourcePart* CQuirResourcePart::FindOwnerPart(int32_t id, int32_t kind)
{
    if (Find(id, kind))
        return this;
    return m_parentContainer ? m_parentContainer->FindOwnerPart(id, kind) : nullptr;
}

CQuirResourceObject* CQuirResourcePart::Find(int32_t id, int32_t kind)
{
    QuirResourceTable* table = KindTable(kind);
    if (!table)
        return nullptr;
    auto found = table->find(id);
    return found == table->end() ? nullptr : found->second;
}

CQuirResourceObject* CQuirResourcePart::FindFontCluster(int32_t id)
{
    return Find(id, QUIR_RES_EMBEDDED_FONT_CLUSTER);
}

// Gives the one view of a member, made on first request and kept by the part, so repeated calls
// return the same pointer. It stays valid until the member is removed or the content is replaced.
IQuirResource* CQuirResourcePart::ViewOf(CQuirResourceObject* object)
{
    if (!object)
        return nullptr;
    auto known = m_views.find(object);
    if (known != m_views.end())
        return known->second.get();
    // The pointer is only compared with the members, never followed, so an object of another part
    // gets null here and no view is made for it.
    bool mine = false;
    ForEachMember(m_content.get(), [&](CQuirResourceObject* member) {
        mine = member == object;
        return !mine;
    });
    if (!mine)
        return nullptr;
    try {
        auto& view = m_views[object];
        view.reset(new CQuirResourceView(object));
        return view.get();
    } catch (const std::bad_alloc&) {
        // The map entry may already exist when making the view fails. It is erased so that a later
        // call does not find an empty view and take it for a known one.
        m_views.erase(object);
        return nullptr;
    }
}

int32_t CQuirResourcePart::GetCount()
{
    int32_t count = 0;
    ForEachMember(m_content.get(), [&](CQuirResourceObject*) {
        ++count;
        return true;
    });
    return count;
}

IQuirResource* CQuirResourcePart::GetAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    CQuirResourceObject* found = nullptr;
    ForEachMember(m_content.get(), [&](CQuirResourceObject* member) {
        // The index counts down over the members, duplicates and all, so positions agree with
        // GetCount.
        if (index-- == 0) {
            found = member;
            return false;
        }
        return true;
    });
    return found ? ViewOf(found) : nullptr;
}

// Free functions.

CQuirResourceObject* LookupResource(CQuirResourceHolder* container, int32_t kind, int32_t id)
{
    for (CQuirResourceHolder* at = container; at; at = at->GetParentContainer())
        if (CQuirResourceObject* found = at->Find(id, kind))
            return found;
    return nullptr;
}

CQuirResourceObject* FindFontClusterUp(CQuirResourceHolder* container, int32_t id)
{
    for (CQuirResourceHolder* at = container; at; at = at->GetParentContainer())
        if (CQuirResourceObject* found = at->FindFontCluster(id))
            return found;
    return nullptr;
}

QuirResourceTable* GetResourceTable(CQuirResourcePart* part, int32_t kind)
{
    return part ? part->KindTable(kind) : nullptr;
}

// Kind 0 is refused here, although EnsureKindTable would answer it with the ID table, so callers
// only ever get the table of a single kind.
QuirResourceTable* GetOrCreateKindTable(int32_t kind, CQuirResourcePart* part)
{
    return part && kind >= 1 ? part->EnsureKindTable(kind) : nullptr;
}

namespace {

// A script including an ID that names no script is reported (a warning; the
// include stays and collecting the script's text skips it).
void CheckScriptIncludes(CQuirResourcePart* part)
{
    // Kind 11 is the table of scripts. Parts that failed to load are left out, so their incomplete
    // content causes no further warnings.
    QuirResourceTable* scripts = part && !part->IsLoadFailed() ? part->KindTable(11) : nullptr;
    CQuirFileContext* context = part ? part->GetFileContext() : nullptr;
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    if (!scripts || !diagnostics)
        return;
    // Loading left the path of the last part read in the diagnostics, so it is set again for the
    // warnings to name the part that holds the script.
    diagnostics->SetCurrentPath(part->GetPartPath().GetText());
    for (const auto& [id, object] : *scripts) {
        auto* script = dynamic_cast<CQuirScript*>(object);
        if (!script)
            continue;
        for (int32_t include : script->Include) {
            CQuirResourceObject* found = LookupResource(part, 11, include);
            if (!found || found->GetResourceType() != 11)
                diagnostics->ReportWarning(1134, include);
        }
    }
}

}  // namespace

// Adds a part for each path: 0, 5 for null arguments, 8 without memory. A part that fails to load
// is still added and does not change the result; parts added before a lack of memory stay in the
// container.
int32_t LoadParts(CQuirResourceContainer* container, const std::vector<CWideString>* paths)
{
    if (!container || !paths)
        return 5;
    CQuirFileContext* context = container->GetFileContext();
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    // Includes are checked once every part is in: a script may include one
    // of a later part.
    const int32_t first = container->GetPartCount();
    // A part joins the container only after it has been loaded. Lookups made while it loads
    // therefore see its own members, the parts added before it and the parent containers.
    for (const CWideString& path : *paths) {
        std::unique_ptr<CQuirResourcePart> part(new (std::nothrow)
                                                    CQuirResourcePart(container, path.GetText(), container));
        if (!part)
            return 8;
        // This has to come before LoadPart, which asks for the item's key with the part's segment.
        if (security && security->IsSecured() && security->SegmentOfItem(path.GetText()) == 0)
            part->SetPartSegment(container->GetSegment());
        LoadPart(part.get());
        if (!container->AddPart(std::move(part)))
            return 8;
    }
    for (int32_t i = first; i < container->GetPartCount(); ++i)
        CheckScriptIncludes(container->PartAt(i));
    return 0;
}

// Reads the part's stream into new content, registers the members, then resolves the base folder
// and binds fonts and draw parameters. Each step relies on the one before: binding looks members
// up in the tables, and those are filled from the content.
int32_t LoadPart(CQuirResourcePart* part)
{
    if (!part)
        return 5;
    CQuirFileContext* context = part->GetFileContext();
    if (!context)
        return 1;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    diagnostics->SetCurrentPath(part->GetPartPath().GetText());
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), QUIR_ROOT_RESOURCE);
    std::unique_ptr<CQuirResPart> content(new (std::nothrow) CQuirResPart);
    if (!root || !content)
        return 8;
    int32_t result = 0;
    {
        // The handler is given a plain pointer to the content, and the block ends its life before
        // the content moves into the part.
        CQuirSchemaSaxHandler handler(root, content.get(), diagnostics);
        QuirKeyInfo key = context->GetItemKeyInfo(part->GetPartPath().GetText(), part->GetSegment());
        result = context->OpenPartStream(key, part->GetPartPath().GetText(), &handler, nullptr);
        if (result != 0)
            handler.Finish();
    }
    // What was read is kept and registered even when reading failed, so members from before the
    // failure can still be found. The code from reading takes precedence over the one from
    // registering.
    part->SetContent(std::move(content));
    int32_t registered = part->RegisterMembers();
    if (result == 0)
        result = registered;
    if (result != 0) {
        part->SetLoadFailed(true);
        diagnostics->ReportErrorAt(1170, nullptr);
        return result;
    }
    GetBaseFolder(part);
    BindResourceFonts(part);
    BindResourceDrawParams(part);
    return 0;
}

void BindResourceDrawParams(CQuirResourcePart* part)
{
    QuirResourceTable* params = part ? part->KindTable(QUIR_RES_DRAW_PARAM) : nullptr;
    if (!params)
        return;
    for (const auto& [id, object] : *params) {
        auto* param = static_cast<CQuirDrawParam*>(object);
        // Relative 0 means no base parameter, and a parameter that names itself is left unbound.
        // For the rest, an ID that cannot be found sets RelativeObject to null.
        if (!param || param->Relative == 0 || param->Relative == param->ID)
            continue;
        param->RelativeObject =
            dynamic_cast<CQuirDrawParam*>(LookupResource(part, QUIR_RES_DRAW_PARAM, param->Relative));
    }
}

// Turns a name relative to the part into a package path, in place. Names starting with a slash and
// empty names stay as they are. With the base folder "/A/Res/" the name "f.ttf" is combined with
// that folder; without a base folder the part's own parent folder is used.
void ResolvePartItemName(CWideString& name, CQuirResourcePart* part)
{
    if (!part || name.IsEmpty() || name.GetText()[0] == u'/')
        return;
    const CWideString& base = GetBaseFolder(part);
    CWideString folder;
    if (base.IsEmpty())
        GetParentPath(folder, part->GetPartPath());
    std::u16string start = base.IsEmpty() ? folder.GetText() : base.GetText();
    if (start.empty() || start.back() != u'/')
        start += u'/';
    name = CWideString(CombinePackagePath(start.c_str(), name.GetText()).c_str());
}

// Resolves the part's BaseLoc against the folder of the part's path on first use and stores the
// result in the same field. The reference returned is to that field, so a later SetContent or
// SetBaseLoc changes what it shows.
const CWideString& GetBaseFolder(CQuirResourcePart* part)
{
    static const CWideString empty;
    if (!part)
        return empty;
    CWideString& baseLoc = part->BaseLoc();
    // The flag keeps a folder that is already resolved from being combined with the parent path
    // again. An empty BaseLoc is returned as it is, and callers fall back to the part's own
    // folder.
    if (part->BaseLocResolved() || baseLoc.IsEmpty())
        return baseLoc;
    std::u16string folder = baseLoc.GetText();
    // A closing slash marks the text as a folder before it is combined, so "Res" becomes "Res/"; a
    // closing backslash is accepted as well. The result is checked again below, as callers append
    // names to it.
    if (folder.back() != u'/' && folder.back() != u'\\')
        folder += u'/';
    CWideString parent;
    GetParentPath(parent, part->GetPartPath());
    std::u16string resolved = CombinePackagePath(parent.GetText(), folder.c_str());
    if (resolved.back() != u'/')
        resolved += u'/';
    baseLoc = CWideString(resolved.c_str());
    part->BaseLocResolved() = true;
    return baseLoc;
}

void SetBaseLoc(const char16_t* text, CQuirResourcePart* part)
{
    if (part)
        part->BaseLoc() = CWideString(text ? text : u"");
}

void CollectPartPaths(CQuirResourceContainer* container, std::vector<CWideString>& paths)
{
    if (!container)
        return;
    for (int32_t i = 0; i < container->GetPartCount(); ++i)
        paths.push_back(container->PartAt(i)->GetPartPath());
}

namespace {

// The copy is zero-terminated and made with new[], so it has to be released with delete[], as
// FreeFontList does. Empty text gives an array holding just the terminator; null means no memory.
char16_t* NewTextCopy(const CWideString& text)
{
    size_t length = static_cast<size_t>(text.GetLength());
    auto* copy = new (std::nothrow) char16_t[length + 1];
    if (!copy)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        copy[i] = text.GetText()[i];
    copy[length] = 0;
    return copy;
}

}  // namespace

// Makes one record for each font request of the holder: 0, 5 for null arguments, 8 without memory,
// or the code of GetFontRequests. The records own their texts and go back through FreeFontList.
// Without fonts the result is 0 with null records.
int32_t GetFontList(CQuirResourceHolder* holder, QuirFontListRecord** records, int32_t* count)
{
    if (!holder || !records || !count)
        return 5;
    *records = nullptr;
    *count = 0;
    ZemFontRequest* requests = nullptr;
    int32_t n = 0;
    int32_t result = holder->GetFontRequests(&requests, &n);
    if (result != 0 || n == 0) {
        delete[] requests;
        return result;
    }
    std::unique_ptr<ZemFontRequest[]> owned(requests);
    // The closing parentheses set every pointer to null. FreeFontList can then release a record
    // that was only partly filled.
    auto* made = new (std::nothrow) QuirFontListRecord[static_cast<size_t>(n)]();
    if (!made)
        return 8;
    for (int32_t i = 0; i < n; ++i) {
        QuirFontListRecord& record = made[i];
        auto* font = static_cast<CQuirFont*>(LookupResource(holder, QUIR_RES_FONT, requests[i].fontId));
        record.fontName = NewTextCopy(requests[i].name);
        record.hasEmbeddedFont = requests[i].hasResource ? 1 : 0;
        record.encoding = font ? font->Encoding : 0;
        // The substitute face comes from the kernel's font manager; without
        // one the font keeps its own name.
        record.substituteName = record.hasEmbeddedFont ? nullptr : NewTextCopy(requests[i].name);
        // An embedded font has no substitute name by design, so a null there counts as a failure
        // only for the others. If the third record fails, i is 2 and three records are released,
        // the incomplete one included.
        if (!record.fontName || (!record.hasEmbeddedFont && !record.substituteName)) {
            FreeFontList(i + 1, made);
            return 8;
        }
    }
    *records = made;
    *count = n;
    return 0;
}

void FreeFontList(int32_t count, QuirFontListRecord* records)
{
    // The count must be the one GetFontList gave, since it decides how many records have their
    // texts released. A count of 0 goes with null records there, so nothing is left to free.
    if (!records || count == 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        delete[] records[i].fontName;
        delete[] records[i].substituteName;
    }
    delete[] records;
}
