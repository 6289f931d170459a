/*
 * Holds a set of documents and saves them as one package, whose root part __main.xml lists each
 * document's info and location. Save does it in one call: it starts the package, lets
 * WriteMainPart save each document while listing it, then stores and closes the package. BeginSave
 * and EndSave split the same work, so that documents can be added and filled in between; m_save
 * holds the settings and, by being set, marks a running save. All documents share one package
 * writer and one cluster manager, handed to them through the registry. Open comes first, since
 * Save needs the package it sets.
 */
#include "document/File.h"

#include <new>

#include "base/XmlWriter.h"
#include "document/DocInfo.h"
#include "document/Document.h"
#include "document/SecurityObjects.h"
#include "kernel/DocInfoWriter.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "kernel/XmlPart.h"
#include "package/ResCluster.h"
#include "package/XdaPackage.h"
#include "qob/QOBEstimate.h"
#include "qob/QOBReturnCodes.h"

namespace {

// A range test, so it relies on the version constants being in ascending order, with 1.0 the
// lowest and 1.2 the highest.
bool IsKnownVersion(int32_t version)
{
    return version >= QOB_VERSION_10 && version <= QOB_VERSION_12;
}

bool IsKnownSubset(int32_t subset)
{
    return subset == QOB_SUBSET_A || subset == QOB_SUBSET_M || subset == QOB_SUBSET_FULL;
}

// The checks of a save's subset and version, in the order the save makes them.
int32_t CheckSubsetAndVersion(int32_t subset, int32_t version)
{
    // The order decides which code the caller sees: a wrong version together with a wrong subset
    // reports QOB_E_VERSION. Subset M at version 1.0 gives QOB_E_FAIL, although each is known by
    // itself.
    if (!IsKnownVersion(version))
        return QOB_E_VERSION;
    if (subset == QOB_SUBSET_M && version == QOB_VERSION_10)
        return QOB_E_FAIL;
    if (!IsKnownSubset(subset))
        return QOB_E_SUBSET;
    return QOB_OK;
}

}  // namespace

CQOBFile::CQOBFile()
    : m_writer(new CPackageWriter), m_clusters(new CResClusterManager)
{
}

CQOBFile::~CQOBFile()
{
    // The file owns its documents through plain pointers. They go before the writer and the
    // clusters, because each was registered with the addresses of both and could still reach them
    // while being destroyed.
    for (CQOBDocument* document : m_documents)
        delete document;
    m_documents.clear();
    m_writer.reset();
    m_clusters.reset();
    m_save.reset();
}

void CQOBFile::Open(const char16_t* workFolder, const CWideString* resourceFolder)
{
    // A null work folder is taken as an empty one.
    m_workFolder = workFolder != nullptr ? workFolder : u"";
    if (resourceFolder != nullptr) {
        XdaPackageParams params{m_workFolder.GetText(), resourceFolder->GetText(), 3, 0, 0};
        IXdaPackage* package = nullptr;
        // Nothing is returned when the package can't be created or no resource folder is given;
        // Save refuses later if the writer has no package.
        if (CreateXdaPackage(&params, &package) == XDA_OK)
            m_writer->SetPackage(package);
    }
    ResClusterConfig config{m_workFolder.GetText(), CResClusterManager::kDefaultSizeLimit,
                            CResClusterManager::kDefaultMaxOpenFiles};
    m_clusters->Configure(&config);
}

// Turns a zero-based index into a folder counted from 1: index 0 gives Doc_1/. The slash at the
// end lets callers append a file name directly, as in Doc_1/Sec.xml.
CWideString CQOBFile::DocumentFolder(size_t index)
{
    CWideString folder;
    folder.Format(u"Doc_%d/", static_cast<int32_t>(index + 1));
    return folder;
}

// Returns null when memory runs out or the document can't initialise, and the half-made document
// is deleted. The file keeps ownership of what it returns, so the caller must not delete it.
IQOBDoc* CQOBFile::AddDocument()
{
    auto* document = new (std::nothrow) CQOBDocument;
    if (document == nullptr)
        return nullptr;
    if (!document->Initialise(m_workFolder)) {
        delete document;
        return nullptr;
    }
    try {
        m_documents.push_back(document);
    } catch (const std::bad_alloc&) {
        delete document;
        return nullptr;
    }
    // Registered only once the list holds the document, so a failed push_back leaves no entry
    // pointing to a deleted object.
    RegisterDocument(document->GetKey(), document, m_writer.get(), m_clusters.get());
    // A document added during a running save missed the loop in BeginSave, so it gets the same
    // settings here. Its folder follows from its place at the end of the list.
    if (m_save)
        document->PrepareDocumentSave(DocumentFolder(m_documents.size() - 1), m_save->subset, m_save->version,
                                      m_save->progress);
    return document;
}

