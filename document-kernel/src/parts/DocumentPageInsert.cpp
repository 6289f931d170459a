// Pages of another book inserted into a document. Every item the inserted
// pages use is copied below one new folder of the document ("Ins_N"), at the
// source's own package path, so that every relative name the parts hold
// still resolves. Page parts and resource parts are written again by the
// writers with the source's object IDs moved past this document's
// (`SetCopyIdOffset`: every ID and reference goes through `FinalObjectId`),
// other items are copied byte for byte. Gotos in the copied parts land on the
// copied pages (those into other pages are dropped), and the template pages
// the copied pages draw come with them, as do the forms their controls use
// (InsertForms.h). Pages of another unit are written scaled. The outline, the
// document's actions and the pages after the position follow the new
// numbering, and the source's structure on the inserted pages joins the
// document's (parts/InsertStructure.cpp); what would need a writer still to
// come answers 7 before anything changes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/EosStream.h"
#include "model/QuirActions.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "package/XdaPackage.h"
#include "parts/ContentTransform.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/InsertForms.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "parts/SourceBook.h"
#include "parts/TemplatePages.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/ActionWriters.h"
#include "serializers/ResourcePartWriter.h"
#include "serializers/SerializationFrame.h"
#include "serializers/StoredPageRefs.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

std::u16string MissingFor(const char16_t* writer, const CWideString& path)
{
    return std::u16string(writer) + u" (" + path.GetText() + u")";
}

// Whether a stored part holds Goto destinations (page numbers mapped to the
// document's current numbering) at or after `from`, or any when `from` is 0.
bool StoredPartRefersFrom(CQuirFileContext& context, const CWideString& path, int32_t from)
{
    std::vector<int32_t> numbers;
    std::vector<int32_t> ids;
    if (ScanStoredPageRefs(context, path.GetText(), numbers, ids) != 0)
        return false;
    if (from == 0)
        return !numbers.empty() || !ids.empty();
    return std::any_of(numbers.begin(), numbers.end(),
                       [&](int32_t number) { return context.MapStoredPageNumber(number) >= from; });
}

std::u16string InsertedPartFolder(const CWideString& path)
{
    CWideString parent;
    GetParentPath(parent, path);
    std::u16string folder(parent.GetText());
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    return folder;
}

bool EndsWithXml(const std::u16string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, u".xml") == 0;
}

}  // namespace

// The items written into the document for one insertion: the source's
// package paths below the insertion folder. On failure they are deleted.
class CQuirInsertedItems {
public:
    CQuirInsertedItems(CQuirFileContext& target, CQuirFileContext& source, std::u16string folder)
        : m_target(target), m_source(source), m_folder(std::move(folder))
    {
    }
    ~CQuirInsertedItems()
    {
        RestoreGotos();
        if (m_kept)
            return;
        if (IXdaPackage* package = m_target.GetPackage())
            for (const std::u16string& item : m_written)
                if (package->GetPathKind(item.c_str()) == 2)
                    package->RemoveItem(item.c_str());
    }
    CQuirInsertedItems(const CQuirInsertedItems&) = delete;
    CQuirInsertedItems& operator=(const CQuirInsertedItems&) = delete;

    std::u16string Map(const std::u16string& sourcePath) const { return m_folder + sourcePath; }

    // Template pages copied for the inserted pages, entered into the
    // document's list once the pages are in.
    struct CopiedTemplate {
        int32_t id;
        std::u16string path;
        CWideString name;
        int32_t zOrder;
    };
    std::vector<CopiedTemplate> templates;
    // The forms the inserted pages bring (null for a page import).
    CQuirInsertedForms* forms = nullptr;
    // The source's unit over the document's: copied pages and template
    // pages are written that much larger.
    double scale = 1.0;
    bool Scaled() const { return std::fabs(scale - 1.0) > 0.0001; }

