// The file object's documents: opening one with its security and password,
// checking one in a scratch object, and the security questions of an entry.
#include <mutex>
#include <new>

#include "model/QuirDocModel.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "schema/Diagnostics.h"

namespace {

// Returns a null-terminated copy that the caller owns, or null when memory runs out.
// FreeCheckRecords releases these copies with delete[], so the allocation has to stay a new[]
// array.
char16_t* NewCheckText(const std::u16string& text)
{
    // One extra unit holds the terminator, so a three-unit text takes four. u16string::copy writes
    // no terminator, which is why it is set separately.
    auto* copy = new (std::nothrow) char16_t[text.size() + 1];
    if (!copy)
        return nullptr;
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    return copy;
}

}  // namespace

// Valid indices run from 0 to the body count less one; anything else, or a file whose main header
// is not loaded, gives null. The body belongs to the main header and dies with it.
CQuirDocBody* CQuirFile::GetDocBody(int32_t index) const
{
    if (!m_mainHeader || index < 0 || static_cast<size_t>(index) >= m_mainHeader->DocBody.size())
        return nullptr;
    return m_mainHeader->DocBody[static_cast<size_t>(index)].get();
}

// Yields the security object of one entry, made on first request and then kept by the file.
// Success with a null object means the entry names no security description, so callers must test
// both the result and the pointer.
int32_t CQuirFile::LoadSecurity(int32_t index, CQuirDocSecurity** security)
{
    *security = nullptr;
    CQuirDocBody* body = GetDocBody(index);
    if (!body)
        return 1;
    if (body->SecDescription.IsEmpty())
        return 0;
    // The table is sized on first need and may therefore be shorter than m_documents. The resize
    // comes before the reference to the slot is taken, as it could move the slots.
    if (m_securities.size() < m_mainHeader->DocBody.size())
        m_securities.resize(m_mainHeader->DocBody.size());
    std::unique_ptr<CQuirDocSecurity>& cached = m_securities[static_cast<size_t>(index)];
    if (!cached) {
        const char16_t* docId = body->DocInfo ? body->DocInfo->DocID.GetText() : nullptr;
        // It is built on the file's context, not on a document's, so the cached object can serve
        // several documents in turn, including the scratch one in CheckDocument.
        std::unique_ptr<CQuirDocSecurity> made(
            new (std::nothrow) CQuirDocSecurity(m_fileContext, body->SecDescription.GetText(), docId, 0, 0));
        if (!made)
            return 8;
        int32_t result = made->Load();
        if (result != 0)
            return result;
        // Stored only once Load has succeeded: after a failure the slot stays empty and the next
        // call tries again.
        cached = std::move(made);
    }
    *security = cached.get();
    return 0;
}

// Holds the file's lock exclusively, because OpenDocument may fill slots in the document and
// security tables. OpenDocument takes no lock itself.
int32_t CQuirFile::GetDocument(IQuirDocument** document, int32_t index, const char16_t* password)
{
    if (!document)
        return 5;
    *document = nullptr;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    CQuirDocument* opened = nullptr;
    int32_t result = OpenDocument(index, &opened, password);
    if (result != 0)
        return result;
    if (!opened)
        return 1;
    *document = opened;
    return 0;
}

// Builds the document for one entry and records it in m_documents. The result is stored only after
// every step succeeded, so a failed open leaves the slot null.
int32_t CQuirFile::OpenDocument(int32_t index, CQuirDocument** document, const char16_t* password)
{
    *document = nullptr;
    CQuirDocBody* body = GetDocBody(index);
    if (!body || static_cast<size_t>(index) >= m_documents.size())
        return 1;
    // There is at most one document object per entry: later calls get the same pointer until
    // ReleaseDocument empties the slot.
    if (m_documents[static_cast<size_t>(index)]) {
        *document = m_documents[static_cast<size_t>(index)];
        return 0;
    }
    CQuirFileContext* context = nullptr;
    int32_t result = NewDocumentContext(&context);
    if (result != 0)
        return result == 5 ? 8 : result;
    std::unique_ptr<CQuirDocument> made(
        new (std::nothrow) CQuirDocument(context, body->DocRoot.GetText(), index, body, this));
    if (!made) {
        delete context;
        return 8;
    }
    CQuirDocSecurity* security = nullptr;
    if ((result = LoadSecurity(index, &security)) != 0)
        return result;
    if (security) {
        // The security object has to be in the context before Load, which reads the document's
        // parts through that context.
        context->SetSecurity(security);
        if (security->GetAccessLevel(password ? password : u"") == 0)
            return 50;
    }
    if ((result = made->Load()) != 0)
        return result;
    *document = made.release();
    // The file keeps ownership of the released pointer; ReleaseDocument or Close deletes it.
    m_documents[static_cast<size_t>(index)] = *document;
    return 0;
}

