/*
 * Stores extension entries and form input directly in an open package, so a small change needs no
 * full document save. An extension write is checked first, then under the document's lock its data
 * item is stored and the root part is updated, either by editing its XML or, for a binary root, by
 * writing it again from the model. Form input goes to a form editor built on first use. Successful
 * edits set one modified flag, and committing saves the package only while that flag is set. The
 * free functions for extension entries also serve the editing interface that changes the model.
 */
#include "parts/DocumentInPlaceEdit.h"

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>

#include "base/EosStream.h"
#include "model/QuirDocModel.h"
#include "model/QuirSecurityModel.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "parts/MainHeader.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/PartNaming.h"
#include "storage/XmlDom.h"
#include "zem/ZemResult.h"

namespace {

// A permission number for CheckPermission, unrelated to the result 5 that the functions below
// return for bad arguments.
constexpr int32_t kInPlaceEditPermission = 5;

// Characters XML cannot hold become spaces (lone surrogates among them).
CWideString XmlSafeText(const CWideString& text)
{
    std::u16string out(text.GetText(), static_cast<size_t>(text.GetLength()));
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        // A high surrogate followed by a low one is a valid pair: both units stay, and the extra
        // increment skips the second. D83D DE00 passes unchanged, while D83D before a letter falls
        // through to the range test and becomes a space.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        // The single units XML 1.0 allows. Tab, line feed and carriage return are the only control
        // characters kept, so 0x0B becomes a space, as do 0xFFFE and 0xFFFF.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            out[i] = u' ';
    }
    // Reading up to the terminator loses nothing, because any zero unit inside the text has
    // already become a space.
    return CWideString(out.c_str());
}

// A secured book without the Edit permission.
bool ExtensionEditRefused(CQuirFileContext* context)
{
    // A document without a context or security object, or one that is not secured, is never
    // refused here.
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    return security && security->IsSecured() && !security->CheckPermission(kInPlaceEditPermission, 0, 0xFFFF);
}

// A null text counts as empty, so a record that leaves a field null matches an entry whose field
// is empty and causes no root update.
CWideString TextOrEmpty(const char16_t* text) { return CWideString(text ? text : u""); }

// The texts of the record differ from the entry's (the PartID ignoring case).
bool ExtTextsDiffer(const CQuirExtPart& entry, const QuirExtPart& record)
{
    // A PartID that differs only in case is no change by itself: the entry keeps its old spelling
    // until another text differs and CopyExtTexts runs.
    return ComparePartNames(entry.PartID.GetText(), record.partId) != 0 ||
           !entry.Name.IsEqual(TextOrEmpty(record.name)) || !entry.Version.IsEqual(TextOrEmpty(record.version)) ||
           !entry.Author.IsEqual(TextOrEmpty(record.author)) || !entry.Company.IsEqual(TextOrEmpty(record.company));
}

// Data.Name is left alone on purpose of identity: the entry goes on pointing to the item it was
// given when it was created.
void CopyExtTexts(CQuirExtPart& entry, const QuirExtPart& record)
{
    entry.PartID = TextOrEmpty(record.partId);
    entry.Name = TextOrEmpty(record.name);
    entry.Version = TextOrEmpty(record.version);
    entry.Author = TextOrEmpty(record.author);
    entry.Company = TextOrEmpty(record.company);
}

}  // namespace

