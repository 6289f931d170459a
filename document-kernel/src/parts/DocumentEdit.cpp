/*
 * Carries out the edits and the save of one opened document. A save runs through the document's
 * parts in a fixed order (extension data, forms, changed pages, removed pages, resources,
 * structure and then the root part) and ends with the package's own commit. Flags such as
 * m_rootModified gather what has changed and are cleared only after success, so a failed save can
 * be repeated. Password, segment and permission edits collect in m_passwords, which
 * EnsurePasswordEdit creates on first need after checking that such edits are allowed.
 */
#include "parts/DocumentEdit.h"
#include "parts/ResourceSaving.h"

#include <memory>
#include <string>
#include <vector>

#include "base/EosStream.h"
#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Forms.h"
#include "parts/Page.h"
#include "parts/SecurityWriter.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/FormsWriter.h"
#include "zem/ZemResult.h"

CQuirDocumentEdit::CQuirDocumentEdit(CQuirDocument* document) : m_document(document) {}
CQuirDocumentEdit::~CQuirDocumentEdit() = default;

// Answers 108 with this object and 31 with the document; other IDs are passed on to the document.
void* CQuirDocumentEdit::CastTo(int32_t id)
{
    if (id == 108)
        return static_cast<IQuirDocumentEdit*>(this);
    if (id == 31)
        return static_cast<IQuirDocument*>(m_document);
    return m_document ? m_document->CastTo(id) : nullptr;
}

// Saves the main header if it changed, then the document with a commit. The header goes first
// because the package is saved at the end of SaveDocument.
int32_t CQuirDocumentEdit::SaveWithProgress(int32_t mode, void* packageArgument, IQuirSaveProgress* progress)
{
    CQuirFile* file = m_document ? m_document->GetFile() : nullptr;
    CQuirFileSave* saver = file ? file->GetSaver() : nullptr;
    if (!saver)
        return 8;
    int32_t result = saver->SaveMainHeaderIfChanged();
    if (result != 0)
        return result;
    result = SaveDocument(mode, packageArgument, true, progress);
    // Cleared only after the whole save succeeded; after a failure the root part is still due at
    // the next attempt.
    if (result == 0)
        m_modified = m_rootModified = false;
    return result;
}

int32_t CQuirDocumentEdit::SaveWithProgressOnly(int32_t mode, IQuirSaveProgress* progress)
{
    return SaveWithProgress(mode, nullptr, progress);
}

int32_t CQuirDocumentEdit::Save(int32_t mode) { return SaveWithProgress(mode, nullptr, nullptr); }

