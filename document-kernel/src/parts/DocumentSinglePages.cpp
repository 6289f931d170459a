// Single pages: a blank page or the copy of a page of another open document
// inserted, a page's content replaced by a page of another book, and new
// template pages. Copies go through the page editor's import (resource parts
// copied below an "Ins_N" folder with the source's IDs moved past the
// document's), drawn larger by the source's unit over the document's.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "package/XdaPackage.h"
#include "parts/ContentTransform.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "parts/SourceBook.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/PartNaming.h"
#include "zem/ZemResult.h"

namespace {

// A page part that holds only its area (none when the physical box is empty).
int32_t WriteAreaOnlyPagePart(IEosStream* stream, const CQuirPageArea& area, int32_t version)
{
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return ZEM_E_NO_MEMORY;
    IXmlWriter* w = writer.get();
    // Each call runs only if the ones before it returned 0, so the first failure ends the chain.
    // The caller sees ZEM_E_FAIL whatever code the failing call gave.
    if (w->StartDocument(nullptr) != 0 || w->StartElement(u"Page") != 0 || WritePageAreaElement(w, area, version) != 0 ||
        w->EndElement(u"Page") != 0 || w->EndDocument() != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

// An area-only part stored deflated under `path`.
int32_t StoreAreaOnlyPagePart(CQuirFileContext& context, const CWideString& path, const CQuirPageArea& area)
{
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> stream(raw);
    // The XML is complete in memory before the package is touched, so a failure here leaves no
    // item under the path.
    if ((result = WriteAreaOnlyPagePart(stream.get(), area, context.GetVersion())) != 0)
        return result;
    // The key info is asked for by the item's own path, and a pending security takes precedence
    // over the current one.
    return context.WriteItemStream(XDA_ECS_DEFLATE, context.GetDefaultItemKeyInfo(path.GetText(), 0), path.GetText(),
                                   stream.get());
}

// `path` relative to the document's folder, as the root part names parts.
std::u16string RelativeToRoot(const CQuirDocument& document, const CWideString& path)
{
    // The slash is added before comparing so that only whole folder names match: with root
    // "Doc_1", "Doc_1/Pages/P.xml" becomes "Pages/P.xml" while "Doc_10/Pages/P.xml" stays whole. A
    // path outside the root is returned unchanged.
    std::u16string root(document.GetRootFolder().GetText());
    if (root.empty() || root.back() != u'/')
        root += u'/';
    std::u16string relative(path.GetText());
    if (relative.compare(0, root.size(), root) == 0)
        relative.erase(0, root.size());
    return relative;
}

// The page editor of a page the document handed out.
CQuirPageEditor* PageEditorOf(IQuirPage* page)
{
    // The cast result is taken as the interface first and only then narrowed to the class, so that
    // the compiler can adjust the pointer between the two. A null page gives a null editor, which
    // callers must check for.
    auto* editor = page ? static_cast<IQuirPageEditor*>(page->CastTo(127)) : nullptr;
    return static_cast<CQuirPageEditor*>(editor);
}

}  // namespace

// Stores the part before the page entry that names it, so a failed write leaves no entry behind.
// `path` receives the full package path, and only on success. m_document must be set, which
// InsertPage checks before it calls.
int32_t CQuirDocumentEdit::EnterBlankPage(int32_t position, const CQuirPageArea& area, std::u16string& path)
{
    CQuirFileContext* context = m_document->GetFileContext();
    CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!namer || !package)
        return ZEM_E_FAIL;
    CWideString name;
    if (int32_t result = NamePagePart(*namer, position, name); result != 0)
        return result;
    const int32_t id = context->NewObjectID();
    if (id == 0)
        return ZEM_E_FAIL;  // the ID counter is used up
    if (int32_t result = StoreAreaOnlyPagePart(*context, name, area); result != 0)
        return result;
    // The entry holds the path relative to the root folder, but the package knows the part by its
    // full name. That is why the removal after a failure uses `name` and not the string passed
    // here.
    if (int32_t result = m_document->InsertPageEntry(position, id, RelativeToRoot(*m_document, name).c_str());
        result != 0) {
        package->RemoveItem(name.GetText());
        return result;
    }
    path = name.GetText();
    return ZEM_OK;
}

// Positions count from 1, and one past the last page appends: with 5 pages, 1 to 6 are accepted
// and 6 appends. A null source page asks for a blank page. ZEM_E_PENDING marks a case that is not
// handled, with m_missing saying which.
int32_t CQuirDocumentEdit::InsertPage(int32_t position, IQuirPage* sourcePage)
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!package || !m_document->GetFile())
        return ZEM_E_FAIL;
    const int32_t pages = m_document->PageCount();
    if (position < 1 || position > pages + 1)
        return ZEM_E_INVALID_ARG;
    auto* source = sourcePage ? static_cast<CQuirPage*>(static_cast<IQuirPage*>(sourcePage->CastTo(52))) : nullptr;
    CQuirDocument* sourceDocument = source ? source->GetDocument() : nullptr;
    // A source page that belongs to no usable document is refused here; otherwise the null
    // sourceDocument would make it look like a request for a blank page.
    if (sourcePage && (!sourceDocument || !sourceDocument->GetFileContext()))
        return ZEM_E_INVALID_ARG;
    m_missing.clear();
    if (sourceDocument == m_document) {
        m_missing = u"the copy of a page within its own document";
        return ZEM_E_PENDING;
    }
    const bool append = position == pages + 1;
    // Appending moves no existing page, so page shifts still waiting for a save only block an
    // insertion before an existing page.
    if (!append && context->HasPageShifts()) {
        m_missing = u"the page writers, to renumber pages moved before the last save";
        return ZEM_E_PENDING;
    }
    if (int32_t result = CheckInsertion(*m_document, position, append); result != 0)
        return result;

    // A blank page shows the document's area, a copy its source's, scaled.
    const double scale = sourceDocument ? PageUnitRatio(*m_document, *sourceDocument) : 1.0;
    // Source lengths are converted to this document's units. If the source's unit is 0.2 and the
    // document's 0.1, the scale is 2 and a box from 0 to 100 becomes one from 0 to 200.
    CQuirPageArea area;
    if (const CQuirCommonData* common = m_document->GetCommonData(); common && !source)
        area = common->PageArea;
    // The same index selects a box in the source page and in the new area, so the order of the
    // four must agree on both sides. For a blank page the condition fails at once and the common
    // area is kept.
    for (int32_t i = 0; source && i < 4; ++i) {
        QuirRect box{};
        source->GetBox(i, &box);
        PageAreaBox(area, i) = CGeoRect(box.left * scale, box.top * scale, box.right * scale, box.bottom * scale);
    }
    std::u16string path;
    if (int32_t result = EnterBlankPage(position, area, path); result != 0)
        return result;
    if (source) {
        // The import works through the editor of a page in this document, so the blank page has to
        // be entered before any content can be copied.
        IQuirPage* fetched = m_document->GetPage(position);
        CQuirPageEditor* editor = PageEditorOf(fetched);
        const int32_t result = editor ? editor->ImportPage(sourcePage, scale, false, 0, sourcePage) : ZEM_E_FAIL;
        // The page is handed back before the rollback below removes its entry.
        if (fetched)
            m_document->ReleasePageObject(fetched);
        if (result != 0) {
            std::vector<CWideString> removed;
            // The entry goes first and the part second, so that no entry names a part already
            // removed.
            m_document->RemovePageRange(position, 1, removed);
            package->RemoveItem(path.c_str());
            return result;
        }
    }
    NotePagesInserted(position, 1, append);
    return ZEM_OK;
}

