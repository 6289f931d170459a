/*
 * Opens a package from a path or a caller's stream, reads its main header and keeps the tables
 * that the document calls work on. Open and OpenStream drop the earlier state, then OpenCore joins
 * a file context to a new package, opens it and parses the header through that context. The
 * header's body list fixes the size and the indices of the document and entry tables. Close
 * releases everything in dependency order and also cleans up after a failed open, so OpenCore can
 * return from the middle without undoing its steps.
 */
#include "parts/FileObject.h"

#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "api/KernelState.h"
#include "base/FileUtils.h"
#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/DocInfoReader.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/StreamAdapters.h"
#include "zem/QuirIds.h"

namespace {

constexpr char16_t kMainHeaderPath[] = u"/__main.xml";

// Passes a part's events on and notes whether its root element arrived, so
// that a header whose root was refused is told apart from one not read at all.
class HeaderRootWatch final : public IXmlSaxHandler {
public:
    explicit HeaderRootWatch(IXmlSaxHandler& next) : m_next(next) {}
    bool SawRoot() const { return m_sawRoot; }

    int32_t StartDocument() override { return m_next.StartDocument(); }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        // Set before the event is passed on, so that a root counts as seen even when the next
        // handler answers with an error. An attribute counts as well as a start of element.
        m_sawRoot = true;
        return m_next.Attribute(name, value);
    }
    int32_t StartElement(const char16_t* name) override
    {
        m_sawRoot = true;
        return m_next.StartElement(name);
    }
    int32_t Characters(const SaxValue* value) override { return m_next.Characters(value); }
    int32_t EndElement(const char16_t* name) override { return m_next.EndElement(name); }
    int32_t EndDocument() override { return m_next.EndDocument(); }

private:
    IXmlSaxHandler& m_next;
    bool m_sawRoot = false;
};

}  // namespace

CQuirFile::CQuirFile() : CQuirFile(zem::KernelFolder().c_str(), zem::KernelSecondFolder().c_str()) {}

CQuirFile::CQuirFile(const char16_t* resourceFolder, const char16_t* tempBaseFolder)
    : m_resourceFolder(resourceFolder ? resourceFolder : u""), m_tempBaseFolder(tempBaseFolder ? tempBaseFolder : u"")
{
}

// Documents still open are deleted here too, so their pointers must not be used after the file is
// gone.
CQuirFile::~CQuirFile() { Close(); }

void* CQuirFile::CastTo(int32_t id)
{
    // The pointer leaves as void*, so it must be converted to the interface first; the interface's
    // address may differ from that of the whole object.
    if (id == 23)
        return static_cast<IQuirFile*>(this);
    return CastNode(id);
}

// The lock is taken here because Close and OpenCore take none; calling Open again from inside them
// would deadlock. Any earlier file is closed even if the new path is then refused with 5.
int32_t CQuirFile::Open(const char16_t* path, int32_t revisionCount)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    Close();
    if (!path || !*path)
        return 5;
    m_path = CWideString(path);
    int32_t result = OpenCore(revisionCount, false);
    if (result != 0)
        Close();
    return result;
}

int32_t CQuirFile::OpenStream(IZemStream* stream, int32_t revisionCount)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    Close();
    if (!stream)
        return 5;
    // The file owns the adapter, and Close deletes it. While it is set, OpenCore prefers it to the
    // path.
    m_stream = new (std::nothrow) CCallerStreamAdapter(stream);
    if (!m_stream)
        return 8;
    // A stream that does not open for writing gives a read-only package.
    bool readOnly = !stream->Open(true);
    // The opening for writing was just a probe, so it is undone before the package gets the
    // stream.
    if (!readOnly)
        stream->Close();
    int32_t result = OpenCore(revisionCount, readOnly);
    if (result != 0)
        Close();
    return result;
}

// Opens the same path again in a separate file object with its own package, work folder and
// context. The caller owns the result; null covers every failure.
IQuirFile* CQuirFile::CloneFile(int32_t revisionCount)
{
    // Streams are opened by OpenStream, which lands with the stream adapter.
    if (m_path.IsEmpty())
        return nullptr;
    std::unique_ptr<CQuirFile> clone(new (std::nothrow) CQuirFile(m_resourceFolder.GetText(), m_tempBaseFolder.GetText()));
    if (!clone)
        return nullptr;
    clone->m_path = m_path;
    // Declared after the clone, so on the failure path the lock is released before the object that
    // holds its mutex is destroyed.
    std::unique_lock<std::shared_mutex> lock(clone->m_lock);
    if (clone->OpenCore(revisionCount, true) != 0) {
        clone->Close();
        return nullptr;
    }
    // Unlocked before ownership passes on, since the caller may delete the clone and its mutex as
    // soon as it has the pointer.
    lock.unlock();
    return clone.release();
}