    // The source pages [first, first + count) become the document's pages
    // from `position` on.
    void SetPages(int32_t first, int32_t count, int32_t position)
    {
        m_first = first;
        m_count = count;
        m_position = position;
    }
    // An import copies one page of a document the caller keeps open: Gotos
    // into it land on the page `pageNumber` (ID `pageId`) of this document,
    // with their views scaled as its content, and the source's Gotos get
    // their own back once the copy is written.
    void SetImportTarget(int32_t sourcePage, int32_t pageNumber, int32_t pageId, double scale)
    {
        SetPages(sourcePage, 1, pageNumber);
        m_targetPageId = pageId;
        m_viewScale = scale;
        m_undoGotos = true;
    }
    // False when an import could not record a Goto edit (no memory).
    bool GotosRecorded() const { return !m_undoFailed; }
    // The Gotos of a copied part's actions land on the copies of their pages
    // (numbers in the document's numbering, IDs moved as the pages' own);
    // those into pages not copied are dropped, with entries left without an
    // operation. Answers how many Gotos there were.
    size_t MapGotos(CQuirActions* actions)
    {
        if (!actions)
            return 0;
        size_t gotos = 0;
        for (auto& entry : actions->Action) {
            if (!entry)
                continue;
            auto& items = entry->Operations;
            const size_t before = items.size();
            for (size_t i = items.size(); i-- > 0;) {
                if (!items[i] || items[i]->GetActionType() != QUIR_ACTION_GOTO)
                    continue;
                ++gotos;
                // Resolved through the source's page table: operations read
                // from a part carry no context of their own.
                CQuirDest& dest = static_cast<CQuirGotoAction&>(*items[i]).Dest;
                const int32_t number = dest.PageNum != 0 ? dest.PageNum
                                       : dest.PageID > 0 ? QuirDocumentPageNumber(&m_source, dest.PageID)
                                                         : 0;
                const int64_t index = int64_t(number) - m_first;
                if (m_undoGotos && !RecordGoto(entry.get(), i, dest))
                    continue;
                if (index < 0 || index >= m_count) {
                    if (m_undoGotos)
                        m_removedGotos.back().item = std::move(items[i]);
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                const int32_t id = dest.PageID > 0 ? dest.PageID : QuirDocumentPageID(&m_source, number);
                dest.PageNum = m_position + static_cast<int32_t>(index);
                dest.PageID = m_targetPageId > 0 ? m_targetPageId : id > 0 ? FinalObjectId(id, &m_source) : 0;
                // The copied page is drawn that many times larger.
                const double view = m_undoGotos ? m_viewScale : scale;
                for (double* at : {&dest.Left, &dest.Right, &dest.Top, &dest.Bottom})
                    *at *= view;
            }
            // The writer leaves out entries without operations; an import
            // keeps them for the source.
            if (before != 0 && items.empty() && !m_undoGotos)
                entry.reset();
        }
        auto& entries = actions->Action;
        entries.erase(std::remove(entries.begin(), entries.end(), nullptr), entries.end());
        return gotos;
    }
    // An item of the source named by a copied part, byte for byte, once.
    int32_t CopyNamedItem(const std::u16string& sourcePath)
    {
        IXdaPackage* package = m_source.GetPackage();
        if (Done(sourcePath) || !package || package->GetPathKind(sourcePath.c_str()) != 2)
            return ZEM_OK;
        return CopyItem(sourcePath);
    }
    bool Done(const std::u16string& sourcePath) const { return m_done.count(sourcePath) != 0; }
    void Keep() { m_kept = true; }

    // A part written by `write` into a memory stream, stored deflated.
    template <typename Write>
    int32_t StorePart(const std::u16string& sourcePath, Write&& write)
    {
        IEosStream* raw = nullptr;
        int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
        if (result != 0)
            return result;
        std::unique_ptr<IEosStream> stream(raw);
        if ((result = write(stream.get())) != 0)
            return result;
        const std::u16string path = Map(sourcePath);
        m_done.insert(sourcePath);
        m_written.push_back(path);
        return m_target.WriteItemStream(XDA_ECS_DEFLATE, m_target.GetDefaultItemKeyInfo(path.c_str(), 0),
                                        path.c_str(), stream.get());
    }

    // Every item below `folder` of the source, byte for byte; with
    // `dataOnly` XML parts are left out (those the writers store).
    int32_t CopyFolder(const std::u16string& folder, bool dataOnly)
    {
        IXdaPackage* package = m_source.GetPackage();
        std::vector<CWideString> items;
        if (!package || folder.size() < 2 || package->ListItems(folder.c_str(), items) != 0)
            return ZEM_OK;
        for (const CWideString& item : items) {
            const std::u16string name(item.GetText());
            if (Done(name) || (dataOnly && EndsWithXml(name)))
                continue;
            if (int32_t result = CopyItem(name); result != 0)
                return result;
        }
        return ZEM_OK;
    }

private:
    // One Goto an import changed: its destination as it was, and the
    // operation itself when it was taken out of its entry at `index`.
    struct ChangedGoto {
        CQuirAction* entry;
        size_t index;
        CQuirDest* dest;
        CQuirDest before;
        std::unique_ptr<CQuirActionItem> item;
    };
    bool RecordGoto(CQuirAction* entry, size_t index, CQuirDest& dest)
    {
        try {
            m_removedGotos.push_back({entry, index, &dest, dest, nullptr});
            return true;
        } catch (const std::bad_alloc&) {
            m_undoFailed = true;
            return false;
        }
    }
    // Last change first, so that every operation returns to its index.
    void RestoreGotos()
    {
        for (auto it = m_removedGotos.rbegin(); it != m_removedGotos.rend(); ++it) {
            *it->dest = it->before;
            if (it->item) {
                // Back into the room its removal left: no allocation.
                auto& items = it->entry->Operations;
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(it->index, items.size())),
                             std::move(it->item));
            }
        }
        m_removedGotos.clear();
    }

    int32_t CopyItem(const std::u16string& sourcePath)
    {
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        int32_t result =
            m_source.ReadItem(m_source.GetItemKeyInfo(sourcePath.c_str(), 0), sourcePath.c_str(), &bytes, &length);
        std::unique_ptr<uint8_t[]> data(bytes);
        m_done.insert(sourcePath);
        if (result != 0 || length <= 0)
            return result;
        const std::u16string path = Map(sourcePath);
        m_written.push_back(path);
        return m_target.WriteItemData(XDA_ECS_END, m_target.GetDefaultItemKeyInfo(path.c_str(), 0), path.c_str(),
                                      data.get(), length);
    }

    CQuirFileContext& m_target;
    CQuirFileContext& m_source;
    std::u16string m_folder;
    int32_t m_first = 1;
    int32_t m_count = 0;
    int32_t m_position = 1;
    int32_t m_targetPageId = 0;
    double m_viewScale = 1.0;
    bool m_undoGotos = false;
    bool m_undoFailed = false;
    std::vector<ChangedGoto> m_removedGotos;
    std::set<std::u16string> m_done;
    std::vector<std::u16string> m_written;
    bool m_kept = false;
};