// Both page numbers count from 1. The source's lower bound is checked before the book is opened,
// its upper bound only afterwards, when the page count is known.
int32_t CQuirDocumentEdit::ReplacePageFromFile(int32_t page, const char16_t* path, int32_t sourcePage, int32_t flags)
{
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    CQuirFile* file = m_document ? m_document->GetFile() : nullptr;
    if (!path || !path[0] || !context || !context->GetPackage() || !file)
        return ZEM_E_FAIL;
    if (page < 1 || page > m_document->PageCount() || sourcePage < 1)
        return ZEM_E_INVALID_ARG;
    m_missing.clear();
    CQuirSourceBook book(*file);
    if (int32_t result = book.Open(path); result != 0)
        return result;
    CQuirDocument& sourceDocument = book.Document();
    if (sourcePage > sourceDocument.PageCount())
        return ZEM_E_INVALID_ARG;
    IQuirPage* from = sourceDocument.GetPage(sourcePage);
    IQuirPage* into = m_document->GetPage(page);
    CQuirPageEditor* editor = PageEditorOf(into);
    // There is no early return from here on: whichever of the two pages was fetched still has to
    // be released below.
    int32_t result = from && editor ? ZEM_OK : ZEM_E_FAIL;
    // Only the underlay bit of `flags` is looked at; without it the content is replaced.
    if (result == 0)
        result = (flags & kQuirPageUnderlay) != 0 ? editor->UnderlayContent(from, PageUnitRatio(*m_document, sourceDocument))
                                                 : editor->ReplaceContent(from, PageUnitRatio(*m_document, sourceDocument));
    if (into)
        m_document->ReleasePageObject(into);
    // The source page belongs to the book's document, so it is released while `book` is still
    // alive; the book is destroyed on return.
    if (from)
        sourceDocument.ReleasePageObject(from);
    if (result == 0)
        m_modified = true;
    return result;
}

// The caller's pointer is cleared first, so a failure leaves it null. On success it is borrowed:
// the common data owns the new entry.
int32_t CQuirDocumentEdit::AddTemplatePage(IQuirObject** templatePage)
{
    if (templatePage)
        *templatePage = nullptr;
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
    CQuirCommonData* common = m_document ? m_document->GetCommonDataForEdit() : nullptr;
    if (!namer || !common || !context->GetPackage())
        return ZEM_E_FAIL;
    // Books of version 1.0 keep no template pages.
    if (context->GetVersion() < 0x101)
        return 22;
    auto entry = std::unique_ptr<CQuirTemplatePage>(new (std::nothrow) CQuirTemplatePage);
    if (!entry)
        return ZEM_E_NO_MEMORY;
    CWideString name;
    // The number passed on is the count before adding, so the first template page is named with 0
    // and the third with 2.
    if (int32_t result = NameTemplatePagePart(*namer, static_cast<int32_t>(common->TemplatePage.size()), name);
        result != 0)
        return result;
    entry->ID = context->NewObjectID();
    if (entry->ID == 0)
        return ZEM_E_FAIL;  // the ID counter is used up
    entry->BaseLoc = CWideString(RelativeToRoot(*m_document, name).c_str());
    if (int32_t result = StoreAreaOnlyPagePart(*context, name, common->PageArea); result != 0)
        return result;
    // The part is already stored when the list grows, so running out of memory here has to take it
    // out again, or it would stay without an entry.
    try {
        common->TemplatePage.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        context->GetPackage()->RemoveItem(name.GetText());
        return ZEM_E_NO_MEMORY;
    }
    NoteRootChanged();
    if (templatePage)
        *templatePage = common->TemplatePage.back().get();
    return ZEM_OK;
}