// Counterpart of CheckDocument. The count must be the one returned with the records, as it bounds
// the loop over their texts; null texts are harmless to delete[].
void CQuirFile::FreeCheckRecords(QuirCheckRecord* records, uint32_t count)
{
    if (!records)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        delete[] records[i].path;
        delete[] records[i].message;
    }
    delete[] records;
}

// Does the opening shared by Open, OpenStream and CloneFile; the caller holds the lock. On an
// error the members built so far stay set, and the caller must run Close.
int32_t CQuirFile::OpenCore(int32_t revisionCount, bool readOnly)
{
    if (m_mainHeader)
        return 0;
    if (m_path.IsEmpty() && !m_stream)
        return 1;
    if (!m_fileContext) {
        m_fileContext = new (std::nothrow) CQuirFileContext(m_resourceFolder.GetText());
        if (!m_fileContext)
            return 8;
        if (m_fileContext->EnsureOpenMarker() != 0)
            return 8;
    }
    int32_t result = CreatePackage();
    if (result != 0)
        return result;
    if ((result = m_fileContext->AttachPackage(m_package)) != 0)
        return result;
    // A revision count below 1 opens the whole package; from 1 up the count is passed on as the
    // limit, and readOnly plays no part.
    if (m_stream)
        result = revisionCount < 1 ? m_package->OpenStream(m_stream, readOnly ? 1 : 0)
                                   : m_package->OpenStreamUpTo(m_stream, static_cast<uint32_t>(revisionCount));
    else if (revisionCount < 1)
        result = m_package->OpenFile(m_path.GetText(), readOnly ? 1 : 0);
    else
        result = m_package->OpenFileUpTo(m_path.GetText(), static_cast<uint32_t>(revisionCount));
    if (result != 0)
        return result;
    if ((result = LoadMainHeader(true)) != 0)
        return result;
    // The second pass picks its grammar by the context's version and subset, so both must be set
    // between the passes. The second call discards the header of the first.
    m_fileContext->SetVersionAndSubset(m_mainHeader->Version, m_mainHeader->SubsetType);
    if ((result = LoadMainHeader(false)) != 0)
        return result;
    CompleteMainHeader(*m_mainHeader);
    // One empty slot per body, so an index means the same entry in m_documents, m_docInfos and
    // DocBody.
    m_documents.assign(m_mainHeader->DocBody.size(), nullptr);
    for (const auto& body : m_mainHeader->DocBody) {
        // The reader works on an existing information object, so a body without one gets an empty
        // one.
        if (body && !body->DocInfo)
            body->DocInfo.reset(new (std::nothrow) CQuirDocInfo);
        if (!body || !body->DocInfo)
            return 8;
        m_docInfos.emplace_back(new (std::nothrow) CQuirDocInfoReader(body->DocInfo.get(), m_fileContext));
        if (!m_docInfos.back())
            return 8;
    }
    return 0;
}

// Makes the work folder and the package object on it; the package's content is opened later in
// OpenCore.
int32_t CQuirFile::CreatePackage()
{
    if (m_package)
        return 0;
    std::error_code error;
    std::string base = platform::Utf16ToUtf8(
                           std::u16string_view(m_tempBaseFolder.GetText(), static_cast<size_t>(m_tempBaseFolder.GetLength())))
                           .value_or("");
    std::string folder = platform::CreateTempFolder(base, "~QUIR", error);
    // Retried without a base only if one was given: with an empty base the first call was already
    // this one.
    if (folder.empty() && !base.empty())
        folder = platform::CreateTempFolder("", "~QUIR", error);
    if (folder.empty())
        return 1;
    // Recorded before the package is made, so that Close removes the folder even when
    // CreateXdaPackage fails.
    m_workFolder = CWideString(platform::Utf8ToUtf16(folder).value_or(u"").c_str());
    XdaPackageParams params{m_workFolder.GetText(), m_resourceFolder.GetText(), 3, 1, 0};
    int32_t result = CreateXdaPackage(&params, &m_package);
    if (result != 0)
        return result;
    return m_package ? 0 : 8;
}