// Stores the changed parts in the package and, with `commit`, saves the package itself. Each step
// returns its error at once, so later steps and the commit don't run. The caller must have checked
// m_document for null.
int32_t CQuirDocumentEdit::SaveDocument(int32_t mode, void* packageArgument, bool commit, IQuirSaveProgress* progress)
{
    CQuirFileContext* context = m_document->GetFileContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    CQuirFile* file = m_document->GetFile();
    if (!package || !file)
        return 1;
    int32_t version = 0, subset = 0;
    if (file->GetVersionAndSubset(&version, &subset) != 0)
        return 1;
    // New object IDs were handed out: the root part keeps the counter.
    const CQuirCommonData* common = m_document->GetCommonData();
    // The root part is rewritten when the context's highest ID differs from the stored one: if 120
    // is stored and 123 is now the highest, the counter must be saved. A negative temporary ID
    // does the same, but only above version 0x100.
    if (common && (context->GetMaxUnitID() != common->MaxUnitID || (version > 0x100 && context->GetNextTemporaryID() < 0)))
        m_rootModified = m_modified = true;
    if (m_holdersOut)
        m_rootModified = m_modified = true;
    if (subset != 1)
        if (int32_t result = m_document->SaveExtensionData(); result != 0)
            return result;
    // Forms are kept by QUIR_Full books from 1.1; a container without forms
    // is neither written nor named by the root part.
    if (CQuirForms* forms = m_document->GetFormsObject();
        forms && forms->GetFormCount() > 0 && subset == 16 && version >= 0x101) {
        if (int32_t result = SaveFormsPart(*forms, context, subset, version); result != 0)
            return result;
    }
    // Pages their editors changed are written; the others are only reported.
    const int32_t pages = m_document->PageCount();
    for (int32_t page = 1; page <= pages; ++page) {
        if (progress)
            progress->BeginPage(pages, page);
        if (int32_t result = SaveEditedPage(page, subset, version); result != 0)
            return result;
        if (progress)
            progress->EndPage(pages, page);
        // Asked after EndPage, so the page reports stay paired. The return comes before the
        // commit.
        if (progress && progress->IsCancelled())
            return 11;
    }
    if (int32_t result = SaveRemovedPages(subset, version); result != 0)
        return result;
    if (int32_t result = SaveEditedResourceParts(*m_document, subset, version); result != 0)
        return result;
    // Must stay ahead of the m_rootModified test below, or a changed resource list would not reach
    // the root part.
    if (m_document->ResourceListChanged())
        m_rootModified = m_modified = true;
    if (int32_t result = SaveStructure(version); result != 0)
        return result;
    if (m_rootModified) {
        IEosStream* raw = nullptr;
        int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
        if (result != 0)
            return result;
        // Owns the stream from here on, so the error returns below release it.
        std::unique_ptr<IEosStream> stream(raw);
        const CWideString& root = m_document->GetRootPath();
        // Deflated XML, as every part the kernel stores (the package codes no
        // binary XML of its own).
        result = WriteDocumentRoot(stream.get(), *m_document, subset, version);
        if (result != 0 ||
            (result = context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(root.GetText(), 0),
                                               root.GetText(), stream.get())) != 0)
            return result;
    }
    // Without a commit the records of changes are kept, as the package has not been saved yet.
    if (!commit)
        return 0;
    if (progress)
        progress->BeginCommit();
    // The package's argument is its merge flag.
    const int32_t result = package->Save(static_cast<uint8_t>(mode), packageArgument ? 1 : 0);
    if (result == 0 && progress)
        progress->EndCommit();
    // The lists of pending changes are dropped only now. After a failed commit they remain and the
    // next save goes through them again.
    if (result == 0) {
        // The stored parts now give the pages' own numbers.
        context->ClearPageShifts();
        m_renumberedParts.clear();
        m_removedItems.clear();
        m_structureModified = false;
        m_styleTableModified = false;
        m_document->ClearStructureChanged();
        ClearSavedResourceEdits(*m_document);
        m_document->ClearResourceListChanged();
        m_document->ReleasePendingObjects();
    }
    return result;
}

// Page numbers start at 1. A page that isn't loaded has no edits and is skipped without loading
// it.
int32_t CQuirDocumentEdit::SaveEditedPage(int32_t number, int32_t subset, int32_t version)
{
    if (!m_document->IsPageLoaded(number))
        return 0;
    IQuirPage* fetched = m_document->GetPage(number);
    auto* page = static_cast<CQuirPage*>(fetched);
    // The adapter is asked for only when the page already has one; a page without one has nothing
    // to save.
    CQuirWriterAdapter* editor = page && page->HasAdapter() ? page->GetWriterAdapter() : nullptr;
    int32_t result = 0;
    // The modified mark falls only when the page's save returned 0, so a failed page is tried
    // again by the next save.
    if (editor && editor->IsModified() && (result = page->Save(subset, version, nullptr)) == 0)
        editor->ClearModified();
    // Gives back the page fetched above, also after a failed save.
    if (fetched)
        m_document->ReleasePageObject(fetched);
    return result;
}