namespace {

// How many IDs the source's copied objects may take: its counter with the
// temporary IDs it handed out, and at least its highest page ID.
int64_t SourceIdSpan(CQuirDocument& source)
{
    CQuirFileContext& context = *source.GetFileContext();
    int64_t span = std::max<int64_t>(context.GetMaxUnitID(), 0) - context.GetNextTemporaryID();
    for (int32_t page = 1; page <= source.PageCount(); ++page)
        span = std::max<int64_t>(span, source.GetPageID(page));
    return span;
}

// A free folder of the document for the insertion's items.
std::u16string InsertionFolder(IXdaPackage& package, const CWideString& rootFolder)
{
    std::u16string root(rootFolder.GetText());
    if (root.empty() || root.back() != u'/')
        root += u'/';
    for (int32_t n = 1; n < 100000; ++n) {
        std::u16string folder = root + u"Ins_";
        for (char c : std::to_string(n))
            folder += static_cast<char16_t>(c);
        if (package.GetPathKind(folder.c_str()) == 0)
            return folder;
    }
    return std::u16string();
}

}  // namespace

namespace {

// Whether the source's pages are drawn in another unit than the document's
// (their content would need scaling).
bool PagesNeedScaling(const CQuirDocument& document, const CQuirDocument& source)
{
    return std::fabs(PageUnitRatio(document, source) - 1.0) > 0.0001;
}

// The package paths of the items a resource part's fonts and images name
// (font files, font and image clusters, image files).
std::vector<std::u16string> NamedItems(CQuirResourcePart& part)
{
    std::vector<std::u16string> names;
    const auto add = [&](const CWideString& name) {
        if (name.IsEmpty())
            return;
        CWideString resolved = name;
        ResolvePartItemName(resolved, &part);
        names.emplace_back(resolved.GetText());
    };
    for (const auto& group : part.GetContent()->Groups) {
        if (!group)
            continue;
        for (const auto& member : group->Items) {
            if (auto* font = dynamic_cast<CQuirFont*>(member.get()); font && font->EmbeddedFont)
                add(font->EmbeddedFont->FontFile);
            else if (auto* fonts = dynamic_cast<CQuirEmbeddedFontCluster*>(member.get()))
                add(fonts->BaseLoc);
            else if (auto* pictures = dynamic_cast<CQuirImageFileCluster*>(member.get()))
                add(pictures->BaseLoc);
            else if (auto* image = dynamic_cast<CQuirImage*>(member.get()); image && image->Data.ImageFile)
                add(image->Data.ImageFile->Name());
        }
    }
    return names;
}

}  // namespace