// A null list gives -1. Null entries are skipped but still counted, so the result is a direct
// index into ExtPart.
int32_t FindExtPosition(const CQuirExtension* list, const char16_t* partId)
{
    for (size_t i = 0; list && i < list->ExtPart.size(); ++i)
        if (list->ExtPart[i] && ComparePartNames(list->ExtPart[i]->PartID.GetText(), partId) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CheckExtensionEdit(CQuirDocument& document, const QuirExtPart* record)
{
    // A data file takes precedence: the byte buffer and its size are checked only when no file is
    // given. Later code relies on this test and uses partId without checking it for null.
    if (!record || !record->partId || !*record->partId || PartNameLeavesFolder(record->partId) ||
        (!record->dataFile && (!record->data.data || record->data.size <= 0)))
        return 5;
    CQuirFileContext* context = document.GetFileContext();
    if (!context || context->GetSubset() == 1)
        return 1;
    return ExtensionEditRefused(context) ? 51 : 0;
}

// An existing entry is returned as it is and keeps its item name. A new one gets only its PartID
// and item name here; StoreExtPart fills in the other texts once the data is stored.
int32_t FindOrCreateExtPart(CQuirDocument& document, const char16_t* partId, int32_t* position, bool* added)
{
    CQuirFileContext* context = document.GetFileContext();
    CQuirExtension* list = document.GetExtensionForEdit(true);
    if (!list || !context)
        return 8;
    *position = FindExtPosition(list, partId);
    *added = *position < 0;
    if (!*added)
        return 0;
    CQuirPartNameRegistry* namer = context->GetPartNamer();
    CWideString itemPath;
    int32_t result = namer ? NameExtensionPart(*namer, partId, itemPath) : 8;
    if (result != 0)
        return result;
    // The entry is completed before it joins the list, so a failure up to here leaves no half-made
    // entry behind.
    std::unique_ptr<CQuirExtPart> made(new (std::nothrow) CQuirExtPart);
    if (!made)
        return 8;
    made->PartID = CWideString(partId);
    // The name is kept relative to the root folder, as the root part stores it; StoreExtPart joins
    // the two again to reach the item.
    made->Data.Name() = CWideString(PathRelativeToFolder(itemPath, document.GetRootFolder().GetText()).c_str());
    made->Attach(list);
    list->ExtPart.push_back(std::move(made));
    *position = static_cast<int32_t>(list->ExtPart.size()) - 1;
    return 0;
}

// Works in a fixed order: find or make the entry, compare texts, store the data, copy texts. The
// caller holds the document's lock, since the list and the returned position must not change in
// between.
int32_t StoreExtPart(CQuirDocument& document, const QuirExtPart& record, CQuirExtPart** stored, int32_t* position,
                     bool* added, bool* changed)
{
    int32_t result = FindOrCreateExtPart(document, record.partId, position, added);
    if (result != 0)
        return result;
    // No creation is needed, because the call above succeeds only with a list in place.
    CQuirExtension* list = document.GetExtensionForEdit(false);
    CQuirExtPart& entry = *list->ExtPart[static_cast<size_t>(*position)];
    *changed = *added || ExtTextsDiffer(entry, record);
    CQuirFileContext* context = document.GetFileContext();
    const CWideString itemPath(CombinePackagePath(document.GetRootFolder().GetText(), entry.Data.Name().GetText()).c_str());
    const QuirKeyInfo key = context->GetDefaultItemKeyInfo(itemPath.GetText(), 0);
    result = record.dataFile ? context->WriteItemFromFile(key, itemPath.GetText(), record.dataFile)
                             : context->WriteItemData(XDA_ECS_DEFLATE, key, itemPath.GetText(), record.data.data,
                                                      record.data.size);
    // The new entry is the last one, so pop_back removes exactly that. An existing entry still has
    // its old texts at this point, because they are copied only after the data is stored.
    if (result != 0) {
        // A new entry whose data could not be stored is not kept.
        if (*added)
            list->ExtPart.pop_back();
        return result;
    }
    if (*changed)
        CopyExtTexts(entry, record);
    *stored = &entry;
    return 0;
}

// The document keeps ownership of the list. Null means that there are no extensions when `create`
// is false, and that memory ran out when it is true.
CQuirExtension* CQuirDocument::GetExtensionForEdit(bool create)
{
    if (!m_extension && create) {
        m_extension.reset(new (std::nothrow) CQuirExtension);
        if (m_extension)
            m_extension->Attach(this);
    }
    return m_extension.get();
}

CQuirDocumentInPlaceEdit::CQuirDocumentInPlaceEdit(CQuirDocument* document) : m_document(document) {}
CQuirDocumentInPlaceEdit::~CQuirDocumentInPlaceEdit() = default;

// Each pointer is cast to its interface before it becomes void*, since the caller can only cast
// back to that same type. Other ids are passed to the document, so both objects lead to the same
// interfaces.
void* CQuirDocumentInPlaceEdit::CastTo(int32_t id)
{
    if (id == 153)
        return static_cast<IQuirDocumentInPlaceEdit*>(this);
    if (id == 31)
        return static_cast<IQuirDocument*>(m_document);
    return m_document ? m_document->CastTo(id) : nullptr;
}

// Relies on the model already holding the change. The part is built in memory first, so a failing
// writer returns before the stored item is touched.
int32_t CQuirDocumentInPlaceEdit::RewriteRoot()
{
    CQuirFileContext* context = m_document->GetFileContext();
    const CWideString& rootPath = m_document->GetRootPath();
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0 || !raw)
        return result != 0 ? result : 8;
    // Owned from here on, so the stream is released on every return below.
    std::unique_ptr<IEosStream> stream(raw);
    if ((result = WriteDocumentRoot(stream.get(), *m_document, context->GetSubset(), context->GetVersion())) != 0)
        return result;
    return context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(rootPath.GetText(), 0),
                                    rootPath.GetText(), stream.get());
}