// Parses the main header into a new object and keeps it only on success. The first pass uses a
// grammar that needs no version and finds the version and subset; the second reads the full header
// with the grammar for them.
int32_t CQuirFile::LoadMainHeader(bool firstPass)
{
    m_mainHeader.reset();
    if (!m_fileContext)
        return 1;
    std::unique_ptr<CQuirMainHeader> header(new (std::nothrow) CQuirMainHeader);
    if (!header)
        return 8;
    CQuirDiagnostics* diagnostics = m_fileContext->GetDiagnostics();
    diagnostics->SetCurrentPath(kMainHeaderPath);
    CQuirSchemaElement* root = firstPass
                                   ? GetHeaderRoot()
                                   : GetQuirRoot(m_fileContext->GetVersion(), m_fileContext->GetSubset(), QUIR_ROOT_MAIN);
    if (!root)
        return 1;
    int32_t result = 0;
    bool sawRoot = false;
    {
        CQuirSchemaSaxHandler handler(root, header.get(), diagnostics);
        HeaderRootWatch watch(handler);
        result = m_fileContext->ParsePart(kMainHeaderPath, &watch, nullptr);
        sawRoot = watch.SawRoot();
    }
    // The first pass reads the two codes only: a root that arrived without
    // them is refused for what it lacks.
    if (result != 0 && !(firstPass && sawRoot))
        return result;
    if (firstPass) {
        // Tested ahead of the parse result, so an unsupported header gets its specific code:
        // version 0x103 returns 20, and version 0x101 with subset 3 returns 21. With both codes
        // accepted, the parse error is returned after all.
        if (header->Version < 0x100 || header->Version > 0x102)
            return 20;
        const int32_t subset = header->SubsetType;
        if (subset != 1 && subset != 2 && subset != 4 && subset != 8 && subset != 16)
            return 21;
        if (result != 0)
            return result;
    }
    m_mainHeader = std::move(header);
    return 0;
}

// Takes no lock; callers other than the destructor hold it. Documents go first, as their contexts
// point to the securities and the package, and the entry readers go before the header and context
// they refer to. Pointers are reset, so a second call does nothing.
void CQuirFile::Close()
{
    for (CQuirDocument* document : m_documents)
        delete document;
    m_documents.clear();
    m_securities.clear();
    m_docInfos.clear();
    delete m_package;
    m_package = nullptr;
    if (!m_workFolder.IsEmpty()) {
        // Removed after the package is deleted, because the package was created to work in this
        // folder.
        DeleteDirectoryTree(m_workFolder.GetText());
        m_workFolder = CWideString();
    }
    m_mainHeader.reset();
    delete m_fileContext;
    m_fileContext = nullptr;
    delete m_stream;
    m_stream = nullptr;
}

int32_t CQuirFile::GetVersionAndSubset(int32_t* version, int32_t* subset)
{
    if (!m_mainHeader)
        return 1;
    if (version)
        *version = m_mainHeader->Version;
    if (subset)
        *subset = m_mainHeader->SubsetType;
    return 0;
}

// The number reported is the package's entry count. A null pointer is accepted and merely skips
// the output.
int32_t CQuirFile::GetPhysicalSeqNumber(int32_t* count)
{
    if (!m_package)
        return 1;
    if (count)
        *count = static_cast<int32_t>(m_package->GetEntryCount());
    return 0;
}

int32_t CQuirFile::GetDocumentCount(int32_t* count)
{
    if (!m_mainHeader)
        return 1;
    if (count)
        *count = static_cast<int32_t>(m_mainHeader->DocBody.size());
    return 0;
}

// The index is -1 unless a match is found. No match and no open file both return 1.
int32_t CQuirFile::FindDocument(const char16_t* docId, int32_t* index)
{
    if (index)
        *index = -1;
    if (!m_mainHeader)
        return 1;
    int32_t found = FindDocumentIndex(*m_mainHeader, docId);
    if (index)
        *index = found;
    return found < 0 ? 1 : 0;
}

// Deletes the document if this file opened it; any other pointer is ignored without being
// dereferenced.
void CQuirFile::ReleaseDocument(IQuirDocument* document)
{
    if (!document)
        return;
    for (CQuirDocument*& open : m_documents) {
        if (open && static_cast<IQuirDocument*>(open) == document) {
            const size_t index = static_cast<size_t>(&open - m_documents.data());
            delete open;
            open = nullptr;
            // Dropped after the document, whose context still pointed to it. The table may be
            // shorter than the index, as LoadSecurity sizes it on demand; the next open loads the
            // security anew.
            if (index < m_securities.size())
                m_securities[index].reset();
            return;
        }
    }
}

// The reader stays owned by the file and is valid until Close.
IQuirDocInfo* CQuirFile::GetDocumentEntry(int32_t index)
{
    if (!m_mainHeader || index < 0 || static_cast<size_t>(index) >= m_docInfos.size())
        return nullptr;
    return m_docInfos[static_cast<size_t>(index)].get();
}

// Gives a document a context of its own on the file's shared package, so that its security,
// diagnostics and check mode stay apart from those of other documents. The caller owns it. The
// main header must be loaded, since version and subset come from there.
int32_t CQuirFile::NewDocumentContext(CQuirFileContext** context)
{
    if (!context)
        return 5;
    *context = nullptr;
    if (!m_mainHeader || !m_package)
        return 1;
    std::unique_ptr<CQuirFileContext> made(new (std::nothrow) CQuirFileContext(m_resourceFolder.GetText()));
    if (!made || made->EnsureOpenMarker() != 0 || made->AttachPackage(m_package) != 0)
        return 8;
    made->SetVersionAndSubset(m_mainHeader->Version, m_mainHeader->SubsetType);
    *context = made.release();
    return 0;
}