// Why the source's resource part cannot be copied (7, with `m_missing`), or
// its copy: the part written again with the moved IDs, then its files.
int32_t CQuirDocumentEdit::CopyResourcePart(CQuirResourcePart& part, CQuirInsertedItems& items, int32_t subset,
                                            int32_t version)
{
    CQuirInsertedItems& inserted = items;
    const std::u16string path(part.GetPartPath().GetText());
    if (inserted.Done(path))
        return ZEM_OK;
    if (!part.GetContent() && !part.IsLoadFailed())
        LoadPart(&part);
    CQuirFileContext* source = part.GetFileContext();
    if (!source)
        return ZEM_E_FAIL;
    if (!CanWriteResourcePart(part)) {
        m_missing = MissingFor(u"the resource part writer of its members", part.GetPartPath());
        return ZEM_E_PENDING;
    }
    // Members write their IDs through their own context; their Gotos land
    // on the copied pages.
    size_t gotos = 0;
    for (const auto& group : part.GetContent()->Groups)
        if (group)
            for (const auto& member : group->Items) {
                if (member && !member->GetFileContext())
                    member->SetFileContext(source);
                if (auto* unit = dynamic_cast<CQuirGraphic*>(member.get()))
                    gotos += inserted.MapGotos(unit->Actions.get());
                if (inserted.forms)
                    inserted.forms->Rebind(member.get());
            }
    if (gotos == 0 && StoredPartRefersFrom(*source, part.GetPartPath(), 0)) {
        m_missing = MissingFor(u"the writers of the part's page references", part.GetPartPath());
        return ZEM_E_PENDING;
    }
    // Composite units with a resource part of their own: each such part is
    // written again with the moved IDs their contents name, never carried as
    // stored (its IDs would not be the ones the copied units refer to).
    std::vector<CQuirResourcePart*> ownParts;
    for (const auto& group : part.GetContent()->Groups)
        if (group)
            for (const auto& member : group->Items) {
                auto* composite = dynamic_cast<CQuirCompositeGraphicUnit*>(member.get());
                if (!composite || composite->Res.IsEmpty())
                    continue;
                CQuirResourcePart* own = CompositeOwnResources(*composite, &part);
                if (!own) {
                    m_missing = MissingFor(u"the resource part of a composite unit", part.GetPartPath());
                    return ZEM_E_PENDING;
                }
                ownParts.push_back(own);
            }
    int32_t result = inserted.StorePart(
        path, [&](IEosStream* stream) { return WriteResourcePart(stream, part, subset, version); });
    if (result != 0)
        return result;
    for (CQuirResourcePart* own : ownParts)
        if ((result = CopyResourcePart(*own, items, subset, version)) != 0)
            return result;
    const CWideString& base = GetBaseFolder(&part);
    const std::u16string folder = InsertedPartFolder(part.GetPartPath());
    result = base.IsEmpty() || folder == base.GetText() ? inserted.CopyFolder(folder, true)
                                                        : inserted.CopyFolder(base.GetText(), false);
    // Items named outside those folders: the written names reach them with
    // ".." steps, below the insertion folder as in the source.
    for (const std::u16string& name : NamedItems(part))
        if (result == 0)
            result = inserted.CopyNamedItem(name);
    return result;
}