// A non-null `part` is written into its element; a null one removes the element at `position`. The
// rest of the root's XML stays as it was read.
int32_t CQuirDocumentInPlaceEdit::PatchRoot(const CQuirExtPart* part, int32_t position, bool added)
{
    CQuirFileContext* context = m_document->GetFileContext();
    const CWideString& rootPath = m_document->GetRootPath();
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    // Read with the item's present key, but written back at the end with the default key, the one
    // the next save uses.
    int32_t result = context->ReadItem(context->GetItemKeyInfo(rootPath.GetText(), 0), rootPath.GetText(), &bytes,
                                       &length);
    // Takes the buffer before the result is tested, so every return frees it. Being declared
    // before `dom`, it also outlives the parsed tree.
    std::unique_ptr<uint8_t[]> owned(bytes);
    // A binary XML root part (as the builder stores it) is not read as text:
    // the root writer writes the part again from the document's model, which
    // already holds the change.
    if (result != 0 && context->GetPackage()->GetPathKind(rootPath.GetText()) == 2)
        return RewriteRoot();
    if (result != 0)
        return result;
    std::unique_ptr<CXmlDomDocument> dom(CXmlDomDocument::CreateFromBuffer(bytes, length));
    CXmlDomHandle root;
    if (!dom || CXmlDomDocument::GetRootElement(*dom, &root) != 0)
        return 1;
    CXmlDomHandle extension;
    // A missing Extension element is made only for a write. A removal has nothing to remove and
    // returns 1.
    if (CXmlDomHandle::FindChild(root, CWideString(u"Extension"), &extension, 1) != 0) {
        if (!part)
            return 1;
        std::unique_ptr<CXmlDomHandle> made(CXmlDomHandle::AddChild(root, CWideString(u"Extension")));
        if (!made)
            return 8;
        extension = *made;
    }
    CXmlDomHandle entry;
    // A new element goes to the end, matching the push_back in the model. For existing ones
    // FindChild counts from 1, so position 0 asks for the first ExtPart; this needs the list and
    // the elements to be in the same order.
    if (added) {
        std::unique_ptr<CXmlDomHandle> made(CXmlDomHandle::AddChild(extension, CWideString(u"ExtPart")));
        if (!made)
            return 8;
        entry = *made;
    } else if (CXmlDomHandle::FindChild(extension, CWideString(u"ExtPart"), &entry, position + 1) != 0) {
        return 1;
    }
    if (!part) {
        if ((result = CXmlDomHandle::RemoveChild(extension, entry)) != 0)
            return result;
    } else {
        // The table refers to the entry's own strings without copying them; `part` stays in place
        // for the whole call.
        const struct {
            const char16_t* name;
            const CWideString& value;
        } attributes[] = {{u"PartID", part->PartID}, {u"Name", part->Name}, {u"Version", part->Version},
                          {u"Author", part->Author}, {u"Company", part->Company}};
        for (const auto& attribute : attributes)
            if ((result = CXmlDomHandle::SetAttribute(entry, attribute.name, XmlSafeText(attribute.value).GetText())) !=
                0)
                return result;
        CXmlDomHandle data;
        if (CXmlDomHandle::FindChild(entry, CWideString(u"Data"), &data, 1) != 0) {
            std::unique_ptr<CXmlDomHandle> made(CXmlDomHandle::AddChild(entry, CWideString(u"Data")));
            if (!made)
                return 8;
            data = *made;
        }
        // The element holds the item's name relative to the root folder, not the extension's data.
        if ((result = CXmlDomHandle::SetText(data, XmlSafeText(part->Data.Name()))) != 0)
            return result;
    }
    // Deflated XML, as every part the kernel stores.
    return context->WriteItemXml(dom.get(), rootPath.GetText(),
                                 context->GetDefaultItemKeyInfo(rootPath.GetText(), 0), XDA_ECS_DEFLATE);
}

int32_t CQuirDocumentInPlaceEdit::WriteExtensionPart(const QuirExtPart* record)
{
    if (!m_document)
        return 5;
    if (int32_t refused = CheckExtensionEdit(*m_document, record))
        return refused;
    // Held across storing and patching, so `position` still names the same entry when the root
    // part is edited.
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    CQuirExtPart* entry = nullptr;
    int32_t position = -1;
    bool added = false, changed = false;
    int32_t result = StoreExtPart(*m_document, *record, &entry, &position, &added, &changed);
    if (result != 0)
        return result;
    // When only the data was replaced, the root part needs no update, because the item name it
    // holds is unchanged.
    if (changed && (result = PatchRoot(entry, position, added)) != 0)
        return result;
    // Set even when the root part was left alone: the new data item still has to be committed.
    m_modified = true;
    return 0;
}