// With saveDocuments set, each document is saved on the way; without it, the documents have
// already been finished by EndSave and are only listed. The caller must have started the package.
int32_t CQOBFile::WriteMainPart(int32_t subset, int32_t version, IDKEstimateEngine* progress, bool saveDocuments)
{
    const size_t count = m_documents.size();
    // Each document has an equal share of the progress: with four documents the step is 0.25, and
    // the second one reports from 0.25 to 0.5.
    const float step = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
    float fraction = 0.0f;

    CXmlPart part;
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    IXmlWriter* writer = part.Writer();
    if (writer->StartElement(u"__main") != 0)
        return QOB_E_FAIL;
    code = CheckSubsetAndVersion(subset, version);
    if (code != QOB_OK)
        return code;
    if (WriteAttributeString(writer, u"Version", CWideString(VersionWord(version))) != 0 ||
        WriteAttributeString(writer, u"PhysicalModel", CWideString(u"XDA")) != 0 ||
        WriteAttributeString(writer, u"SubsetType", CWideString(SubsetWord(subset))) != 0)
        return QOB_E_FAIL;

    for (size_t k = 0; k < count; ++k) {
        CQOBDocument* document = m_documents[k];
        if (document == nullptr)
            return QOB_E_NULL_DOCUMENT;
        CWideString folder = DocumentFolder(k);
        if (writer->StartElement(u"DocBody") != 0)
            return QOB_E_FAIL;
        // Subset A does not take a secured document, and a single one ends the whole save.
        if (document->IsSecured() && subset == QOB_SUBSET_A)
            return QOB_E_SECURITY_IN_A;
        if (document->IsSecured()) {
            if (WriteTextElement(writer, u"SecDescription", folder + u"Sec.xml") != 0)
                return QOB_E_FAIL;
            code = WriteSecurityItem(m_writer.get(), document->GetSecurityObject(), folder, subset, version);
            if (code != QOB_OK)
                return code;
        }

        // The ID is set from the document's key just before the info is written, so it replaces
        // one set earlier.
        document->GetInfo()->SetDocumentId(FormatDocumentId(document->GetKey()));
        if (writer->StartElement(u"DocInfo") != 0)
            return QOB_E_FAIL;
        code = WriteDocInfo(writer, document->GetInfo(), version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"DocInfo") != 0)
            return QOB_E_FAIL;

        if (saveDocuments) {
            code = document->SaveDocument(folder, subset, version, progress, fraction, fraction + step);
            if (code != QOB_OK)
                return code;
        }
        if (WriteTextElement(writer, u"DocRoot", folder + u"Document.xml") != 0 ||
            writer->EndElement(u"DocBody") != 0)
            return QOB_E_FAIL;
        // Progress is reported only when documents are saved here; in EndSave it has already run
        // through its range and would otherwise start over.
        if (saveDocuments && progress != nullptr) {
            fraction += step;
            progress->SetFraction(fraction);
        }
    }
    if (writer->EndElement(u"__main") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    // The documents leave their own folders current, and __main.xml belongs at the root.
    m_writer->SetCurrentFolder(nullptr);
    return m_writer->WritePartStream(u"__main.xml", part.Stream(), CPackageWriter::kDeflate, true, true);
}

int32_t CQOBFile::Save(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress)
{
    if (progress != nullptr) {
        progress->AddSubPhases(1, nullptr);
        progress->BeginStep();
    }
    if (!m_writer)
        return QOB_E_FAIL;
    if (m_documents.empty())
        return QOB_E_NO_DOCUMENT;
    if (m_writer->GetPackage() == nullptr)
        return QOB_E_INVALID_INPUT;
    int32_t code = CheckSubsetAndVersion(subset, version);
    if (code == QOB_OK)
        code = m_writer->StartPackage(version, subset, u"");
    // A refused subset or version ends here as well as a failed start, and the package is closed
    // in both cases.
    if (code != QOB_OK) {
        m_writer->ClosePackage();
        return code;
    }
    m_writer->SetCurrentFolder(nullptr);
    m_writer->ReserveItem(u"__main.xml");
    code = WriteMainPart(subset, version, progress, true);
    if (code == QOB_OK)
        code = path == nullptr || path[0] == u'\0' ? QOB_E_FAIL : m_writer->SavePackageAs(path);
    // Reached on success and on failure alike, so a started package does not stay open.
    m_writer->SetCurrentFolder(nullptr);
    m_writer->ClosePackage();
    return code;
}