int32_t CQuirDocumentEdit::InsertPagesFromFile(const QuirInsertPagesRequest* request)
{
    if (!request)
        return ZEM_E_INVALID_ARG;
    if (request->count == 0)
        return ZEM_OK;
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    CQuirFile* file = m_document ? m_document->GetFile() : nullptr;
    if (!request->path || !request->path[0] || !package || !file)
        return ZEM_E_FAIL;
    const int32_t pages = m_document->PageCount();
    const int32_t position = request->position;
    if (position < 1 || position > pages + 1 || request->firstPage < 1 || request->count < 0)
        return ZEM_E_INVALID_ARG;
    int32_t version = 0, subset = 0;
    if (file->GetVersionAndSubset(&version, &subset) != 0)
        return ZEM_E_FAIL;
    m_missing.clear();
    const bool append = position == pages + 1;
    // Stored page numbers already wait for one renumbering.
    if (!append && context->HasPageShifts()) {
        m_missing = u"the page writers, to renumber pages moved before the last save";
        return ZEM_E_PENDING;
    }

    CQuirSourceBook book(*file);
    if (int32_t result = book.Open(request->path); result != 0)
        return result;
    CQuirDocument& sourceDocument = book.Document();
    CQuirFileContext& source = *sourceDocument.GetFileContext();
    if (request->firstPage > sourceDocument.PageCount() ||
        request->count > sourceDocument.PageCount() - request->firstPage + 1)
        return ZEM_E_INVALID_ARG;
    const int32_t count = request->count;
    if (int32_t result = CheckInsertion(sourceDocument, position, append); result != 0)
        return result;

    // Source IDs move past every ID this document holds or will hand out.
    const int64_t offset = int64_t(context->GetMaxUnitID()) - context->GetNextTemporaryID();
    if (offset + SourceIdSpan(sourceDocument) >= INT32_MAX)
        return ZEM_E_INVALID_ARG;
    source.SetCopyIdOffset(static_cast<int32_t>(offset));

    const std::u16string folder = InsertionFolder(*package, m_document->GetRootFolder());
    if (folder.empty())
        return ZEM_E_FAIL;
    CQuirInsertedItems items(*context, source, folder);
    items.SetPages(request->firstPage, count, position);
    items.scale = PageUnitRatio(*m_document, sourceDocument);
    CQuirInsertedForms forms(*m_document, sourceDocument, subset, version);
    if (int32_t result = forms.Plan(); result != 0)
        return result;
    items.forms = &forms;
    std::vector<CWideString> publicParts;
    if (CQuirResourceContainer* resources = sourceDocument.GetResourceContainer())
        for (int32_t i = 0; i < resources->GetPartCount(); ++i) {
            CQuirResourcePart& part = *resources->PartAt(i);
            if (int32_t result = CopyResourcePart(part, items, subset, version); result != 0)
                return result;
            publicParts.emplace_back(items.Map(part.GetPartPath().GetText()).c_str());
        }

    struct NewPage {
        int32_t id;
        std::u16string path;
    };
    std::vector<NewPage> made;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t number = request->firstPage + k;
        IQuirPage* fetched = sourceDocument.GetPage(number);
        if (!fetched) {
            m_missing = MissingFor(u"the writers of a page that failed to load", sourceDocument.GetPagePath(number));
            return ZEM_E_PENDING;
        }
        auto* page = static_cast<CQuirPage*>(fetched);
        forms.NotePage(*page);
        int32_t result = CopyPage(*page, items, subset, version);
        if (result == 0)
            made.push_back({FinalObjectId(sourceDocument.GetPageID(number), &source),
                            items.Map(page->GetPartPath().GetText())});
        sourceDocument.ReleasePageObject(fetched);
        if (result != 0)
            return result;
    }

    // Temporary IDs the source handed out while its pages loaded count too.
    const int64_t span = SourceIdSpan(sourceDocument);
    if (offset + span >= INT32_MAX)
        return ZEM_E_INVALID_ARG;
    if (int32_t result = forms.CopyData(
            [&](const std::u16string& path) { return items.CopyNamedItem(path); }, m_missing);
        result != 0)
        return result;

    std::shared_ptr<CQuirStructureMerge> structure;
    if (int32_t result = PrepareInsertedStructure(sourceDocument, position, request->firstPage, count, structure);
        result != 0)
        return result;

    // The document follows: its directory, page table and numbering.
    std::u16string root(m_document->GetRootFolder().GetText());
    if (root.empty() || root.back() != u'/')
        root += u'/';
    std::vector<CQuirDocument::NewPageEntry> entries;
    entries.reserve(made.size());
    for (NewPage& page : made) {
        if (page.path.compare(0, root.size(), root) == 0)
            page.path.erase(0, root.size());
        entries.push_back({page.id, std::move(page.path)});
    }
    if (int32_t result = m_document->InsertPageEntries(position, entries); result != 0)
        return result;
    items.Keep();
    CommitInsertedStructure(structure.get());
    if (CQuirCommonData* common = m_document->GetCommonDataForEdit())
        for (const auto& copied : items.templates) {
            auto entry = std::make_unique<CQuirTemplatePage>();
            entry->ID = copied.id;
            entry->BaseLoc = CWideString(copied.path.c_str());
            entry->Name = copied.name;
            entry->ZOrderType = copied.zOrder;
            common->TemplatePage.push_back(std::move(entry));
        }
    // The copied public parts are read as the document's own.
    if (CQuirResourceContainer* resources = m_document->GetResourceContainer())
        LoadParts(resources, &publicParts);
    context->SetMaxUnitID(static_cast<int32_t>(offset + span));
    const int32_t formsResult = forms.AddToDocument([&](const std::u16string& path) { return items.Map(path); });
    NotePagesInserted(position, count, append);
    return formsResult;
}