int32_t CQuirDocumentInPlaceEdit::DeleteExtensionPart(const char16_t* partId)
{
    if (!partId || !*partId || !m_document)
        return 5;
    if (ExtensionEditRefused(m_document->GetFileContext()))
        return 51;
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    CQuirExtension* list = m_document->GetExtensionForEdit(false);
    const int32_t position = FindExtPosition(list, partId);
    if (position < 0)
        return 5;
    // The entry must leave the model before the patch: for a binary root PatchRoot writes the part
    // from the model, which would bring the entry back. In an XML root the old position still
    // finds the element.
    list->ExtPart.erase(list->ExtPart.begin() + position);
    const int32_t result = PatchRoot(nullptr, position, false);
    if (result == 0)
        m_modified = true;
    return result;
}

// Builds the forms and their editor once and reuses them. The members are set only at the end, so
// a failed load is tried again by the next call.
int32_t CQuirDocumentInPlaceEdit::EnsureFormEditor()
{
    if (m_formEditor)
        return 0;
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    if (!context || m_document->GetFormsPath().IsEmpty())
        return 1;
    std::unique_ptr<CQuirForms> forms(new (std::nothrow) CQuirForms(context));
    if (!forms)
        return 8;
    forms->SetPartPath(m_document->GetFormsPath());
    if (int32_t result = forms->Load(); result != 0)
        return result;
    // The editor keeps working on this forms object after the move below, which transfers
    // ownership but not the address. In the class m_formEditor is declared after m_forms, so it is
    // destroyed first.
    m_formEditor.reset(new (std::nothrow) CQuirFormDataEditor(context, forms.get()));
    if (!m_formEditor)
        return 8;
    m_forms = std::move(forms);
    return 0;
}

// The value goes to the form editor and is written out by CommitFormData; a refused value does not
// mark the document modified.
int32_t CQuirDocumentInPlaceEdit::SetFormFieldValue(const char16_t* path, const char16_t* value)
{
    int32_t result = EnsureFormEditor();
    if (result == 0 && (result = m_formEditor->SetFormFieldValue(path, value)) == 0)
        m_modified = true;
    return result;
}

int32_t CQuirDocumentInPlaceEdit::SetFormDataFromBuffer(const char16_t* formName, const uint8_t* buffer,
                                                        int32_t length)
{
    int32_t result = EnsureFormEditor();
    if (result == 0 && (result = m_formEditor->SetFormDataFromBuffer(formName, buffer, length)) == 0)
        m_modified = true;
    return result;
}

int32_t CQuirDocumentInPlaceEdit::CommitFormData(int32_t mode, IQuirSaveProgress* progress)
{
    // The flag is set only by edits that succeeded, and those need a document, so m_document is
    // used below without a null test.
    if (!m_modified)
        return 0;
    CQuirFileContext* context = m_document->GetFileContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!package)
        return 1;
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    // The form data has to reach the package before Save, or the commit would leave it out.
    if (m_formEditor)
        if (int32_t result = m_formEditor->CommitFormData(); result != 0)
            return result;
    // The flag byte is the package's incremental save: never on a
    // password-secured book, always on a signed one, whose signatures cover
    // the earlier entries.
    CQuirDocSecurity* security = context->GetSecurity();
    // Only the lowest byte is adjusted, and only that byte is passed to Save. A mode of 0x0101
    // becomes 0x0100 on a secured book, and 0x0100 becomes 0x0101 on a signed one.
    if (security && security->IsSecured())
        mode &= ~0xFF;
    else if (security && security->GetRoot() && !security->GetRoot()->Signature.empty())
        mode = (mode & ~0xFF) | 1;
    if (progress)
        progress->BeginCommit();
    // On failure EndCommit is not called and the modified flag stays set, so a later commit tries
    // again.
    const int32_t result = package->Save(static_cast<uint8_t>(mode), 0);
    if (result != 0)
        return result;
    if (progress)
        progress->EndCommit();
    m_modified = false;
    return 0;
}

int32_t CQuirDocumentInPlaceEdit::CommitFormDataNoProgress(int32_t mode) { return CommitFormData(mode, nullptr); }