int32_t CQOBFile::BeginSave(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress)
{
    // A refused second BeginSave leaves the running save as it is.
    if (m_save)
        return QOB_E_FAIL;
    if (path == nullptr || path[0] == u'\0')
        return QOB_E_INVALID_INPUT;
    if (!IsKnownVersion(version))
        return QOB_E_VERSION;
    if (!IsKnownSubset(subset))
        return QOB_E_SUBSET;
    // Subset M has no version 1.0: refused here, as by Save, rather than
    // after pages have been written.
    if (!m_writer || (subset == QOB_SUBSET_M && version == QOB_VERSION_10))
        return QOB_E_FAIL;
    int32_t code = m_writer->StartPackage(version, subset, u"");
    if (code != QOB_OK)
        return code;
    m_writer->SetCurrentFolder(nullptr);
    m_writer->ReserveItem(u"__main.xml");
    // The parts' schema is read with the package rather than by the first
    // page written: a caller that starts the save early reads it meanwhile.
    if (subset != QOB_SUBSET_A)
        m_writer->PartSchema();

    // The settings are made only after the package has started, so a failed start leaves no
    // running save. If they can't be allocated, the package is closed again.
    m_save.reset(new (std::nothrow) SaveSettings);
    if (!m_save) {
        m_writer->ClosePackage();
        return QOB_E_NO_MEMORY;
    }
    m_save->path = path;
    m_save->subset = subset;
    m_save->version = version;
    m_save->progress = progress;
    // Documents that exist already get their settings here; those added later get them from
    // AddDocument.
    for (size_t k = 0; k < m_documents.size(); ++k)
        m_documents[k]->PrepareDocumentSave(DocumentFolder(k), subset, version, progress);
    return QOB_OK;
}

int32_t CQOBFile::EndSave()
{
    if (!m_save)
        return QOB_E_NO_MEMORY;
    // Moving the settings out ends the running save at once, so whatever the result, a new
    // BeginSave is possible afterwards.
    std::unique_ptr<SaveSettings> settings = std::move(m_save);
    int32_t code = QOB_OK;
    if (!m_writer)
        code = QOB_E_FAIL;
    else if (m_documents.empty())
        code = QOB_E_NO_DOCUMENT;

    IDKEstimateEngine* progress = settings->progress;
    if (code == QOB_OK && progress != nullptr) {
        progress->AddSubPhases(1, nullptr);
        progress->BeginStep();
    }
    const float step = m_documents.empty() ? 0.0f : 1.0f / static_cast<float>(m_documents.size());
    float fraction = 0.0f;
    // The first error stops the loop and also skips the main part and the final store, but not the
    // clean-up after them.
    for (size_t k = 0; code == QOB_OK && k < m_documents.size(); ++k) {
        if (m_documents[k] == nullptr) {
            code = QOB_E_NULL_DOCUMENT;
            break;
        }
        code = m_documents[k]->FinishDocument(fraction, fraction + step);
        if (code == QOB_OK && progress != nullptr) {
            fraction += step;
            progress->SetFraction(fraction);
        }
    }
    if (code == QOB_OK) {
        m_writer->SetCurrentFolder(nullptr);
        // Passes false because FinishDocument has already completed each document; the main part
        // only has to describe them.
        code = WriteMainPart(settings->subset, settings->version, progress, false);
    }
    if (code == QOB_OK)
        code = m_writer->SavePackageAs(settings->path.GetText());
    // From here on the steps run for every outcome, so that a failed save closes its package too.
    if (m_writer) {
        m_writer->SetCurrentFolder(nullptr);
        m_writer->ClosePackage();
    }
    // All documents drop their settings, including those the loop didn't reach after an error, so
    // none goes on with a save whose package is closed.
    for (CQOBDocument* document : m_documents) {
        if (document != nullptr)
            document->DiscardSaveSettings();
    }
    return code;
}