void CQuirDocumentEdit::NotePagesInserted(int32_t position, int32_t count, bool append)
{
    if (!append) {
        m_document->GetFileContext()->AddPageShift(position, count);
        if (m_fixOutline && m_document->GetOutlineForEdit())
            ShiftOutlineDestinations(*m_document->GetOutlineForEdit(), position, count);
        if (CQuirActions* actions = m_document->GetActionsForEdit())
            ShiftGotoDestinations(*actions, position, count, 1.0);
    }
    m_rootModified = m_modified = true;
}

// The checks before anything changes: what the target and the source hold
// that the copy cannot follow yet answers 7 with `m_missing`.
int32_t CQuirDocumentEdit::CheckInsertion(CQuirDocument& source, int32_t position, bool append)
{
    if (append)
        return ZEM_OK;
    // Pages from the position on move: parts carried as stored cannot follow.
    CQuirFileContext& context = *m_document->GetFileContext();
    std::vector<CWideString> carried;
    if (int32_t result = CollectCarriedParts(1, 0, carried); result != 0)
        return result;
    std::vector<std::u16string> renumbered;
    for (int32_t number = 1; number <= m_document->PageCount(); ++number) {
        const CWideString path = m_document->GetPagePath(number);
        if (StoredPartRefersFrom(context, path, position))
            renumbered.emplace_back(path.GetText());
    }
    for (const CWideString& path : carried)
        if (StoredPartRefersFrom(context, path, position)) {
            m_missing = MissingFor(u"the writers of the part's page references", path);
            return ZEM_E_PENDING;
        }
    m_renumberedParts.insert(m_renumberedParts.end(), renumbered.begin(), renumbered.end());
    return ZEM_OK;
}

