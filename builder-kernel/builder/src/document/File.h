#pragma once
// CQOBFile: the file object. It owns its documents, its package writer
// (with the package and its temporary folder) and its swap store, and
// writes the book: the top-level part "__main.xml", every document, and
// finally the package file at the output path.
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "document/SaveSettings.h"
#include "qob/QOBFile.h"

class CPackageWriter;
class CQOBDocument;
class CResClusterManager;
class IXmlWriter;

class CQOBFile final : public IQOBFile
{
public:
    CQOBFile();
    ~CQOBFile() override;
    CQOBFile(const CQOBFile&) = delete;
    CQOBFile& operator=(const CQOBFile&) = delete;

    // Sets the working folder, makes the package and configures the swap
    // store. A package that cannot be made is no failure here: the saves
    // then fail with 5.
    void Open(const char16_t* workFolder, const CWideString* resourceFolder);

    int32_t Save(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress) override;
    int32_t BeginSave(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress) override;
    int32_t EndSave() override;
    IQOBDoc* AddDocument() override;

    CPackageWriter* GetPackageWriter() const { return m_writer.get(); }
    CResClusterManager* GetClusterManager() const { return m_clusters.get(); }
    bool IsSaving() const { return m_save != nullptr; }

private:
    // "__main.xml": the book's root with one "DocBody" per document; with
    // saveDocuments each document is saved inside its body (one-shot save).
    int32_t WriteMainPart(int32_t subset, int32_t version, IDKEstimateEngine* progress, bool saveDocuments);
    static CWideString DocumentFolder(size_t index);

    std::unique_ptr<CPackageWriter> m_writer;
    std::vector<CQOBDocument*> m_documents;
    CWideString m_workFolder;
    std::unique_ptr<CResClusterManager> m_clusters;
    std::unique_ptr<SaveSettings> m_save;
};
