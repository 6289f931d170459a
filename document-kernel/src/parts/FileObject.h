#pragma once
// CQuirFile: the file object behind IQuirFile (node kind 8): the package and
// its work folder, the file-level context, the main header of "/__main.xml"
// and one document object per opened document. Its saving interface is made
// on first request of CastTo 100.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"
#include "zem/QuirFile.h"

class CQuirDocBody;
class CQuirDocSecurity;
class CQuirDocument;
class CQuirFileSave;
class CQuirDocInfoReader;
class IXdaPackage;
class IEosStream;
struct CQuirMainHeader;

class CQuirFile final : public CQuirNode, public IQuirFile {
public:
    // The kernel's resource folder and second folder, as the exports hold them.
    CQuirFile();
    CQuirFile(const char16_t* resourceFolder, const char16_t* tempBaseFolder);
    ~CQuirFile() override;

    int32_t GetKind() const override { return 8; }
    void* CastTo(int32_t id) override;
    int32_t OpenStream(IZemStream* stream, int32_t revisionCount) override;
    int32_t Open(const char16_t* path, int32_t revisionCount) override;
    IQuirFile* CloneFile(int32_t revisionCount) override;
    void Close() override;
    int32_t GetVersionAndSubset(int32_t* version, int32_t* subset) override;
    int32_t GetPhysicalSeqNumber(int32_t* count) override;
    int32_t GetDocumentCount(int32_t* count) override;
    int32_t FindDocument(const char16_t* docId, int32_t* index) override;
    IQuirDocInfo* GetDocumentEntry(int32_t index) override;
    int32_t CheckDocument(int32_t index, QuirCheckRecord** records, uint32_t* count, const char16_t* password) override;
    void FreeCheckRecords(QuirCheckRecord* records, uint32_t count) override;
    bool IsDocumentSecured(int32_t index) override;
    int32_t GetDocumentSecurityKind(int32_t index) override;
    int32_t GetDocument(IQuirDocument** document, int32_t index, const char16_t* password) override;
    void ReleaseDocument(IQuirDocument* document) override;

    // The open sequence: package, main header in two passes, document slots.
    int32_t OpenCore(int32_t revisionCount, bool readOnly);
    int32_t LoadMainHeader(bool firstPass);
    int32_t CreatePackage();
    int32_t NewDocumentContext(CQuirFileContext** context);
    int32_t OpenDocument(int32_t index, CQuirDocument** document, const char16_t* password);
    CQuirFileSave* GetSaver();

    // The file-level parts' context while the file is open.
    CQuirFileContext* GetContext() const { return m_fileContext; }
    const CQuirMainHeader* GetMainHeader() const { return m_mainHeader.get(); }
    const CWideString& GetWorkFolder() const { return m_workFolder; }
    const CWideString& GetPath() const { return m_path; }
    const CWideString& GetTempBaseFolder() const { return m_tempBaseFolder; }
    const CWideString& GetResourceFolder() const { return m_resourceFolder; }
    // Document `index` is held open by a caller.
    bool HasOpenDocument(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_documents.size() && m_documents[static_cast<size_t>(index)];
    }
    // The document `index` a caller holds open; null when none.
    CQuirDocument* GetOpenDocument(int32_t index) const
    {
        return HasOpenDocument(index) ? m_documents[static_cast<size_t>(index)] : nullptr;
    }
    // The main header changed since it was read or stored: document
    // information edited or a revision added.
    bool IsHeaderModified() const;
    void SetHeaderModified(bool modified);
    CQuirMainHeader* GetMainHeaderForEdit() { return m_mainHeader.get(); }
    IXdaPackage* GetPackage() const { return m_package; }

    // The entry of a document; null when not open or out of range.
    CQuirDocBody* GetDocBody(int32_t index) const;
    // The entry's security object, loaded once and kept until the document
    // is released; null without a security part.
    int32_t LoadSecurity(int32_t index, CQuirDocSecurity** security);

private:
    std::shared_mutex m_lock;
    CWideString m_path;
    CWideString m_resourceFolder;
    CWideString m_tempBaseFolder;
    CWideString m_workFolder;  // made by CreatePackage, deleted by Close
    IXdaPackage* m_package = nullptr;
    IEosStream* m_stream = nullptr;  // the caller's stream adapted; closed, not destroyed, by Close
    std::unique_ptr<CQuirMainHeader> m_mainHeader;
    std::vector<CQuirDocument*> m_documents;
    std::vector<std::unique_ptr<CQuirDocSecurity>> m_securities;  // one slot per DocBody entry
    std::vector<std::unique_ptr<CQuirDocInfoReader>> m_docInfos;  // one per DocBody entry
    std::unique_ptr<CQuirFileSave> m_saver;
    bool m_headerModified = false;
};

// The file's saving object: IQuirFileSave on the file's writer adapter.
class CQuirFileSave final : public IQuirFileSave {
public:
    explicit CQuirFileSave(CQuirFile* file);
    ~CQuirFileSave() override;

    void* CastTo(int32_t id) override;
    int32_t SaveAs(const char16_t* path, int32_t version, int32_t subset, IQuirSaveProgress* progress) override;
    int32_t SaveAsNoProgress(const char16_t* path, int32_t version, int32_t subset) override;
    int32_t SaveFile(int32_t mode, void* packageArgument) override;
    int32_t Commit() override;

    // Stores "/__main.xml" when the main header changed.
    int32_t SaveMainHeaderIfChanged();
    // A revision pair for the document's next save.
    int32_t AppendRevision(int32_t documentIndex);
    // What the last SaveAs answering 7 lacked (a writer still to come, and
    // the part that needed it); empty otherwise.
    const std::u16string& GetMissingWriter() const { return m_missing; }

private:
    CQuirFile* m_file;
    std::u16string m_missing;
};