// A template page of the source (by ID) with its resource parts, written
// once below the insertion folder and kept for the document's list.
int32_t CQuirDocumentEdit::CopyTemplatePage(int32_t id, CQuirFileContext& source, CQuirInsertedItems& items,
                                            int32_t subset, int32_t version)
{
    CQuirDocument* document = source.GetDocument();
    const CQuirCommonData* common = document ? document->GetCommonData() : nullptr;
    CQuirTemplatePage* found = nullptr;
    if (common)
        for (const auto& candidate : common->TemplatePage)
            if (candidate && candidate->ID == id)
                found = candidate.get();
    if (!found)
        return ZEM_OK;  // a page's template the source does not list draws nothing
    if (version < 0x101) {
        m_missing = MissingFor(u"the template page writer of a target without template pages", found->BaseLoc);
        return ZEM_E_PENDING;
    }
    const std::u16string path(found->BaseLoc.GetText());
    if (items.Done(path))
        return ZEM_OK;
    CQuirPage* content = LoadTemplatePage(found, document) == 0 ? GetTemplateContentPage(found) : nullptr;
    if (!content || !content->GetPart()) {
        m_missing = MissingFor(u"the writers of a template page that failed to load", found->BaseLoc);
        return ZEM_E_PENDING;
    }
    if (items.MapGotos(content->GetPart()->Actions.get()) == 0 && StoredPartRefersFrom(source, found->BaseLoc, 0)) {
        m_missing = MissingFor(u"the actions writer, to move Goto destinations into the document", found->BaseLoc);
        return ZEM_E_PENDING;
    }
    if (CQuirResourceContainer* resources = content->GetResourceContainer())
        for (int32_t i = 0; i < resources->GetPartCount(); ++i)
            if (int32_t result = CopyResourcePart(*resources->PartAt(i), items, subset, version); result != 0)
                return result;
    if (items.Scaled())
        if (int32_t result = ScalePageContent(*content, items.scale); result != 0)
            return result;
    int32_t result =
        items.StorePart(path, [&](IEosStream* stream) { return content->WritePart(stream, subset, version); });
    if (result == 0)
        items.templates.push_back({FinalObjectId(id, &source), items.Map(path), found->Name, found->ZOrderType});
    return result;
}

// One source page: its template pages (when asked), its resource parts, then
// the page part itself, written with the moved IDs below the insertion folder.
int32_t CQuirDocumentEdit::CopyPage(CQuirPage& page, CQuirInsertedItems& items, int32_t subset, int32_t version,
                                    bool withTemplates)
{
    const CQuirPagePart* part = page.GetPart();
    CQuirFileContext* source = page.GetFileContext();
    if (!part || !source)
        return ZEM_E_FAIL;
    // The page's template pages go with it; the copy names them itself (an
    // empty list too), as the document's page sets know nothing of them.
    const std::vector<int32_t> templateIds = withTemplates ? page.GetTemplateIds() : std::vector<int32_t>();
    for (int32_t id : templateIds)
        if (int32_t result = CopyTemplatePage(id, *source, items, subset, version); result != 0)
            return result;
    if (withTemplates)
        page.GetPart()->Template = std::make_unique<std::vector<int32_t>>(templateIds);
    if (items.MapGotos(page.GetPart()->Actions.get()) == 0 && StoredPartRefersFrom(*source, page.GetPartPath(), 0)) {
        m_missing = MissingFor(u"the actions writer, to move Goto destinations into the document", page.GetPartPath());
        return ZEM_E_PENDING;
    }
    if (CQuirResourceContainer* resources = page.GetResourceContainer())
        for (int32_t i = 0; i < resources->GetPartCount(); ++i)
            if (int32_t result = CopyResourcePart(*resources->PartAt(i), items, subset, version); result != 0)
                return result;
    // The timeline and its animations write their IDs and references through
    // their own context.
    if (CQuirTimeLine* timeline = part->TimeLine.get()) {
        if (!timeline->GetFileContext())
            timeline->SetFileContext(source);
        for (const auto& animation : timeline->Animation)
            if (animation && !animation->GetFileContext())
                animation->SetFileContext(source);
    }
    if (items.Scaled())
        if (int32_t result = ScalePageContent(page, items.scale); result != 0)
            return result;
    return items.StorePart(page.GetPartPath().GetText(),
                              [&](IEosStream* stream) { return page.WritePart(stream, subset, version); });
}