// The gate for password, segment and permission edits: m_passwords is non-null after a result of
// 0, and callers must not use it otherwise. The order of the tests decides which code is returned
// when several apply.
int32_t CQuirDocumentEdit::EnsurePasswordEdit()
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    const CQuirDocBody* entry = m_document ? m_document->GetEntry() : nullptr;
    if (!context || !entry)
        return 1;
    // A security part read from the book is edited only with owner access.
    CQuirDocSecurity* security = nullptr;
    // A session that opened the book with a user password (level 10) stops here with 51. With
    // level 99 it goes on to the tests below.
    if (!entry->SecDescription.IsEmpty() && m_document->GetFile() &&
        m_document->GetFile()->LoadSecurity(m_document->GetIndex(), &security) == 0 && security &&
        security->GetSessionLevel() != 99)
        return 51;
    if (context->GetSubset() == 1)
        return 23;
    // Editing a security part read from the book comes with its re-enciphering.
    if (!entry->SecDescription.IsEmpty())
        return ZEM_E_PENDING;
    if (!m_passwords) {
        // Made once and then shared, so that passwords, segments and permissions set by separate
        // calls end up in the same object.
        m_passwords.reset(new (std::nothrow) CQuirPasswordEdit);
        if (!m_passwords)
            return 8;
    }
    return 0;
}

// Without a security part read from the book the session has owner access;
// the edits stay pending until SaveAs writes them.
int32_t CQuirDocumentEdit::RemoveSecurity()
{
    const CQuirDocBody* entry = m_document ? m_document->GetEntry() : nullptr;
    if (entry && !entry->SecDescription.IsEmpty())
        return ZEM_E_PENDING;
    // Drops all pending passwords, segments and permissions together; the next edit starts with an
    // empty object.
    m_passwords.reset();
    return 0;
}

int32_t CQuirDocumentEdit::SetUserPassword(const char16_t* password)
{
    const int32_t result = EnsurePasswordEdit();
    // The result must be tested first: after a failure m_passwords may be null.
    return result != 0 ? result : m_passwords->SetUserPassword(password);
}

int32_t CQuirDocumentEdit::SetAdminPassword(const char16_t* password)
{
    const int32_t result = EnsurePasswordEdit();
    return result != 0 ? result : m_passwords->SetAdminPassword(password);
}

// A segment named by no permission entry leaves the permissions as they are:
// the removal still succeeds and the security part is written again.
int32_t CQuirDocumentEdit::RemoveSegment(int32_t segmentId)
{
    if (segmentId < 1)
        return 5;
    const CQuirDocBody* entry = m_document ? m_document->GetEntry() : nullptr;
    if (!m_passwords && entry && entry->SecDescription.IsEmpty())
        return 0;  // no segments, and no permission names one
    int32_t result = EnsurePasswordEdit();
    if (result != 0)
        return result;
    // With segments present, an unknown ID gives 1 and the permissions stay untouched. With none
    // at all, the permission entries are still cleared of this ID.
    if (!m_passwords->Segments().IsEmpty() && m_passwords->Segments().RemoveSegment(segmentId) != 0)
        return 1;
    m_passwords->Permission().RemoveSegment(segmentId);
    m_passwords->MarkChanged();
    return 0;
}

// Permission entries can name segments, so they are cleared together with the segments.
int32_t CQuirDocumentEdit::ClearSegments()
{
    const int32_t result = EnsurePasswordEdit();
    if (result != 0)
        return result;
    m_passwords->Segments().Clear();
    m_passwords->Permission().ClearAllEntries();
    m_passwords->MarkChanged();
    return 0;
}

int32_t CQuirDocumentEdit::AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segmentId)
{
    // Pages count from 1. The test also makes the casts to unsigned below keep their values.
    if (firstPage <= 0 || lastPage <= 0)
        return 5;
    int32_t result = EnsurePasswordEdit();
    if (result == 0)
        result = m_passwords->Segments().AddSegment(uint32_t(firstPage), uint32_t(lastPage), segmentId);
    // Marked only when the segment was really added; a refused call leaves the state as it was.
    if (result == 0)
        m_passwords->MarkChanged();
    return result;
}

int32_t CQuirDocumentEdit::AddSegmentPageRange(int32_t segmentId, int32_t first, int32_t last)
{
    // The same test as in AddSegment, but the code here is 1, not 5.
    if (first <= 0 || last <= 0)
        return 1;
    int32_t result = EnsurePasswordEdit();
    if (result == 0)
        result = m_passwords->Segments().AddPageRange(segmentId, uint32_t(first), uint32_t(last));
    if (result == 0)
        m_passwords->MarkChanged();
    return result;
}