// Loads the entry into a scratch document with its own context, so neither m_documents nor an
// already open document is touched, and turns the logged issues into records. The caller frees
// them with FreeCheckRecords; without issues the outputs stay null and 0.
int32_t CQuirFile::CheckDocument(int32_t index, QuirCheckRecord** records, uint32_t* count, const char16_t* password)
{
    if (!records || !count)
        return 5;
    *records = nullptr;
    *count = 0;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    CQuirFileContext* context = nullptr;
    int32_t result = NewDocumentContext(&context);
    if (result == 1)
        return 1;
    if (result != 0)
        return 8;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    // Logging and check mode are switched on before anything is parsed, so that issues from the
    // first part onwards are logged.
    diagnostics->SetEnabled(true);
    context->SetCheckMode(true);
    CQuirDocBody* body = GetDocBody(index);
    if (!body) {
        delete context;
        return 1;
    }
    std::unique_ptr<CQuirDocument> scratch(
        new (std::nothrow) CQuirDocument(context, body->DocRoot.GetText(), index, body, this));
    if (!scratch) {
        delete context;
        return 8;
    }
    CQuirDocSecurity* security = nullptr;
    if ((result = LoadSecurity(index, &security)) != 0)
        return result;
    int32_t outcome = 0;
    if (security) {
        context->SetSecurity(security);
        // A refused password skips the loading but does not return at once: 50 is handed back
        // together with any issues already logged.
        if (security->GetAccessLevel(password ? password : u"") == 0)
            outcome = 50;
    }
    if (outcome == 0) {
        if (scratch->Load() != 0) {
            // A failed load becomes a record and leaves the outcome 0, so callers must look at the
            // records as well as at the result.
            diagnostics->ReportFatal(1180, nullptr);
        } else {
            // The structure part is read with its own issue; a QUIR_M
            // document must name one.
            if (scratch->GetStructureRootPath().IsEmpty() && context->GetSubset() == 8)
                diagnostics->ReportErrorAt(1181, nullptr);
            // Page numbers start at 1. Each page is loaded for what it logs, and one bad page does
            // not stop the loop.
            for (int32_t page = 1; page <= scratch->PageCount(); ++page) {
                CQuirPage check(scratch.get(), page, scratch->GetPagePath(page).GetText());
                check.EnsureLoaded(2);
            }
        }
    }
    const int32_t n = diagnostics->GetCount();
    if (n > 0) {
        auto* made = new (std::nothrow) QuirCheckRecord[static_cast<size_t>(n)];
        if (!made)
            return 8;
        for (int32_t i = 0; i < n; ++i) {
            made[i] = {2, 0, nullptr, nullptr};
            QuirDiagnosticEntry entry = diagnostics->GetEntry(i);
            made[i].level = entry.level;
            made[i].code = entry.code;
            // The texts are copied because the log goes away with the scratch check. Either
            // pointer may be null if its allocation failed.
            made[i].path = NewCheckText(entry.partPath);
            made[i].message = NewCheckText(entry.message);
        }
        *records = made;
        *count = static_cast<uint32_t>(n);
    }
    return outcome;
}

// Also false when the index is out of range or the security cannot be loaded; LoadSecurity tells
// these cases apart.
bool CQuirFile::IsDocumentSecured(int32_t index)
{
    CQuirDocSecurity* security = nullptr;
    return LoadSecurity(index, &security) == 0 && security && security->IsSecured();
}

// 0 stands for no security as well as for a failed load.
int32_t CQuirFile::GetDocumentSecurityKind(int32_t index)
{
    CQuirDocSecurity* security = nullptr;
    if (LoadSecurity(index, &security) != 0 || !security)
        return 0;
    return security->GetSecurityKind();
}