int32_t CQuirDocumentEdit::ImportPageParts(CQuirPage& page, CQuirPage& target, double scale, bool withDocumentResources,
                                           std::vector<CWideString>& parts, std::unique_ptr<CQuirPagePart>& copied)
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    CQuirFile* file = m_document ? m_document->GetFile() : nullptr;
    CQuirDocument* sourceDocument = page.GetDocument();
    CQuirFileContext* source = page.GetFileContext();
    if (!package || !file || !sourceDocument || !source)
        return ZEM_E_FAIL;
    int32_t version = 0, subset = 0;
    if (file->GetVersionAndSubset(&version, &subset) != 0)
        return ZEM_E_FAIL;
    m_missing.clear();
    // Copies move IDs by the source's context: one of this document would move its own.
    if (source == context) {
        m_missing = MissingFor(u"the copy of a page within its own document", page.GetPartPath());
        return ZEM_E_PENDING;
    }
    if (page.EnsureLoaded(2) != 0 || !page.GetPart())
        return ZEM_E_FAIL;
    // Another unit: the content is drawn at its size only under the unit ratio.
    if (PagesNeedScaling(*m_document, *sourceDocument) &&
        std::fabs(PageUnitRatio(*m_document, *sourceDocument) - scale) > 0.0001) {
        m_missing = MissingFor(u"the page content scaling writers", sourceDocument->GetRootPath());
        return ZEM_E_PENDING;
    }

    const int64_t offset = int64_t(context->GetMaxUnitID()) - context->GetNextTemporaryID();
    if (offset + SourceIdSpan(*sourceDocument) >= INT32_MAX)
        return ZEM_E_INVALID_ARG;
    // The source stays open: its own numbering comes back on every path out.
    struct OffsetScope {
        CQuirFileContext& context;
        ~OffsetScope() { context.SetCopyIdOffset(0); }
    } scope{*source};
    source->SetCopyIdOffset(static_cast<int32_t>(offset));

    const std::u16string folder = InsertionFolder(*package, m_document->GetRootFolder());
    if (folder.empty())
        return ZEM_E_FAIL;
    CQuirInsertedItems items(*context, *source, folder);
    // Gotos into the source page land on the target page; others are dropped.
    items.SetImportTarget(page.GetPageNumber(), target.GetPageNumber(), target.GetPageID(), scale);
    std::vector<CWideString> copiedParts;
    std::vector<CQuirResourceContainer*> containers;
    if (withDocumentResources)
        containers.push_back(sourceDocument->GetResourceContainer());
    containers.push_back(page.GetResourceContainer());
    for (CQuirResourceContainer* resources : containers)
        for (int32_t i = 0; resources && i < resources->GetPartCount(); ++i) {
            CQuirResourcePart& part = *resources->PartAt(i);
            if (int32_t result = CopyResourcePart(part, items, subset, version); result != 0)
                return result;
            copiedParts.emplace_back(items.Map(part.GetPartPath().GetText()).c_str());
        }
    // The page part written with the moved IDs is read back as the copy, then
    // dropped; an import takes the content layers only, never the templates.
    int32_t result = CopyPage(page, items, subset, version, false);
    if (result == 0 && !items.GotosRecorded())
        result = ZEM_E_NO_MEMORY;
    if (result != 0)
        return result;
    const std::u16string pagePath = items.Map(page.GetPartPath().GetText());
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), QUIR_ROOT_PAGE);
    std::unique_ptr<CQuirPagePart> read(new (std::nothrow) CQuirPagePart);
    if (!root || !read)
        return ZEM_E_NO_MEMORY;
    {
        CQuirSchemaSaxHandler handler(root, read.get(), context->GetDiagnostics());
        result = context->OpenPartStream(context->GetItemKeyInfo(pagePath.c_str(), 0), pagePath.c_str(), &handler,
                                         nullptr);
    }
    package->RemoveItem(pagePath.c_str());
    if (result != 0)
        return result;
    const int64_t span = SourceIdSpan(*sourceDocument);
    if (offset + span >= INT32_MAX)
        return ZEM_E_INVALID_ARG;
    items.Keep();
    context->SetMaxUnitID(static_cast<int32_t>(std::max<int64_t>(offset + span, context->GetMaxUnitID())));
    parts.insert(parts.end(), copiedParts.begin(), copiedParts.end());
    copied = std::move(read);
    m_modified = true;
    return ZEM_OK;
}