// A key sets the segment's own key; an empty key makes the parts of the
// segment's pages (each page part and its resource parts) its item list. 1
// for a missing segment or a range past the last page.
int32_t CQuirDocumentEdit::SetSegmentKey(int32_t segmentId, const char16_t* key)
{
    int32_t result = EnsurePasswordEdit();
    if (result != 0)
        return result;
    CQuirSegmentEdit& segments = m_passwords->Segments();
    // Points into the edit's own list. The list is only read while the pointer is in use;
    // SetComponents is called after the last use.
    const CQuirSegmentEdit::Segment* segment = segments.FindSegment(segmentId);
    if (!segment)
        return 1;
    if (key && *key) {
        if ((result = segments.SetKey(segmentId, key)) == 0)
            m_passwords->MarkChanged();
        return result;
    }
    const uint32_t pages = static_cast<uint32_t>(m_document->PageCount());
    std::vector<std::u16string> parts;
    for (const auto& [first, last] : segment->ranges) {
        // Checked before the pages are walked: with 3 pages in the document, a range of 2 to 4
        // gives 1.
        if (first < 1 || last > pages)
            return 1;
        for (uint32_t number = first; number <= last; ++number) {
            const CWideString& path = m_document->GetPagePath(static_cast<int32_t>(number));
            if (path.IsEmpty())
                return 1;
            // Page paths are listed from the package root: "Pages/1.xml" becomes "/Pages/1.xml".
            // CQuirDocSecurity::SegmentOfItem likewise gives a segment only for paths that begin
            // with a separator.
            parts.push_back(path.GetText()[0] == u'/' ? path.GetText() : u"/" + std::u16string(path.GetText()));
            IQuirPage* fetched = m_document->GetPage(static_cast<int32_t>(number));
            const CQuirPagePart* part = fetched ? static_cast<CQuirPage*>(fetched)->GetPart() : nullptr;
            if (part)
                for (const CWideString& resources : part->PageRes)
                    parts.emplace_back(resources.GetText());
            // The page is given back before the test of `part`, so the error return doesn't keep
            // it. The resource paths were copied into `parts` by then.
            if (fetched)
                m_document->ReleasePageObject(fetched);
            if (!part)
                return 1;  // the page's resource parts are not known
        }
    }
    // The list is set in one step after all ranges were collected; an error on the way leaves the
    // segment's former list in place.
    if ((result = segments.SetComponents(segmentId, parts)) == 0)
        m_passwords->MarkChanged();
    return result;
}

int32_t CQuirDocumentEdit::SetPermission(int32_t segment, int32_t kind, int32_t typeMask)
{
    int32_t result = EnsurePasswordEdit();
    if (result == 0)
        result = m_passwords->Permission().SetPermission(segment, kind, typeMask);
    if (result == 0)
        m_passwords->MarkChanged();
    return result;
}

IQuirObject* CQuirDocumentEdit::GetOrCreateForms()
{
    // Read before the forms object can be created, as afterwards old and new can't be told apart.
    // The root counts as changed only when the object is new.
    const bool had = m_document->GetFormsObject() != nullptr;
    CQuirForms* forms = m_document->GetOrCreateFormsObject();
    if (!forms)
        return nullptr;
    if (!had)
        NoteRootChanged();
    return forms->View();
}

void CQuirDocumentEdit::RemoveForms()
{
    // Without forms there is nothing to remove, and the root part isn't marked as changed.
    if (!m_document->GetFormsObject())
        return;
    m_document->RemoveFormsObject();
    NoteRootChanged();
}

void CQuirDocumentEdit::SetFixOptions(uint8_t fixOutline, uint8_t fixStructure)
{
    m_fixOutline = fixOutline;
    m_fixStructure = fixStructure;
}

// A single page is removed as a run of one, so both calls share the same path.
int32_t CQuirDocumentEdit::RemovePage(int32_t page) { return RemovePages(page, 1); }

